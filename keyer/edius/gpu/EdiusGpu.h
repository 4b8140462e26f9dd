// What the key dispatcher needs of the GPU library, and nothing more: the device
// check, the free-memory check, the device buffers of one frame made and freed,
// and the GPU key of one frame. A build without the GPU library uses NoDevice().
#pragma once
#include "KeyParams.h"

#include <cstdint>

struct cudaArray;

namespace edius_gpu {

// The device buffers of one GPU frame; the dispatcher zeroes one per frame and
// fills the first four fields.
struct CUDA_BUFFER_Param {
    std::int32_t nW, nH;
    std::int32_t nNextLineIn, nNextLineOut;  // host row lengths in pixels; -1: packed rows
    void* pOrg_device;
    void* pOrgDst_device;
    void* pDst_device;
    void* pBGColor_device;
    cudaArray* pBuf_device;
    cudaArray* pBuf_device2;
};

enum : std::int32_t {
    kReady = 0,          // IsCudaReady: at least one device
    kMemoryEnough = 0,   // IsCudaGlobalMemorySufficient
    kMemoryShort = 1,    // free memory at or below 0xE000000 bytes: this frame on the CPU
    kFrontDone = 0,
    kFrontFailed = 5,
    kFrontQueryFailed = 6,  // the device count or memory query failed
};

struct Library {
    // Each check writes its status through the pointer and returns 0 when it could ask.
    std::int32_t (*IsCudaReady)(std::int32_t* status);
    std::int32_t (*IsCudaGlobalMemorySufficient)(std::int32_t* status);
    std::int32_t (*InitializeCuda)(CUDA_BUFFER_Param* buffers);
    std::int32_t (*FinalizeCuda)(CUDA_BUFFER_Param* buffers);
    // The key of one frame of packed A, R, G, B rows; a MakeMaskResult (5: GPU failure).
    std::int32_t (*MakeMaskGreenBack32bit_for_CUDA)(COMPOSE_GREEN_Param* block, std::int32_t rowLengths[2],
                                                     std::int32_t reserved, CUDA_BUFFER_Param* buffers, double* context);
};

// A machine without a GPU: no device.
const Library& NoDevice();
// The filter's own GPU library on the CUDA runtime.
const Library& DeviceLibrary();

}  // namespace edius_gpu
