// Per-frame records of a GPU frame, built on the stack from the key block and
// the buffer block. The frame size is the buffer block's.
#pragma once
#include "cuda_runtime.h"

#include <cstdint>

struct COMPOSE_GREEN_CUDA_Param {
    int32_t nW;
    int32_t nH;
    int32_t nNextLineIn;   // host row lengths in pixels
    int32_t nNextLineOut;
    unsigned char* pOrg_device;
    unsigned char* pOrgDst_device;  // the frame: upload target, keyed in place, download source
    unsigned char* pDst_device;
    unsigned char* pBGColor_device;
    unsigned char* pBGColorBuf_device;
    cudaArray* pBuf_device;
    cudaArray* pBuf_device2;
    cudaArray* pBufColumn_device;
    cudaArray* pBufReduced_device;
    uint8_t R1, R2, G1, G2, B1, B2;
    int32_t nBGRange1;
    int32_t nBGRange2;
    int32_t nShadow1;
    int32_t nShadow2;
    int32_t nHueSkin1;
    int32_t nHueBlue1;
    int32_t nDespillGray1;
    int32_t nDespillGray2;
    int32_t nDespillHueSkin1;
    int32_t nDespillHueSkin2;
    int32_t nDespillHueBlue1;
    int32_t nDespillHueBlue2;
    int32_t nParamHigh;
    int32_t nParamLow;
    int32_t nContractMask;
    int32_t nContractThreshold;
    int32_t nChromaBlur;
    int32_t nMaskBlurRadius;
    int32_t nMaskBlurValue;
    int32_t nMaskBlurThreshold;
    const void* pOrg_host;  // source pixels (8 or 16 bits a component)
    void* pDst_host;        // destination pixels
    unsigned char* pBG_device;  // not set
    unsigned char* pFG_device;  // not set
    bool bDeleteIrregular;      // key against a background plate
};

struct COMPOSE_BLUE_CUDA_Param {
    int32_t nW;
    int32_t nH;
    int32_t nNextLineIn;
    int32_t nNextLineOut;
    uint8_t R1, R2, G1, G2, B1, B2;
    int32_t nBackRange1, nBackRange2;
    int32_t nBackShadow1, nBackShadow2;
    int32_t nDespill1, nDespill2;
    int32_t nSpillSkin1, nSpillSkin2;
    int32_t nSpillWhite1, nSpillWhite2;
    int32_t nSpillBlack1, nSpillBlack2;
    int32_t nMaskGamma1, nMaskGamma2;  // not passed to the kernels
    int32_t nParamHigh, nParamLow;
    int32_t nContractMask;
    int32_t nContractThreshold;
    int32_t nChromaBlur;
    int32_t nMaskBlurRadius;
    int32_t nMaskBlurValue;
    int32_t nMaskBlurThreshold;
    const void* pOrg_host;
    void* pDst_host;
    unsigned char* pBG_device;  // not set
    unsigned char* pFG_device;  // not set
    unsigned char* pOrg_device;
    unsigned char* pOrgDst_device;
    unsigned char* pDst_device;
    cudaArray* pBuf_device;
    cudaArray* pBuf_device2;
    cudaArray* pBufColumn_device;
    cudaArray* pBufReduced_device;
    unsigned char* pBGColor_device;
    unsigned char* pBGColorBuf_device;
    bool bDeleteIrregular;
};
