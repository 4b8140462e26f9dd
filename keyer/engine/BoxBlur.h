// Box blurs of the key engine. The window of pixel (x, y) with radius r is
// columns max(0, x − r)..min(w − 1, x + r) by rows max(0, y − r)..min(h − 1, y + r);
// the mean divides by the number of pixels inside it. Running sums keep the
// work per pixel constant whatever the radius.
#pragma once
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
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
// BlurChroma with the blurred image left in scratch and the image as it was;
// false, with nothing written, where BlurChroma does nothing.
template <class T>
bool BlurChromaToScratch(int w, int h, const T* image, T* scratch, int radius);
template <class T>
void BlurPlane(int w, int h, T* plane, float radius, float scale);

// The row sums of pixels x0..x1 − 1 from those of x0 − 1 (in s), adding
// the column entering at x + r and taking away the one leaving at x − r − 1
// as asked.
template <bool kEnter, bool kLeave, class S, size_t N>
void SlideSums(const uint32_t* col, S* sums, std::array<S, N>& s, int x0, int x1, int r) {
    // One channel at a time, its sum in a register.
    for (size_t c = 0; c < N; ++c) {
        S sum = s[c];
        for (int x = x0; x < x1; ++x) {
            if constexpr (kEnter && kLeave)
                sum += static_cast<S>(col[(x + r) * N + c]) - static_cast<S>(col[(x - r - 1) * N + c]);
            else if constexpr (kEnter)
                sum += col[(x + r) * N + c];
            else if constexpr (kLeave)
                sum -= col[(x - r - 1) * N + c];
            sums[x * N + c] = sum;
        }
        s[c] = sum;
    }
}

// The row sums of pixels x0..x1 − 1, whose windows of radius R lie inside
// the row, each added up from its 2R + 1 columns.
template <int R, size_t N, class S>
void WindowSums(const uint32_t* col, S* sums, int x0, int x1) {
    const size_t end = static_cast<size_t>(x1) * N;
    for (size_t i = static_cast<size_t>(x0) * N; i < end; ++i) {
        S sum = 0;
        for (int k = -R; k <= R; ++k) sum += col[i + k * static_cast<std::ptrdiff_t>(N)];
        sums[i] = sum;
    }
}

// col[x × N + c] plus or minus row[x × P + ch[c]] for every x < n. Packed
// 8-bit pixels go four at a time, each channel shifted into the lanes of a
// vector and the channels interleaved as the column sums lie.
template <bool kAdd, size_t P, size_t N, class T>
void StepColumns(uint32_t* col, const T* row, size_t n, const std::array<int, N>& ch) {
    size_t x = 0;
    if constexpr (std::is_same_v<T, uint8_t> && P == 4 && (N == 2 || N == 4)) {
        const __m128i byte = _mm_set1_epi32(0xFF);
        for (; x + 4 <= n; x += 4) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 4));
            __m128i v[N], out[N];
            for (size_t c = 0; c < N; ++c) v[c] = _mm_and_si128(_mm_srl_epi32(px, _mm_cvtsi32_si128(8 * ch[c])), byte);
            if constexpr (N == 2) {
                out[0] = _mm_unpacklo_epi32(v[0], v[1]);
                out[1] = _mm_unpackhi_epi32(v[0], v[1]);
            } else {
                const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpacklo_epi32(v[2], v[3]);
                const __m128i t2 = _mm_unpackhi_epi32(v[0], v[1]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
                out[0] = _mm_unpacklo_epi64(t0, t1);
                out[1] = _mm_unpackhi_epi64(t0, t1);
                out[2] = _mm_unpacklo_epi64(t2, t3);
                out[3] = _mm_unpackhi_epi64(t2, t3);
            }
            for (size_t k = 0; k < N; ++k) {
                __m128i* d = reinterpret_cast<__m128i*>(col + x * N + 4 * k);
                const __m128i cur = _mm_loadu_si128(d);
                _mm_storeu_si128(d, kAdd ? _mm_add_epi32(cur, out[k]) : _mm_sub_epi32(cur, out[k]));
            }
        }
    }
    for (; x < n; ++x)
        for (size_t c = 0; c < N; ++c) {
            if constexpr (kAdd) col[x * N + c] += row[x * P + ch[c]];
            else col[x * N + c] -= row[x * P + ch[c]];
        }
}

// Calls emitRow(y, rows, sums) for every row, where sums[x × N + c] is the
// window sum of radius r for pixel x and the c-th of the N channels at the
// given offsets within pixels of P values, as S (uint32_t where every window
// sum fits, else uint64_t). Column sums slide down the rows, the row sums
// slide along each row. A column sum holds at most 65535 values of 65535,
// which fits 32 bits; a window sum may not. Every loop works on local
// pointers, so that stores cannot be taken to change what the loop reads
// and the loops over a row vectorise.
template <class S, size_t P, size_t N, class T, class EmitRow>
void BoxSums(const T* src, int w, int h, size_t rowStride, const std::array<int, N>& chans, int r,
             EmitRow&& emitRow) {
    r = std::min(r, std::max(w, h));
    const std::array<int, N> ch = chans;
    std::vector<uint32_t> colSums(static_cast<size_t>(w) * N, 0);
    std::vector<S> rowSums(static_cast<size_t>(w) * N);
    uint32_t* const col = colSums.data();
    S* const sums = rowSums.data();
    const size_t n = static_cast<size_t>(w);
    auto addRow = [&](int y) { StepColumns<true, P>(col, src + static_cast<size_t>(y) * rowStride, n, ch); };
    auto subtractRow = [&](int y) { StepColumns<false, P>(col, src + static_cast<size_t>(y) * rowStride, n, ch); };
    for (int y = 0; y <= std::min(h - 1, r); ++y) addRow(y);
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (y + r < h) addRow(y + r);
            if (y - r - 1 >= 0) subtractRow(y - r - 1);
        }
        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        std::array<S, N> s{};
        for (int x = 0; x <= std::min(w - 1, r); ++x)
            for (size_t c = 0; c < N; ++c) s[c] += col[x * N + c];
        for (size_t c = 0; c < N; ++c) sums[c] = s[c];
        // Pixels 1..w − 1: the column entering at x + r where x < w − r, the
        // one leaving at x − r − 1 where x > r. (Modular arithmetic: the
        // difference may wrap, the sum does not.)
        const int enter = std::clamp(w - r, 1, w), leave = std::clamp(r + 1, 1, w);
        if (enter <= leave) {
            SlideSums<true, false>(col, sums, s, 1, enter, r);
            SlideSums<false, false>(col, sums, s, enter, leave, r);
            SlideSums<false, true>(col, sums, s, leave, w, r);
        } else {
            SlideSums<true, false>(col, sums, s, 1, leave, r);
            if (r >= 1 && r <= 3) {
                // A small window summed outright, which vectorises, where the
                // running sum waits on the pixel before.
                if (r == 1) WindowSums<1, N>(col, sums, leave, enter);
                else if (r == 2) WindowSums<2, N>(col, sums, leave, enter);
                else WindowSums<3, N>(col, sums, leave, enter);
                for (size_t c = 0; c < N; ++c) s[c] = sums[(enter - 1) * N + c];
            } else {
                SlideSums<true, true>(col, sums, s, leave, enter, r);
            }
            SlideSums<false, true>(col, sums, s, enter, w, r);
        }
        emitRow(y, rows, static_cast<const S*>(sums));
    }
}

// Runs f with a value of the window sums' type: uint32_t where no window sum
// of radius r over a w × h image of values up to max can pass 32 bits.
template <class F>
void WithSumType(int w, int h, int r, uint64_t max, F&& f) {
    const uint64_t side = 2 * static_cast<uint64_t>(std::min(r, std::max(w, h))) + 1;
    if (side * side * max <= UINT32_MAX) f(uint32_t{});
    else f(uint64_t{});
}
