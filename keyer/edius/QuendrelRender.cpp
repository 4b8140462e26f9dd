/*
 * Keys one frame rectangle for the filter. The Source view is copied straight through by the
 * host's pixel copy. Any other view needs 8-bit frames: the rectangle is converted row by row into
 * a packed B, G, R, A buffer, taking in the source's alpha rows when it has them. That buffer is
 * keyed through KeyerDispatcher::MakeMask with a KeyerJob built by MakeJob, and the keyed buffer
 * is converted back into the destination's rows and alpha.
 */
#include "QuendrelRender.h"

#include "EdiusImageFunctions.h"

// Copies the stored values without range checks, because FillBlock clamps them. dScale 1.0 leaves
// the deblock and blur radii undivided, and each int32 flag becomes a bool, with any non-zero
// value counting as on.
KeyerJob MakeJob(const CVideoFilterParameter& p, const std::uint8_t* src, std::uint8_t* dst, std::int32_t w,
                 std::int32_t h) {
    KeyerJob job{};
    job.bGpuOn = p.bGpuOn != 0;
    job.dScale = 1.0;
    job.pDst = dst;
    job.pSrc = src;
    job.nW = w;
    job.nH = h;
    job.nView = p.nView;
    job.R = p.nKeyR;
    job.G = p.nKeyG;
    job.B = p.nKeyB;
    job.bSmoothBG = p.bSmoothBG != 0;
    job.bDeBlocking = p.bDeBlocking != 0;
    job.bEdgeContract = p.bEdgeContract != 0;
    job.bEdgeBlur = p.bEdgeBlur != 0;
    job.nShadow = p.nShadow;
    job.nClipBlack = p.nClipBlack;
    job.nClipWhite = p.nClipWhite;
    job.nDeBlockValue = p.nDeBlockValue;
    job.nContractMask = p.nContractMask;
    job.nContractThreshold = p.nContractThreshold;
    job.nMaskBlurRadius = p.nMaskBlurRadius;
    job.nMaskBlurValue = p.nMaskBlurValue;
    job.nHueSkin = p.nHueSkin;
    job.nHueBlue = p.nHueBlue;
    job.nDespillGray = p.nDespillGray;
    job.nDespillSkin = p.nDespillSkin;
    job.nDespillBlue = p.nDespillBlue;
    job.nScreenGain = p.nScreenGain;
    return job;
}

void RenderQuendrelFrame(KeyerDispatcher& dispatcher, const CVideoFilterParameter& param, ICtsVideoFrame* source,
                         ICtsVideoFrame* destination, const CtsRect& rect, CMortavineRenderContext& context,
                         std::atomic<bool>& refusalShown) {
    // The Source view needs no keying and no bit-depth check. A failed copy is reported, and
    // either way nothing else runs, so MakeMask never receives nView 2 from here.
    if (param.nView == 2) {
        CComPtr<ICtsPixCopy> pixCopy = context.PixCopy();
        if (!pixCopy)
            ShowPluginError(u"Failed to GetPixCopy.");
        else if (FAILED(pixCopy->CopyPixels(source, &rect, destination, &rect, CtsLineRange{0, 1}, kCopyFrame)))
            ShowPluginError(u"Failed to Copy.");
        return;
    }
    // The conversions read and write 8-bit samples: a deeper frame is refused, not
    // misread. Every such frame is refused; the box comes once per instance, not
    // on every frame of a 10-bit timeline.
    const std::int32_t bits = source->GetBitsPerPixel();
    // bits & ~7 drops the low three bits, so 16 to 23 pass while 8 or 32 are refused. bits / 8
    // then gives 2 bytes per pixel for both views.
    if ((bits & ~7) != 16 || (destination->GetBitsPerPixel() & ~7) != 16) {
        // exchange returns the old value, so only the first refusal shows the box.
        if (!refusalShown.exchange(true)) ShowPluginError(u"QUENDREL keys 8-bit frames only.");
        return;
    }
    const PairRect r = RoundToPairs(rect);
    // An empty rounded rectangle leaves the destination untouched.
    if (r.Empty()) return;
    const std::int32_t w = r.width, h = r.height;
    const FrameView src = FrameView::Of(source, bits / 8);
    const FrameView dst = FrameView::Of(destination, bits / 8);

    BgraBuffer in;
    if (!in.Allocate(w, h)) {
        ShowPluginError(u"There is not enough free memory.");
        return;
    }
    // Rows are packed at w × 4 bytes, the layout that MakeMask reads as one run of w × h pixels.
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = in.pixels + static_cast<std::size_t>(y) * in.rowBytes;
        YuyvRowToBgra(src.At(r.top + y, r.left), r.pairs, row);
        if (src.alpha) AlphaRowToBgra(src.AlphaAt(r.top + y, r.left), w, row);  // the source's own alpha rows
    }

    BgraBuffer out;
    if (!out.Allocate(w, h)) {
        ShowPluginError(u"There is not enough free memory.");
        return;
    }
    // in and out are separate buffers, as KeyerJob requires. When keying fails, the destination
    // keeps what it had.
    if (!dispatcher.MakeMask(MakeJob(param, in.pixels, out.pixels, w, h))) return;  // reported by the dispatcher

    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = out.pixels + static_cast<std::size_t>(y) * out.rowBytes;
        BgraRowToYuyv8(row, r.pairs, dst.At(r.top + y, r.left));
        // Alpha is written back only when the destination has an alpha plane.
        if (dst.alpha) BgraAlphaToRow(row, w, dst.AlphaAt(r.top + y, r.left));
    }
}
