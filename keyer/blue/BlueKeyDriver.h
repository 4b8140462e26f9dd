// Entry of the CPU blue key: one call keys a whole frame with every pass.
#pragma once
#include "BlueKeyParams.h"

// As the green driver: plate key or pre-blur and main key, then edge
// contraction and mask blur, on the blue block. s_pCurrentInData must hold
// the frame's input data. nReserved is not read. Returns a MakeMaskResult.
int QUENDREL_MakeMaskBlueBack32bit(COMPOSE_BLUE_Param* pParam, COMPOSE_Options* pOptions, int nReserved);
// 16-bit frames on the host's 0..32768 scale; the source is left on 0..65535.
int QUENDREL_MakeMaskBlueBack32bit(COMPOSE_BLUE_Param64* pParam, COMPOSE_Options* pOptions, int nReserved);

// The driver's range check, shared with the GPU entry (nBackRange is not checked).
bool BlueParamInRange(const COMPOSE_BLUE_Param& p);
bool BlueParamInRange(const COMPOSE_BLUE_Param64& p);
