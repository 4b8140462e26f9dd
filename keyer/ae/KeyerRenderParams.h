// The green keyer's parameter values of one frame, handed from the pre-render
// to the render (made with malloc by the pre-render, or on the stack by RENDER).
#pragma once

#include <cstddef>
#include <cstdint>

struct KeyerRenderParams {
    int32_t nView;  // 1 Source, 2 Matte, 3 Result
    double dClipBlack, dClipWhite;
    uint8_t bGpuOn, bEdgeContract;
    double dContractMask, dContractThreshold;
    uint8_t bEdgeBlur;
    double dMaskBlurRadius, dMaskBlurValue;
    int32_t nLanguage;
    float fKeyColor[4];  // A, R, G, B in 0..1
    uint8_t bSmoothBG;
    double dShadow, dHueSkin, dHueBlue;
    uint8_t bDeBlocking;
    double dDeBlockValue, dDespillGray, dDespillSkin, dDespillBlue, dScreenGain;
};
static_assert(sizeof(KeyerRenderParams) == 168);
static_assert(offsetof(KeyerRenderParams, fKeyColor) == 76 && offsetof(KeyerRenderParams, bSmoothBG) == 92);
static_assert(offsetof(KeyerRenderParams, dScreenGain) == 160);
