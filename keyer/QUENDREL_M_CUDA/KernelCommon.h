// Small device helpers shared by the kernel files.
#pragma once
#include "QnDevice.h"

#include <cstddef>

namespace qn_dev {

struct Pos {
    int x, y;
};
// The pixel of this thread (one thread per pixel, 2-D grid), or false when it
// lies outside the image.
__device__ inline bool PixelOf(int w, int h, Pos& p) {
    p.x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    p.y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    return p.x < w && p.y < h;
}
__device__ inline std::size_t Index(const Pos& p, int w) {
    return static_cast<std::size_t>(p.y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(p.x);
}

// The texel at integer coordinates (point sampling, clamp addressing).
template <class Px>
__device__ inline Px Fetch(const texture<Px, 2>& tex, int x, int y) {
    return tex2D(tex, static_cast<float>(x), static_cast<float>(y));
}

// Limited to 0..top, then truncated toward zero.
__device__ inline unsigned ClampTrunc(float v, float top) { return __float2uint_rz(Clamp(v, 0.0f, top)); }

}  // namespace qn_dev
