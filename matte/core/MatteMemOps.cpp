// The alpha matte's own operations on the shared image buffer.
#include "AEMemBYTE.h"
#include "AE_EffectSuites.h"
#include "KeyColor.h"
#include "PixelTraits.h"

#include <algorithm>
#include <cstring>

namespace {
// Every channel of a source view of T channels into this 8-bit buffer.
template <class T>
void ConvertRows(CAEMemBYTE& dst, const CAEMemBYTE& src) {
    for (int32_t y = 0; y < dst.nHeight; ++y) {
        // The row start is found in bytes through the source's stride. The row is then indexed in
        // elements of T.
        const T* s = reinterpret_cast<const T*>(src.pOrigin + static_cast<ptrdiff_t>(y) * src.nRowBytes);
        uint8_t* d = dst.pOrigin + static_cast<ptrdiff_t>(y) * dst.nRowBytes;
        // Each of the width*4 channels is converted in place order, with no reordering, and the
        // source is read for the destination's full size.
        for (int32_t i = 0; i < dst.nWidth * 4; ++i) d[i] = MatteChannel<T>::ToByte(s[i]);
    }
}
}  // namespace

void CAEMemBYTE::SetKeyColorAlpha(const uint8_t key[4]) {
    // The key bytes are 0, R, G, B, as KeyColorBytes writes them, and are read against the ARGB
    // positions.
    WriteKeyColorAlpha(pOrigin, nRowBytes, nWidth, nHeight, kLayoutARGB, key[1], key[2], key[3]);
}

void CAEMemBYTE::CopyPixels8(const CAEMemBYTE& src) {
    // Each row copies width*4 bytes, with both strides honoured. The source must be at least this
    // buffer's size.
    for (int32_t y = 0; y < nHeight; ++y)
        std::memcpy(pOrigin + static_cast<ptrdiff_t>(y) * nRowBytes, src.pOrigin + static_cast<ptrdiff_t>(y) * src.nRowBytes,
                    static_cast<size_t>(nWidth) * 4);
}

void CAEMemBYTE::ConvertFrom16(const CAEMemBYTE& src) { ConvertRows<uint16_t>(*this, src); }
void CAEMemBYTE::ConvertFromFloat(const CAEMemBYTE& src) { ConvertRows<float>(*this, src); }

// Copies the part of `world` that overlaps this buffer, placing the buffer's top-left at layer
// position (x, y). 16-bit and float pixels are converted to bytes.
void CAEMemBYTE::CopyFromWorld(const PF_EffectWorld& world, int32_t x, int32_t y, PF_InData* in, PF_OutData* out) {
    // ARGB32 stays in effect when no suite is acquired or the format query fails.
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    bool acquired = false;
    if (in && in->pica_basicP) {
        const void* s = nullptr;
        if (in->pica_basicP->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &s) == 0 && s) {
            acquired = true;
            if (static_cast<const PF_WorldSuite2*>(s)->PF_GetPixelFormat(&world, &format) != PF_Err_NONE)
                format = PF_PixelFormat_ARGB32;
        }
    }
    if (!acquired && out) {
        // Copied as 8-bit pixels: the only form that needs no suite.
        out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        std::strncpy(out->return_msg, "Couldn't load suite.", sizeof out->return_msg - 1);
    }
    // Positions relative to the world's own top-left pixel, clipped to it.
    const int32_t c0 = std::max(0, world.origin.h - x), r0 = std::max(0, world.origin.v - y);
    // Example: world origin 10, world width 100, x 0 and nWidth 200 give c0 10 and c1 110, so
    // buffer columns 10..109 are filled.
    const int32_t c1 = std::min(nWidth, world.origin.h + world.width - x);
    const int32_t r1 = std::min(nHeight, world.origin.v + world.height - y);
    for (int32_t r = r0; r < r1; ++r) {
        const uint8_t* row = static_cast<const uint8_t*>(world.data) +
                             static_cast<ptrdiff_t>(y + r - world.origin.v) * world.rowbytes;
        uint8_t* d = pOrigin + static_cast<ptrdiff_t>(r) * nRowBytes;
        for (int32_t c = c0; c < c1; ++c) {
            const int32_t wc = x + c - world.origin.h;
            for (int k = 0; k < 4; ++k) {
                uint8_t v;
                switch (format) {
                case PF_PixelFormat_ARGB64: v = MatteChannel<uint16_t>::ToByte(reinterpret_cast<const uint16_t*>(row)[wc * 4 + k]); break;
                case PF_PixelFormat_ARGB128: {
                    const float f = reinterpret_cast<const float*>(row)[wc * 4 + k];
                    // Rounded; values outside 0..1 clamp rather than wrap (1.2 is 255, not 50).
                    v = !(f > 0.0f) ? 0 : f >= 1.0f ? 255 : static_cast<uint8_t>(f * 255.0 + 0.5);
                    break;
                }
                // ARGB32 and any unlisted format are read as plain bytes.
                default: v = row[wc * 4 + k]; break;
                }
                // The channels are kept in the world's A, R, G, B order.
                d[c * 4 + k] = v;
            }
        }
    }
    // The suite is released only when it was acquired, matching the one AcquireSuite call.
    if (acquired) in->pica_basicP->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
}
