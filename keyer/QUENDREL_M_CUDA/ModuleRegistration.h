// What registering a device code module takes, shared by the GPU libraries:
// a texture reference set up as the kernels read it, and one entry a kernel.
#pragma once
#include "cuda_runtime.h"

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
