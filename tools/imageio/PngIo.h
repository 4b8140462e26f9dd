// Reading and writing PNG pictures (8 bits a channel) for the hosts' front ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rows of width pixels, bytes R, G, B, A, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Any PNG (grey, palette, 16-bit, with or without alpha) as 8-bit RGBA.
// False with a one-line reason when the file is missing or not a readable PNG.
bool ReadPng(const std::string& path, RgbaImage& image, std::string& error);
// Writes RGBA with alpha. False with a one-line reason when it cannot.
bool WritePng(const std::string& path, const RgbaImage& image, std::string& error);

// The frames of a numbered sequence: a path holding a run of '#' (frame.###.png)
// or a printf-style %0Nd names frame `n`; any other path names itself.
std::string SequencePath(const std::string& pattern, int n);
bool IsSequencePattern(const std::string& pattern);
