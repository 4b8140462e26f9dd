// What the device code of the GPU library needs beyond the CUDA language, so
// that the same kernel sources build with the real compiler (nvcc, where
// __CUDACC__ is defined) and with the host compiler over the CPU stand-in.
//
// - Texture references: the kernels name their textures as globals. Under
//   nvcc each one is a texture-object handle in constant memory, which the
//   host sets when it binds the texture (qnBindTexture); over the stand-in it
//   is the stand-in's texture reference.
// - Dynamic shared memory: QN_DYNAMIC_SHARED(T, name) gives `name`, a T* to the
//   launch's dynamic shared bytes.
// - Float to integer: device code converts with __float2int_rz and
//   __float2uint_rz, which saturate (NaN gives 0) on the hardware and in the
//   stand-in alike; a plain cast of an out-of-range float is undefined in C++.
#pragma once

#ifdef __CUDACC__
#include <cuda_runtime.h>

template <class T, int dim = 1, cudaTextureReadMode mode = cudaReadModeElementType>
struct texture {
    cudaTextureObject_t object;
};
template <class T>
__device__ inline T tex2D(const texture<T, 2, cudaReadModeElementType>& t, float x, float y) {
    return tex2D<T>(t.object, x, y);
}
__device__ inline float4 tex2D(const texture<uchar4, 2, cudaReadModeNormalizedFloat>& t, float x, float y) {
    return tex2D<float4>(t.object, x, y);
}
#define QN_TEXTURE __constant__
#define QN_DYNAMIC_SHARED(T, name)              \
    extern __shared__ unsigned char qnShared[]; \
    T* name = reinterpret_cast<T*>(qnShared)
#else
#include "cuda_runtime.h"
#define QN_TEXTURE
#endif

#include <cstddef>

// Over the stand-in, QN_KERNEL_HOST_CODE(kernel) compiles the kernel's host
// entry and thread loop where it is used (the file that defines the kernel),
// and QN_KERNEL_HOST_CODE_ELSEWHERE(kernel) has every other file take those.
// The real compiler makes its own; both are empty under nvcc.
#ifdef __CUDACC__
#define QN_KERNEL_HOST_CODE(kernel)
#define QN_KERNEL_HOST_CODE_ELSEWHERE(kernel)
#else
#define QN_KERNEL_HOST_CODE(kernel) template struct qn_cuda::KernelStub<&kernel>;
#define QN_KERNEL_HOST_CODE_ELSEWHERE(kernel) extern template struct qn_cuda::KernelStub<&kernel>;
#endif

namespace qn_dev {
__device__ inline float Min(float a, float b) { return a < b ? a : b; }
__device__ inline float Max(float a, float b) { return a > b ? a : b; }
// Limited to lo..hi; NaN gives lo.
__device__ inline float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
}  // namespace qn_dev
