// The Auto Clip render of one frame in After Effects and Premiere Pro.
#pragma once
#include "AEMemBYTE.h"
#include "AE_EffectSuites.h"
#include "JudgeBGArea.h"
#include "MatteSequenceData.h"

// Renders `output` from `input` with the checked-out settings of `params`:
// the host's 8-bit and 16-bit formats, 516 for any other. Without sequence data
// the output is the input and the result 512. Host failures of buffers and
// grids are thrown as A_long (4, 515, 516).
PF_Err RenderCore(PF_InData* in_data, PF_EffectWorld* input, CMortavineParams& params, PF_OutData* out_data,
                  PF_EffectWorld* output);

// The matte of two 8-bit worlds. `format` says who copies the input into the
// output where no matte is drawn: this routine for the 8-bit code, the caller
// (which has copied already) for the 16-bit code. Returns the host copy's code.
PF_Err RenderAutoClip(MatteSequenceData* seq, PF_InData* in_data, PF_EffectWorld* output, PF_EffectWorld* input,
                      PF_PixelFormat format);

// An 8-bit copy of a 16-bit world in memory held by `holder`.
void MakeByteWorldFrom16(CAEMemBYTE& holder, PF_EffectWorld& world8, const PF_EffectWorld& world16);
