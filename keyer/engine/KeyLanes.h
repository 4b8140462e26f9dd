// The per-pixel key worked on several pixels at once, in vector lanes.
//
// KeyCore.h's KeyPixel is the key; KeyLanesStep.h works the same arithmetic,
// operation for operation in single precision, on 4, 8 or 16 pixels a step,
// each lane selecting the result of its own branch. The one exception is the
// power of the luma reconstruction, computed with a vector log2/exp2 in place
// of the C library's powf: wherever its error could change an output value
// (by any step at 8 bits, by more than one step at 16 bits) the pixel is
// keyed again with the library's power. 8-bit output is therefore the scalar key's
// exactly, 16-bit output within one step of 65535; and each pixel's output is
// the same on every instruction set, wherever the pixel falls in a step (the
// last pixels, short of a full step, are keyed in a padded one). The few
// pixels whose side of the key axis turns with luma are listed for the
// caller to key with KeyPixel.
//
// What the lanes read is plain data, filled once a frame from the key
// settings and the screen geometry (DescribeLanes in KeyCore.h): the lane
// code is built once per instruction set and must share no inline code with
// the rest of the engine (see KeyLanes.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qnkey {

struct LaneVec {
    float x, y;
};

// One side of the key axis, as KeyCore.h's Side.
struct LaneSide {
    LaneVec nAlpha, nChroma;
    bool fAtAlpha, innerAtX, blend;
};

struct LaneFrame {
    // The key settings.
    float range, knee, inner, outer, bandWeight;
    const uint16_t* curve;  // shadow curve on the depth's alpha scale, one entry beyond; null = linear

    // The constant key colour; with a plate, each plate pixel's, its luma + 1.5.
    float keyY;
    LaneVec key;

    // The screen geometry.
    bool keysNothing;          // no pixel is keyed (a blue key colour without chroma)
    float quarterC, quarterS;  // the +90 degree turn
    const float* originI;      // the origin's I for every luma 0..255; null: the grey point
    LaneVec lowNormal, highNormal;
    LaneSide high, low;
    float lowFixedUpTo;        // above this luma the low side turns: such pixels go to the scalar key
    bool linearAboveKey;

    // Steps an output value of the lanes may differ from the scalar key's.
    int tolerance;
};

// Keys n pixels (B, G, R, A; 16-bit values on 0..65535) with the frame's
// key colour (plate null) or the plate pixel's. The pixels not keyed are
// listed in `rest` (room for n); returns their count.
size_t KeyAcrossPixels(const LaneFrame& f, const uint8_t* src, uint8_t* dst, const uint8_t* plate, size_t n,
                       uint32_t* rest);
size_t KeyAcrossPixels(const LaneFrame& f, const uint16_t* src, uint16_t* dst, const uint16_t* plate, size_t n,
                       uint32_t* rest);

// Which code KeyAcrossPixels runs: the widest lanes the processor has (the
// default), or, to compare and time them, narrower lanes (AVX2 where the
// processor has it, else SSE2; the baseline's SSE2) or none at all (Scalar:
// every pixel is left to the scalar key). Process-wide.
enum class LanePath { Widest, Avx2, Sse2, Scalar };
void UseLanePath(LanePath path);

// The lane code for each instruction set (KeyLanes.cpp, KeyLanesAvx2.cpp,
// KeyLanesAvx512.cpp); KeyAcrossPixels chooses among them.
namespace lanes {
size_t KeySse2(const LaneFrame& f, const uint8_t* src, uint8_t* dst, const uint8_t* plate, size_t n, uint32_t* rest);
size_t KeySse2(const LaneFrame& f, const uint16_t* src, uint16_t* dst, const uint16_t* plate, size_t n,
               uint32_t* rest);
size_t KeyAvx2(const LaneFrame& f, const uint8_t* src, uint8_t* dst, const uint8_t* plate, size_t n, uint32_t* rest);
size_t KeyAvx2(const LaneFrame& f, const uint16_t* src, uint16_t* dst, const uint16_t* plate, size_t n,
               uint32_t* rest);
size_t KeyAvx512(const LaneFrame& f, const uint8_t* src, uint8_t* dst, const uint8_t* plate, size_t n,
                 uint32_t* rest);
size_t KeyAvx512(const LaneFrame& f, const uint16_t* src, uint16_t* dst, const uint16_t* plate, size_t n,
                 uint32_t* rest);
}  // namespace lanes

}  // namespace qnkey
