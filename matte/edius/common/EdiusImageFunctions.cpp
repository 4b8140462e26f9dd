/*
 * Converts whole rows between the host's 4:2:2 frames and packed B, G, R, A working rows, one
 * pixel pair at a time through the yuyv helpers. The 4:2:2 side is either 8-bit or 10-bit samples
 * held in 16-bit words. Alpha travels separately, as 16-bit plane samples mapped to and from each
 * pixel's A byte. FrameView records a frame's base pointers and strides, and RoundToPairs trims
 * the render rectangle so that every row function receives whole pairs.
 */
#include "EdiusImageFunctions.h"

#include "YUYV8.h"

#include <cstring>

FrameView FrameView::Of(ICtsVideoFrame* frame, std::int32_t bytesPerPixel) {
    FrameView v;
    v.pixels = static_cast<std::uint8_t*>(frame->GetPixelBase());
    v.rowBytes = frame->GetRowBytes();
    v.bytesPerPixel = bytesPerPixel;
    v.alpha = static_cast<std::uint8_t*>(frame->GetAlphaBase());
    // With no alpha plane the stride stays 0, so the view carries no stale row size.
    v.alphaRowBytes = v.alpha ? frame->GetAlphaRowBytes() : 0;
    return v;
}

PairRect RoundToPairs(const CtsRect& rect) {
    PairRect r{};
    // Adding the low bit rounds an odd left edge up, and subtracting it rounds an odd right edge
    // down. For example, 3..9 becomes 4..8, giving width 4 and 2 pairs. For 3..5 both edges land
    // on 4, so width is 0 and Empty() is true.
    r.left = rect.left + (rect.left & 1);
    const std::int32_t right = rect.right - (rect.right & 1);
    r.top = rect.top;
    r.bottom = rect.bottom;
    r.width = right - r.left;
    r.pairs = r.width / 2;
    r.height = rect.bottom - rect.top;
    return r;
}

void YuyvRowToBgra(const std::uint8_t* yuyv, std::int32_t pairs, std::uint8_t* bgra) {
    for (std::int32_t k = 0; k < pairs; ++k) yuyv::PairToBgra(yuyv + 4 * k, bgra + 8 * k);
}

void BgraRowToYuyv8(const std::uint8_t* bgra, std::int32_t pairs, std::uint8_t* yuyv) {
    for (std::int32_t k = 0; k < pairs; ++k) yuyv::BgraToPair(bgra + 8 * k, yuyv + 4 * k);
}

void BgraRowToYuyv16(const std::uint8_t* bgra, std::int32_t pairs, std::uint8_t* yuyv16) {
    for (std::int32_t k = 0; k < pairs; ++k) {
        std::uint8_t pair[4];
        yuyv::BgraToPair(bgra + 8 * k, pair);
        for (int i = 0; i < 4; ++i) {
            // Each 8-bit result moves to 10-bit scale: Y 236 becomes 944 and chroma 128 becomes
            // 512. memcpy writes the word in native byte order at any alignment.
            const std::uint16_t s = static_cast<std::uint16_t>(pair[i] << 2);
            std::memcpy(yuyv16 + 8 * k + 2 * i, &s, 2);
        }
    }
}

void Yuyv16RowTo8(const std::uint8_t* yuyv16, std::int32_t pairs, std::uint8_t* yuyv8) {
    for (std::int32_t i = 0; i < 4 * pairs; ++i) {
        std::uint16_t s;
        std::memcpy(&s, yuyv16 + 2 * i, 2);
        // Dropping the two low bits maps 1023 and 1020 to 255 and 3 to 0. The cast keeps only the
        // low 8 bits of the shifted word.
        yuyv8[i] = static_cast<std::uint8_t>(s >> 2);
    }
}

void AlphaRowToBgra(const std::uint8_t* samples, std::int32_t width, std::uint8_t* bgra) {
    for (std::int32_t x = 0; x < width; ++x) {
        std::uint16_t s;
        std::memcpy(&s, samples + 2 * x, 2);
        // Only the A byte of each pixel is written. Run after YuyvRowToBgra, it replaces the 255
        // that call puts in every A.
        bgra[4 * x + 3] = yuyv::AlphaOfSample(s);
    }
}

void BgraAlphaToRow(const std::uint8_t* bgra, std::int32_t width, std::uint8_t* samples) {
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint16_t s = yuyv::SampleOfAlpha(bgra[4 * x + 3]);
        std::memcpy(samples + 2 * x, &s, 2);
    }
}
