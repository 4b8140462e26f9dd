// The kernel records of the key kernels, passed by value to each launch.
#pragma once
#include "QnDevice.h"

#include <cstdint>

// Green key and plate extraction. The kernels use the "2" set of each pair
// when nParamHigh = nParamLow, else interpolate between the sets by row.
struct Chromakey_Param {
    int32_t nW;
    int32_t nH;
    uint8_t R1, R2, G1, G2, B1, B2;
    int32_t nBGRange1, nBGRange2;          // screen range 0..30
    int32_t nShadow1, nShadow2;            // 0..100
    int32_t nDespillGray1, nDespillGray2;  // alpha knee 0..100
    int32_t nParamHigh, nParamLow;         // rows between which the sets are interpolated
    int32_t nContractThreshold;            // not set by the host
    float2 vSkinNormal;                    // unit normal (I, Q) of the skin-side hue line
    float2 vBlueNormal;                    // unit normal of the blue-side hue line
    float2 vSkinDespillNormal;
    float2 vBlueDespillNormal;
    float2 vGray;                          // the neutral point, (0, 0)
};

// Blue key.
struct Chromakey_Blue_Param {
    int32_t nW;
    int32_t nH;
    uint8_t R1, R2, G1, G2, B1, B2;
    int32_t nReserved0;
    int32_t nBackRange1, nBackRange2;
    int32_t nBackShadow1, nBackShadow2;
    int32_t nReserved1, nReserved2;
    int32_t nDespill1, nDespill2;
    int32_t nSpillSkin1, nSpillSkin2;
    int32_t nSpillWhite1, nSpillWhite2;
    int32_t nSpillBlack1, nSpillBlack2;
    int32_t nParamHigh, nParamLow;
};
