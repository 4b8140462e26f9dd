// The green key's passes that take a whole key block.
#pragma once
#include "KeyParams.h"

// Deblocking pre-blur of the block's source in place, radius nChromaBlur.
// 0 for a null block, else 1.
int CpuChromaBlur32bit(const COMPOSE_GREEN_Param* pParam);
int CpuChromaBlur64bit(const COMPOSE_GREEN_Param64* pParam);

// Key against a background plate built from the source, for unevenly lit
// screens. 2 for a null block or an empty frame, else 0.
int CpuMakeMaskGreenRevIrr32bit(const COMPOSE_GREEN_Param* pParam);
int CpuMakeMaskGreenRevIrr64bit(const COMPOSE_GREEN_Param64* pParam);
