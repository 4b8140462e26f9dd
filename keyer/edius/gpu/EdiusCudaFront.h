// The flat fronts of the EDIUS keyer's GPU library and the checks and key
// entry the key dispatcher calls (through DeviceLibrary()).
#pragma once
#include "EdiusCudaParam.h"
#include "EdiusGpu.h"
#include "KeyParams.h"

#include <cstddef>
#include <cstdint>

namespace edius_gpu {

// Free device memory must exceed this for a GPU frame.
constexpr std::size_t kCudaFreeMemory = 0xE000000;  // 224 MiB

// Each returns kFrontDone, or kFrontQueryFailed / kFrontFailed.
std::int32_t GetCudaDeviceCount(std::int32_t* count);
std::int32_t GetCudaMemoryInfo(std::size_t* freeBytes, std::size_t* totalBytes);
std::int32_t InitializeCuda(CUDA_BUFFER_Param* buffers);
std::int32_t FinalizeCuda(CUDA_BUFFER_Param* buffers);
std::int32_t MakeMask32bit_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context);        // plate key off
std::int32_t MakeMask32bitRevIrr_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context);  // plate key on

// 0: *status is valid (0 ready, 2 no device, 4 anything else); 1: a failed
// query or an unexpected exception; 3: out of memory.
std::int32_t IsCudaReady(std::int32_t* status);
// 0: *status is valid (0 enough, 1 short: at most kCudaFreeMemory free);
// otherwise as IsCudaReady, *status then 2.
std::int32_t IsCudaGlobalMemorySufficient(std::int32_t* status);

// The GPU key of one frame of packed A, R, G, B rows into pParam->pDst, on
// buffers InitializeCuda made for the frame's size. 0 done, 1 unexpected
// exception, 2 invalid block (nothing touched), 3 out of memory, 5 GPU
// failure (the destination is then of no use: the caller keys the frame on the CPU).
std::int32_t QUENDREL_MakeMaskGreenBack32bit_for_CUDA(COMPOSE_GREEN_Param* pParam, std::int32_t nNextLine[2],
                                                     std::int32_t nReserved, CUDA_BUFFER_Param* pBuffers,
                                                     double* pContext);

}  // namespace edius_gpu
