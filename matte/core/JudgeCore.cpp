/*
 * Holds the judge's helpers that do not depend on the policy: the label ranking, the downsample
 * scale and the geometry derived from the settings.
 */
#include "JudgeCore.h"

#include <algorithm>

void SortLabelsBySize(LabelCountList& out, const std::map<int32_t, int32_t>& counts) {
    out.assign(counts.begin(), counts.end());  // ascending label order
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

double DownsampleScale(int32_t num_x, uint32_t den_x, int32_t num_y, uint32_t den_y) {
    if (num_x == 0 || den_x == 0 || num_y == 0 || den_y == 0) return 1.0;
    // For factors 1/2 in x and 1/4 in y the scale is (2 + 4) / 2 = 3.
    return (static_cast<double>(den_x) / num_x + static_cast<double>(den_y) / num_y) / 2.0;
}

JudgeGeometry DeriveJudgeGeometry(const JudgeSettings& s, double scale) {
    const int32_t e = TruncToInt32(s.blockSize + 0.5);
    const int32_t d = TruncToInt32(s.expandMask + 0.5);
    JudgeGeometry g{};
    // The clamp keeps 255 minus the rounded threshold inside int32.
    g.threshold = 255 - std::clamp(TruncToInt32(s.keyingThreshold + 0.5), -INT32_MAX + 255, INT32_MAX);
    g.screenFraction = (100.0 - s.screenArea) / 100.0 * 0.25;
    // A block size of 16 at scale 2 becomes 8 pixels.
    g.blockSize = TruncToInt32(e / scale + 0.5);
    if (g.blockSize < 1) g.blockSize = 1;  // 0 as the rule says, and negative sizes alike
    const int64_t pixels = TruncToInt32(d / scale + 0.5);
    // For example, 10 pixels with 4-pixel blocks give (10 + 3) / 4 = 3 blocks.
    g.radius = static_cast<int32_t>((pixels + g.blockSize - 1) / g.blockSize);  // rounded up
    return g;
}
