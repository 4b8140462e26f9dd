/*
 * Renders one EDIUS frame of the matte. The rect is rounded to whole YUYV pairs. The source's
 * colour (only when matting from RGB) and its alpha go into BGRA image A, and frames of 32 to 39
 * bits per pixel are first narrowed to an 8-bit copy. RenderAutoClip writes the matte into image
 * B, or B is a copy of A for the Source view. HarmonisePairs then evens out alpha within each
 * pair. The Matte view writes B as grey YUYV, the other views let the host copy the colour, and
 * B's alpha goes to the destination's alpha plane.
 */
#include "MortavineRender.h"

#include "EdiusImageFunctions.h"
#include "HeapImage.h"
#include "MatteCoreNeutral.h"
#include "ppl.h"

#include <cstring>

namespace {
// One conversion over the rows of the frame, spread over the runtime's workers.
template <class RowFn>
void ForEachRow(std::int32_t rows, const RowFn& row) {
    // Calls row(y) for y from 0 to rows - 1 on the Concurrency Runtime's threads, so row must
    // tolerate running for different rows at once.
    concurrency::parallel_for(std::int32_t{0}, rows, std::int32_t{1}, row);
}

void ShowNoMemory() { ShowPluginError(u"There is not enough free memory."); }
}  // namespace

// For each horizontal pair of pixels 2k and 2k + 1 in a BGRA matte, if the matte cleared one pixel
// although its source alpha is not 0, the other pixel is cleared too. A last odd pixel has no
// partner: with width 5, only pixels 0..3 are checked.
void HarmonisePairs(std::uint8_t* matte, const std::uint8_t* source, std::int32_t width, std::int32_t height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* a = matte + y * rowBytes;
        const std::uint8_t* s = source + y * rowBytes;
        for (std::int32_t k = 0; 2 * k + 1 < width; ++k) {
            std::uint8_t& a0 = a[8 * k + 3];
            std::uint8_t& a1 = a[8 * k + 7];
            if (a0 == 0 && a1 != 0 && s[8 * k + 3] != 0)
                a1 = 0;
            else if (a0 != 0 && a1 == 0 && s[8 * k + 7] != 0)
                a0 = 0;
        }
    }
}

void RenderMortavineFrame(const CVideoFilterParameter& param, ICtsVideoFrame* source, ICtsVideoFrame* destination,
                          const CtsRect& rect, CMortavineRenderContext& context) {
    const std::int32_t bits = source->GetBitsPerPixel();
    const std::int32_t bytesPerPixel = bits / 8;
    // True for 32 to 39 bits per pixel; such frames are narrowed to 8-bit YUYV before matting.
    const bool tenBit = (bits & ~7) == 32;
    // Both frames are addressed with the source's pixel size: a destination of
    // another size would be written past its rows.
    if (destination->GetBitsPerPixel() / 8 != bytesPerPixel) {
        ShowPluginError(u"The source and destination frames differ in format.");
        return;
    }
    const PairRect r = RoundToPairs(rect);
    // A rect that rounds to nothing leaves the destination untouched.
    if (r.Empty()) return;
    const std::int32_t w = r.width, h = r.height, pairs = r.pairs;
    const FrameView src = FrameView::Of(source, bytesPerPixel);
    const FrameView dst = FrameView::Of(destination, bytesPerPixel);
    const std::size_t imageRowBytes = static_cast<std::size_t>(w) * 4;

    HeapBytes imageA;
    // Each allocation failure shows the memory message and draws nothing.
    if (!imageA.Allocate(imageRowBytes * h)) return ShowNoMemory();
    std::uint8_t* const a = imageA.Data();

    const std::uint8_t* in = src.At(r.top, r.left);
    std::size_t inRowBytes = static_cast<std::size_t>(src.rowBytes);
    HeapBytes copy8;
    if (tenBit) {
        // Each row holds one 4-byte 8-bit pair per two pixels.
        if (!copy8.Allocate(static_cast<std::size_t>(pairs) * 4 * h)) return ShowNoMemory();
        std::uint8_t* const c = copy8.Data();
        ForEachRow(h, [&](std::int32_t y) { Yuyv16RowTo8(in + y * inRowBytes, pairs, c + static_cast<std::size_t>(y) * pairs * 4); });
        in = c;
        // From here on, in and inRowBytes describe the 8-bit copy, so the conversion below reads
        // both depths the same way.
        inRowBytes = static_cast<std::size_t>(pairs) * 4;
    }
    // From Alpha reads only the alpha bytes of image A.
    if (param.nMatting == 0) ForEachRow(h, [&](std::int32_t y) { YuyvRowToBgra(in + y * inRowBytes, pairs, a + y * imageRowBytes); });

    // Alpha of image A comes from the source's alpha plane at the same position, or is 255 when
    // the source has no alpha plane.
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = a + y * imageRowBytes;
        if (src.alpha)
            AlphaRowToBgra(src.AlphaAt(r.top + y, r.left), w, row);  // the source's own alpha rows
        else
            for (std::int32_t x = 0; x < w; ++x) row[4 * x + 3] = 255;
    }

    HeapBytes imageB;
    if (!imageB.Allocate(imageRowBytes * h)) return ShowNoMemory();
    std::uint8_t* const b = imageB.Data();

    // Source view: B is A as it stands, and no matte is made.
    if (param.nView == 2) {
        std::memcpy(b, a, imageRowBytes * h);
    } else {
        MatteCoreParams core{};
        core.select = 1;
        // Any stored nMatting other than 0 is treated as from alpha.
        core.matting = param.nMatting == 0 ? 1 : 2;
        core.sets[0] = {static_cast<double>(param.nBlockSize), static_cast<double>(param.nKeyingThreshold),
                        static_cast<double>(param.nScreenArea), param.nFGObjectCount,
                        static_cast<double>(param.nExpandMask)};
        // In BGRA byte order, to match image A.
        const std::uint8_t key[4] = {param.nKeyB, param.nKeyG, param.nKeyR, 0};
        const MatteImageDesc out{b, static_cast<std::int32_t>(imageRowBytes), w, h, 0, 0};
        const MatteImageDesc inDesc{a, static_cast<std::int32_t>(imageRowBytes), w, h, 0, 0};
        MatteRect sheet{};
        if (!RenderAutoClip(out, sheet, inDesc, core, key, 1.0, nullptr)) {
            ShowPluginError(u"Mortavine failed. There is not enough free memory.");
            return;
        }
        HarmonisePairs(b, a, w, h);
    }

    // Matte view: each pixel becomes the grey of its alpha, fully opaque, so alpha 128 gives B = G
    // = R = 128 and A = 255. This grey is written straight into the destination's colour as 8- or
    // 16-bit YUYV over the rounded rect.
    if (param.nView == 1) {
        for (std::size_t i = 0; i < imageRowBytes * h; i += 4) {
            b[i] = b[i + 1] = b[i + 2] = b[i + 3];
            b[i + 3] = 255;
        }
        std::uint8_t* const out = dst.At(r.top, r.left);
        const std::size_t outRowBytes = static_cast<std::size_t>(dst.rowBytes);
        if (tenBit)
            ForEachRow(h, [&](std::int32_t y) { BgraRowToYuyv16(b + y * imageRowBytes, pairs, out + y * outRowBytes); });
        else
            ForEachRow(h, [&](std::int32_t y) { BgraRowToYuyv8(b + y * imageRowBytes, pairs, out + y * outRowBytes); });
    } else {
        CComPtr<ICtsPixCopy> pixCopy = context.PixCopy();
        // If PixCopy cannot be had, the destination's alpha is not written either.
        if (!pixCopy) {
            ShowPluginError(u"Failed to GetPixCopy.");
            return;
        }
        // Result and Source keep the source's colour; the host copies it.
        pixCopy->CopyPixels(source, &rect, destination, &rect, CtsLineRange{0, 1}, kCopyColourSamples);
    }

    // In the Matte view B's alpha is 255 everywhere by this point, so the destination's alpha
    // plane becomes opaque.
    if (dst.alpha)
        for (std::int32_t y = 0; y < h; ++y) BgraAlphaToRow(b + y * imageRowBytes, w, dst.AlphaAt(r.top + y, r.left));
}
