// The keyer effect's global data: one record per load of the plug-in, kept in
// a host handle and reached by every command through the input data. It holds
// what the effect knows about the GPU and the device buffers made for it.
#pragma once

#include <cstdint>

struct CUDA_BUFFER_Param;

struct KeyerGlobalData {
    int32_t nPluginId;               // id from AEGP_RegisterWithAEGP (After Effects only; 0 under Premiere Pro)
    uint8_t bCudaReady;              // a CUDA device was found at set-up; cleared for good by any GPU failure
    uint8_t bGpuUsable;              // the last free-memory check found enough device memory
    CUDA_BUFFER_Param* pCudaBuffer;  // owned; present only when CUDA was ready at set-up
    int32_t nAllocWidth;             // frame size the device buffers were last made for; -1 before any
    int32_t nAllocHeight;
    uint8_t bAlloc16bit;             // the device buffers were made for 16-bit frames
};
