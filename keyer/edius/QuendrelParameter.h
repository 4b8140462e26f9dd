// The keyer filter's parameter record, stored by the host as the clip's blob:
// 88 bytes, little-endian. It is kept as stored: the ranges below are the
// dialog's, and the render deals with a stored value outside them.
#pragma once

#include <cstddef>
#include <cstdint>

struct CVideoFilterParameter {
    std::uint32_t nVersion;        // 0x00010000
    std::int32_t nView;            // 0 Result, 1 Matte, 2 Source
    std::uint8_t nKeyR, nKeyG, nKeyB;
    std::uint8_t reserved;         // 0 in the defaults; kept as stored
    std::int32_t bSmoothBG;        // background-plate key
    std::int32_t nShadow;          // 0..100
    std::int32_t nClipBlack;       // percent, 0..100
    std::int32_t nClipWhite;       // percent, 0..100
    std::int32_t bDeBlocking;
    std::int32_t nDeBlockValue;    // pixels, 1..10
    std::int32_t bEdgeContract;
    std::int32_t nContractMask;    // passes, 1..10
    std::int32_t nContractThreshold;  // 0..50
    std::int32_t bEdgeBlur;
    std::int32_t nMaskBlurRadius;  // pixels, 1..100
    std::int32_t nMaskBlurValue;   // 0..100
    std::int32_t nHueSkin;         // -50..50, toward skin and hair
    std::int32_t nHueBlue;         // -50..50, toward blue
    std::int32_t nDespillGray;     // percent: white, grey
    std::int32_t nDespillSkin;     // percent: skin, hair
    std::int32_t nDespillBlue;     // percent: blue
    std::int32_t nScreenGain;      // percent
    std::int32_t bGpuOn;           // GPU on (if available)
};
static_assert(sizeof(CVideoFilterParameter) == 88);
static_assert(offsetof(CVideoFilterParameter, nView) == 4);
static_assert(offsetof(CVideoFilterParameter, nKeyR) == 8);
static_assert(offsetof(CVideoFilterParameter, reserved) == 11);
static_assert(offsetof(CVideoFilterParameter, bSmoothBG) == 12);
static_assert(offsetof(CVideoFilterParameter, nDeBlockValue) == 32);
static_assert(offsetof(CVideoFilterParameter, nMaskBlurRadius) == 52);
static_assert(offsetof(CVideoFilterParameter, nHueSkin) == 60);
static_assert(offsetof(CVideoFilterParameter, nScreenGain) == 80);
static_assert(offsetof(CVideoFilterParameter, bGpuOn) == 84);

inline constexpr std::uint32_t kQuendrelVersion = 0x00010000;

// The nineteen settings from bSmoothBG to bGpuOn, in field order: the defaults of a
// new instance and of the dialog's Reset.
inline constexpr std::int32_t kQuendrelDefaults[19] = {1, 100, 0, 100, 0, 1, 0, 2, 10, 0, 2, 50, 0, 0, 20, 20, 0, 33, 1};

// nView 0, key colour black, the reserved byte 0, then the defaults table.
void SetQuendrelDefaults(CVideoFilterParameter& p);
