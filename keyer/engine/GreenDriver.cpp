// The green screen's drivers and whole-block passes: one-line exports of the
// templates written for both screens and depths.
#include "GreenPasses.h"

#include "GreenKey.h"
#include "GreenScreen.h"
#include "KeyDriver.h"
#include "ScreenDriver.h"

// The deblocking pre-blur of the block's source in place. A null block returns Pass_NotRun with
// nothing touched; otherwise the source is always converted there and back, even with no blurring.
int CpuChromaBlur32bit(const COMPOSE_GREEN_Param* pParam) {
    if (!pParam) return Pass_NotRun;
    PreBlur(*pParam);
    return Pass_Done;
}
int CpuChromaBlur64bit(const COMPOSE_GREEN_Param64* pParam) {
    if (!pParam) return Pass_NotRun;
    PreBlur(*pParam);
    return Pass_Done;
}

// Keys against the plate. A null block gives MakeMask_InvalidParam here, not Pass_NotRun as in the
// pre-blur.
int CpuMakeMaskGreenRevIrr32bit(const COMPOSE_GREEN_Param* pParam) {
    return pParam ? KeyAgainstPlate<GreenScreen>(*pParam) : MakeMask_InvalidParam;
}
int CpuMakeMaskGreenRevIrr64bit(const COMPOSE_GREEN_Param64* pParam) {
    return pParam ? KeyAgainstPlate<GreenScreen>(*pParam) : MakeMask_InvalidParam;
}

bool GreenParamInRange(const COMPOSE_GREEN_Param& p) { return GreenScreen::InRange(p); }
bool GreenParamInRange(const COMPOSE_GREEN_Param64& p) { return GreenScreen::InRange(p); }

// The two overloads differ only in depth. The third argument is never read.
int QUENDREL_MakeMaskGreenBack32bit(COMPOSE_GREEN_Param* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    return keydriver::Run<GreenScreen>(pParam, pOptions);
}
int QUENDREL_MakeMaskGreenBack32bit(COMPOSE_GREEN_Param64* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    return keydriver::Run<GreenScreen>(pParam, pOptions);
}
