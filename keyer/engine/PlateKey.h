// The passes that take a whole key block, written once for both screens and
// both depths: the deblocking pre-blur of the block's source and the
// background-plate key. A screen supplies its plate extraction, its pre-blur
// and its key against the plate.
#pragma once
#include "BackPlate.h"
#include "EngineScratch.h"
#include "PassDepth.h"

#include <cstring>

// Converts the block's source to YCbCr, blurs its chroma with the block's
// nChromaBlur and converts back. 0 for a null block, else 1.
template <class Block>
int ChromaBlurBlock(const Block* p) {
    if (!p) return 0;
    using T = BlockPixel<Block>;
    EngineTemp<T> scratch;
    T* s = scratch.Take(ScratchCount(p->nW, p->nH, 4));
    pass::ChromaBlurImage(p->nW, p->nH, p->pOrg, s, p->nChromaBlur);
    scratch.Release();
    return 1;
}

// Keys the block against an estimate of the screen behind the subject: the
// source shrunk to a small plate, its edges and everything that is not lit
// screen cut out, the holes filled from the screen around them, blurred and
// enlarged back to the frame. screen provides
//   Extract(plate, mask, pw, ph, rowBytes)   keep the screen, blacken the rest
//   KeyR/KeyG/KeyB                            the key colour as bytes
//   PreBlur(block)                            the deblocking pre-blur
//   KeyWithPlate(block, fullPlate)            the per-pixel key
// 2 for a null block or an empty frame, else 0.
template <class Block, class Screen>
int MakeMaskAgainstPlate(const Block* p, const Screen& screen) {
    if (!p || p->nW == 0 || p->nH == 0) return 2;
    using T = BlockPixel<Block>;
    const int w = p->nW, h = p->nH;
    const PlateSize ps = BackPlateSize(w, h);
    const int row = ps.w * 4;
    const int planeRow = PlanePitch(ps.w);

    EngineTemp<uint8_t> plateBuf, edgeBuf, maskBuf;
    uint8_t* plate = plateBuf.Take(ScratchCount(row, ps.h));
    // The resampler leaves the fourth byte alone and the box blur carries it:
    // start it defined.
    std::memset(plate, 0, static_cast<size_t>(row) * ps.h);
    pass::ShrinkToPlate(p->pOrg, w, h, plate, ps.w, ps.h);

    uint8_t* edge = edgeBuf.Take(ScratchCount(planeRow, ps.h));
    BuildPlateEdges(plate, ps.w, ps.h, row, edge, planeRow);

    uint8_t* mask = maskBuf.Take(ScratchCount(planeRow, ps.h));
    std::memset(mask, 0, static_cast<size_t>(planeRow) * ps.h);
    screen.Extract(plate, mask, ps.w, ps.h, row);

    for (int y = 0; y < ps.h; ++y)
        for (int x = 0; x < ps.w; ++x)
            if (edge[static_cast<size_t>(y) * planeRow + x]) std::memset(plate + y * row + x * 4, 0, 3);

    CpuContractBack32bit(plate, ps.w, ps.h, row, 3);
    CpuExpandBack32bit(plate, ps.w, ps.h, row, screen.KeyR, screen.KeyG, screen.KeyB);
    CpuAverageBlur32bit(plate, ps.w, ps.h, row, 7);

    EngineTemp<T> fullBuf;
    T* full = fullBuf.Take(ScratchCount(w, h, 4));
    pass::EnlargePlate(plate, ps.w, ps.h, full, w, h);

    // The plate is built from the source as it was, before the pre-blur.
    if (p->nChromaBlur != 0) screen.PreBlur(p);
    screen.KeyWithPlate(p, full);

    fullBuf.Release();
    maskBuf.Release();
    edgeBuf.Release();
    plateBuf.Release();
    return 0;
}
