// The key parameter block of the blue-screen build, in place of the green one.
// Options and results are the green engine's (COMPOSE_Options, MakeMaskResult).
#pragma once

#include "KeyParams.h"

#include <cstddef>
#include <cstdint>

// 8-bit frames: packed rows of nW pixels, bytes B, G, R, A, top row first.
struct COMPOSE_BLUE_Param {
    uint8_t* pOrg;
    uint8_t* pDst;
    void* pReserved;  // always null
    uint16_t nW;
    uint16_t nH;
    uint8_t R1, G1, B1;           // key colour
    uint16_t nBackRange;          // screen range, percent of the way to the spill point; unchecked
    uint16_t nSpillSkin;          // 0..100: how far out on the I axis the spill point lies
    uint16_t nSpillWhite;         // 0..100: shortens the spill plateau at the bright end
    uint16_t nSpillBlack;         // 0..100: luma where the spill ramp starts
    uint16_t nDespill;            // 0..100: opacity knee
    uint16_t nBackShadow;         // 0..100: shadow curve, 100 = linear
    uint16_t wReserved0;          // zero, at most 100
    uint16_t nMaskGamma;          // zero, at most 100; read by no CPU pass
    uint16_t nChromaBlur;         // 0..100: pre-blur radius, 0 = off
    uint16_t nContractMask;
    uint16_t nContractThreshold;  // 0..255
    int32_t bDeleteIrregular;     // non-zero: key against a background plate
    int32_t nReserved1, nReserved2;
    uint16_t wReserved1, wReserved2, wReserved3, wReserved4;
    uint16_t nMaskBlurRadius;
    uint16_t nMaskBlurValue;      // 0..100
    uint16_t nMaskBlurThreshold;
};

// 16-bit frames: 0..32768 from the host, 0..65535 inside the engine; the key
// colour is each 8-bit component × 257.
struct COMPOSE_BLUE_Param64 {
    uint16_t* pOrg;
    uint16_t* pDst;
    void* pReserved;
    uint16_t nW;
    uint16_t nH;
    uint16_t R1, G1, B1;
    uint16_t nBackRange;
    uint16_t nSpillSkin;
    uint16_t nSpillWhite;
    uint16_t nSpillBlack;
    uint16_t nDespill;
    uint16_t nBackShadow;
    uint16_t wReserved0;
    uint16_t nMaskGamma;
    uint16_t nChromaBlur;
    uint16_t nContractMask;
    uint16_t nContractThreshold;
    int32_t bDeleteIrregular;
    int32_t nReserved1, nReserved2;
    uint16_t wReserved1, wReserved2, wReserved3, wReserved4;
    uint16_t nMaskBlurRadius;
    uint16_t nMaskBlurValue;
    uint16_t nMaskBlurThreshold;
};

// Copy every field except the three pointers. 0 when either block is null, else 1.
int CopyBlueParam32bit(const COMPOSE_BLUE_Param* pSrc, COMPOSE_BLUE_Param* pDst);
int CopyBlueParam64bit(const COMPOSE_BLUE_Param64* pSrc, COMPOSE_BLUE_Param64* pDst);

static_assert(offsetof(COMPOSE_BLUE_Param, nW) == key_layout::kPtrs);
static_assert(offsetof(COMPOSE_BLUE_Param, R1) == key_layout::kPtrs + 4);
static_assert(offsetof(COMPOSE_BLUE_Param, B1) == key_layout::kPtrs + 6);
static_assert(offsetof(COMPOSE_BLUE_Param, nBackRange) == key_layout::kPtrs + 8);
static_assert(offsetof(COMPOSE_BLUE_Param, nContractThreshold) == key_layout::kPtrs + 28);
static_assert(offsetof(COMPOSE_BLUE_Param, bDeleteIrregular) == key_layout::kPtrs + 32);
static_assert(offsetof(COMPOSE_BLUE_Param, wReserved1) == key_layout::kPtrs + 44);
static_assert(offsetof(COMPOSE_BLUE_Param, nMaskBlurThreshold) == key_layout::kPtrs + 56);
static_assert(sizeof(COMPOSE_BLUE_Param) == (key_layout::kPtrs + 58 + alignof(void*) - 1) / alignof(void*) * alignof(void*));

static_assert(offsetof(COMPOSE_BLUE_Param64, nW) == key_layout::kPtrs);
static_assert(offsetof(COMPOSE_BLUE_Param64, R1) == key_layout::kPtrs + 4);
static_assert(offsetof(COMPOSE_BLUE_Param64, nBackRange) == key_layout::kPtrs + 10);
static_assert(offsetof(COMPOSE_BLUE_Param64, nContractThreshold) == key_layout::kPtrs + 30);
static_assert(offsetof(COMPOSE_BLUE_Param64, bDeleteIrregular) == key_layout::kPtrs + 32);
static_assert(offsetof(COMPOSE_BLUE_Param64, wReserved1) == key_layout::kPtrs + 44);
static_assert(offsetof(COMPOSE_BLUE_Param64, nMaskBlurThreshold) == key_layout::kPtrs + 56);
static_assert(sizeof(COMPOSE_BLUE_Param64) == (key_layout::kPtrs + 58 + alignof(void*) - 1) / alignof(void*) * alignof(void*));
