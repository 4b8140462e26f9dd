// Device queries shared by the GPU library's classes, and the check every
// runtime call of the library goes through.
#pragma once
#include "cuda_runtime.h"

#include <cstddef>
#include <cstdint>

class CudaCommonBase {
public:
    bool getCudaDeviceCount(int32_t* count);
    // Both outputs are 0 unless the query succeeds.
    bool getCudaMemoryInfo(std::size_t* freeBytes, std::size_t* totalBytes);
};

// True for cudaSuccess; otherwise logs "[ERROR]" with the runtime's text and returns false.
bool logCudaError(cudaError_t error, const char* function, int line);
#define QN_CUDA_OK(call) logCudaError((call), __func__, __LINE__)
