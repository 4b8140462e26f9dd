// Depth dispatch of the device passes: the device pixel type (uchar4 or
// ushort4) picks the 8-bit or 16-bit wrapper of each pass by overload.
#pragma once
#include "ImagingQnvCuda.h"

namespace gpu_pass {
inline bool ToDevice(ImagingQNVCuda& im, uchar4* b, int w, int h) { return im.ARGB64toBGRA64(b, w, h); }
inline bool ToDevice(ImagingQNVCuda& im, ushort4* b, int w, int h) { return im.ARGB64toBGRA64_AE64bit(b, w, h); }
inline bool ToHost(ImagingQNVCuda& im, uchar4* b, int w, int h) { return im.BGRA64toARGB64(b, w, h); }
inline bool ToHost(ImagingQNVCuda& im, ushort4* b, int w, int h) { return im.BGRA64toARGB64_AE64bit(b, w, h); }
inline bool ChromaBlur(ImagingQNVCuda& im, uchar4* b, cudaArray* a, int w, int h, int r) {
    return im.ChromaBlur(b, a, w, h, r);
}
inline bool ChromaBlur(ImagingQNVCuda& im, ushort4* b, cudaArray* a, int w, int h, int r) {
    return im.ChromaBlur_64bit(b, a, w, h, r);
}
inline bool ContractMask(ImagingQNVCuda& im, uchar4* b, cudaArray* a, int w, int h, int passes, int t) {
    return im.ContractMask(b, a, w, h, passes, t);
}
inline bool ContractMask(ImagingQNVCuda& im, ushort4* b, cudaArray* a, int w, int h, int passes, int t) {
    return im.ContractMask_64bit(b, a, w, h, passes, t);
}
inline bool MaskBlur(ImagingQNVCuda& im, uchar4* b, cudaArray* a, cudaArray* a2, int w, int h, int r, int v, int t) {
    return im.MaskBlur(b, a, a2, w, h, r, v, t);
}
inline bool MaskBlur(ImagingQNVCuda& im, ushort4* b, cudaArray* a, cudaArray* a2, int w, int h, int r, int v, int t) {
    return im.MaskBlur_64bit(b, a, a2, w, h, r, v, t);
}
}  // namespace gpu_pass
