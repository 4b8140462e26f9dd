#include "BoxBlur.h"

#include "EngineScratch.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The number of pixels of each window along a side of n: max(0, i − r)..min(n − 1, i + r).
std::vector<int> Counts(int n, int r) {
    r = std::min(r, n);
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) v[i] = std::min(n - 1, i + r) - std::max(0, i - r) + 1;
    return v;
}

// Per-window reciprocals, single precision: 1 / columns for each x, 1 / rows for each y.
std::vector<float> Reciprocals(int n, int r) {
    std::vector<float> v(n);
    const std::vector<int> counts = Counts(n, r);
    for (int i = 0; i < n; ++i) v[i] = 1.0f / static_cast<float>(counts[i]);
    return v;
}

}  // namespace

template <class T>
bool BlurChromaToScratch(int w, int h, const T* image, T* scratch, int radius) {
    if (!image || !scratch || w <= 0 || h <= 0 || radius < 1) return false;
    constexpr std::array<int, 2> chans{1, 2};
    constexpr uint64_t kMax = std::numeric_limits<T>::max();
    const std::vector<int> cols = Counts(w, radius);
    // The mean is the integer quotient sum / (columns × rows). Where sum and
    // count together stay below 2^24 (every window's sum is at most kMax ×
    // count), both are exact in single precision and the rounded quotient
    // truncates to the same integer: it lies at least 1 / count below the next
    // integer, more than half a unit of the last place there. That quotient
    // vectorises where the integer division does not.
    const uint64_t side = 2 * static_cast<uint64_t>(std::min(radius, std::max(w, h))) + 1;
    const bool single = (kMax + 1) * side * side < (uint64_t{1} << 24);
    WithSumType(w, h, radius, kMax, [&](auto zero) {
        using S = decltype(zero);
        const int* const cx = cols.data();
        // Each row goes to scratch whole: value 0 (luma) and the fourth value
        // as they are, values 1 and 2 the means; the image is read until the
        // last row's sums are taken, and then takes scratch back.
        BoxSums<S, 4>(image, w, h, static_cast<size_t>(w) * 4, chans, radius, [=](int y, int rows, const S* sums) {
            const T* const in = image + static_cast<size_t>(y) * w * 4;
            T* const out = scratch + static_cast<size_t>(y) * w * 4;
            int x = 0;
            if constexpr (sizeof(T) == 1 && sizeof(S) == 4) {
                // Four pixels at a time: the same quotients (the count, below
                // 2^16, is exact as the product of its factors in single precision).
                if (single) {
                    const __m128 fRows = _mm_set1_ps(static_cast<float>(rows));
                    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF0000FFu));
                    for (; x + 4 <= w; x += 4) {
                        const __m128 n = _mm_mul_ps(
                            _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cx + x))), fRows);
                        const __m128i s01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x * 2));
                        const __m128i s23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x * 2 + 4));
                        const __m128 q01 = _mm_div_ps(_mm_cvtepi32_ps(s01), _mm_unpacklo_ps(n, n));
                        const __m128 q23 = _mm_div_ps(_mm_cvtepi32_ps(s23), _mm_unpackhi_ps(n, n));
                        const __m128i cb = _mm_cvttps_epi32(_mm_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0)));
                        const __m128i cr = _mm_cvttps_epi32(_mm_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1)));
                        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * 4));
                        const __m128i mixed = _mm_or_si128(_mm_and_si128(px, keep),
                                                           _mm_or_si128(_mm_slli_epi32(cb, 8), _mm_slli_epi32(cr, 16)));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), mixed);
                    }
                }
            }
            for (; x < w; ++x) {
                out[x * 4] = in[x * 4];
                out[x * 4 + 3] = in[x * 4 + 3];
                if (single) {
                    const float n = static_cast<float>(cx[x] * rows);
                    out[x * 4 + 1] = static_cast<T>(static_cast<int>(static_cast<float>(sums[x * 2]) / n));
                    out[x * 4 + 2] = static_cast<T>(static_cast<int>(static_cast<float>(sums[x * 2 + 1]) / n));
                } else {
                    const S n = static_cast<S>(cx[x]) * static_cast<S>(rows);
                    out[x * 4 + 1] = static_cast<T>(sums[x * 2] / n);
                    out[x * 4 + 2] = static_cast<T>(sums[x * 2 + 1] / n);
                }
            }
        });
    });
    return true;
}

template <class T>
void BlurChroma(int w, int h, T* image, T* scratch, int radius) {
    if (BlurChromaToScratch(w, h, image, scratch, radius))
        std::memcpy(image, scratch, static_cast<size_t>(w) * h * 4 * sizeof(T));
}

template <class T>
void BlurPlane(int w, int h, T* plane, float fRadius, float scale) {
    const int radius = static_cast<int>(fRadius);
    if (!plane || w <= 0 || h <= 0 || radius < 0) return;
    constexpr float kMax = std::numeric_limits<T>::max();
    EngineTemp<T> buf;
    T* out = buf.Take(ScratchCount(w, h));
    const std::vector<float> rx = Reciprocals(w, radius), ry = Reciprocals(h, radius);
    WithSumType(w, h, radius, std::numeric_limits<T>::max(), [&](auto zero) {
        using S = decltype(zero);
        const float* const fx = rx.data();
        BoxSums<S, 1>(plane, w, h, static_cast<size_t>(w), std::array<int, 1>{0}, radius,
                      [=, &ry](int y, int, const S* sums) {
                       T* const o = out + static_cast<size_t>(y) * w;
                       const float fy = ry[y];
                       for (int x = 0; x < w; ++x) {
                           const float v = scale * fx[x] * fy * static_cast<float>(sums[x]);
                           o[x] = static_cast<T>(static_cast<int>(std::min(std::max(v, 0.0f), kMax)));
                       }
                   });
    });
    std::memcpy(plane, out, static_cast<size_t>(w) * h * sizeof(T));
}

template bool BlurChromaToScratch(int, int, const uint8_t*, uint8_t*, int);
template bool BlurChromaToScratch(int, int, const uint16_t*, uint16_t*, int);
template void BlurChroma(int, int, uint8_t*, uint8_t*, int);
template void BlurChroma(int, int, uint16_t*, uint16_t*, int);
template void BlurPlane(int, int, uint8_t*, float, float);
template void BlurPlane(int, int, uint16_t*, float, float);

void CpuAverageBlur32bit(uint8_t* pImage, int nW, int nH, int nRowBytes, int nRadius) {
    if (!pImage || nW <= 0 || nH <= 0 || nRadius < 0) return;
    EngineTemp<uint8_t> buf;
    uint8_t* out = buf.Take(ScratchCount(nH, nRowBytes));
    const std::vector<float> rx = Reciprocals(nW, nRadius), ry = Reciprocals(nH, nRadius);
    WithSumType(nW, nH, nRadius, 255, [&](auto zero) {
        using S = decltype(zero);
        const float* const fx = rx.data();
        BoxSums<S, 4>(pImage, nW, nH, static_cast<size_t>(nRowBytes), std::array<int, 4>{0, 1, 2, 3}, nRadius,
                      [=, &ry](int y, int, const S* sums) {
                       uint8_t* const o = out + static_cast<size_t>(y) * nRowBytes;
                       const float fy = ry[y];
                       for (int x = 0; x < nW; ++x)
                           for (int c = 0; c < 4; ++c) {
                               const float v = static_cast<float>(sums[x * 4 + c]) * fx[x] * fy + 0.5f;
                               o[x * 4 + c] = static_cast<uint8_t>(static_cast<int>(v));
                           }
                   });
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
