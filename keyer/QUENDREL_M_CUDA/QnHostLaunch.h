// The two host calls that the CPU stand-in and the real CUDA runtime spell
// differently: launching a kernel and binding a texture to an array. The rest
// of the host side is written once against the runtime's own calls.
//
// Real runtime (QN_REAL_CUDA): kernels are launched by address with an array
// of argument addresses, and a texture is a texture object over the array
// whose handle is written where the kernels read it (QnDevice.h).
#pragma once
#include "QnDevice.h"

#include <cstddef>
#include <type_traits>
#include <utility>

#if defined(QN_REAL_CUDA)

namespace qn_host {
template <class... A>
cudaError_t Launch(void (*kernel)(A...), dim3 grid, dim3 block, std::size_t shared, std::type_identity_t<A>... args) {
    void* argv[] = {static_cast<void*>(&args)..., nullptr};
    return cudaLaunchKernel(reinterpret_cast<const void*>(kernel), grid, block, argv, shared, nullptr);
}
}  // namespace qn_host

// A launch that cannot start is reported here, as the stand-in reports it.
template <auto K, class... T>
cudaError_t qnLaunchKernel(dim3 grid, dim3 block, std::size_t shared, T&&... args) {
    const cudaError_t e = qn_host::Launch(K, grid, block, shared, std::forward<T>(args)...);
    return e != cudaSuccess ? e : cudaGetLastError();
}

// Unnormalised coordinates, clamp addressing in both directions.
template <class T, int dim, cudaTextureReadMode mode>
cudaError_t qnBindTexture(const texture<T, dim, mode>& tex, const cudaArray* array, const cudaChannelFormatDesc&,
                          cudaTextureFilterMode filter) {
    cudaResourceDesc res{};
    res.resType = cudaResourceTypeArray;
    res.res.array.array = const_cast<cudaArray*>(array);
    cudaTextureDesc desc{};
    desc.addressMode[0] = desc.addressMode[1] = cudaAddressModeClamp;
    desc.filterMode = filter;
    desc.readMode = mode;
    desc.normalizedCoords = 0;
    cudaTextureObject_t object = 0;
    if (const cudaError_t e = cudaCreateTextureObject(&object, &res, &desc, nullptr)) return e;
    return cudaMemcpyToSymbol(tex, &object, sizeof object);
}

template <class T, int dim, cudaTextureReadMode mode>
cudaError_t qnUnbindTexture(const texture<T, dim, mode>& tex) {
    cudaTextureObject_t object = 0;
    if (const cudaError_t e = cudaMemcpyFromSymbol(&object, tex, sizeof object)) return e;
    const cudaTextureObject_t none = 0;
    if (const cudaError_t e = cudaMemcpyToSymbol(tex, &none, sizeof none)) return e;
    return object ? cudaDestroyTextureObject(object) : cudaSuccess;
}

#else

template <auto K, class... T>
cudaError_t qnLaunchKernel(dim3 grid, dim3 block, std::size_t shared, T&&... args) {
    return qnLaunch<K>(grid, block, shared, std::forward<T>(args)...);
}

template <class T, int dim, cudaTextureReadMode mode>
cudaError_t qnBindTexture(texture<T, dim, mode>& tex, const cudaArray* array, const cudaChannelFormatDesc& desc,
                          cudaTextureFilterMode filter) {
    tex.addressMode[0] = tex.addressMode[1] = cudaAddressModeClamp;
    tex.filterMode = filter;
    return cudaBindTextureToArray(tex, array, desc);
}

template <class T, int dim, cudaTextureReadMode mode>
cudaError_t qnUnbindTexture(const texture<T, dim, mode>& tex) {
    return cudaUnbindTexture(tex);
}

#endif
