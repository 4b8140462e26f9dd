/*
 * Renders one frame's Auto Clip matte through 8-bit routines, whatever the host's depth.
 * RenderCore checks the suites and the sequence data, stores the settings in the sequence record,
 * and passes 8-bit worlds straight to RenderAutoClip. A 16-bit frame is first copied into the
 * output, then turned into 8-bit copies, rendered, and written back with WriteBack16.
 * RenderAutoClip judges the background, rotates the preview entries under the preview lock and
 * then calls ApplyBackgroundLayer on the output.
 */
#include "RenderCore.h"

#include "PixelTraits.h"
#include "SuiteHandler.h"

#include <algorithm>
#include <cstring>

namespace {
[[noreturn]] void Throw(PF_Err code) { throw static_cast<A_long>(code); }

PF_Err HostCopy(PF_InData* in_data, PF_EffectWorld* src, PF_EffectWorld* dst) {
    // Without the host's copy callback the result is PF_Err_BAD_CALLBACK_PARAM and the output is
    // left untouched.
    if (!in_data->utils || !in_data->utils->copy) return PF_Err_BAD_CALLBACK_PARAM;
    return in_data->utils->copy(in_data->effect_ref, src, dst, nullptr, nullptr);
}

// Layer rectangle of a world, inclusive.
PF_LRect LayerRectOf(const PF_EffectWorld& w) {
    return {w.origin.h, w.origin.v, w.origin.h + w.width - 1, w.origin.v + w.height - 1};
}

// A view on `w` narrowed to `area` (inside the world): pOrigin and the size
// follow the area; pData, rcArea and nRowBytes stay the world's.
void AttachNarrowed(CAEMemBYTE& view, PF_EffectWorld& w, const PF_LRect& area) {
    view.AttachWorld(w.data, w.rowbytes, LayerRectOf(w));
    // Bytes per pixel are 4 here, so the world must be 8-bit: origin (100, 50) and an area whose
    // top-left is (110, 60) put pOrigin 10 rows and 40 bytes past pData.
    view.pOrigin = view.pData + static_cast<ptrdiff_t>(area.top - w.origin.v) * w.rowbytes +
                   static_cast<ptrdiff_t>(area.left - w.origin.h) * 4;
    view.nWidth = area.right - area.left + 1;
    view.nHeight = area.bottom - area.top + 1;
}

// The 8-bit result back into the 16-bit output: every channel for the Matte
// view, alpha only for Result, nothing for Source.
void WriteBack16(const PF_EffectWorld& out8, PF_EffectWorld& out16, int32_t view) {
    if (view != kViewMatte && view != kViewResult) return;
    using C16 = MatteChannel<uint16_t>;
    for (A_long y = 0; y < out16.height; ++y) {
        const PF_Pixel* s = reinterpret_cast<const PF_Pixel*>(static_cast<const uint8_t*>(out8.data) + y * out8.rowbytes);
        PF_Pixel16* d = reinterpret_cast<PF_Pixel16*>(static_cast<uint8_t*>(out16.data) + y * out16.rowbytes);
        for (A_long x = 0; x < out16.width; ++x) {
            // FromByte maps 255 to 32768, so an opaque byte stays opaque; for Result the
            // full-depth colour the caller copied stays in place.
            d[x].alpha = C16::FromByte(s[x].alpha);
            if (view == kViewMatte) {
                d[x].red = C16::FromByte(s[x].red);
                d[x].green = C16::FromByte(s[x].green);
                d[x].blue = C16::FromByte(s[x].blue);
            }
        }
    }
}
}  // namespace

void MakeByteWorldFrom16(CAEMemBYTE& holder, PF_EffectWorld& world8, const PF_EffectWorld& world16) {
    world8 = world16;
    world8.world_flags &= ~PF_WorldFlag_DEEP;
    world8.platform_ref = nullptr;  // a world of ours, not the host's
    const int64_t rowBytes = int64_t{world16.width} * 4;
    // The byte count must fit the uint32 size passed to AllocBytes; 4000 × 3000 pixels, for
    // example, need 48,000,000 bytes.
    if (world16.width < 0 || world16.height < 0 || rowBytes * world16.height > UINT32_MAX)
        Throw(PF_Err_OUT_OF_MEMORY);
    world8.rowbytes = static_cast<A_long>(rowBytes);
    world8.data = holder.AllocBytes(static_cast<uint32_t>(rowBytes * world16.height));
    CAEMemBYTE src, dst;
    const PF_LRect all{0, 0, world16.width - 1, world16.height - 1};
    src.AttachWorld(world16.data, world16.rowbytes, all);
    dst.AttachWorld(world8.data, world8.rowbytes, all);
    dst.ConvertFrom16(src);
}

PF_Err RenderAutoClip(MatteSequenceData* seq, PF_InData* in_data, PF_EffectWorld* output, PF_EffectWorld* input,
                      PF_PixelFormat format) {
    // A copy of the settings RenderCore stored in the sequence data, so the whole render reads one
    // set.
    const MatteParamValues values = seq->renderValues;
    const PF_LRect ri = LayerRectOf(*input), ro = LayerRectOf(*output);
    // Only the overlap of input and output is processed; an empty overlap draws no matte.
    const PF_LRect area{std::max(ri.left, ro.left), std::max(ri.top, ro.top), std::min(ri.right, ro.right),
                        std::min(ri.bottom, ro.bottom)};
    const bool noMatte = area.left > area.right || area.top > area.bottom ||
                         (values.select == kSelectAutoClip && values.view == kViewSource) ||
                         values.select == kSelectMaskMaker;  // the mask maker never draws a matte here
    // On the 16-bit path the caller has already copied the input, so nothing more is done here.
    if (noMatte) return format == PF_PixelFormat_ARGB32 ? HostCopy(in_data, input, output) : PF_Err_NONE;

    CAEMemBYTE in, out;
    AttachNarrowed(in, *input, area);
    AttachNarrowed(out, *output, area);
    out.CopyPixels8(in);

    CAEMemBYTE keyed(in_data);
    const CAEMemBYTE* judged = &out;
    // Matting from RGB judges a separate copy whose alpha SetKeyColorAlpha sets from the key
    // colour, which leaves out holding the input's pixels; otherwise out itself is judged.
    if (values.matting == kMattingFromRGB) {
        keyed.Alloc32bit(area);
        keyed.CopyPixels8(out);
        uint8_t key[4];
        KeyColorBytes(values.keyColor, key);
        keyed.SetKeyColorAlpha(key);
        judged = &keyed;
    }

    CJudgeBGAreaForPicWithBGSheet judge;
    CDividedLayer expanded(in_data), labels(in_data);
    SheetRect sheet{};
    LabelCountList list;
    judge.JudgeBackground(expanded, sheet, labels, list, *judged, values, in_data);

    MatteRect px = SheetRectInPixels(expanded, sheet);
    const PF_RationalScale dx = in_data->downsample_x, dy = in_data->downsample_y;
    // A zero numerator or denominator leaves the rectangle in render pixels instead of dividing by
    // zero.
    if (dx.num != 0 && dx.den != 0 && dy.num != 0 && dy.den != 0) {
        // Full-resolution pixels for the preview, whatever the render's resolution.
        const double sx = static_cast<double>(dx.den) / dx.num, sy = static_cast<double>(dy.den) / dy.num;
        px = {TruncToInt32(px.left * sx + 0.5), TruncToInt32(px.top * sy + 0.5), TruncToInt32(px.right * sx + 0.5),
              TruncToInt32(px.bottom * sy + 0.5)};
    }
    {
        // The newest frame goes into previewA with no outlines yet; previewB's old outlines are
        // deleted first, because the struct copy moves previewA's pointer into it.
        std::lock_guard<std::mutex> guard(PreviewMutex());
        delete seq->previewB.outlines;
        seq->previewB = seq->previewA;  // its outlines now belong to previewB
        seq->previewA = {in_data->current_time, px.left, px.top, px.right, px.bottom, nullptr};
    }

    judge.ApplyBackgroundLayer(out, expanded, in_data);

    // The Matte view shows alpha as opaque grey: each pixel becomes alpha 255, with red, green and
    // blue set to its old alpha.
    if (values.view == kViewMatte) {
        for (int32_t y = 0; y < out.nHeight; ++y) {
            PF_Pixel* p = reinterpret_cast<PF_Pixel*>(out.pOrigin + static_cast<ptrdiff_t>(y) * out.nRowBytes);
            for (int32_t x = 0; x < out.nWidth; ++x) p[x] = {255, p[x].alpha, p[x].alpha, p[x].alpha};
        }
    }
    return PF_Err_NONE;
}

PF_Err RenderCore(PF_InData* in_data, PF_EffectWorld* input, CMortavineParams& params, PF_OutData* out_data,
                  PF_EffectWorld* output) {
    if (!in_data || !in_data->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
    SuiteHandler suites(in_data->pica_basicP);
    PF_Err pending = PF_Err_NONE;
    auto* worldSuite = static_cast<const PF_WorldSuite2*>(suites.TryAcquire(kPFWorldSuite, kPFWorldSuiteVersion2));
    if (!worldSuite) {
        if (out_data) {
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
            if (in_data->utils && in_data->utils->ansi.sprintf)
                in_data->utils->ansi.sprintf(out_data->return_msg, "%s", "Couldn't load suite.");
        }
        // A missing world suite is reported only after the sequence-data check, which takes
        // precedence.
        pending = PF_Err_BAD_CALLBACK_PARAM;
    }

    PF_Handle seqHandle = out_data ? out_data->sequence_data : nullptr;
    // Without sequence data the output becomes a copy of the input and
    // PF_Err_INTERNAL_STRUCT_DAMAGED is returned.
    if (!seqHandle) {
        HostCopy(in_data, input, output);
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    if (pending) return pending;
    SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), seqHandle);
    MatteSequenceData* seq = lock.Get();
    if (!seq) Throw(PF_Err_OUT_OF_MEMORY);
    // The checked-out values are stored for RenderAutoClip, which reads them from seq; the lock
    // releases the handle on every return or throw.
    seq->renderValues = params.values;

    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (worldSuite->PF_GetPixelFormat(input, &format) != PF_Err_NONE) return PF_Err_BAD_CALLBACK_PARAM;
    if (format == PF_PixelFormat_ARGB32) return RenderAutoClip(seq, in_data, output, input, format);
    if (format != PF_PixelFormat_ARGB64) return PF_Err_BAD_CALLBACK_PARAM;

    PF_Err copied;
    // The 16-bit input is first copied into the output at full depth, through the utils copy in
    // Premiere Pro and through the world transform suite elsewhere.
    if (in_data->appl_id == PF_APPL_ID_PREMIERE) {
        copied = HostCopy(in_data, input, output);
    } else {
        auto* transform =
            suites.Acquire<PF_WorldTransformSuite1>(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
        copied = transform->copy(in_data->effect_ref, input, output, nullptr, nullptr);
    }
    if (copied != PF_Err_NONE) return copied;  // nothing more is drawn over a failed copy

    CAEMemBYTE in8mem(in_data), out8mem(in_data);
    PF_EffectWorld in8{}, out8{};
    // Both 16-bit worlds get 8-bit copies, the output included, so the matte's pixels can be
    // written back; passing format ARGB64 keeps RenderAutoClip from copying again.
    MakeByteWorldFrom16(in8mem, in8, *input);
    MakeByteWorldFrom16(out8mem, out8, *output);
    const PF_Err err = RenderAutoClip(seq, in_data, &out8, &in8, format);
    if (err != PF_Err_NONE) return err;
    WriteBack16(out8, *output, seq->renderValues.view);
    return PF_Err_NONE;
}
