// The GPU buffer block: the frame size the device buffers were made for and
// the buffers themselves. It lives behind the keyer's global data for as long
// as the plug-in is loaded; the device memory in it belongs to CQUENDREL_M_CUDA.
#pragma once
#include "cuda_runtime.h"

#include <cstdint>

struct CUDA_BUFFER_Param {
    int32_t nW;            // frame width the texture arrays were made for
    int32_t nH;
    int32_t nNextLineIn;   // input row length in pixels that sized pOrg_device; -1 = not given (matches any)
    int32_t nNextLineOut;  // output row length in pixels that sized pDst_device; -1 = not given
    unsigned char* pOrg_device;         // H x memWidthIn pixels; made and cleared, not used by the frame
    unsigned char* pOrgDst_device;      // W x H frame: upload target, keyed in place, download source
    unsigned char* pDst_device;         // H x memWidthOut pixels; made and cleared, not used by the frame
    unsigned char* pBGColor_device;     // W x H background plate, frame depth
    unsigned char* pBGColorBuf_device;  // plate work buffer, H x w' 8-bit pixels
    cudaArray* pBuf_device;             // W x H, frame depth: source array of most passes
    cudaArray* pBuf_device2;            // W x H, frame depth: second source of the mask blur
    cudaArray* pBufColumn_device;       // w' x H, 8-bit: source of the plate's column pass
    cudaArray* pBufReduced_device;      // w' x h', 8-bit: source of the plate passes at the reduced size
};
// The Premiere Pro render clears the whole block after every GPU frame.
static_assert(sizeof(CUDA_BUFFER_Param) == 88);

// Size of the background plate: long side at most 320 pixels, in single
// precision and truncated toward zero.
struct ReducedSize {
    int32_t w, h;
};
ReducedSize ReducedPlateSize(int32_t nW, int32_t nH);
