// Frames that behave like footage rather than a drawing, for timing a key
// whose speed depends on how often colours repeat. Deterministic, as the
// screen frames they start from.
#pragma once

#include "TestFrames.h"

#include <cstdint>
#include <vector>

// One frame at both depths: packed B, G, R, A rows; 16-bit values on 0..65535.
struct FootageFrame {
    std::vector<uint8_t> bgra8;
    std::vector<uint16_t> bgra16;
};

// The screen frame's scene as a camera records it: fine texture over subject
// and screen, sensor noise on luma and chroma, and chroma carried at half the
// resolution both ways (4:2:0) and interpolated back. The 16-bit frame is
// quantised from the same values, not widened from the 8-bit one.
FootageFrame MakeCameraFrame(const ScreenFrameSpec& spec);

// The screen frame with every pixel moved to the nearest colour that no
// earlier pixel has taken, so no 8-bit colour occurs twice (a frame holds at
// most 2^24 pixels for that). The 16-bit frame is the 8-bit one × 257.
FootageFrame MakeDistinctColourFrame(const ScreenFrameSpec& spec);

// The screen frame's scene as an H.264 camera file decodes: the lens's
// vignette over the unevenly lit screen, sensor noise, then BT.709
// limited-range Y'CbCr in whole code values with chroma at half the
// resolution both ways (4:2:0, chroma sited left, between rows), and back to
// R'G'B' as a decoder does: chroma interpolated to full size from the coded
// samples, converted with the matrix and rounded. The 16-bit frame
// (0..65535) is the same coded samples converted at 16 bits.
FootageFrame MakeCodedFootageFrame(const ScreenFrameSpec& spec);
