// The per-pixel green key and its colour helpers.
#pragma once

#include "KeyParams.h"

#include <cstdint>

// A colour by hue: angle in degrees, luma and chroma on the 0..255 scale.
struct HueColor {
    float fHue;
    float fLuma;
    float fChroma;
};

// A colour in YIQ on the 0..255 scale.
struct YIQColor {
    float Y;
    float I;
    float Q;
};

// The YIQ of the colour with the given hue, luma and chroma. The angle is
// wrapped into -180..180 first.
YIQColor HueToYIQ(const HueColor& hue);

// Hue (degrees, 0..360), luma and chroma of an RGB colour; the 16-bit form
// takes 0..65535 components and gives the same result as the 8-bit one for
// the same colour.
HueColor RGBtoHue32bit(uint8_t R, uint8_t G, uint8_t B);
HueColor RGBtoHue64bit(uint16_t R, uint16_t G, uint16_t B);

// The main key: every pixel of pDst from pOrg and the key colour of the block.
// 2 when the block is null, else 0. The 16-bit form works on 0..65535 values.
int CpuMakeMaskGreen32bit(const COMPOSE_GREEN_Param* pParam);
int CpuMakeMaskGreen64bit(const COMPOSE_GREEN_Param64* pParam);

// The same key with the key colour taken pixel by pixel from a full-size plate
// (packed rows of nW pixels, B, G, R, A; the fourth value is not read). The
// 16-bit form takes a 16-bit plate on the 0..65535 scale. 2 when the block is
// null, else 0.
int CpuMakeMaskGreenWithBG32bit(const COMPOSE_GREEN_Param* pParam, const uint8_t* pPlate);
int CpuMakeMaskGreenWithBG64bit(const COMPOSE_GREEN_Param64* pParam, const uint16_t* pPlate);
