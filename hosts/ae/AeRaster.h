// Drawing into packed 8-bit R, G, B, A rows, for the pictures the host makes
// for people (mask outlines, what an effect drew in a window). A point (x, y)
// is the centre of pixel (x, y); whatever falls outside the picture is clipped.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaCanvas {
    std::vector<uint8_t>& rgba;  // width x height x 4
    int width, height;

    // The pixels whose centres lie in [left, left + w) x [top, top + h), the
    // colour laid over them by its alpha (colour[3]); the canvas alpha is kept.
    void FillRect(double left, double top, double w, double h, const uint8_t colour[4]);
    // The pixels whose centres lie within pen / 2 of the segment, set to the
    // colour, alpha included. A pen of 1 gives a line one pixel thick.
    void StrokeSegment(double x0, double y0, double x1, double y1, double pen, const uint8_t colour[4]);
    // Sets the alpha of the pixels whose centres lie inside the closed
    // polygon (even-odd rule) to `alpha`.
    void FillPolygonAlpha(const std::vector<double>& xs, const std::vector<double>& ys, uint8_t alpha);
    // A pen width that stays visible when the picture is shown a few times smaller.
    static double PenFor(int width, int height);
};
