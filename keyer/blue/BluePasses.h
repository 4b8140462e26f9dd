// The blue screen's passes that take a whole key block.
#pragma once
#include "BlueKeyParams.h"

#include <cstdint>

// Deblocking pre-blur of the block's source in place, radius nChromaBlur.
// 0 for a null block, else 1.
int CpuChromaBlurBlue32bit(const COMPOSE_BLUE_Param* pParam);
int CpuChromaBlurBlue64bit(const COMPOSE_BLUE_Param64* pParam);

// Keeps the plate pixels within 15 of the chroma the key colour is expected to
// have at their luma, whatever their hue; the others become black with mask
// byte 255. The mask has rows of the plate width rounded up to 4 bytes.
// 0 when a buffer is null, else 1.
int CpuExtractBackBlue32bit(uint8_t* pPlate, uint8_t* pMask, int nW, int nH, int nRowBytes, uint8_t keyR,
                            uint8_t keyG, uint8_t keyB);

// Key against a background plate built from the source, for unevenly lit
// screens. 2 for a null block or an empty frame, else 0.
int CpuMakeMaskBlueRevIrr32bit(const COMPOSE_BLUE_Param* pParam);
int CpuMakeMaskBlueRevIrr64bit(const COMPOSE_BLUE_Param64* pParam);
