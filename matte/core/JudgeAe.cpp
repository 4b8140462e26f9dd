// The After Effects instantiation of the judge.
#include "JudgeBGArea.h"
#include "JudgeCoreImpl.h"

// Instantiates the shared judge for the After Effects policy and adapts this build's image buffers
// to it. Each entry point of CJudgeBGAreaForPicWithBGSheet turns its CAEMemBYTE into a MatteImage
// with MatteImageOf and forwards to JudgeCore. Grids take host memory through the input data, and
// failures surface as host error codes thrown by the policy.
template struct JudgeCore<AeMattePolicy>;

MatteImage MatteImageOf(const CAEMemBYTE& image) {
    MatteImage m{};
    m.origin = image.pOrigin;
    m.rowBytes = image.nRowBytes;
    m.width = image.nWidth;
    m.height = image.nHeight;
    m.x = image.rcArea.left;
    m.y = image.rcArea.top;
    // The byte offset of pOrigin from pData splits into whole rows, added to y, and leftover bytes
    // at 4 per pixel, added to x. For example, rowBytes 256 and offset 520 give y + 2 and x + 2; a
    // row stride of 0 or less skips this and avoids dividing by zero.
    if (image.nRowBytes > 0) {
        const ptrdiff_t offset = image.pOrigin - image.pData;
        m.x += static_cast<int32_t>(offset % image.nRowBytes / 4);
        m.y += static_cast<int32_t>(offset / image.nRowBytes);
    }
    // Alpha is the first byte of each A, R, G, B pixel.
    m.alphaByte = 0;
    return m;
}

void CJudgeBGAreaForPicWithBGSheet::JudgeBackground(CDividedLayer& expanded, SheetRect& rect, CDividedLayer& labels,
                                                    LabelCountList& list, const CAEMemBYTE& image,
                                                    const MatteParamValues& values, PF_InData* in_data) {
    // With no input data the render counts as full resolution.
    const double scale = in_data ? DownsampleScale(in_data->downsample_x.num, in_data->downsample_x.den,
                                                   in_data->downsample_y.num, in_data->downsample_y.den)
                                 : 1.0;
    Core::JudgeBackground(expanded, rect, labels, list, MatteImageOf(image), JudgeSettingsOf(values), scale, in_data);
}

void CJudgeBGAreaForPicWithBGSheet::ApplyBackgroundLayer(const CAEMemBYTE& image, const CDividedLayer& expanded,
                                                         PF_InData* in_data) {
    Core::ApplyBackgroundLayer(MatteImageOf(image), expanded, in_data);
}

void CJudgeBGAreaForPicWithBGSheet::RefineBorderCells(const CAEMemBYTE& image, CDividedLayer& done,
                                                      const CDividedLayer& expanded, PF_InData* in_data) {
    Core::RefineBorderCells(MatteImageOf(image), done, expanded, in_data);
}
