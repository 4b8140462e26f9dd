/*
 * Implements the RgbaCanvas operations on a caller-owned vector of width x height x 4 bytes. Every
 * shape is turned into pixel ranges by Lo, which rounds a coordinate up and clamps it to the
 * picture, so shapes off the picture give empty loops. FillRect blends the colour channels and
 * keeps alpha, StrokeSegment overwrites all four channels, and FillPolygonAlpha writes alpha
 * alone.
 */
#include "AeRaster.h"

#include <algorithm>
#include <cmath>

namespace {
// As a start or end bound, ceil gives half-open ranges of pixel centres: [0.5, 2.5) covers pixels
// 1 and 2.
int Lo(double v, int limit) { return static_cast<int>(std::clamp(std::ceil(v), 0.0, static_cast<double>(limit))); }
}  // namespace

void RgbaCanvas::FillRect(double left, double top, double w, double h, const uint8_t colour[4]) {
    const int x0 = Lo(left, width), x1 = Lo(left + w, width), y0 = Lo(top, height), y1 = Lo(top + h, height);
    // Each channel is blended as (c*a + p*(255-a) + 127)/255, rounded to nearest: colour 255 at
    // alpha 128 over 0 gives 32767/255 = 128.
    const unsigned a = colour[3];
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((colour[k] * a + p[k] * (255 - a) + 127) / 255);
        }
}

void RgbaCanvas::StrokeSegment(double x0, double y0, double x1, double y1, double pen, const uint8_t colour[4]) {
    const double r = pen / 2, dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    // The far ends are nudged just past max + r so that a pixel whose centre lies exactly r away
    // still falls inside the scanned range.
    const int left = Lo(std::min(x0, x1) - r, width), right = Lo(std::nextafter(std::max(x0, x1) + r, 1e300), width);
    const int top = Lo(std::min(y0, y1) - r, height), bottom = Lo(std::nextafter(std::max(y0, y1) + r, 1e300), height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // The nearest point of the segment to the pixel's centre.
            const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
            // Clamping t to the segment makes the covered shape round-capped, and a zero-length
            // segment draws a disc around its point.
            const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
            // Comparing squares avoids a root, and a pixel exactly r away is drawn. With pen 1, r
            // is 0.5, so a level segment at y = 2 covers only row 2.
            if (ex * ex + ey * ey > r * r) continue;
            uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int k = 0; k < 4; ++k) p[k] = colour[k];
        }
}

void RgbaCanvas::FillPolygonAlpha(const std::vector<double>& xs, const std::vector<double>& ys, uint8_t alpha) {
    const std::size_t n = std::min(xs.size(), ys.size());
    // Fewer than three points enclose nothing, and extra entries in the longer vector are ignored.
    if (n < 3) return;
    std::vector<double> crossings;
    for (int y = 0; y < height; ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const double ax = xs[i], ay = ys[i], bx = xs[(i + 1) % n], by = ys[(i + 1) % n];
            // Half-open in y, so that a vertex on the row counts once.
            if ((ay <= y) != (by <= y)) crossings.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
        }
        // Sorted crossings pair up as entering and leaving, which gives the even-odd rule; an odd
        // leftover crossing is dropped.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = Lo(crossings[i], width), end = Lo(crossings[i + 1], width); x < end; ++x)
                rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = alpha;
    }
}

// One pixel until the shorter side reaches 180, then one more for every further 90: a 1080-pixel
// side gives 12.
double RgbaCanvas::PenFor(int width, int height) { return std::max(1, std::min(width, height) / 90); }
