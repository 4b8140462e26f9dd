#include "BoxBlur.h"
#include "ChromaBlur.h"
#include "PassTestSupport.h"
#include "Resize.h"

#include <cmath>
#include <numeric>

namespace {

using ResizeTest = HostedPassTest;
using BlurTest = HostedPassTest;

std::vector<uint8_t> Row(std::initializer_list<int> blue) {
    std::vector<uint8_t> v;
    for (int b : blue) v.insert(v.end(), {static_cast<uint8_t>(b), 0, 0, 77});
    return v;
}

TEST_F(ResizeTest, EnlargeTwoToFiveWithOneLobe) {
    // Centres 0.2, 0.6, 1.0, 1.4, 1.8 in source pixels; with one lobe each draws
    // on the source pixels within one pixel: the ends repeat the edge values,
    // the middle is the even mix, and 0.6 weighs sinc²(0.1) : sinc²(0.9)
    // = 0.9878 : 0.0122 (200 × 0.0122 = 2.4).
    const auto src = Row({0, 200});
    std::vector<uint8_t> dst(5 * 4, 9);
    CpuResize32bit(src.data(), 2, 1, 8, dst.data(), 5, 1, 20, 0, 1);
    const int expect[5] = {0, 2, 100, 197, 200};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dst[i * 4], expect[i]) << "pixel " << i;
        EXPECT_EQ(dst[i * 4 + 3], 9) << "the fourth byte is not written";
    }
}

TEST_F(ResizeTest, ShrinkSixFortyToThreeTwentyReachesFourSourcePixels) {
    // A lone bright pixel at source x = 100 (centre 100.5) on a grey row: with
    // two lobes stretched by 2, destination i (centre 2i + 1) feels it only
    // when |100.5 − (2i + 1)| < 4, that is i = 48..51.
    std::vector<uint8_t> src(640 * 4, 100);
    src[100 * 4] = 255;
    std::vector<uint8_t> dst(320 * 4, 0);
    CpuResize32bit(src.data(), 640, 1, 640 * 4, dst.data(), 320, 1, 320 * 4, 0, 2);
    for (int i = 0; i < 320; ++i) {
        if (i >= 48 && i <= 51) {
            EXPECT_NE(dst[i * 4], 100) << i;
        } else {
            // Flat grey, borders included: the taps cut off there are renormalised.
            EXPECT_NEAR(dst[i * 4], 100, 1) << i;
        }
        EXPECT_NEAR(dst[i * 4 + 1], 100, 1) << i;
    }
}

TEST_F(ResizeTest, ShrinkToOnePixelIsTheMean) {
    // Destination size 1 in both directions.
    std::vector<uint8_t> src = FlatImage<uint8_t>(5, 3, 80, 120, 160, 0);
    uint8_t dst[4] = {0, 0, 0, 42};
    CpuResize32bit(src.data(), 5, 3, 20, dst, 1, 1, 4, 0, 2);
    EXPECT_NEAR(dst[0], 80, 1);
    EXPECT_NEAR(dst[1], 120, 1);
    EXPECT_NEAR(dst[2], 160, 1);
    EXPECT_EQ(dst[3], 42);
}

TEST_F(ResizeTest, DepthVariantsScaleBy257) {
    // 16-bit values enter as int(v / 257 + 0.5); 8-bit results leave as r × 257.
    std::vector<uint16_t> src16 = FlatImage<uint16_t>(4, 4, 128, 25700, 65535, 0);  // 0.498, 100, 255
    std::vector<uint8_t> mid(2 * 2 * 4, 0);
    CpuResize64to32bit(src16.data(), 4, 4, 4 * 8, mid.data(), 2, 2, 2 * 4, 0, 2);
    EXPECT_EQ(mid[0], 0);
    EXPECT_NEAR(mid[1], 100, 1);
    EXPECT_NEAR(mid[2], 255, 1);  // the row pass truncates
    std::vector<uint16_t> out(3 * 3 * 4, 0);
    CpuResize32to64bit(mid.data(), 2, 2, 2 * 4, out.data(), 3, 3, 3 * 8, 0, 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(out[i * 4 + 0], 0);
        EXPECT_EQ(out[i * 4 + 1] % 257, 0);
        EXPECT_EQ(out[i * 4 + 2], mid[2] * 257);
    }
}

TEST_F(BlurTest, FourByFourAtRadiusSevenIsTheMean) {
    std::vector<uint8_t> img(4 * 4 * 4);
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>((i * 37) % 251);
    int sum[4] = {};
    for (size_t i = 0; i < img.size(); ++i) sum[i % 4] += img[i];
    CpuAverageBlur32bit(img.data(), 4, 4, 16, 7);
    for (size_t i = 0; i < img.size(); ++i)
        EXPECT_EQ(img[i], static_cast<int>(std::floor(sum[i % 4] / 16.0 + 0.5))) << i;
}

TEST_F(BlurTest, RadiusZeroKeepsTheImage) {
    std::vector<uint8_t> img(5 * 3 * 4);
    std::iota(img.begin(), img.end(), 0);
    const auto before = img;
    CpuAverageBlur32bit(img.data(), 5, 3, 20, 0);
    EXPECT_EQ(img, before);
    std::vector<uint8_t> plane(before.begin(), before.begin() + 15);
    CpuAverageBlurAlpha32bit(5, 3, plane.data(), 0.0f, 1.0f);
    EXPECT_TRUE(std::equal(plane.begin(), plane.end(), before.begin()));
    CpuAverageBlurChroma32bit(5, 3, img.data(), std::vector<uint8_t>(img.size()).data(), 0);
    EXPECT_EQ(img, before);
}

TEST_F(BlurTest, RowLengthBeyondThePixelsIsLeftAlone) {
    // 2 × 2 pixels in rows of 12 bytes: the last 4 bytes of each row are padding.
    std::vector<uint8_t> img(24, 0);
    img[0] = 200;
    img[8] = img[9] = img[10] = img[11] = 0xEE;
    img[20] = img[21] = img[22] = img[23] = 0xEE;
    CpuAverageBlur32bit(img.data(), 2, 2, 12, 1);
    EXPECT_EQ(img[0], 50);
    EXPECT_EQ(img[12], 50);
    EXPECT_EQ(img[8], 0xEE);
    EXPECT_EQ(img[23], 0xEE);
}

TEST_F(BlurTest, AlphaWindowsShrinkAtTheBorder) {
    // One 255 in the middle of 3 × 3 at radius 1: corners see it in a 2 × 2
    // window, edges in 2 × 3, the centre in 3 × 3 (truncated means).
    uint8_t plane[9] = {0, 0, 0, 0, 255, 0, 0, 0, 0};
    CpuAverageBlurAlpha32bit(3, 3, plane, 1.9f, 1.0f);
    const uint8_t expect[9] = {63, 42, 63, 42, 28, 42, 63, 42, 63};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(plane[i], expect[i]) << i;

    uint16_t plane16[3] = {65535, 0, 0};
    CpuAverageBlurAlpha64bit(3, 1, plane16, 1.0f, 2.0f);
    EXPECT_EQ(plane16[0], 65535);  // 2 × 32767.5, limited
    EXPECT_EQ(plane16[1], 43690);  // 2 × 21845
    EXPECT_EQ(plane16[2], 0);
}

TEST_F(BlurTest, ChromaBlurAveragesOnlyTheChroma) {
    // Values 1 and 2 become truncated window means; value 0 stays.
    uint8_t img[3 * 4] = {10, 0, 100, 1, 20, 10, 50, 2, 30, 21, 0, 3};
    uint8_t scratch[3 * 4];
    CpuAverageBlurChroma32bit(3, 1, img, scratch, 1);
    const uint8_t expect[3 * 4] = {10, 5, 75, 1, 20, 10, 50, 2, 30, 15, 25, 3};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(img[i], expect[i]) << i;
}

TEST_F(BlurTest, ChromaRoundTripIsNotTheIdentity) {
    // R 200, G 50, B 30: Y 93, Cb 92, Cr 204; back with chroma centred on 127.5
    // and scaled by 255/256: R int(200.253 × 0.99609 + 0.5) = 199.
    for (int radius : {0, 3}) {
        auto img = FlatImage<uint8_t>(6, 5, 30, 50, 200, 255);
        std::vector<uint8_t> scratch(img.size());
        CpuChromaBlurImage32bit(6, 5, img.data(), scratch.data(), radius);
        for (size_t i = 0; i < img.size(); i += 4) {
            ASSERT_EQ(img[i + 0], 30) << "radius " << radius;
            ASSERT_EQ(img[i + 1], 50) << "radius " << radius;
            ASSERT_EQ(img[i + 2], 199) << "radius " << radius;
        }
    }
}

TEST_F(BlurTest, SixteenBitChromaRoundTrip) {
    // (200, 50, 30) × 257: Y 23790, Cb 23694, Cr 52460; back around 32767.5,
    // scaled by 65535/65536: R 51398.6, G 12849.7, B 7712.1, truncated.
    for (int radius : {0, 5}) {
        auto img = FlatImage<uint16_t>(5, 4, 30 * 257, 50 * 257, 200 * 257, 65535);
        std::vector<uint16_t> scratch(img.size());
        CpuChromaBlurImage64bit(5, 4, img.data(), scratch.data(), radius);
        for (size_t i = 0; i < img.size(); i += 4) {
            ASSERT_EQ(img[i + 0], 7712) << "radius " << radius;
            ASSERT_EQ(img[i + 1], 12849) << "radius " << radius;
            ASSERT_EQ(img[i + 2], 51398) << "radius " << radius;
        }
    }
}

TEST_F(BlurTest, ChromaBlurKeepsLumaDetail) {
    // A grey checkerboard has (next to) no chroma to blur: its contrast survives
    // a radius that covers many squares.
    const int w = 8, h = 8;
    std::vector<uint8_t> img;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) img.push_back(((x + y) & 1) ? 200 : 40);
    std::vector<uint8_t> scratch(img.size());
    CpuChromaBlurImage32bit(w, h, img.data(), scratch.data(), 4);
    for (size_t i = 0; i < img.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(img[i + c], ((i / 4 + i / 32) & 1) ? 200 : 40, 2) << i;
}

}  // namespace

TEST_F(ResizeTest, EverySixteenBitValueEntersRoundedToEightBits) {
    // Every 16-bit value once in each channel (in a different order in each),
    // resized at the same size: the 16-bit variant must give what the 8-bit
    // one gives on int(v / 257 + 0.5) of each value.
    constexpr int kSide = 256;
    std::vector<uint16_t> src16(kSide * kSide * 4, 0);
    std::vector<uint8_t> src8(src16.size(), 0);
    for (int i = 0; i < kSide * kSide; ++i)
        for (int c = 0; c < 3; ++c) {
            const int v = (i * (2 * c + 1) + 7919 * c) % 65536;
            src16[i * 4 + c] = static_cast<uint16_t>(v);
            src8[i * 4 + c] = static_cast<uint8_t>(v / 257.0 + 0.5);
        }
    std::vector<uint8_t> from16(src8.size(), 0), from8(src8.size(), 0);
    CpuResize64to32bit(src16.data(), kSide, kSide, kSide * 8, from16.data(), kSide, kSide, kSide * 4, 0, 1);
    CpuResize32bit(src8.data(), kSide, kSide, kSide * 4, from8.data(), kSide, kSide, kSide * 4, 0, 1);
    EXPECT_EQ(from16, from8);
}
