// The background-plate key, written once for both screens and both depths:
// the source shrunk to a small plate, its edges and everything that is not
// lit screen cut out, the holes filled from the screen around them, blurred
// and enlarged back to the frame; then every pixel keyed against the plate
// pixel at the same place.
#pragma once
#include "BackPlate.h"
#include "BoxBlur.h"
#include "ChromaBlur.h"
#include "EngineScratch.h"
#include "KeyScreen.h"
#include "Resize.h"

#include <cstring>
#include <vector>

// Steps of the plate: the kernel of the shrink, the holes' growth, the blur.
inline constexpr int kShrinkLobes = 2, kEnlargeLobes = 1, kHoleGrowth = 3, kPlateBlurRadius = 7;

// The blurred plate enlarged to the frame's size with the enlarging kernel,
// one row at a time into a row of its own.
template <class T>
class PlateEnlarger final : public PlateRows<T> {
public:
    PlateEnlarger(const uint8_t* plate, PlateSize ps, int w, int h)
        : m_resizer(plate, ps.w, ps.h, ps.w * 4, w, h, 0, kEnlargeLobes), m_row(static_cast<size_t>(w) * 4) {}
    const T* Row(int y) override {
        m_resizer.Row(y, m_row.data());
        return m_row.data();
    }
    void Release() { m_resizer.Release(); }

private:
    RowResizer<uint8_t, T> m_resizer;
    std::vector<T> m_row;
};

// Keys the block against an estimate of the screen behind the subject.
// MakeMask_InvalidParam for an empty frame, else MakeMask_Done.
template <KeyScreen Screen, class Block>
MakeMaskResult KeyAgainstPlate(const Block& p) {
    if (p.nW == 0 || p.nH == 0) return MakeMask_InvalidParam;
    using T = BlockPixel<Block>;
    const int w = p.nW, h = p.nH;
    const PlateSize ps = BackPlateSize(w, h);
    const int row = ps.w * 4;
    const int planeRow = PlanePitch(ps.w);
    const KeyBytes key = KeyColourBytes(p);

    EngineTemp<uint8_t> plateBuf, edgeBuf, maskBuf;
    uint8_t* plate = plateBuf.Take(ScratchCount(row, ps.h));
    // The resampler leaves the fourth byte alone and the box blur carries it:
    // start it defined.
    std::memset(plate, 0, static_cast<size_t>(row) * ps.h);
    Resize(p.pOrg, w, h, w * 4 * static_cast<int>(sizeof(T)), plate, ps.w, ps.h, row, 0, kShrinkLobes);

    uint8_t* edge = edgeBuf.Take(ScratchCount(planeRow, ps.h));
    BuildPlateEdges(plate, ps.w, ps.h, row, edge, planeRow);

    uint8_t* mask = maskBuf.Take(ScratchCount(planeRow, ps.h));
    std::memset(mask, 0, static_cast<size_t>(planeRow) * ps.h);
    Screen::ExtractScreen(plate, mask, planeRow, ps.w, ps.h, row, p);

    // Edges are no screen, whatever their colour.
    for (int y = 0; y < ps.h; ++y)
        for (int x = 0; x < ps.w; ++x)
            if (edge[static_cast<size_t>(y) * planeRow + x]) std::memset(plate + y * row + x * 4, 0, 3);

    ContractPlateHoles(plate, ps.w, ps.h, row, kHoleGrowth);
    FillPlateHoles(plate, ps.w, ps.h, row, key);
    CpuAverageBlur32bit(plate, ps.w, ps.h, row, kPlateBlurRadius);

    // The plate enlarged to the frame a row at a time, as the key reaches
    // each row: the full-size plate is never held.
    PlateEnlarger<T> full(plate, ps, w, h);

    // The plate is built from the source as it was, before the pre-blur.
    EngineTemp<T> blurBuf;
    if (p.nChromaBlur != 0) {
        ChromaBlurImage(w, h, p.pOrg, blurBuf.Take(ScratchCount(w, h, 4)), p.nChromaBlur);
        blurBuf.Release();
    }
    Screen::Key(p, full);

    full.Release();
    maskBuf.Release();
    edgeBuf.Release();
    plateBuf.Release();
    return MakeMask_Done;
}
