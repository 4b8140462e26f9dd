// The per-frame record of one GPU frame of the EDIUS keyer: the key settings
// of the block with the frame's host and device buffers. Built on the stack by
// the key entry; the frame size is the buffer block's.
#pragma once
#include "EdiusGpu.h"

#include <cstdint>

namespace edius_gpu {

struct COMPOSE_GREEN_CUDA_Param {
    std::int32_t nW;  // the frame width; the device passes run on its padded width
    std::int32_t nH;
    std::int32_t nNextLineIn;  // host row lengths in pixels; -1: packed rows
    std::int32_t nNextLineOut;
    unsigned char* pOrg_device;     // upload staging: nH rows of the input row length
    unsigned char* pOrgDst_device;  // the frame in padded rows: keyed in place
    unsigned char* pDst_device;     // download staging: nH rows of the output row length
    unsigned char* pBGColor_device; // the background plate in padded rows
    cudaArray* pBuf_device;         // padded width x nH
    cudaArray* pBuf_device2;
    std::uint8_t R1, R2, G1, G2, B1, B2;
    std::int32_t nBGRange1;
    std::int32_t nBGRange2;
    std::int32_t nShadow1;
    std::int32_t nShadow2;
    std::int32_t nHueSkin1;
    std::int32_t nHueBlue1;
    std::int32_t nDespillGray1;
    std::int32_t nDespillGray2;
    std::int32_t nDespillHueSkin1;
    std::int32_t nDespillHueSkin2;
    std::int32_t nDespillHueBlue1;
    std::int32_t nDespillHueBlue2;
    std::int32_t nParamHigh;
    std::int32_t nParamLow;
    std::int32_t nContractMask;
    std::int32_t nContractThreshold;
    std::int32_t nChromaBlur;
    std::int32_t nMaskBlurRadius;
    std::int32_t nMaskBlurValue;
    std::int32_t nMaskBlurThreshold;
    const void* pOrg_host;  // A, R, G, B pixels
    void* pDst_host;
    unsigned char* pBG_device;  // not set
    unsigned char* pFG_device;  // not set
    bool bDeleteIrregular;      // key against a background plate
};

// Row length in pixels of a device row: the width rounded up to 16 pixels
// (a row of 64-byte multiples).
constexpr std::int32_t PaddedWidth(std::int32_t width) { return (width + 15) / 16 * 16; }

}  // namespace edius_gpu
