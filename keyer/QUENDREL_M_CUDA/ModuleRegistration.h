// What registering a device code module takes, shared by the GPU libraries:
// a texture reference set up as the kernels read it, one entry a kernel, and
// the textures and constant arrays of the 8-bit passes both modules carry.
#pragma once
#include "ImagingQnvCuda_kernel.h"
#include "cuda_runtime.h"

#include <cstdlib>

// Unnormalised coordinates, clamp addressing in every direction.
template <class T, int dim, cudaTextureReadMode mode>
void InitTexture(texture<T, dim, mode>& tex, const cudaChannelFormatDesc& desc,
                 cudaTextureFilterMode filter = cudaFilterModePoint) {
    tex.normalized = 0;
    tex.filterMode = filter;
    tex.addressMode[0] = tex.addressMode[1] = tex.addressMode[2] = cudaAddressModeClamp;
    tex.channelDesc = desc;
}

// Registers one kernel in a module; QN_KERNEL(name, usesBarriers) makes one.
using KernelRegistration = void (*)(void** module);
#define QN_KERNEL(name, usesBarriers) [](void** m) { qnRegisterKernel<&name>(m, #name, usesBarriers); }

// Registers a module, kept in `handle`, and unregisters it at process exit
// through `unregister` (which reads `handle`).
inline void** RegisterModule(const qnFatBinary& binary, void** (&handle), void (*unregister)()) {
    handle = cudaRegisterFatBinary(&binary);
    std::atexit(unregister);
    return handle;
}

// The 8-bit textures, each with the filtering its passes need (linear for the
// bilinear enlargement), on the 8-bit channel format.
inline void InitTextures8bit(const cudaChannelFormatDesc& uchar4Desc) {
    InitTexture(texOrgDst, uchar4Desc);
    InitTexture(texCalcBuff, uchar4Desc);
    InitTexture(texfOrgDst, uchar4Desc, cudaFilterModeLinear);
}
inline void RegisterTextures8bit(void** module) {
    cudaRegisterTexture(module, &texOrgDst, "texOrgDst", 2, 0, 0);
    cudaRegisterTexture(module, &texCalcBuff, "texCalcBuff", 2, 0, 0);
    cudaRegisterTexture(module, &texfOrgDst, "texfOrgDst", 2, 1, 0);
}
// The expected-chroma tables and the resampling taps.
inline void RegisterConstants(void** module) {
    cudaRegisterVar(module, constI, "constI", sizeof constI, 1);
    cudaRegisterVar(module, constQ, "constQ", sizeof constQ, 1);
    cudaRegisterVar(module, Res_weight, "Res_weight", sizeof Res_weight, 1);
}
