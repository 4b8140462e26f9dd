#include "ChromaBlur.h"

#include "BoxBlur.h"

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

template <class T>
void ChromaBlurImage(int w, int h, T* image, T* scratch, int radius) {
    if (!image || w <= 0 || h <= 0) return;
    using D = YccDepth<T>;
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; ++i) {
        T* p = image + i * 4;
        const float b = p[0], g = p[1], r = p[2];
        p[0] = Limit<T>(0.114f * b + 0.5f + 0.587f * g + 0.299f * r);
        p[1] = Limit<T>(0.5f * b + D::kOffset - 0.3313f * g - 0.1687f * r);
        p[2] = Limit<T>(D::kOffset - 0.0813f * b - 0.4187f * g + 0.5f * r);
    }
    BlurChroma(w, h, image, scratch, radius);
    for (size_t i = 0; i < n; ++i) {
        T* p = image + i * 4;
        const float y = p[0], cb = p[1] - D::kCentre, cr = p[2] - D::kCentre;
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
