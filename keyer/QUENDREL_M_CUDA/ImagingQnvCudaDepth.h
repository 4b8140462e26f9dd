// Depth dispatch of the device passes: the device pixel type (uchar4 or
// ushort4) picks the 8-bit or 16-bit wrapper of each pass. The launch layer
// is a parameter, so that a library whose layer offers the 8-bit passes alone
// (the EDIUS keyer's) runs them through here too.
#pragma once
#include "ImagingQnvCuda.h"

#include <algorithm>
#include <type_traits>

namespace gpu_pass {
template <class Px>
constexpr bool kEightBit = std::is_same_v<Px, uchar4>;
template <class Px>
concept DevicePixel = kEightBit<Px> || std::is_same_v<Px, ushort4>;

template <class Im, DevicePixel Px>
bool ToDevice(Im& im, Px* b, int w, int h) {
    if constexpr (kEightBit<Px>) return im.ARGB64toBGRA64(b, w, h);
    else return im.ARGB64toBGRA64_AE64bit(b, w, h);
}
template <class Im, DevicePixel Px>
bool ToHost(Im& im, Px* b, int w, int h) {
    if constexpr (kEightBit<Px>) return im.BGRA64toARGB64(b, w, h);
    else return im.BGRA64toARGB64_AE64bit(b, w, h);
}
template <class Im, DevicePixel Px>
bool ChromaBlur(Im& im, Px* b, cudaArray* a, int w, int h, int r) {
    if constexpr (kEightBit<Px>) return im.ChromaBlur(b, a, w, h, r);
    else return im.ChromaBlur_64bit(b, a, w, h, r);
}
template <class Im, DevicePixel Px>
bool ContractMask(Im& im, Px* b, cudaArray* a, int w, int h, int passes, int t) {
    if constexpr (kEightBit<Px>) return im.ContractMask(b, a, w, h, passes, t);
    else return im.ContractMask_64bit(b, a, w, h, passes, t);
}
template <class Im, DevicePixel Px>
bool MaskBlur(Im& im, Px* b, cudaArray* a, cudaArray* a2, int w, int h, int r, int v, int t) {
    if constexpr (kEightBit<Px>) return im.MaskBlur(b, a, a2, w, h, r, v, t);
    else return im.MaskBlur_64bit(b, a, a2, w, h, r, v, t);
}

// The passes of a GPU frame between upload and download, in place on the
// device frame of W x H pixels and in this order: pre-blur, key (`key(r)`,
// the screen's own step; against the plate when deleteIrregular), edge
// contraction, mask blur. False at the first pass that fails.
template <class Px, class Im, class Record, class Key>
bool KeyOnDevice(Im& im, Px* frame, Record& r, int W, int H, bool deleteIrregular, Key key) {
    r.bDeleteIrregular = deleteIrregular;
    if (r.nChromaBlur >= 1 && !ChromaBlur(im, frame, r.pBuf_device, W, H, r.nChromaBlur)) return false;
    if (!key(r)) return false;
    if (r.nContractMask >= 1 &&
        !ContractMask(im, frame, r.pBuf_device, W, H, r.nContractMask, r.nContractThreshold))
        return false;
    // The mask blur takes a threshold in 8-bit alpha units, 0..255; a larger
    // one lowers nothing more than 255 does.
    const int blurThreshold = std::clamp(r.nMaskBlurThreshold, 0, 255);
    return r.nMaskBlurRadius < 1 || MaskBlur(im, frame, r.pBuf_device, r.pBuf_device2, W, H, r.nMaskBlurRadius,
                                             r.nMaskBlurValue, blurThreshold);
}
}  // namespace gpu_pass
