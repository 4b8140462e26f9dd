// Small types shared by every step of the alpha matte, in both builds.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// Side bits of a block; a corner is the sum of its two sides.
enum MatteSide : int32_t { kSideUp = 1, kSideRight = 2, kSideDown = 4, kSideLeft = 8 };
enum MatteCorner : int32_t {
    kCornerTopLeft = 9,
    kCornerTopRight = 3,
    kCornerBottomLeft = 12,
    kCornerBottomRight = 6,
};

// Cell values of a block mask.
constexpr int32_t kCellForeground = 0;
constexpr int32_t kCellBackground = 1;

struct MattePoint {
    int32_t x, y;
    friend bool operator==(const MattePoint&, const MattePoint&) = default;
};

// The sheet rectangle in block columns and rows, inclusive.
struct SheetRect {
    int32_t left, top, right, bottom;
    friend bool operator==(const SheetRect&, const SheetRect&) = default;
};

// A rectangle in layer pixels, inclusive.
struct MatteRect {
    int32_t left, top, right, bottom;
    friend bool operator==(const MatteRect&, const MatteRect&) = default;
};

// (label, cell count) pairs, largest count first.
using LabelCountList = std::vector<std::pair<int32_t, int32_t>>;

// An 8-bit four-channel image as the judge sees it: the first pixel, the row
// step, the size, its position in the layer and which byte of a pixel is alpha
// (0 in the hosts' A, R, G, B worlds, 3 in B, G, R, A images).
struct MatteImage {
    uint8_t* origin;
    int32_t rowBytes;
    int32_t width, height;
    int32_t x, y;
    int32_t alphaByte;
};

// The five settings of one parameter set that the judge reads.
struct JudgeSettings {
    double blockSize;        // pixels at full resolution
    double keyingThreshold;  // 0..255
    double screenArea;       // percent
    int32_t fgObjectCount;
    double expandMask;  // pixels at full resolution
};

// Rounds toward zero into int32, saturating instead of wrapping (NaN gives 0):
// a setting far outside its range must not turn into some unrelated value.
inline int32_t TruncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// A channel value in 0..1 as a byte, truncated; values outside 0..1 clamp
// rather than wrap (1.2 is 255, not 50).
inline uint8_t UnitToByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    return static_cast<uint8_t>(v * 255.0);
}
