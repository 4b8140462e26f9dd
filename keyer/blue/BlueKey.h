// The per-pixel key of the blue-screen build.
#pragma once

#include "BlueKeyParams.h"

#include <cstdint>

// The main blue key: every pixel of pDst from pOrg and the block's key colour.
// 2 when the block is null, else 0. The 16-bit form works on 0..65535 values.
int CpuMakeMaskBlue32bit(const COMPOSE_BLUE_Param* pParam);
int CpuMakeMaskBlue64bit(const COMPOSE_BLUE_Param64* pParam);

// The same with the key chroma and luma taken pixel by pixel from a full-size
// plate (packed B, G, R, A rows of nW pixels; the fourth value is not read).
int CpuMakeMaskBlueWithBG32bit(const COMPOSE_BLUE_Param* pParam, const uint8_t* pPlate);
int CpuMakeMaskBlueWithBG64bit(const COMPOSE_BLUE_Param64* pParam, const uint16_t* pPlate);

// The spill amount (distance of the spill point out on the I axis) for every
// luma 0..255: a ramp up from nSpillBlack over 50 steps, a plateau to
// 205 - nSpillWhite, a ramp down over 50 steps.
void BlueSpillCurve(uint16_t nSpillSkin, uint16_t nSpillWhite, uint16_t nSpillBlack, float spill[256]);
