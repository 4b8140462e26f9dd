// Launch shapes and the copy-and-bind step shared by the launch wrappers.
// Private to the GPU library's host side.
#pragma once
#include "CudaCommonBase.h"
#include "QnHostLaunch.h"
#include "QUENDREL_M_CUDA.h"

#include <cstddef>

namespace gpu_launch {

inline unsigned Blocks(int size, unsigned per) { return (static_cast<unsigned>(size) + per - 1) / per; }

struct Shape {
    dim3 grid, block;
};
// L16: 16 x 16 threads, one per pixel.
inline Shape Tiles(int W, int H) { return {dim3(Blocks(W, 16), Blocks(H, 16)), dim3(16, 16)}; }
// L192: 192 threads, one block row per image row.
inline Shape Rows(int W, int H) { return {dim3(Blocks(W, 192), static_cast<unsigned>(H)), dim3(192)}; }
// LROW: one thread per image row (the 16 threads of a block row share it).
inline Shape RowWalkers(int H) { return {dim3(1, Blocks(H, 16)), dim3(16, 16)}; }

template <class Px>
const cudaChannelFormatDesc& DescOf();
template <>
inline const cudaChannelFormatDesc& DescOf<uchar4>() { return g_ChannelDescUchar4; }
template <>
inline const cudaChannelFormatDesc& DescOf<ushort4>() { return g_ChannelDescUshort4; }

// Copies a packed W x H image into the array and binds the texture to it,
// clamp addressing in both directions; point sampling unless said otherwise.
template <class Tex, class Px>
bool CopyAndBind(Tex& tex, cudaArray* array, const Px* image, int W, int H,
                 cudaTextureFilterMode filter = cudaFilterModePoint) {
    const std::size_t bytes = static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * sizeof(Px);
    if (!QN_CUDA_OK(cudaMemcpyToArray(array, 0, 0, image, bytes, cudaMemcpyDeviceToDevice))) return false;
    return QN_CUDA_OK(qnBindTexture(tex, array, DescOf<Px>(), filter));
}

// A launch that could not start fails the wrapper at once.
template <auto Kernel, class... T>
bool Launch(const Shape& s, T&&... args) {
    return QN_CUDA_OK(qnLaunchKernel<Kernel>(s.grid, s.block, 0, static_cast<T&&>(args)...));
}

}  // namespace gpu_launch
