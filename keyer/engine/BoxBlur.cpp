#include "BoxBlur.h"

#include "EngineScratch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Per-window reciprocals, single precision: 1 / columns for each x, 1 / rows for each y.
std::vector<float> Reciprocals(int n, int r) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = 1.0f / static_cast<float>(std::min(n - 1, i + r) - std::max(0, i - r) + 1);
    return v;
}

}  // namespace

template <class T>
void BlurChroma(int w, int h, T* image, T* scratch, int radius) {
    if (!image || !scratch || w <= 0 || h <= 0 || radius < 1) return;
    const size_t count = static_cast<size_t>(w) * h * 4;
    // Value 0 (luma) and the fourth value pass through unchanged.
    std::memcpy(scratch, image, count * sizeof(T));
    const std::array<int, 2> chans{1, 2};
    // Where every window sum fits 32 bits, a 32-bit division (the quicker).
    const uint64_t side = 2 * static_cast<uint64_t>(std::min(radius, std::max(w, h))) + 1;
    if (side * side * std::numeric_limits<T>::max() <= UINT32_MAX) {
        BoxSums(image, w, h, 4, static_cast<size_t>(w) * 4, chans, radius,
                [&](int x, int y, size_t c, uint64_t sum, int cols, int rows) {
                    scratch[(static_cast<size_t>(y) * w + x) * 4 + chans[c]] =
                        static_cast<T>(static_cast<uint32_t>(sum) / static_cast<uint32_t>(cols * rows));
                });
    } else {
        BoxSums(image, w, h, 4, static_cast<size_t>(w) * 4, chans, radius,
                [&](int x, int y, size_t c, uint64_t sum, int cols, int rows) {
                    scratch[(static_cast<size_t>(y) * w + x) * 4 + chans[c]] =
                        static_cast<T>(sum / (static_cast<uint64_t>(cols) * rows));
                });
    }
    std::memcpy(image, scratch, count * sizeof(T));
}

template <class T>
void BlurPlane(int w, int h, T* plane, float fRadius, float scale) {
    const int radius = static_cast<int>(fRadius);
    if (!plane || w <= 0 || h <= 0 || radius < 0) return;
    constexpr float kMax = std::numeric_limits<T>::max();
    EngineTemp<T> buf;
    T* out = buf.Take(ScratchCount(w, h));
    const std::vector<float> rx = Reciprocals(w, radius), ry = Reciprocals(h, radius);
    BoxSums(plane, w, h, 1, static_cast<size_t>(w), std::array<int, 1>{0}, radius,
            [&](int x, int y, size_t, uint64_t sum, int, int) {
                const float v = scale * rx[x] * ry[y] * static_cast<float>(sum);
                out[static_cast<size_t>(y) * w + x] = static_cast<T>(static_cast<int>(Limited(v, 0.0f, kMax)));
            });
    std::memcpy(plane, out, static_cast<size_t>(w) * h * sizeof(T));
}

template void BlurChroma(int, int, uint8_t*, uint8_t*, int);
template void BlurChroma(int, int, uint16_t*, uint16_t*, int);
template void BlurPlane(int, int, uint8_t*, float, float);
template void BlurPlane(int, int, uint16_t*, float, float);

void CpuAverageBlur32bit(uint8_t* pImage, int nW, int nH, int nRowBytes, int nRadius) {
    if (!pImage || nW <= 0 || nH <= 0 || nRadius < 0) return;
    EngineTemp<uint8_t> buf;
    uint8_t* out = buf.Take(ScratchCount(nH, nRowBytes));
    const std::vector<float> rx = Reciprocals(nW, nRadius), ry = Reciprocals(nH, nRadius);
    BoxSums(pImage, nW, nH, 4, static_cast<size_t>(nRowBytes), std::array<int, 4>{0, 1, 2, 3}, nRadius,
            [&](int x, int y, size_t c, uint64_t sum, int, int) {
                const float v = static_cast<float>(sum) * rx[x] * ry[y] + 0.5f;
                out[static_cast<size_t>(y) * nRowBytes + x * 4 + c] = static_cast<uint8_t>(static_cast<int>(v));
            });
    for (int y = 0; y < nH; ++y)
        std::memcpy(pImage + static_cast<size_t>(y) * nRowBytes, out + static_cast<size_t>(y) * nRowBytes,
                    static_cast<size_t>(nW) * 4);
}

void CpuAverageBlurChroma32bit(int nW, int nH, uint8_t* pImage, uint8_t* pScratch, int nRadius) {
    BlurChroma(nW, nH, pImage, pScratch, nRadius);
}
void CpuAverageBlurChroma64bit(int nW, int nH, uint16_t* pImage, uint16_t* pScratch, int nRadius) {
    BlurChroma(nW, nH, pImage, pScratch, nRadius);
}
void CpuAverageBlurAlpha32bit(int nW, int nH, uint8_t* pPlane, float fRadius, float fScale) {
    BlurPlane(nW, nH, pPlane, fRadius, fScale);
}
void CpuAverageBlurAlpha64bit(int nW, int nH, uint16_t* pPlane, float fRadius, float fScale) {
    BlurPlane(nW, nH, pPlane, fRadius, fScale);
}
