// Device queries shared by the GPU libraries' classes, the ownership of their
// launch layer, and the check every runtime call of a library goes through.
#pragma once
#include "cuda_runtime.h"

#include <cstddef>
#include <cstdint>
#include <new>

class CudaCommonBase {
public:
    bool getCudaDeviceCount(int32_t* count);
    // Both outputs are 0 unless the query succeeds.
    bool getCudaMemoryInfo(std::size_t* freeBytes, std::size_t* totalBytes);
};

// The host object of a GPU library: the device queries and the launch layer
// it owns, made with the object (one process-wide instance of each library).
template <class Launch>
class CudaLibraryObject : public CudaCommonBase {
public:
    CudaLibraryObject() : quendrel(new (std::nothrow) Launch) {}
    ~CudaLibraryObject() {
        delete quendrel;
        quendrel = nullptr;
    }
    CudaLibraryObject(const CudaLibraryObject&) = delete;
    CudaLibraryObject& operator=(const CudaLibraryObject&) = delete;

    Launch* quendrel;  // the launch layer; null only if its allocation failed
};

// True for cudaSuccess; otherwise logs "[ERROR]" with the runtime's text and returns false.
bool logCudaError(cudaError_t error, const char* function, int line);
#define QN_CUDA_OK(call) logCudaError((call), __func__, __LINE__)
