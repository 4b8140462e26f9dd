// Whole rows and frames between the host's 4:2:2 frames and packed B, G, R, A
// working images, shared by both EDIUS filters.
#pragma once
#include "cts_interfaces.h"

#include <cstdint>

// A frame as the filters address it. Both frames of a render are addressed with
// the source's bytes per pixel.
struct FrameView {
    std::uint8_t* pixels = nullptr;
    std::int32_t rowBytes = 0;
    std::int32_t bytesPerPixel = 0;
    std::uint8_t* alpha = nullptr;  // null without an alpha plane
    std::int32_t alphaRowBytes = 0;

    static FrameView Of(ICtsVideoFrame* frame, std::int32_t bytesPerPixel);
    // The first byte of pixel x of line y.
    std::uint8_t* At(std::int32_t y, std::int32_t x) const {
        return pixels + static_cast<std::intptr_t>(y) * rowBytes + static_cast<std::intptr_t>(x) * bytesPerPixel;
    }
    std::uint8_t* AlphaAt(std::int32_t y, std::int32_t x) const {
        return alpha + static_cast<std::intptr_t>(y) * alphaRowBytes + static_cast<std::intptr_t>(x) * 2;
    }
};

// The render rectangle rounded inward to whole pixel pairs: an odd left edge moves
// right, an odd (exclusive) right edge moves left.
struct PairRect {
    std::int32_t left, top, bottom;
    std::int32_t width, pairs, height;
    bool Empty() const { return width <= 0 || pairs <= 0 || height <= 0; }
};
PairRect RoundToPairs(const CtsRect& rect);

// One row of `pairs` pixel pairs.
void YuyvRowToBgra(const std::uint8_t* yuyv, std::int32_t pairs, std::uint8_t* bgra);
void BgraRowToYuyv8(const std::uint8_t* bgra, std::int32_t pairs, std::uint8_t* yuyv);
// 8-bit results written as 10-bit samples (value << 2) in 16-bit words.
void BgraRowToYuyv16(const std::uint8_t* bgra, std::int32_t pairs, std::uint8_t* yuyv16);
// 10-bit samples in 16-bit words to 8-bit samples (>> 2, low 8 bits kept).
void Yuyv16RowTo8(const std::uint8_t* yuyv16, std::int32_t pairs, std::uint8_t* yuyv8);

// The alpha bytes of `width` B, G, R, A pixels from 16-bit alpha samples, and back.
void AlphaRowToBgra(const std::uint8_t* samples, std::int32_t width, std::uint8_t* bgra);
void BgraAlphaToRow(const std::uint8_t* bgra, std::int32_t width, std::uint8_t* samples);
