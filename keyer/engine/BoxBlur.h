// Box blurs of the key engine. The window of pixel (x, y) with radius r is
// columns max(0, x − r)..min(w − 1, x + r) by rows max(0, y − r)..min(h − 1, y + r);
// the mean divides by the number of pixels inside it. Running sums keep the
// work per pixel constant whatever the radius.
#pragma once
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// All four channels of a packed B, G, R, A image in place; row length in bytes.
// A negative radius does nothing.
void CpuAverageBlur32bit(uint8_t* pImage, int nW, int nH, int nRowBytes, int nRadius);

// Values 1 and 2 (the chroma of a YCbCr image) of every packed 4-value pixel;
// value 0 and the fourth value are kept. pScratch holds an image of the same
// size. A radius below 1 does nothing.
void CpuAverageBlurChroma32bit(int nW, int nH, uint8_t* pImage, uint8_t* pScratch, int nRadius);
void CpuAverageBlurChroma64bit(int nW, int nH, uint16_t* pImage, uint16_t* pScratch, int nRadius);

// One plane of one value per pixel, in place: every value becomes
// int(fScale × mean), limited to the depth. The radius is truncated to an integer.
void CpuAverageBlurAlpha32bit(int nW, int nH, uint8_t* pPlane, float fRadius, float fScale);
void CpuAverageBlurAlpha64bit(int nW, int nH, uint16_t* pPlane, float fRadius, float fScale);

// std::max(lo, v) and std::clamp(v, lo, hi) for values that are never NaN,
// as the processor's min and max: the same results without a branch, where
// the side varies from pixel to pixel.
inline float AtLeast(float v, float lo) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(v), _mm_set_ss(lo))); }
inline float Limited(float v, float lo, float hi) {
    return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(v), _mm_set_ss(lo)), _mm_set_ss(hi)));
}

// The same, written once over the value type (uint8_t or uint16_t).
template <class T>
void BlurChroma(int w, int h, T* image, T* scratch, int radius);
template <class T>
void BlurPlane(int w, int h, T* plane, float radius, float scale);

// Calls emit(x, y, channel, sum, columns, rows) for every pixel and each of
// the N channels at the given offsets, with the window sums of radius r.
// Column sums slide down the rows, the row sum slides along each row. A
// column sum holds at most 65535 values of 65535, which fits 32 bits; a
// window sum may not.
template <size_t N, class T, class Emit>
void BoxSums(const T* src, int w, int h, size_t pixStride, size_t rowStride, const std::array<int, N>& chans,
             int r, Emit&& emit) {
    r = std::min(r, std::max(w, h));
    std::vector<uint32_t> col(static_cast<size_t>(w) * N, 0);
    auto addRow = [&](int y) {
        const T* row = src + static_cast<size_t>(y) * rowStride;
        for (int x = 0; x < w; ++x)
            for (size_t c = 0; c < N; ++c) col[x * N + c] += row[x * pixStride + chans[c]];
    };
    auto subtractRow = [&](int y) {
        const T* row = src + static_cast<size_t>(y) * rowStride;
        for (int x = 0; x < w; ++x)
            for (size_t c = 0; c < N; ++c) col[x * N + c] -= row[x * pixStride + chans[c]];
    };
    for (int y = 0; y <= std::min(h - 1, r); ++y) addRow(y);
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (y + r < h) addRow(y + r);
            if (y - r - 1 >= 0) subtractRow(y - r - 1);
        }
        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        std::array<uint64_t, N> s{};
        for (int x = 0; x <= std::min(w - 1, r); ++x)
            for (size_t c = 0; c < N; ++c) s[c] += col[x * N + c];
        for (int x = 0; x < w; ++x) {
            if (x > 0) {
                if (x + r < w)
                    for (size_t c = 0; c < N; ++c) s[c] += col[(x + r) * N + c];
                if (x - r - 1 >= 0)
                    for (size_t c = 0; c < N; ++c) s[c] -= col[(x - r - 1) * N + c];
            }
            const int cols = std::min(w - 1, x + r) - std::max(0, x - r) + 1;
            for (size_t c = 0; c < N; ++c) emit(x, y, c, s[c], cols, rows);
        }
    }
}
