// One pixel pair between 8-bit 4:2:2 (Y0, U, Y1, V) and two 32-bit B, G, R, A
// pixels, in fixed integer studio-range coefficients, and the alpha plane's
// 16-bit samples (12 significant bits) against 8-bit alpha.
//
// The coefficients are the ones the stored clips were made with; they are close
// to BT.709 but not exact (Y 235 with neutral chroma gives 253, not 255), so they
// are kept as they are rather than "corrected".
#pragma once

#include <algorithm>
#include <cstdint>

namespace yuyv {

// n / d clamped to 0..255, for d > 0, the division truncating toward zero: a
// negative n gives 0 or a negative quotient, both clamped to 0, so only n >= 0 is
// divided, and unsigned (the cheaper division by a constant).
template <std::uint32_t d>
inline std::uint8_t DivClamp255(std::int32_t n) {
    if (n < 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(n) / d, 255));
}

// Y0 U Y1 V → B G R A B G R A, alpha 255. Division truncates toward zero.
inline void PairToBgra(const std::uint8_t* yuyv, std::uint8_t* bgra) {
    const std::int32_t u = yuyv[1], v = yuyv[3];
    const std::int32_t b = 570639 * u + 1020 * v - 78184224;
    const std::int32_t g = -57681 * u - 144840 * v + 20910816;
    const std::int32_t r = -1581 * u + 483480 * v - 66694944;
    for (int i = 0; i < 2; ++i) {
        const std::int32_t y = 313242 * yuyv[2 * i];
        bgra[4 * i + 0] = DivClamp255<270248>(y + b);
        bgra[4 * i + 1] = DivClamp255<270248>(y + g);
        bgra[4 * i + 2] = DivClamp255<270248>(y + r);
        bgra[4 * i + 3] = 255;
    }
}

// B G R A B G R A → Y0 U Y1 V; the alpha bytes take no part.
inline void BgraToPair(const std::uint8_t* bgra, std::uint8_t* yuyv) {
    const std::int32_t b0 = bgra[0], g0 = bgra[1], r0 = bgra[2];
    const std::int32_t b1 = bgra[4], g1 = bgra[5], r1 = bgra[6];
    yuyv[0] = DivClamp255<255>(16 * b0 + 157 * g0 + 47 * r0 + 4080);
    yuyv[1] = DivClamp255<510>(112 * (b0 + b1) - 86 * (g0 + g1) - 26 * (r0 + r1) + 65280);
    yuyv[2] = DivClamp255<255>(16 * b1 + 157 * g1 + 47 * r1 + 4080);
    yuyv[3] = DivClamp255<510>(112 * (r0 + r1) - 102 * (g0 + g1) - 10 * (b0 + b1) + 65280);
}

// An alpha sample of 4096 or more is opaque.
inline std::uint8_t AlphaOfSample(std::uint16_t s) { return s >= 4096 ? 255 : static_cast<std::uint8_t>(s >> 4); }
inline std::uint16_t SampleOfAlpha(std::uint8_t a) { return static_cast<std::uint16_t>(a << 4); }

}  // namespace yuyv
