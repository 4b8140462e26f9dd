// Depth dispatch of the shared passes: the pixel type of a key block picks
// the 8-bit or 16-bit twin of each pass by overload.
#pragma once
#include "BoxBlur.h"
#include "ChromaBlur.h"
#include "MaskPasses.h"
#include "Resize.h"

#include <cstdint>
#include <type_traits>

// Pixel value type of a key block (uint8_t or uint16_t).
template <class Block>
using BlockPixel = std::remove_cvref_t<decltype(*std::declval<Block>().pOrg)>;

// Alpha units per 8-bit step: contraction thresholds are given in 8-bit units.
inline constexpr int AlphaStep(uint8_t) { return 1; }
inline constexpr int AlphaStep(uint16_t) { return 257; }

// A 16-bit key colour component as the byte the plate helpers take.
inline uint8_t KeyByte(uint8_t v) { return v; }
inline uint8_t KeyByte(uint16_t v) { return static_cast<uint8_t>(v / 257); }

namespace pass {
inline void ShrinkToPlate(const uint8_t* s, int sw, int sh, uint8_t* d, int dw, int dh) {
    CpuResize32bit(s, sw, sh, sw * 4, d, dw, dh, dw * 4, 0, 2);
}
inline void ShrinkToPlate(const uint16_t* s, int sw, int sh, uint8_t* d, int dw, int dh) {
    CpuResize64to32bit(s, sw, sh, sw * 8, d, dw, dh, dw * 4, 0, 2);
}
inline void EnlargePlate(const uint8_t* s, int sw, int sh, uint8_t* d, int dw, int dh) {
    CpuResize32bit(s, sw, sh, sw * 4, d, dw, dh, dw * 4, 0, 1);
}
inline void EnlargePlate(const uint8_t* s, int sw, int sh, uint16_t* d, int dw, int dh) {
    CpuResize32to64bit(s, sw, sh, sw * 4, d, dw, dh, dw * 8, 0, 1);
}
inline void ChromaBlurImage(int w, int h, uint8_t* p, uint8_t* s, int r) { CpuChromaBlurImage32bit(w, h, p, s, r); }
inline void ChromaBlurImage(int w, int h, uint16_t* p, uint16_t* s, int r) { CpuChromaBlurImage64bit(w, h, p, s, r); }
inline int Contract4(int w, int h, uint8_t* p, int t) { return CpuContractMask4_32bit(w, h, p, t); }
inline int Contract4(int w, int h, uint16_t* p, int t) { return CpuContractMask4_64bit(w, h, p, t); }
inline int Contract8(int w, int h, uint8_t* p, int t) { return CpuContractMask8_32bit(w, h, p, t); }
inline int Contract8(int w, int h, uint16_t* p, int t) { return CpuContractMask8_64bit(w, h, p, t); }
inline int MaskBlur(int w, int h, uint8_t* p, int r, int v, int t) { return CpuMaskBlur32bit(w, h, p, r, v, t); }
inline int MaskBlur(int w, int h, uint16_t* p, int r, int v, int t) { return CpuMaskBlur64bit(w, h, p, r, v, t); }
}  // namespace pass
