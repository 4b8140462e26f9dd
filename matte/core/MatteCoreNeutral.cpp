// The host-neutral instantiation of the judge and the EDIUS form of the render.
#include "MatteCoreNeutral.h"

#include "JudgeCoreImpl.h"
#include "KeyColor.h"

#include <cstring>

// Explicit instantiation: the JudgeCore members from JudgeCoreImpl.h are compiled here for the
// heap policy.
template struct JudgeCore<HeapMattePolicy>;

namespace {
// Keeps the descriptor's pointer, stride, size and layer position unchanged.
MatteImage ImageOf(const MatteImageDesc& d) { return {d.pixels, d.rowBytes, d.width, d.height, d.x, d.y, 3}; }

JudgeSettings SettingsOf(const MatteCoreParams& p) {
    // Only select 1 picks the first set; every other value picks the second.
    const MatteCoreParams::Set& s = p.sets[p.select == 1 ? 0 : 1];
    return {s.blockSize, s.keyingThreshold, s.screenArea, s.fgObjectCount, s.expandMask};
}

bool Valid(const MatteImageDesc& d) {
    // Stride is compared in 64 bits, so width*4 cannot overflow int32 (width 600000000 needs
    // 2400000000 bytes).
    return d.pixels && d.width > 0 && d.height > 0 && d.rowBytes >= int64_t{d.width} * 4 &&
           matte_detail::PlacedInRange(ImageOf(d));
}
}  // namespace

namespace matte_edius {
void CJudgeBGAreaForPicWithBGSheet::JudgeBackground(CDividedLayer& expanded, SheetRect& rect, CDividedLayer& labels,
                                                    LabelCountList& list, const MatteImageDesc& image,
                                                    const MatteCoreParams& params, double scale) {
    Core::JudgeBackground(expanded, rect, labels, list, ImageOf(image), SettingsOf(params), scale, m_pAllocator);
}

void CJudgeBGAreaForPicWithBGSheet::ApplyBackgroundLayer(const MatteImageDesc& image, const CDividedLayer& expanded) {
    Core::ApplyBackgroundLayer(ImageOf(image), expanded, m_pAllocator);
}
}  // namespace matte_edius

bool RenderAutoClip(const MatteImageDesc& output, MatteRect& sheet, const MatteImageDesc& input,
                    const MatteCoreParams& params, const uint8_t key[4], double scale, MatteAllocator* allocator) {
    // The two images must match: the judge's grid covers the input, the matte the output.
    if (!Valid(output) || !Valid(input) || output.width != input.width || output.height != input.height) return false;
    try {
        // The output starts as a copy of the input, and ApplyBackgroundLayer then works on that
        // copy. Only width*4 bytes per row are copied, so row padding is left as it was.
        for (int32_t y = 0; y < output.height; ++y)
            std::memcpy(output.pixels + static_cast<ptrdiff_t>(y) * output.rowBytes,
                        input.pixels + static_cast<ptrdiff_t>(y) * input.rowBytes, static_cast<size_t>(output.width) * 4);

        CMortavineMemBYTE work(allocator);
        // By default the judge reads the input itself. With matting 1 it reads a private copy
        // instead, so the input's alpha is never rewritten.
        MatteImageDesc judged = input;
        if (params.matting == 1) {
            const int64_t bytes = int64_t{input.rowBytes} * input.height;
            // AllocBytes takes a uint32_t, so a larger image returns false instead of truncating.
            // The output already holds the copied input at this point.
            if (bytes > UINT32_MAX) return false;
            // `work` owns this block and gives it back when the scope ends, on a throw as well.
            judged.pixels = static_cast<uint8_t*>(work.AllocBytes(static_cast<uint32_t>(bytes)));
            for (int32_t y = 0; y < input.height; ++y)
                std::memcpy(judged.pixels + static_cast<ptrdiff_t>(y) * input.rowBytes,
                            input.pixels + static_cast<ptrdiff_t>(y) * input.rowBytes, static_cast<size_t>(input.width) * 4);
            // The key bytes are B, G, R, 0, so key[2], key[1] and key[0] are passed as red, green
            // and blue.
            WriteKeyColorAlpha(judged.pixels, judged.rowBytes, judged.width, judged.height, kLayoutBGRA, key[2], key[1],
                               key[0]);
        }

        matte_edius::CJudgeBGAreaForPicWithBGSheet judge(allocator);
        matte_edius::CDividedLayer expanded(allocator), labels(allocator);
        SheetRect rect{};
        LabelCountList list;
        judge.JudgeBackground(expanded, rect, labels, list, judged, params, scale);
        // The background is cleared from `expanded`, which JudgeBackground has just filled, so
        // these two calls must stay in this order.
        judge.ApplyBackgroundLayer(output, expanded);
        sheet = SheetRectInPixels(expanded, rect);
        return true;
    } catch (...) {
        return false;
    }
}
