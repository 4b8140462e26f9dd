// PNG pictures for the hosts' front ends and the tools (libpng): read any PNG
// as R, G, B, A at 8 or 16 bits, write R, G, B, A at 8 or 16 bits.
#pragma once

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
};

// False with one line in `error` when the file is missing or not a readable PNG.
bool ReadPng(const std::string& path, PngImage& image, std::string* error);
// Writes R, G, B, A at the image's depth. False with one line in `error` on failure.
bool WritePng(const std::string& path, const PngImage& image, std::string* error);
