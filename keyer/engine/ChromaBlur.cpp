#include "ChromaBlur.h"

#include "BoxBlur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// Offsets and scale of one depth: chroma is stored around kOffset, read back
// around kCentre, and the way back scales by kBack (max / (max + 1)).
template <class T>
struct YccDepth;
template <>
struct YccDepth<uint8_t> {
    static constexpr float kOffset = 128.0f, kCentre = 127.5f, kBack = 0.99609375f;
};
template <>
struct YccDepth<uint16_t> {
    static constexpr float kOffset = 32768.0f, kCentre = 32767.5f, kBack = 0.99998474f;
};

template <class T>
T Limit(float v) {
    // Truncation toward zero first, then the depth's range.
    const int i = static_cast<int>(v);
    return static_cast<T>(std::clamp(i, 0, static_cast<int>(std::numeric_limits<T>::max())));
}

}  // namespace

// Four pixels at a time, each channel in the lanes of a vector: the same
// single-precision operations in the same order as the per-pixel form below,
// and Limit as a clamp of the float before the truncation (the same value:
// truncating first only moves values in (−1, 0) to 0, which the clamp does).
// The fourth value of each pixel goes back as it came.
struct Quad {
    __m128 b, g, r;
    __m128i a;
};
inline Quad LoadQuad(const uint8_t* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i byte = _mm_set1_epi32(0xFF);
    return {_mm_cvtepi32_ps(_mm_and_si128(x, byte)), _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(x, 8), byte)),
            _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(x, 16), byte)), _mm_srli_epi32(x, 24)};
}
inline Quad LoadQuad(const uint16_t* p) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i t0 = _mm_unpacklo_epi32(v0, v1), t1 = _mm_unpackhi_epi32(v0, v1);
    const __m128i bg = _mm_unpacklo_epi32(t0, t1), ra = _mm_unpackhi_epi32(t0, t1);
    const __m128i word = _mm_set1_epi32(0xFFFF);
    return {_mm_cvtepi32_ps(_mm_and_si128(bg, word)), _mm_cvtepi32_ps(_mm_srli_epi32(bg, 16)),
            _mm_cvtepi32_ps(_mm_and_si128(ra, word)), _mm_srli_epi32(ra, 16)};
}
template <class T>
inline __m128i LimitQuad(__m128 v) {
    const __m128 top = _mm_set1_ps(static_cast<float>(std::numeric_limits<T>::max()));
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top));
}
inline void StoreQuad(uint8_t* p, __m128i b, __m128i g, __m128i r, __m128i a) {
    const __m128i x = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(a, 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
}
inline void StoreQuad(uint16_t* p, __m128i b, __m128i g, __m128i r, __m128i a) {
    const __m128i bg = _mm_or_si128(b, _mm_slli_epi32(g, 16)), ra = _mm_or_si128(r, _mm_slli_epi32(a, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi32(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_unpackhi_epi32(bg, ra));
}
inline __m128 Mul(float k, __m128 v) { return _mm_mul_ps(_mm_set1_ps(k), v); }

template <class T>
void ChromaBlurImage(int w, int h, T* image, T* scratch, int radius) {
    if (!image || w <= 0 || h <= 0) return;
    using D = YccDepth<T>;
    const size_t n = static_cast<size_t>(w) * h;
    const size_t quads = n / 4 * 4;
    const __m128 offset = _mm_set1_ps(D::kOffset), centre = _mm_set1_ps(D::kCentre), half = _mm_set1_ps(0.5f);
    for (size_t i = 0; i < quads; i += 4) {
        T* p = image + i * 4;
        const Quad q = LoadQuad(p);
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_add_ps(Mul(0.114f, q.b), half), Mul(0.587f, q.g)), Mul(0.299f, q.r));
        const __m128 cb = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(Mul(0.5f, q.b), offset), Mul(0.3313f, q.g)), Mul(0.1687f, q.r));
        const __m128 cr = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(offset, Mul(0.0813f, q.b)), Mul(0.4187f, q.g)), Mul(0.5f, q.r));
        StoreQuad(p, LimitQuad<T>(y), LimitQuad<T>(cb), LimitQuad<T>(cr), q.a);
    }
    for (size_t i = quads; i < n; ++i) {
        T* p = image + i * 4;
        const float b = p[0], g = p[1], r = p[2];
        p[0] = Limit<T>(0.114f * b + 0.5f + 0.587f * g + 0.299f * r);
        p[1] = Limit<T>(0.5f * b + D::kOffset - 0.3313f * g - 0.1687f * r);
        p[2] = Limit<T>(D::kOffset - 0.0813f * b - 0.4187f * g + 0.5f * r);
    }
    // The way back reads the blurred image where the blur left it.
    const T* from = BlurChromaToScratch(w, h, image, scratch, radius) ? scratch : image;
    const __m128 back = _mm_set1_ps(D::kBack);
    for (size_t i = 0; i < quads; i += 4) {
        T* p = image + i * 4;
        const Quad q = LoadQuad(from + i * 4);
        const __m128 y = q.b, cb = _mm_sub_ps(q.g, centre), cr = _mm_sub_ps(q.r, centre);
        const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_add_ps(y, Mul(1.402f, cr)), back), half);
        const __m128 g = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_sub_ps(y, Mul(0.71414f, cr)), Mul(0.34414f, cb)), back), half);
        const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_add_ps(y, Mul(1.772f, cb)), back), half);
        StoreQuad(p, LimitQuad<T>(b), LimitQuad<T>(g), LimitQuad<T>(r), q.a);
    }
    for (size_t i = quads; i < n; ++i) {
        T* p = image + i * 4;
        const T* q = from + i * 4;
        const float y = q[0], cb = q[1] - D::kCentre, cr = q[2] - D::kCentre;
        p[2] = Limit<T>((y + 1.402f * cr) * D::kBack + 0.5f);
        p[1] = Limit<T>((y - 0.71414f * cr - 0.34414f * cb) * D::kBack + 0.5f);
        p[0] = Limit<T>((y + 1.772f * cb) * D::kBack + 0.5f);
    }
}

template void ChromaBlurImage(int, int, uint8_t*, uint8_t*, int);
template void ChromaBlurImage(int, int, uint16_t*, uint16_t*, int);

void CpuChromaBlurImage32bit(int nW, int nH, uint8_t* pImage, uint8_t* pScratch, int nRadius) {
    ChromaBlurImage(nW, nH, pImage, pScratch, nRadius);
}
void CpuChromaBlurImage64bit(int nW, int nH, uint16_t* pImage, uint16_t* pScratch, int nRadius) {
    ChromaBlurImage(nW, nH, pImage, pScratch, nRadius);
}
