// PNG pictures for the hosts' front ends and the tools (libpng): any PNG read
// as R, G, B, A at 8 or 16 bits, R, G, B, A written at 8 or 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    int depth = 8;           // bits a channel: 8 (0..255) or 16 (0..65535)
    bool hadAlpha = false;   // the file carried alpha (or transparency); without, alpha is opaque
    std::vector<uint16_t> rgba;  // width x height x 4, top row first
    uint16_t Max() const { return depth == 16 ? 65535 : 255; }
    uint16_t* At(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const uint16_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    // The same picture at `bits` (8 or 16) a channel, every value rounded to the nearest.
    PngImage AtDepth(int bits) const;
};

// The largest picture read, in pixels (e.g. 8192 x 4096): a header asking for
// more is refused before any pixel memory is taken.
constexpr std::size_t kPngMaxPixels = std::size_t{1} << 25;

// Any PNG (grey, palette, 1 to 16 bits, with or without alpha or transparency,
// interlaced or not) as R, G, B, A at 8 bits, or at 16 for a 16-bit file.
// False with one line in `error` ("PATH: reason") when the file is missing or
// not a readable PNG; `image` is then left as it was.
bool ReadPng(const std::string& path, PngImage& image, std::string* error);
// The same from the bytes of a PNG file in memory; `name` starts the error line.
bool DecodePng(const uint8_t* data, std::size_t size, PngImage& image, std::string* error,
               const std::string& name = "PNG");
// Writes R, G, B, A at the image's depth. False with one line in `error` on failure.
bool WritePng(const std::string& path, const PngImage& image, std::string* error);
