#include "FootageFrames.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace {

uint32_t Mix(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h ^ (h >> 16);
}

// Uniform in -1..1.
float Unit(uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / 8388607.5f - 1.0f; }

// Roughly normal with deviation 1: the sum of four uniforms, rescaled.
float Gauss(uint32_t x, uint32_t y, uint32_t seed) {
    float s = 0;
    for (uint32_t k = 0; k < 4; ++k) s += Unit(Mix(x, y, seed * 8 + k));
    return s * 0.8660254f;  // sqrt(3 / 4)
}

// Smooth value noise in -1..1 with features about `cell` pixels across.
float ValueNoise(float x, float y, float cell, uint32_t seed) {
    const float gx = x / cell, gy = y / cell;
    const float fx = std::floor(gx), fy = std::floor(gy);
    const auto ix = static_cast<uint32_t>(static_cast<int>(fx) + 4096), iy = static_cast<uint32_t>(static_cast<int>(fy) + 4096);
    float tx = gx - fx, ty = gy - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = Unit(Mix(ix, iy, seed)), b = Unit(Mix(ix + 1, iy, seed));
    const float c = Unit(Mix(ix, iy + 1, seed)), d = Unit(Mix(ix + 1, iy + 1, seed));
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Pixel i of both depths from a colour on the 0..255 scale, opaque.
void StorePixel(FootageFrame& f, size_t i, float b, float g, float r) {
    const float bgr[3] = {b, g, r};
    for (int c = 0; c < 3; ++c) {
        const float v = std::clamp(bgr[c], 0.0f, 255.0f);
        f.bgra8[i * 4 + c] = static_cast<uint8_t>(v + 0.5f);
        f.bgra16[i * 4 + c] = static_cast<uint16_t>(v * 257.0f + 0.5f);
    }
    f.bgra8[i * 4 + 3] = 255;
    f.bgra16[i * 4 + 3] = 65535;
}
}  // namespace

FootageFrame MakeCameraFrame(const ScreenFrameSpec& spec) {
    ScreenFrameSpec clean = spec;
    clean.noise = 0;
    const std::vector<uint8_t> base = MakeScreenFrame8(clean);
    const int w = std::max(spec.width, 0), h = std::max(spec.height, 0);
    const size_t n = static_cast<size_t>(w) * h;
    const float scale = static_cast<float>(w) / 1920.0f;

    // Luma with texture and noise at full resolution; chroma at full
    // resolution first, then averaged over 2 × 2 blocks.
    std::vector<float> Y(n), Cb(n), Cr(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const uint8_t* p = &base[i * 4];
            const float b = p[0], g = p[1], r = p[2];
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float texture = 5.0f * ValueNoise(fx, fy, 3.0f * scale + 1, spec.seed) +
                                  3.0f * ValueNoise(fx, fy, 11.0f * scale + 1, spec.seed + 1) +
                                  6.0f * ValueNoise(fx, fy, 60.0f * scale + 1, spec.seed + 2);
            Y[i] = 0.299f * r + 0.587f * g + 0.114f * b + texture +
                   1.8f * Gauss(static_cast<uint32_t>(x), static_cast<uint32_t>(y), spec.seed + 3);
            Cb[i] = (b - (0.299f * r + 0.587f * g + 0.114f * b)) * 0.564f;
            Cr[i] = (r - (0.299f * r + 0.587f * g + 0.114f * b)) * 0.713f;
        }
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<float> sb(static_cast<size_t>(cw) * ch), sr(sb.size());
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            float tb = 0, tr = 0;
            int k = 0;
            for (int y = 2 * cy; y < std::min(h, 2 * cy + 2); ++y)
                for (int x = 2 * cx; x < std::min(w, 2 * cx + 2); ++x, ++k) {
                    tb += Cb[static_cast<size_t>(y) * w + x];
                    tr += Cr[static_cast<size_t>(y) * w + x];
                }
            // Chroma noise lives at the chroma's own resolution, so it comes out soft.
            const size_t j = static_cast<size_t>(cy) * cw + cx;
            sb[j] = tb / k + 1.5f * Gauss(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), spec.seed + 4);
            sr[j] = tr / k + 1.5f * Gauss(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), spec.seed + 5);
        }
    // Back to full resolution, bilinear between chroma sample centres.
    auto sample = [&](const std::vector<float>& plane, int x, int y) {
        const float gx = std::clamp((x + 0.5f) / 2.0f - 0.5f, 0.0f, static_cast<float>(cw - 1));
        const float gy = std::clamp((y + 0.5f) / 2.0f - 0.5f, 0.0f, static_cast<float>(ch - 1));
        const int x0 = static_cast<int>(gx), y0 = static_cast<int>(gy);
        const int x1 = std::min(x0 + 1, cw - 1), y1 = std::min(y0 + 1, ch - 1);
        const float tx = gx - x0, ty = gy - y0;
        auto at = [&](int xx, int yy) { return plane[static_cast<size_t>(yy) * cw + xx]; };
        return (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
    };

    FootageFrame f;
    f.bgra8.resize(n * 4);
    f.bgra16.resize(n * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const float cb = sample(sb, x, y), cr = sample(sr, x, y), luma = Y[i];
            const float r = luma + cr / 0.713f;
            const float b = luma + cb / 0.564f;
            const float g = (luma - 0.299f * r - 0.114f * b) / 0.587f;
            StorePixel(f, i, b, g, r);
        }
    return f;
}

FootageFrame MakeDistinctColourFrame(const ScreenFrameSpec& spec) {
    FootageFrame f;
    f.bgra8 = MakeScreenFrame8(spec);
    const size_t n = f.bgra8.size() / 4;
    if (n > (size_t{1} << 24)) throw std::invalid_argument("more pixels than 8-bit colours");

    // Colours are claimed in Morton order (bits of B, G and R interleaved),
    // where the next free index lies in a small cube round the wanted colour
    // while that cube still has room. One bit per colour, and one per word of
    // those bits that is full, so a search skips what is taken quickly.
    std::vector<uint64_t> taken(size_t{1} << 18), full(size_t{1} << 12);
    auto spread = [](uint32_t v) {
        uint32_t s = 0;
        for (int b = 0; b < 8; ++b) s |= ((v >> b) & 1u) << (3 * b);
        return s;
    };
    auto gather = [](uint32_t m, int offset) {
        uint32_t v = 0;
        for (int b = 0; b < 8; ++b) v |= ((m >> (3 * b + offset)) & 1u) << b;
        return v;
    };
    auto claimFrom = [&](uint32_t m) {
        for (uint32_t word = m >> 6;; word = (word + 1) & 0x3FFFF) {
            if (full[word >> 6] == ~uint64_t{0}) {
                word |= 63;  // 64 full words skipped at once
                continue;
            }
            if ((full[word >> 6] >> (word & 63)) & 1) continue;
            uint64_t free = ~taken[word];
            if (word == (m >> 6)) free &= ~uint64_t{0} << (m & 63);
            if (!free) continue;
            const uint32_t bit = static_cast<uint32_t>(__builtin_ctzll(free));
            taken[word] |= uint64_t{1} << bit;
            if (taken[word] == ~uint64_t{0}) full[word >> 6] |= uint64_t{1} << (word & 63);
            return word << 6 | bit;
        }
    };
    // Pixels in a scrambled order, so that no part of the frame gets the
    // colours nearest its own first.
    size_t span = 1;
    while (span < n) span <<= 1;
    for (size_t k = 0; k < span; ++k) {
        const size_t i = (k * 0x9E3779B1u + 12345u) & (span - 1);
        if (i >= n) continue;
        uint8_t* p = &f.bgra8[i * 4];
        const uint32_t m = claimFrom(spread(p[0]) | spread(p[1]) << 1 | spread(p[2]) << 2);
        p[0] = static_cast<uint8_t>(gather(m, 0));
        p[1] = static_cast<uint8_t>(gather(m, 1));
        p[2] = static_cast<uint8_t>(gather(m, 2));
    }
    f.bgra16 = WidenFrame16(f.bgra8, 65535);
    return f;
}

FootageFrame MakeCodedFootageFrame(const ScreenFrameSpec& spec) {
    ScreenFrameSpec clean = spec;
    clean.noise = 0;
    const std::vector<uint8_t> base = MakeScreenFrame8(clean);
    const int w = std::max(spec.width, 0), h = std::max(spec.height, 0);
    const size_t n = static_cast<size_t>(w) * h;
    FootageFrame f;
    f.bgra8.resize(n * 4);
    f.bgra16.resize(n * 4);
    if (n == 0) return f;

    // BT.709 luma weights; limited range: luma 16..235, chroma 16..240.
    constexpr float kR = 0.2126f, kB = 0.0722f, kG = 1.0f - kR - kB;
    const float halfW = 0.5f * static_cast<float>(w), halfH = 0.5f * static_cast<float>(h);
    const float halfDiagonal2 = halfW * halfW + halfH * halfH;
    auto code = [](float v, float lo, float hi) { return std::clamp(std::round(v), lo, hi); };

    // Full-size luma codes and full-size chroma before subsampling.
    std::vector<float> Y(n), Cb(n), Cr(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const float dx = x + 0.5f - halfW, dy = y + 0.5f - halfH;
            // A natural falloff, about 60 % of the light in the corners.
            const float v = 1.0f + 0.29f * (dx * dx + dy * dy) / halfDiagonal2;
            const float light = 1.0f / (v * v);
            const uint8_t* p = &base[i * 4];
            const float b = p[0] * light, g = p[1] * light, r = p[2] * light;
            const float luma = kR * r + kG * g + kB * b;
            const float noise = 1.2f * Gauss(static_cast<uint32_t>(x), static_cast<uint32_t>(y), spec.seed + 11);
            Y[i] = code(16.0f + 219.0f / 255.0f * luma + noise, 16.0f, 235.0f);
            Cb[i] = 224.0f / 255.0f * (b - luma) / 1.8556f;
            Cr[i] = 224.0f / 255.0f * (r - luma) / 1.5748f;
        }
    // 4:2:0: a chroma sample at every even column (filtered 1, 2, 1 along the
    // row) between every two rows, with a little noise of its own.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<float> sb(static_cast<size_t>(cw) * ch), sr(sb.size());
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            float tb = 0, tr = 0, k = 0;
            for (int y = 2 * cy; y < std::min(h, 2 * cy + 2); ++y)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = std::clamp(2 * cx + dx, 0, w - 1);
                    const float weight = dx == 0 ? 2.0f : 1.0f;
                    tb += weight * Cb[static_cast<size_t>(y) * w + x];
                    tr += weight * Cr[static_cast<size_t>(y) * w + x];
                    k += weight;
                }
            const size_t j = static_cast<size_t>(cy) * cw + cx;
            const auto ux = static_cast<uint32_t>(cx), uy = static_cast<uint32_t>(cy);
            sb[j] = code(128.0f + tb / k + 0.6f * Gauss(ux, uy, spec.seed + 12), 16.0f, 240.0f);
            sr[j] = code(128.0f + tr / k + 0.6f * Gauss(ux, uy, spec.seed + 13), 16.0f, 240.0f);
        }
    // The decoder: chroma rows 3 : 1 between the two nearest sample rows,
    // columns on a sample or half-way between two; then the matrix.
    auto upsample = [&](const std::vector<float>& plane, int x, int y) {
        const int cy = y / 2, other = std::clamp(y % 2 ? cy + 1 : cy - 1, 0, ch - 1);
        const int cx0 = x / 2, cx1 = std::min(cx0 + x % 2, cw - 1);
        auto at = [&](int cx, int cyy) { return plane[static_cast<size_t>(cyy) * cw + cx]; };
        auto row = [&](int cyy) { return 0.5f * (at(cx0, cyy) + at(cx1, cyy)); };
        return 0.75f * row(cy) + 0.25f * row(other);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const float l = (Y[i] - 16.0f) * (255.0f / 219.0f);
            const float cb = (upsample(sb, x, y) - 128.0f) * (255.0f / 224.0f);
            const float cr = (upsample(sr, x, y) - 128.0f) * (255.0f / 224.0f);
            const float r = l + 1.5748f * cr;
            const float b = l + 1.8556f * cb;
            const float g = (l - kR * r - kB * b) / kG;
            StorePixel(f, i, b, g, r);
        }
    return f;
}
