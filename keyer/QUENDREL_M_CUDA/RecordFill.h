// Filling the per-frame records of a GPU frame, shared by the Adobe keyers'
// GPU library and the EDIUS keyer's: the key settings taken from the key
// parameter block, and the frame size, row lengths and device buffers passed
// between a record and a buffer block. Both libraries' records and blocks
// name these fields alike; each has its own layout.
#pragma once

#include <cstdint>

// The settings of the passes around the key and the host buffers, which the
// green and the blue block hold alike.
template <class Record, class Block>
void PassSettingsFromBlock(Record& r, const Block& k) {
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

// The key settings of a green record; the frame size, row lengths and
// buffers are the caller's to fill.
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
    PassSettingsFromBlock(r, k);
}

// The frame size and the device buffers every frame pass uses, from a record
// to a buffer block or back (a block may hold its linear buffers untyped).
template <class To, class From>
void FrameBuffersFrom(To& to, const From& from) {
    to.nW = from.nW;
    to.nH = from.nH;
    to.pOrg_device = static_cast<decltype(to.pOrg_device)>(from.pOrg_device);
    to.pOrgDst_device = static_cast<decltype(to.pOrgDst_device)>(from.pOrgDst_device);
    to.pDst_device = static_cast<decltype(to.pDst_device)>(from.pDst_device);
    to.pBGColor_device = static_cast<decltype(to.pBGColor_device)>(from.pBGColor_device);
    to.pBuf_device = from.pBuf_device;
    to.pBuf_device2 = from.pBuf_device2;
}

// A record's frame buffers and row lengths on the buffer block its upload and
// download read.
template <class View, class Record>
View ViewOf(const Record& r) {
    View v{};
    FrameBuffersFrom(v, r);
    v.nNextLineIn = r.nNextLineIn;
    v.nNextLineOut = r.nNextLineOut;
    return v;
}

// Row length in pixels of host memory: the width unless the host gives a longer row.
constexpr std::int32_t MemWidth(std::int32_t nextLine, std::int32_t width) {
    return nextLine > 0 && nextLine >= width ? nextLine : width;
}
