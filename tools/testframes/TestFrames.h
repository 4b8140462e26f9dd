// Deterministic synthetic frames for keying: a subject with soft edges (head
// with a ragged hair line, body, a cast shadow) over an unevenly lit screen
// with a little sensor noise. The same spec always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenFrameSpec {
    int width = 1920;
    int height = 1080;
    // Screen colour where the light is brightest.
    uint8_t screenR = 45, screenG = 190, screenB = 75;
    float falloff = 0.45f;     // how much darker the far corners are (0 = evenly lit)
    float edgeWidth = 6.0f;    // soft edge of the subject, in pixels at 1920 wide
    int noise = 3;             // ± sensor noise on every channel
    bool subject = true;       // false: the screen alone, as a clean plate
    uint32_t seed = 1;
};

ScreenFrameSpec GreenScreenSpec(int width, int height);
ScreenFrameSpec BlueScreenSpec(int width, int height);

// Packed rows of width pixels, bytes B, G, R, A (alpha 255), top row first.
std::vector<uint8_t> MakeScreenFrame8(const ScreenFrameSpec& spec);

// The same frame with 16-bit values: v × white / 255, rounded. white is 65535
// for the key engine's scale, 32768 for the host's.
std::vector<uint16_t> WidenFrame16(const std::vector<uint8_t>& bgra, uint16_t white);

// The frame in the other byte order: B, G, R, A to the hosts' A, R, G, B, and
// back (any component type).
template <class T>
std::vector<T> Reversed(const std::vector<T>& v) {
    std::vector<T> out(v.size());
    for (std::size_t i = 0; i < v.size(); i += 4)
        for (int c = 0; c < 4; ++c) out[i + c] = v[i + 3 - c];
    return out;
}

// Objects photographed on a plain background sheet, for the alpha matte: a
// round object and a box, soft-edged and shaded, on a sheet of one colour
// with a little uneven light and noise. Objects are opaque; the sheet too.
struct SheetFrameSpec {
    int width = 1920;
    int height = 1080;
    uint8_t sheetR = 70, sheetG = 175, sheetB = 95;
    float falloff = 0.2f;
    int noise = 2;
    uint32_t seed = 7;
};

// Packed rows of width pixels, bytes B, G, R, A (alpha 255), top row first.
std::vector<uint8_t> MakeSheetFrame8(const SheetFrameSpec& spec);
