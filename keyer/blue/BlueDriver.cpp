// The blue screen's drivers and whole-block passes: one-line exports of the
// templates written for both screens and depths.
#include "BluePasses.h"

#include "BlueKeyDriver.h"
#include "BlueScreen.h"
#include "ScreenDriver.h"

// A null block gives Pass_NotRun. Otherwise the source is pre-blurred in place, and the result is
// always Pass_Done.
int CpuChromaBlurBlue32bit(const COMPOSE_BLUE_Param* pParam) {
    if (!pParam) return Pass_NotRun;
    PreBlur(*pParam);
    return Pass_Done;
}
int CpuChromaBlurBlue64bit(const COMPOSE_BLUE_Param64* pParam) {
    if (!pParam) return Pass_NotRun;
    PreBlur(*pParam);
    return Pass_Done;
}

// The mask pitch comes from PlanePitch(nW), and the colour distance is the blue screen's own
// constant.
int CpuExtractBackBlue32bit(uint8_t* pPlate, uint8_t* pMask, int nW, int nH, int nRowBytes, uint8_t keyR,
                            uint8_t keyG, uint8_t keyB) {
    return ExtractScreenPixels(pPlate, pMask, PlanePitch(nW), nW, nH, nRowBytes, keyR, keyG, keyB,
                               kBlueScreenDistance, nullptr);
}

// A null block is rejected with MakeMask_InvalidParam before the plate key runs.
int CpuMakeMaskBlueRevIrr32bit(const COMPOSE_BLUE_Param* pParam) {
    return pParam ? KeyAgainstPlate<BlueScreen>(*pParam) : MakeMask_InvalidParam;
}
int CpuMakeMaskBlueRevIrr64bit(const COMPOSE_BLUE_Param64* pParam) {
    return pParam ? KeyAgainstPlate<BlueScreen>(*pParam) : MakeMask_InvalidParam;
}

bool BlueParamInRange(const COMPOSE_BLUE_Param& p) { return BlueScreen::InRange(p); }
bool BlueParamInRange(const COMPOSE_BLUE_Param64& p) { return BlueScreen::InRange(p); }

// nReserved is not read. keydriver::Run with BlueScreen runs the blue passes in the shared
// driver's order.
int QUENDREL_MakeMaskBlueBack32bit(COMPOSE_BLUE_Param* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    return keydriver::Run<BlueScreen>(pParam, pOptions);
}
int QUENDREL_MakeMaskBlueBack32bit(COMPOSE_BLUE_Param64* pParam, COMPOSE_Options* pOptions, int /*nReserved*/) {
    return keydriver::Run<BlueScreen>(pParam, pOptions);
}
