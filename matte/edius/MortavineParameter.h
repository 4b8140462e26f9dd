// The parameter record of the alpha-matte filter, stored by the host as the clip's
// blob: 36 bytes, little-endian. It is kept as stored: the ranges below are
// the dialog's, and the render deals with a stored value outside them.
#pragma once

#include <cstddef>
#include <cstdint>

struct CVideoFilterParameter {
    std::uint32_t nVersion;          // 0x00010014
    std::int32_t nView;              // 0 Result, 1 Matte, 2 Source
    std::int32_t nMatting;           // 0 from RGB (key colour), 1 from Alpha
    std::uint8_t nKeyR, nKeyG, nKeyB;
    std::uint8_t reserved;           // no meaning; kept as stored
    std::int32_t nScreenArea;        // percent, 0..100
    std::int32_t nKeyingThreshold;   // 0..255
    std::int32_t nExpandMask;        // pixels, 0..200
    std::int32_t nFGObjectCount;     // 1..10
    std::int32_t nBlockSize;         // pixels, 1..64
};
static_assert(sizeof(CVideoFilterParameter) == 36);
static_assert(offsetof(CVideoFilterParameter, nView) == 4);
static_assert(offsetof(CVideoFilterParameter, nMatting) == 8);
static_assert(offsetof(CVideoFilterParameter, nKeyR) == 12);
static_assert(offsetof(CVideoFilterParameter, reserved) == 15);
static_assert(offsetof(CVideoFilterParameter, nScreenArea) == 16);
static_assert(offsetof(CVideoFilterParameter, nBlockSize) == 32);

inline constexpr std::uint32_t kMortavineVersion = 0x00010014;

// Every field after nVersion to its default, the reserved byte 0.
void SetMortavineDefaults(CVideoFilterParameter& p);
