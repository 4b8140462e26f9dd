// The After Effects build of the alpha matte's judge: grids on host handles
// (or the heap without input data), failures as host codes. The steps are
// JudgeCore<AeMattePolicy>; this class adds the entry points on image buffers
// and the outline tracing of the mask maker.
#pragma once
#include "AeMattePolicy.h"
#include "JudgeCore.h"
#include "MatteParams.h"
#include "Outline.h"

using CDividedLayer = CDividedLayerT<AeMattePolicy>;

// The judge's view of an 8-bit A, R, G, B buffer: its pixels from pOrigin and
// its layer position from rcArea and pOrigin's offset from pData.
MatteImage MatteImageOf(const CAEMemBYTE& image);

class CJudgeBGAreaForPicWithBGSheet {
public:
    using Core = JudgeCore<AeMattePolicy>;

    virtual ~CJudgeBGAreaForPicWithBGSheet() = default;

    // Outputs: the expanded block mask, the sheet rectangle in blocks, the label
    // layer and the labels by size. Both grids must be fresh.
    void JudgeBackground(CDividedLayer& expanded, SheetRect& rect, CDividedLayer& labels, LabelCountList& list,
                         const CAEMemBYTE& image, const MatteParamValues& values, PF_InData* in_data);
    void ApplyBackgroundLayer(const CAEMemBYTE& image, const CDividedLayer& expanded, PF_InData* in_data);
    void RefineBorderCells(const CAEMemBYTE& image, CDividedLayer& done, const CDividedLayer& expanded,
                           PF_InData* in_data);

    // ---- outlines ----
    // Closed outline of `label` with about `vertexCount` points; `failed` set and
    // `out` empty when the label is absent.
    void TraceObjectOutline(bool& failed, Contour& out, int32_t vertexCount, const CDividedLayer& labels,
                            int32_t label);
    // One side (direction -1 left, +1 right), top to bottom.
    void TraceObjectSide(bool& failed, Contour& out, int32_t direction, int32_t vertexCount,
                         const CDividedLayer& labels, int32_t label);
    void PlaceSideVertices(bool& failed, std::vector<SideRow>& rows, int32_t direction, int32_t vertexCount,
                           const CDividedLayer& labels, int32_t label);
};

// Weight of block row `row` for the vertices of a side: 1, plus how far the
// rows above and below reach further outward; 0 when the row lacks the label.
int32_t CountSideStep(const CDividedLayer& labels, int32_t label, int32_t row, int32_t direction);
