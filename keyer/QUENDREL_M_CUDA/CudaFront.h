// Entry to the GPU key path: the front functions around the one
// CQUENDREL_M_CUDA object, and the checks the effect runs before it uses the GPU.
#pragma once
#include "AE_Effect.h"
#include "CudaBufferParam.h"

#include <cstddef>
#include <cstdint>

// Result of every front.
enum CudaFrontResult : int32_t {
    CUDA_FRONT_DONE = 0,
    CUDA_FRONT_FAILED = 5,        // a buffer routine or a key front failed
    CUDA_FRONT_QUERY_FAILED = 6,  // the device count or memory query failed
};

// Written by IsCudaReady.
enum CudaReadyStatus : int32_t {
    CUDA_READY = 0,
    CUDA_READY_NO_DEVICE = 2,  // no device, or the count query failed
    CUDA_READY_ERROR = 4,      // anything else
};

// Written by IsCudaGlobalMemorySufficient.
enum CudaMemoryStatus : int32_t {
    CUDA_MEMORY_ENOUGH = 0,
    CUDA_MEMORY_SHORT = 1,
    CUDA_MEMORY_UNKNOWN = 2,  // no device, a failed query, or a device reporting no memory at all
};

// Free device memory must exceed these for a frame of the depth.
constexpr std::size_t kCudaFreeMemory8bit = 0xE000000;    // 224 MiB
constexpr std::size_t kCudaFreeMemory16bit = 0x1C000000;  // 448 MiB

CudaFrontResult GetCudaDeviceCount(int32_t* count);
CudaFrontResult GetCudaMemoryInfo(std::size_t* freeBytes, std::size_t* totalBytes);
CudaFrontResult InitializeCuda(CUDA_BUFFER_Param* buffers);
CudaFrontResult InitializeCuda_AE64bit(CUDA_BUFFER_Param* buffers);
CudaFrontResult FinalizeCuda(CUDA_BUFFER_Param* buffers);
CudaFrontResult FinalizeCuda_AE64bit(CUDA_BUFFER_Param* buffers);
CudaFrontResult RemallocTextureMemory(CUDA_BUFFER_Param* buffers);
CudaFrontResult RemallocTextureMemory_AE64bit(CUDA_BUFFER_Param* buffers);

// 0: *status is valid; 1: a failed query or unexpected exception; 3: out of memory.
int32_t IsCudaReady(CudaReadyStatus* status);
int32_t IsCudaGlobalMemorySufficient(CudaMemoryStatus* status, bool is16bit);

// Keeps, re-sizes or re-creates the device buffers of the keyer's global data
// (reached through the input data's global-data handle) for a frame.
// 0: go ahead (or the GPU is not to be used: see bCudaReady / bGpuUsable);
// 1: unexpected exception; 2: no buffer block, or a negative size in it;
// 3: the memory check failed or out of memory; 5: a front failed.
// After 2 (negative size) and 5 the block has been freed and deleted.
uint32_t CheckCudaParam(PF_InData* in_data, PF_OutData* out_data, int32_t width, int32_t height, int32_t nextLineIn,
                        int32_t nextLineOut, bool is16bit);
