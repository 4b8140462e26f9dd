// The key parameter block: one record per frame, filled by the render, checked
// by the key drivers and read by every pass.
//
// The blocks cross into the GPU library and the EDIUS build (where pointers are
// 32 bits wide), so every field is fixed-width and the layout after the three
// pointers is pinned by the static_asserts below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// 8-bit frames: packed rows of nW pixels, bytes B, G, R, A, top row first.
struct COMPOSE_GREEN_Param {
    uint8_t* pOrg;       // source; the deblocking pre-blur rewrites it in place
    uint8_t* pDst;       // destination, same size and layout
    void* pReserved;     // always null
    uint16_t nW;
    uint16_t nH;
    // Key colour; the render writes each component twice, the CPU reads the "1" copies.
    uint8_t R1, R2;
    uint8_t G1, G2;
    uint8_t B1, B2;
    uint16_t nBGRange1, nBGRange2;              // screen range, 0..30 (percent of key chroma)
    uint16_t nShadow1, nShadow2;                // 0..100; 100 = linear alpha
    uint16_t nHueSkin1, nHueSkin2;              // degrees, 120..170
    uint16_t nHueBlue1, nHueBlue2;              // degrees, 250..330
    uint16_t nDespillGray1, nDespillGray2;      // opacity knee, 0..100
    uint16_t nDespillHueSkin1, nDespillHueSkin2;  // degrees, 0..50
    uint16_t nDespillHueBlue1, nDespillHueBlue2;  // degrees, 0..50
    uint16_t nParamHigh, nParamLow;             // zero; the GPU entry passes them on
    uint16_t nChromaBlur;                       // pre-blur radius, 0 = off
    uint16_t nContractMask;                     // contraction passes, 0 = off
    uint16_t nContractThreshold;                // 0..255, 8-bit alpha units
    int32_t bDeleteIrregular;                   // non-zero: key against a background plate
    int32_t nReserved1, nReserved2;
    uint16_t wReserved1, wReserved2, wReserved3, wReserved4;
    uint16_t nMaskBlurRadius;                   // 0 = off
    uint16_t nMaskBlurValue;                    // 0..100, percent
    uint16_t nMaskBlurThreshold;                // alpha units of the frame's depth
};

// 16-bit frames: four 16-bit values a pixel (B, G, R, A), 0..32768 from the host,
// 0..65535 inside the engine; the key colour is each 8-bit component × 257.
struct COMPOSE_GREEN_Param64 {
    uint16_t* pOrg;
    uint16_t* pDst;
    void* pReserved;
    uint16_t nW;
    uint16_t nH;
    uint16_t R1, R2;
    uint16_t G1, G2;
    uint16_t B1, B2;
    uint16_t nBGRange1, nBGRange2;
    uint16_t nShadow1, nShadow2;
    uint16_t nHueSkin1, nHueSkin2;
    uint16_t nHueBlue1, nHueBlue2;
    uint16_t nDespillGray1, nDespillGray2;
    uint16_t nDespillHueSkin1, nDespillHueSkin2;
    uint16_t nDespillHueBlue1, nDespillHueBlue2;
    uint16_t nParamHigh, nParamLow;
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

// Options of a driver call; only nFieldMode is read (non-zero: interlaced frame,
// its two fields keyed as two images).
struct COMPOSE_Options {
    int32_t nFieldMode;
};

// Pixel value type of a key block (uint8_t or uint16_t).
template <class Block>
using BlockPixel = std::remove_cvref_t<decltype(*std::declval<Block>().pOrg)>;

// What a key driver returns.
enum MakeMaskResult : int {
    MakeMask_Done = 0,
    MakeMask_Failed = 1,        // unexpected failure, host memory or service codes among them
    MakeMask_InvalidParam = 2,  // null pixel pointer or a value out of range; nothing touched
    MakeMask_OutOfMemory = 3,   // an array allocation failed
};

// The 0 / 1 result of the helper passes that say whether they ran.
enum PassResult : int {
    Pass_NotRun = 0,  // a null buffer or block: nothing done
    Pass_Done = 1,
};

// Copy every field except the three pointers; the destination keeps its own
// buffers. 0 when either block is null, else 1.
int CopyGreenParam32bit(const COMPOSE_GREEN_Param* pSrc, COMPOSE_GREEN_Param* pDst);
int CopyGreenParam64bit(const COMPOSE_GREEN_Param64* pSrc, COMPOSE_GREEN_Param64* pDst);

// The one copy rule behind the green and blue CopyParam twins.
template <class Block>
PassResult CopyParamKeepingBuffers(const Block* pSrc, Block* pDst) {
    if (!pSrc || !pDst) return Pass_NotRun;
    auto* const org = pDst->pOrg;
    auto* const dst = pDst->pDst;
    void* const reserved = pDst->pReserved;
    *pDst = *pSrc;
    pDst->pOrg = org;
    pDst->pDst = dst;
    pDst->pReserved = reserved;
    return Pass_Done;
}

// Layout after the pointers, as the GPU library and the EDIUS build read it.
namespace key_layout {
constexpr size_t kPtrs = 3 * sizeof(void*);
}
static_assert(offsetof(COMPOSE_GREEN_Param, nW) == key_layout::kPtrs);
static_assert(offsetof(COMPOSE_GREEN_Param, R1) == key_layout::kPtrs + 4);
static_assert(offsetof(COMPOSE_GREEN_Param, B2) == key_layout::kPtrs + 9);
static_assert(offsetof(COMPOSE_GREEN_Param, nBGRange1) == key_layout::kPtrs + 10);
static_assert(offsetof(COMPOSE_GREEN_Param, nContractThreshold) == key_layout::kPtrs + 46);
static_assert(offsetof(COMPOSE_GREEN_Param, bDeleteIrregular) == key_layout::kPtrs + 48);
static_assert(offsetof(COMPOSE_GREEN_Param, wReserved1) == key_layout::kPtrs + 60);
static_assert(offsetof(COMPOSE_GREEN_Param, nMaskBlurRadius) == key_layout::kPtrs + 68);
static_assert(offsetof(COMPOSE_GREEN_Param, nMaskBlurThreshold) == key_layout::kPtrs + 72);
static_assert(sizeof(COMPOSE_GREEN_Param) == (key_layout::kPtrs + 74 + alignof(void*) - 1) / alignof(void*) * alignof(void*));

static_assert(offsetof(COMPOSE_GREEN_Param64, nW) == key_layout::kPtrs);
static_assert(offsetof(COMPOSE_GREEN_Param64, R1) == key_layout::kPtrs + 4);
static_assert(offsetof(COMPOSE_GREEN_Param64, B2) == key_layout::kPtrs + 14);
static_assert(offsetof(COMPOSE_GREEN_Param64, nBGRange1) == key_layout::kPtrs + 16);
static_assert(offsetof(COMPOSE_GREEN_Param64, nContractThreshold) == key_layout::kPtrs + 52);
static_assert(offsetof(COMPOSE_GREEN_Param64, bDeleteIrregular) == key_layout::kPtrs + 56);
static_assert(offsetof(COMPOSE_GREEN_Param64, wReserved1) == key_layout::kPtrs + 68);
static_assert(offsetof(COMPOSE_GREEN_Param64, nMaskBlurRadius) == key_layout::kPtrs + 76);
static_assert(offsetof(COMPOSE_GREEN_Param64, nMaskBlurThreshold) == key_layout::kPtrs + 80);
static_assert(sizeof(COMPOSE_GREEN_Param64) == (key_layout::kPtrs + 82 + alignof(void*) - 1) / alignof(void*) * alignof(void*));
static_assert(sizeof(COMPOSE_Options) == 4);
