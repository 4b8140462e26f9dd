// Entry of the CPU green key: one call keys a whole frame with every pass.
#pragma once
#include "KeyParams.h"

// Keys pParam->pOrg into pParam->pDst: the background-plate key, or the
// deblocking pre-blur and the main key; then edge contraction and mask blur.
// Before the call the render stores the frame's input data in
// s_pCurrentInData; the passes take their scratch memory through it.
// nReserved is not read. Returns a MakeMaskResult.
int QUENDREL_MakeMaskGreenBack32bit(COMPOSE_GREEN_Param* pParam, COMPOSE_Options* pOptions, int nReserved);
// 16-bit frames on the host's 0..32768 scale; the source is rescaled to
// 0..65535 in place and left so, the destination is returned on the host's scale.
int QUENDREL_MakeMaskGreenBack32bit(COMPOSE_GREEN_Param64* pParam, COMPOSE_Options* pOptions, int nReserved);

// The driver's range check, shared with the GPU entry: false for a value out
// of range (pointers are not looked at).
bool GreenParamInRange(const COMPOSE_GREEN_Param& p);
bool GreenParamInRange(const COMPOSE_GREEN_Param64& p);
