/*
 * Draws deterministic 8-bit B, G, R, A test frames in which every channel depends only on the
 * pixel's position, the spec and its seed. MakeScreenFrame8 lays an optional subject, a body
 * ellipse and a ragged head, over an unevenly lit screen by coverage alpha and darkens the screen
 * under a shifted shadow ellipse. MakeSheetFrame8 does the same for a ball and a box over a lit
 * sheet. Sizes are scaled against a 1920-pixel width, so shapes keep their proportions at any
 * size, and WidenFrame16 carries either frame to 16 bits.
 */
#include "TestFrames.h"

#include <algorithm>
#include <cmath>

namespace {

// A small integer hash: noise that depends only on position and seed.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// A smoothstep: 0 at or below edge0, 1 at or above edge1, an S-curve between. edge0 must differ
// from edge1, or the division is by zero.
float Smooth(float edge0, float edge1, float v) {
    const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Signed distance in pixels outside an ellipse (negative inside), approximately.
float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
    // The radius is measured in units of the ellipse's own radii and then scaled by the shorter
    // one, so the distance is exact only for a circle. For example, with rx = ry = 10, a point 15
    // away gives r = 1.5 and a distance of 5.
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    const float r = std::sqrt(dx * dx + dy * dy);
    return (r - 1.0f) * std::min(rx, ry);
}

}  // namespace

ScreenFrameSpec GreenScreenSpec(int width, int height) {
    ScreenFrameSpec s;
    s.width = width;
    s.height = height;
    return s;
}

ScreenFrameSpec BlueScreenSpec(int width, int height) {
    ScreenFrameSpec s = GreenScreenSpec(width, height);
    s.screenR = 30;
    s.screenG = 70;
    s.screenB = 200;
    return s;
}

std::vector<uint8_t> MakeScreenFrame8(const ScreenFrameSpec& spec) {
    // Negative sizes are treated as 0 and give an empty frame.
    const int w = std::max(spec.width, 0), h = std::max(spec.height, 0);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const float scale = W / 1920.0f;
    // The edge is at least half a pixel, which keeps Smooth's two edges apart.
    const float edge = std::max(spec.edgeWidth * scale, 0.5f);
    // Light: a hot spot up and left, falling off toward the corners, and a
    // slope from left to right.
    const float hx = 0.35f * W, hy = 0.3f * H, reach = std::sqrt(W * W + H * H);

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float r = std::hypot(fx - hx, fy - hy) / reach;
            // Light falls off with the square of the distance from the hot spot, measured against
            // the diagonal. It then rises linearly from 0.92 at the left to 1.0 at the right.
            float light = (1.0f - spec.falloff * r * r * 2.0f) * (0.92f + 0.08f * fx / std::max(W, 1.0f));
            float screen[3] = {float(spec.screenB), float(spec.screenG), float(spec.screenR)};

            float alpha = 0;
            float subj[3] = {0, 0, 0};
            if (spec.subject) {
                // Cast shadow: the body's outline moved right and down, softly.
                const float sd = EllipseDistance(fx, fy, 0.56f * W, 0.70f * H, 0.17f * W, 0.33f * H);
                // The screen is darkened by 35% well inside the shadow (sd ≤ -20·scale) and not at
                // all beyond 30·scale.
                light *= 1.0f - 0.35f * (1.0f - Smooth(-20 * scale, 30 * scale, sd));

                const float body = EllipseDistance(fx, fy, 0.5f * W, 0.68f * H, 0.15f * W, 0.32f * H);
                // The head's outline wanders a little: a ragged hair line.
                const float a = std::atan2(fy - 0.30f * H, fx - 0.5f * W);
                // Two sines of the angle round the head's centre move its edge by up to 5·scale
                // pixels.
                const float ragged = (std::sin(a * 23.0f) * 0.5f + std::sin(a * 57.0f + 1.3f) * 0.5f) * 5.0f * scale;
                const float head = EllipseDistance(fx, fy, 0.5f * W, 0.30f * H, 0.065f * W, 0.13f * H) + ragged;
                const float aBody = 1.0f - Smooth(-edge, edge, body);
                const float aHead = 1.0f - Smooth(-edge * 1.5f, edge * 1.5f, head);
                alpha = std::max(aBody, aHead);
                // Shading across the subject from the same light.
                const float shade = 0.75f + 0.25f * (1.0f - std::clamp((fx - 0.35f * W) / (0.3f * W), 0.0f, 1.0f));
                // Whichever shape covers more chooses the colour, with the head winning ties.
                // Alpha is the larger coverage of the two.
                if (aHead >= aBody) {
                    // Skin, with darker hair toward the top of the head.
                    const float hair = Smooth(0.22f * H, 0.26f * H, fy);
                    subj[0] = (60 + 80 * hair) * shade;
                    subj[1] = (45 + 120 * hair) * shade;
                    subj[2] = (50 + 170 * hair) * shade;
                } else {
                    // A red shirt with a lighter stripe.
                    const bool stripe = static_cast<int>(fx / (24 * scale + 1)) % 4 == 0;
                    subj[0] = (stripe ? 120 : 40) * shade;
                    subj[1] = (stripe ? 120 : 35) * shade;
                    subj[2] = (stripe ? 200 : 170) * shade;
                }
            }
            const uint32_t n = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), spec.seed);
            uint8_t* px = &out[(static_cast<size_t>(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // Byte c of the hash, taken modulo 2·noise + 1 and shifted, gives an offset in
                // -noise..noise. With noise 2, for example, the values 0..4 become -2..2.
                const int jitter = spec.noise ? static_cast<int>((n >> (c * 8)) % (2 * spec.noise + 1)) - spec.noise : 0;
                const float v = subj[c] * alpha + screen[c] * light * (1 - alpha) + jitter;
                // Adding 0.5 rounds to the nearest value, and the clamp keeps the cast in range.
                px[c] = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
            px[3] = 255;
        }
    }
    return out;
}

std::vector<uint16_t> WidenFrame16(const std::vector<uint8_t>& bgra, uint16_t white) {
    std::vector<uint16_t> out(bgra.size());
    // Scales 255 to `white` with rounding, alpha included. With white 65535, a 1 becomes (65535 +
    // 127) / 255 = 257.
    for (size_t i = 0; i < bgra.size(); ++i) out[i] = static_cast<uint16_t>((bgra[i] * white + 127) / 255);
    return out;
}

std::vector<uint8_t> MakeSheetFrame8(const SheetFrameSpec& spec) {
    const int w = std::max(spec.width, 0), h = std::max(spec.height, 0);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const float edge = std::max(1.5f * W / 1920.0f, 0.5f);
    const float reach = std::sqrt(W * W + H * H);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float r = std::hypot(fx - 0.5f * W, fy - 0.45f * H) / reach;
            const float light = 1.0f - spec.falloff * r * r * 2.0f;
            const float sheet[3] = {spec.sheetB * light, spec.sheetG * light, spec.sheetR * light};
            // A round object (an orange ball) and a box (a blue book) standing apart.
            const float ball = EllipseDistance(fx, fy, 0.36f * W, 0.55f * H, 0.14f * W, 0.14f * W);
            // Signed distance to a box of half-size 0.1·W × 0.2·H centred at (0.72·W, 0.5·H). It
            // is negative inside and exact only along the sides' normals.
            const float bx = std::max(std::abs(fx - 0.72f * W) - 0.1f * W, std::abs(fy - 0.5f * H) - 0.2f * H);
            const float aBall = 1.0f - Smooth(-edge, edge, ball);
            const float aBox = 1.0f - Smooth(-edge, edge, bx);
            const float shade = 0.7f + 0.3f * std::clamp(1.0f - (fy / std::max(H, 1.0f)), 0.0f, 1.0f);
            const float ballColour[3] = {40 * shade, 120 * shade, 225 * shade};
            const float boxColour[3] = {170 * shade, 70 * shade, 50 * shade};
            const uint32_t n = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), spec.seed);
            uint8_t* px = &out[(static_cast<size_t>(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const int jitter = spec.noise ? static_cast<int>((n >> (c * 8)) % (2 * spec.noise + 1)) - spec.noise : 0;
                float v = sheet[c];
                v = v * (1 - aBox) + boxColour[c] * aBox;
                // The ball is composited after the box, so it covers the box wherever the two
                // overlap.
                v = v * (1 - aBall) + ballColour[c] * aBall;
                px[c] = static_cast<uint8_t>(std::clamp(v + jitter + 0.5f, 0.0f, 255.0f));
            }
            px[3] = 255;
        }
    }
    return out;
}
