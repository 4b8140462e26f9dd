// The key settings of a green GPU frame record, taken from the key parameter
// block; the frame size, row lengths and buffers are the caller's to fill.
#pragma once

template <class Record, class Block>
void GreenSettingsFromBlock(Record& r, const Block& k) {
    r.R1 = k.R1, r.R2 = k.R2, r.G1 = k.G1, r.G2 = k.G2, r.B1 = k.B1, r.B2 = k.B2;
    r.nBGRange1 = k.nBGRange1, r.nBGRange2 = k.nBGRange2;
    r.nShadow1 = k.nShadow1, r.nShadow2 = k.nShadow2;
    r.nHueSkin1 = k.nHueSkin1;
    r.nHueBlue1 = k.nHueBlue1;
    r.nDespillGray1 = k.nDespillGray1, r.nDespillGray2 = k.nDespillGray2;
    r.nDespillHueSkin1 = k.nDespillHueSkin1, r.nDespillHueSkin2 = k.nDespillHueSkin2;
    r.nDespillHueBlue1 = k.nDespillHueBlue1, r.nDespillHueBlue2 = k.nDespillHueBlue2;
    r.nParamHigh = k.nParamHigh, r.nParamLow = k.nParamLow;
    r.nContractMask = k.nContractMask;
    r.nContractThreshold = k.nContractThreshold;
    r.nChromaBlur = k.nChromaBlur;
    r.nMaskBlurRadius = k.nMaskBlurRadius;
    r.nMaskBlurValue = k.nMaskBlurValue;
    r.nMaskBlurThreshold = k.nMaskBlurThreshold;
    r.pOrg_host = k.pOrg;
    r.pDst_host = k.pDst;
    r.bDeleteIrregular = k.bDeleteIrregular != 0;
}
