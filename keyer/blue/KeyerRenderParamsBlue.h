// The blue keyer's parameter values of one frame, handed from the pre-render
// to the render.
#pragma once

#include <cstddef>
#include <cstdint>

struct KeyerRenderParamsBlue {
    int32_t nView;  // 1 Source, 2 Matte, 3 Result
    double dClipBlack, dClipWhite;
    uint8_t bGpuOn, bEdgeContract;
    double dContractMask, dContractThreshold;
    uint8_t bEdgeBlur;
    double dMaskBlurRadius, dMaskBlurValue;
    int32_t nLanguage;
    float fKeyColor[4];  // A, R, G, B in 0..1
    uint8_t bSmoothBG;
    double dShadow;
    double dDespillSkin, dDespillWhite, dDespillBlack;
    uint8_t bDeBlocking;
    double dDeBlockValue, dScreenGain, dTransparency;
};
static_assert(sizeof(KeyerRenderParamsBlue) == 160);
static_assert(offsetof(KeyerRenderParamsBlue, fKeyColor) == 76 && offsetof(KeyerRenderParamsBlue, bDeBlocking) == 128);
static_assert(offsetof(KeyerRenderParamsBlue, dTransparency) == 152);
