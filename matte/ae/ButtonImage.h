// The Make Mask button bitmaps: byte 0 the width, byte 1 the height, then
// width x height pixels of R, G, B, row by row from the top, no padding.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace qn_mortavine {
constexpr int kButtonWidth = 115;
constexpr int kButtonHeight = 20;
constexpr std::size_t kButtonImageBytes = 2 + kButtonWidth * kButtonHeight * 3;  // 6902

// Each of the two buttons has its own pair; the two pairs hold the same pixels.
using ButtonImage = std::array<uint8_t, kButtonImageBytes>;
extern const ButtonImage kButton0Normal;
extern const ButtonImage kButton0Pressed;
extern const ButtonImage kButton1Normal;
extern const ButtonImage kButton1Pressed;
}  // namespace qn_mortavine
