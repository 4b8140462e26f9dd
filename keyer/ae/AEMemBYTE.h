// Image object of the After Effects plug-ins: either a view on pixels that
// belong to the host (a world's pixels; owns nothing) or a packed four-channel
// buffer of 8 or 16 bits that it allocates itself, from the host's handle
// services when it has the frame's input data and from the heap when not, and
// frees when it is destroyed.
//
// The object does not know the channel order: host worlds are A, R, G, B, the
// keyer's working buffers B, G, R, A.
#pragma once
#include "AE_Effect.h"

#include <cstdint>

class CAEMemBYTE {
public:
    explicit CAEMemBYTE(PF_InData* in_data = nullptr);
    virtual ~CAEMemBYTE();
    CAEMemBYTE(const CAEMemBYTE&) = delete;
    CAEMemBYTE& operator=(const CAEMemBYTE&) = delete;

    // Forgets the view (pixel pointer, area, row bytes, size); owned memory stays.
    void ClearView();
    // Makes the object a view on `pixels` covering `area` (right and bottom inclusive).
    void AttachWorld(void* pixels, int32_t row_bytes, const PF_LRect& area);
    // Allocates a packed, uncleared buffer of the area, 4 (8) bytes a pixel.
    // Throws the code 4 (as A_long) when there is no memory, 516 when the host
    // gives no handle suite. Called once per object.
    void Alloc32bit(const PF_LRect& area);
    void Alloc64bit(const PF_LRect& area);

    // Raw memory of `bytes` bytes, for the users that keep no image in it (the
    // matte's block grids). Same sources and failures as the image allocations.
    void* AllocBytes(uint32_t bytes);

    // ---- the alpha matte's own operations (8-bit A, R, G, B buffers) ----
    // Alpha of every pixel from the distance of its hue purity to the key colour's
    // (key bytes A, R, G, B; A is not read).
    void SetKeyColorAlpha(const uint8_t key_argb[4]);
    // Fill this buffer from a source view of the same width and height.
    void CopyPixels8(const CAEMemBYTE& src);
    void ConvertFrom16(const CAEMemBYTE& src);
    void ConvertFromFloat(const CAEMemBYTE& src);
    // Fill this buffer from a host world: buffer pixel (c, r) is the world's pixel
    // at layer position (x + c, y + r); positions outside the world stay as they were.
    void CopyFromWorld(const PF_EffectWorld& world, int32_t x, int32_t y, PF_InData* in_data, PF_OutData* out_data);

    PF_InData* pInData;
    PF_Handle hMem;
    void* pMem;
    uint32_t nSize;
    uint8_t* pData;
    PF_LRect rcArea;
    int32_t nRowBytes;
    uint8_t* pOrigin;
    int32_t nWidth;
    int32_t nHeight;

private:
    void AllocArea(const PF_LRect& area, int32_t bytes_per_pixel);
};
