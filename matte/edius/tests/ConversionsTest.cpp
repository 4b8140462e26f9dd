// The integer 4:2:2 conversions and the alpha-sample mapping at their boundaries.
#include "EdiusImageFunctions.h"
#include "YUYV8.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

TEST(Yuyv8, PairsToBgraAndBack) {
    struct Case {
        std::array<std::uint8_t, 4> yuyv;
        std::array<std::uint8_t, 3> bgr0, bgr1;
    };
    // For case 4, the first pixel (Y 255, U 255, V 0) gives B 147205431/270248 ≈ 544 and G ≈ 318,
    // both clamped to 255, and R 12778611/270248 = 47. The second pixel (Y 0) gives B 249, G 22,
    // and R negative, clamped to 0.
    const Case cases[] = {
        {{16, 128, 16, 128}, {0, 0, 0}, {0, 0, 0}},          // studio black
        {{235, 128, 235, 128}, {253, 253, 253}, {253, 253, 253}},  // studio white is not 255 here
        {{16, 128, 235, 128}, {0, 0, 0}, {253, 253, 253}},   // each pixel its own Y, one chroma
        {{255, 255, 0, 0}, {255, 255, 47}, {249, 22, 0}},    // clamped at both ends
    };
    // Studio white Y 235 with U and V at 128 sums to 68599998 for each colour, and 68599998/270248
    // = 253.
    for (const Case& c : cases) {
        std::uint8_t bgra[8];
        yuyv::PairToBgra(c.yuyv.data(), bgra);
        EXPECT_EQ((std::array<std::uint8_t, 8>{c.bgr0[0], c.bgr0[1], c.bgr0[2], 255, c.bgr1[0], c.bgr1[1], c.bgr1[2], 255}),
                  (std::array<std::uint8_t, 8>{bgra[0], bgra[1], bgra[2], bgra[3], bgra[4], bgra[5], bgra[6], bgra[7]}))
            << int(c.yuyv[0]) << " " << int(c.yuyv[1]) << " " << int(c.yuyv[2]) << " " << int(c.yuyv[3]);
    }
    struct Back {
        std::array<std::uint8_t, 8> bgra;
        std::array<std::uint8_t, 4> yuyv;
    };
    // White gives Y (220·255+4080)/255 = 236, and chroma numerators of 65280/510 = 128. Pure green
    // gives U 21420/510 = 42 and V 13260/510 = 26. The alpha bytes 9 and 0 do not change the
    // result.
    const Back back[] = {
        {{0, 0, 0, 9, 0, 0, 0, 9}, {16, 128, 16, 128}},
        {{255, 255, 255, 0, 255, 255, 255, 0}, {236, 128, 236, 128}},
        {{0, 255, 0, 255, 0, 255, 0, 255}, {173, 42, 173, 26}},  // pure green
        {{255, 0, 0, 255, 0, 0, 255, 255}, {32, 171, 63, 179}},  // blue and red share their chroma
    };
    for (const Back& b : back) {
        std::uint8_t out[4];
        yuyv::BgraToPair(b.bgra.data(), out);
        EXPECT_EQ(b.yuyv, (std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}));
    }
}

// Every 4:2:2 sample triple, against the formulas written out in signed arithmetic.
TEST(Yuyv8, EveryPairConvertsAsTheFormulasSay) {
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    // All 16.7 million U, V, Y combinations are checked. The second Y is fixed at 0, and only the
    // first pixel is compared.
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 256; ++v)
            for (int y = 0; y < 256; ++y) {
                const std::uint8_t pair[4] = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u), 0,
                                              static_cast<std::uint8_t>(v)};
                std::uint8_t bgra[8];
                yuyv::PairToBgra(pair, bgra);
                // For non-negative numerators, signed division truncates the same way as the
                // unsigned path. Negative numerators clamp to 0 either way, so the two must agree.
                // The largest sum stays within 32 bits.
                const int b = clamp((313242 * y + 570639 * u + 1020 * v - 78184224) / 270248);
                const int g = clamp((313242 * y - 57681 * u - 144840 * v + 20910816) / 270248);
                const int r = clamp((313242 * y - 1581 * u + 483480 * v - 66694944) / 270248);
                if (bgra[0] != b || bgra[1] != g || bgra[2] != r) {
                    ADD_FAILURE() << "Y " << y << " U " << u << " V " << v;
                    // Stopping at the first mismatch keeps a broken formula from reporting
                    // millions of failures.
                    return;
                }
            }
}

TEST(Yuyv8, AlphaSamples) {
    EXPECT_EQ(yuyv::AlphaOfSample(0), 0);
    // 4079>>4 is 254 and 4080>>4 is 255, so full alpha is reached below the 4096 threshold.
    // SampleOfAlpha(255) is 4080, so 8-bit alpha survives the round trip exactly.
    EXPECT_EQ(yuyv::AlphaOfSample(4079), 254);
    EXPECT_EQ(yuyv::AlphaOfSample(4080), 255);
    EXPECT_EQ(yuyv::AlphaOfSample(4095), 255);
    EXPECT_EQ(yuyv::AlphaOfSample(4096), 255);
    EXPECT_EQ(yuyv::AlphaOfSample(65535), 255);
    EXPECT_EQ(yuyv::SampleOfAlpha(255), 4080);
    EXPECT_EQ(yuyv::SampleOfAlpha(1), 16);
}

TEST(EdiusImageFunctions, TenBitSamplesAndRectangles) {
    // Shifted right by 2, these become 255, 255, 1 and 0.
    const std::uint16_t in[4] = {1023, 1020, 4, 3};
    std::uint8_t bytes[8], out[4];
    std::memcpy(bytes, in, 8);
    Yuyv16RowTo8(bytes, 1, out);
    EXPECT_EQ((std::array<std::uint8_t, 4>{255, 255, 1, 0}), (std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}));

    const std::uint8_t white[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    std::uint16_t wide[4];
    // White converts to Y 236 and chroma 128, which scale to 944 and 512.
    BgraRowToYuyv16(white, 1, bytes);
    std::memcpy(wide, bytes, 8);
    EXPECT_EQ((std::array<std::uint16_t, 4>{944, 512, 944, 512}), (std::array<std::uint16_t, 4>{wide[0], wide[1], wide[2], wide[3]}));

    // Left 3 rounds up to 4 and right 9 rounds down to 8, giving width 4, 2 pairs, and height 5−1
    // = 4.
    const PairRect odd = RoundToPairs({3, 1, 9, 5});
    EXPECT_EQ(odd.left, 4);
    EXPECT_EQ(odd.width, 4);
    EXPECT_EQ(odd.pairs, 2);
    EXPECT_EQ(odd.height, 4);
    // Edges 3 and 5 both round to 4, giving width 0. The second rectangle has top equal to bottom,
    // giving height 0.
    EXPECT_TRUE(RoundToPairs({3, 0, 5, 4}).Empty());
    EXPECT_TRUE(RoundToPairs({0, 2, 8, 2}).Empty());
}
