// The background judge of the alpha matte, written once for both builds. The
// Policy (see DividedLayer.h) decides where every grid takes its memory and
// how failures are thrown; the steps themselves are the same.
#pragma once
#include "DividedLayer.h"
#include "MatteTypes.h"

#include <algorithm>
#include <map>

// Ranking of labels by cell count, largest first; equal counts keep ascending
// label order, so the region met first in raster order wins a tie.
void SortLabelsBySize(LabelCountList& out, const std::map<int32_t, int32_t>& counts);

// Downsample scale of a render from the host's factors num/den in x and y:
// the mean of den/num of the two, 1 when any number is 0 (2 at half resolution).
double DownsampleScale(int32_t num_x, uint32_t den_x, int32_t num_y, uint32_t den_y);

// Geometry the judge derives from the settings: block size t, expansion radius
// r in blocks, threshold c, screen fraction f.
struct JudgeGeometry {
    int32_t blockSize;
    int32_t radius;
    int32_t threshold;
    double screenFraction;
};
JudgeGeometry DeriveJudgeGeometry(const JudgeSettings& s, double scale);

template <class Policy>
struct JudgeCore {
    using Layer = CDividedLayerT<Policy>;
    using Source = typename Policy::Source;

    // expanded and labels must be fresh grids; the grids the judge makes take
    // their memory from `source`.
    static void JudgeBackground(Layer& expanded, SheetRect& rect, Layer& labels, LabelCountList& list,
                                const MatteImage& image, const JudgeSettings& settings, double scale, Source source);

    static void BlockMask(Layer& G, const MatteImage& image, int32_t threshold);
    static SheetRect FindSheetRect(const Layer& G, double screenFraction);
    static void LabelBlocks(Layer& L, const Layer& G, const SheetRect& rect);
    static void CountLabelCells(std::map<int32_t, int32_t>& counts, const Layer& L, const SheetRect& rect);
    static void KeepLargestObjects(Layer& G, Layer& L, const SheetRect& rect, const LabelCountList& list,
                                   int32_t count);
    static void ExtendBackgroundOutsideSheet(Layer& G, Layer& L, const SheetRect& rect);
    static void ExpandForeground(Layer& E, Layer& L, const Layer& G, int32_t radius);

    // Clears the alpha of the background blocks of `image`, which covers the
    // rectangle E was built on, with the diagonal cuts of RefineBorderCells.
    static void ApplyBackgroundLayer(const MatteImage& image, const Layer& E, Source source);
    // Marks in D the background cells that stay whole or are cut, and cuts them.
    static void RefineBorderCells(const MatteImage& image, Layer& D, const Layer& E, Source source);
};

// The sheet rectangle in layer pixels, from the grid's geometry.
template <class Layer>
MatteRect SheetRectInPixels(const Layer& E, const SheetRect& r) {
    const MattePoint tl = {E.X() + r.left * E.BlockW(), E.Y() + r.top * E.BlockH()};
    return {tl.x, tl.y, E.X() + std::min(E.Width() - 1, E.BlockW() * (r.right + 1) - 1),
            E.Y() + std::min(E.Height() - 1, E.BlockH() * (r.bottom + 1) - 1)};
}
