// Rows of pixels through a key entry point, and the grid sweep against a
// reference, shared by the green and blue key tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace keytest {

struct Rgb {
    int r, g, b;
};
using Bgra = std::array<int, 4>;

inline Rgb Times257(Rgb c) { return {c.r * 257, c.g * 257, c.b * 257}; }

// Keys one row of pixels (components on the depth's scale, source alpha 7)
// through `run(block, plate)` after `configure(block)`; a null plate row keys
// without a plate. Returns B, G, R, A of every destination pixel.
template <class T, class Block, class Configure, class RunKey>
std::vector<Bgra> KeyRow(const std::vector<Rgb>& px, const std::vector<Rgb>* plate, Configure configure,
                         RunKey run) {
    std::vector<T> src, dst(px.size() * 4, T(0xEE)), pl;
    for (const Rgb& c : px) src.insert(src.end(), {T(c.b), T(c.g), T(c.r), T(7)});
    if (plate)
        for (const Rgb& c : *plate) pl.insert(pl.end(), {T(c.b), T(c.g), T(c.r), T(0)});
    Block p{};
    p.pOrg = src.data();
    p.pDst = dst.data();
    p.nW = static_cast<uint16_t>(px.size());
    p.nH = 1;
    configure(p);
    EXPECT_EQ(run(&p, plate ? pl.data() : nullptr), 0);
    std::vector<Bgra> out;
    for (size_t i = 0; i < px.size(); ++i) out.push_back({dst[4 * i], dst[4 * i + 1], dst[4 * i + 2], dst[4 * i + 3]});
    return out;
}

// The colours of a coarse grid, a plate that wanders a few steps around the
// key (as a real plate does), and the same on the 16-bit scale with values
// off the multiples of 257.
struct SweepFrame {
    std::vector<Rgb> px, plate;
    Rgb key;
    double in;  // divisor back to 0..255

    SweepFrame(Rgb k, bool wide) : key(k), in(wide ? 257.0 : 1.0) {
        for (int r = 0; r < 256; r += 9)
            for (int g = 0; g < 256; g += 9)
                for (int b = 0; b < 256; b += 9) px.push_back({r, g, b});
        for (size_t i = 0; i < px.size(); ++i)
            plate.push_back({k.r + int(i % 9) - 4, k.g + int(i % 13) - 6, k.b + int(i % 11) - 5});
        if (!wide) return;
        auto widen = [](Rgb c) {
            return Rgb{c.r * 257 + c.r % 3 * 40, c.g * 257 + c.g % 3 * 40, c.b * 257 + c.b % 3 * 40};
        };
        for (Rgb& c : px) c = widen(c);
        for (Rgb& c : plate) c = widen(c);
        key = widen(key);
    }

    // Keys every pixel, in rows short enough for a 16-bit width.
    template <class KeyPart>
    std::vector<Bgra> Key(bool withPlate, KeyPart keyPart) const {
        std::vector<Bgra> got;
        for (size_t at = 0; at < px.size(); at += 4000) {
            const size_t end = std::min(px.size(), at + 4000);
            const std::vector<Rgb> part(px.begin() + at, px.begin() + end), ppart(plate.begin() + at, plate.begin() + end);
            const auto g = keyPart(part, withPlate ? &ppart : nullptr);
            got.insert(got.end(), g.begin(), g.end());
        }
        return got;
    }
};

struct Expected {
    Bgra bgra;
    std::string branch;
};

// Fails for every pixel off its expectation by more than tol; colour under an
// alpha within rounding of 0 is not seen (and a rounding step decides there
// between grey and the reconstructed colour), so only its alpha is compared.
template <class Want>
void ExpectNear(const std::vector<Bgra>& got, int tol, Want want) {
    int bad = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const Expected e = want(i);
        for (int ch = e.bgra[3] > tol ? 0 : 3; ch < 4; ++ch) {
            if (std::abs(got[i][ch] - e.bgra[ch]) > tol && bad++ < 5) {
                ADD_FAILURE() << e.branch << " pixel " << i << " channel " << ch << " got " << got[i][ch] << " want "
                              << e.bgra[ch];
            }
        }
    }
    EXPECT_EQ(bad, 0);
}

}  // namespace keytest
