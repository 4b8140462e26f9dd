#include "GreenTestBlock.h"
#include "KeyDriver.h"

#include <cmath>

namespace {

using DriverTest = HostedPassTest;

const Rgb kKey = kGreenKey;
const Rgb kRed{200, 60, 50};  // far outside both hue lines: foreground

COMPOSE_Options kFrame{0}, kFields{1};

std::vector<uint8_t> Frame8(int w, int h, Rgb c) {
    return FlatImage<uint8_t>(w, h, uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 255);
}

TEST_F(DriverTest, ValidationBounds) {
    using G8 = COMPOSE_GREEN_Param;
    using G16 = COMPOSE_GREEN_Param64;
    struct Case {
        uint16_t G8::*f8;
        uint16_t G16::*f16;
        int value, result;
    } cases[] = {
        {&G8::nHueSkin1, &G16::nHueSkin1, 119, 2},
        {&G8::nHueSkin1, &G16::nHueSkin1, 120, 0},
        {&G8::nHueSkin1, &G16::nHueSkin1, 170, 0},
        {&G8::nHueSkin1, &G16::nHueSkin1, 171, 2},
        {&G8::nHueBlue1, &G16::nHueBlue1, 249, 2},
        {&G8::nHueBlue1, &G16::nHueBlue1, 250, 0},
        {&G8::nHueBlue1, &G16::nHueBlue1, 330, 0},
        {&G8::nHueBlue1, &G16::nHueBlue1, 331, 2},
        {&G8::nBGRange1, &G16::nBGRange1, 30, 0},
        {&G8::nBGRange1, &G16::nBGRange1, 31, 2},
        {&G8::nShadow1, &G16::nShadow1, 101, 2},
        {&G8::nDespillGray1, &G16::nDespillGray1, 101, 2},
        {&G8::nDespillHueSkin1, &G16::nDespillHueSkin1, 51, 2},
        {&G8::nDespillHueBlue1, &G16::nDespillHueBlue1, 51, 2},
        {&G8::nContractThreshold, &G16::nContractThreshold, 255, 0},
        {&G8::nContractThreshold, &G16::nContractThreshold, 256, 2},
        {&G8::nMaskBlurValue, &G16::nMaskBlurValue, 100, 0},
        {&G8::nMaskBlurValue, &G16::nMaskBlurValue, 101, 2},
        // Not checked: the second copies, the pre-blur radius, the blur threshold.
        {&G8::nHueSkin2, &G16::nHueSkin2, 999, 0},
        {&G8::nBGRange2, &G16::nBGRange2, 999, 0},
        {&G8::nChromaBlur, &G16::nChromaBlur, 500, 0},
        {&G8::nMaskBlurThreshold, &G16::nMaskBlurThreshold, 60000, 0},
    };
    for (const Case& c : cases) {
        auto src8 = Frame8(4, 3, kRed);
        std::vector<uint8_t> dst8(src8.size(), 0xEE);
        auto p8 = GreenBlock<G8>(src8, dst8, 4, 3);
        p8.*c.f8 = static_cast<uint16_t>(c.value);
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p8, &kFrame, 0), c.result) << c.value;

        std::vector<uint16_t> src16(src8.begin(), src8.end()), dst16(src8.size(), 0xEEEE);
        const auto before16 = src16;
        auto p16 = GreenBlock<G16>(src16, dst16, 4, 3);
        p16.*c.f16 = static_cast<uint16_t>(c.value);
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p16, &kFrame, 0), c.result) << c.value << " (16-bit)";
        if (c.result == 2) {
            EXPECT_EQ(dst8, std::vector<uint8_t>(dst8.size(), 0xEE));
            EXPECT_EQ(dst16, std::vector<uint16_t>(dst16.size(), 0xEEEE));
            EXPECT_EQ(src16, before16) << "the source is not rescaled";
        }
    }
}

TEST_F(DriverTest, NullDestinationLeavesTheSourceUntouched) {
    std::vector<uint16_t> src = {16384, 16384, 32768, 32768}, none;
    const auto before = src;
    auto p = GreenBlock<COMPOSE_GREEN_Param64>(src, none, 1, 1);
    p.pDst = nullptr;
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 2);
    EXPECT_EQ(src, before);
    std::vector<uint8_t> src8 = Frame8(1, 1, kRed), none8;
    auto q = GreenBlock<COMPOSE_GREEN_Param>(src8, none8, 1, 1);
    q.pDst = nullptr;
    q.nChromaBlur = 3;
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&q, &kFrame, 0), 2);
    EXPECT_EQ(src8, Frame8(1, 1, kRed));
}

TEST_F(DriverTest, NullBlockOrOptionsIsInvalid) {
    auto src = Frame8(2, 2, kRed);
    std::vector<uint8_t> dst(src.size());
    auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, 2, 2);
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(static_cast<COMPOSE_GREEN_Param*>(nullptr), &kFrame, 0), 2);
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, nullptr, 0), 2);
}

TEST_F(DriverTest, SixteenBitRoundTrip) {
    // A foreground pixel is copied: 32768 is 65535 inside and comes back as
    // 32768; 16384 is 32767 inside and comes back as 16383.
    std::vector<uint16_t> src = {16384, 16384, 32768, 32768}, dst(4, 0);
    auto p = GreenBlock<COMPOSE_GREEN_Param64>(src, dst, 1, 1);
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 0);
    EXPECT_EQ(dst, (std::vector<uint16_t>{16383, 16383, 32768, 32768}));
    EXPECT_EQ(src, (std::vector<uint16_t>{32767, 32767, 65535, 65535})) << "the source stays on the engine's scale";
}

TEST_F(DriverTest, SixteenBitValuesAboveTheHostRangeSaturate) {
    std::vector<uint16_t> src = {65535, 40000, 32769, 32768}, dst(4, 0);
    auto p = GreenBlock<COMPOSE_GREEN_Param64>(src, dst, 1, 1);
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 0);
    EXPECT_EQ(src, (std::vector<uint16_t>{65535, 65535, 65535, 65535}));
}

TEST_F(DriverTest, EmptyFrame) {
    // Whole or by fields (a frame 0 pixels wide once had its rows copied
    // from and to null field buffers).
    for (COMPOSE_Options* options : {&kFrame, &kFields}) {
        std::vector<uint8_t> src(4), dst(4, 0xEE);
        auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, 0, 5);
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, options, 0), 0);
        p.bDeleteIrregular = 1;
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, options, 0), 2);
        p.nW = 5, p.nH = 0;
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, options, 0), 2);
        EXPECT_EQ(dst[0], 0xEE);
        EXPECT_EQ(host.HandlesMade(), 0u);
    }
}

TEST_F(DriverTest, ScratchImageBeyondFourGigabytesIsOutOfHostMemory) {
    // 65535 × 65535 × 4 bytes does not fit the 32-bit size of a scratch
    // image: the pre-blur fails before it takes memory or touches a pixel.
    std::vector<uint8_t> src(16, 9), dst(16, 0xEE);
    auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, 65535, 65535);
    p.nChromaBlur = 1;
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 1);
    EXPECT_EQ(host.HandlesMade(), 0u);
    EXPECT_EQ(src, std::vector<uint8_t>(16, 9));
}

// A w × h foreground frame with one pixel of the key colour at (cx, cy).
std::vector<uint8_t> ScreenDot(int w, int h, int cx, int cy) {
    auto f = Frame8(w, h, kRed);
    uint8_t* p = &f[(static_cast<size_t>(cy) * w + cx) * 4];
    p[0] = uint8_t(kKey.b), p[1] = uint8_t(kKey.g), p[2] = uint8_t(kKey.r);
    return f;
}

TEST_F(DriverTest, ContractionAlternatesFourAndEightNeighbours) {
    // One transparent pixel in an opaque matte, threshold 0: passes 4, 8, 4
    // grow it into the points with |dx| + |dy| ≤ 4 and |dx|, |dy| ≤ 3
    // (4, 4, 4 would give |dx| + |dy| ≤ 3; 8, 8, 8 the full 7 × 7 square).
    const int n = 11, c = 5;
    auto src = ScreenDot(n, n, c, c);
    std::vector<uint8_t> dst(src.size());
    auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, n, n);
    p.nContractMask = 3;
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int dx = std::abs(x - c), dy = std::abs(y - c);
            const bool hole = dx + dy <= 4 && dx <= 3 && dy <= 3;
            EXPECT_EQ(dst[(y * n + x) * 4 + 3], hole ? 0 : 255) << x << "," << y;
        }
}

TEST_F(DriverTest, MaskBlurRunsOnTheKeyedMatte) {
    // A screen pixel in the middle of a 3 × 3 foreground: at radius 1 the
    // inverted matte's window means are 255/4, 255/6, 255/9 → 63, 42, 28,
    // grown to 62, 27, 12, and alpha becomes int(255.499 − 255 × d / 255).
    auto src = ScreenDot(3, 3, 1, 1);
    std::vector<uint8_t> dst(src.size());
    auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, 3, 3);
    p.nMaskBlurRadius = 1;
    p.nMaskBlurValue = 100;
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 0);
    const int expect[9] = {193, 228, 193, 228, 0, 228, 193, 228, 193};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(dst[i * 4 + 3], expect[i]) << i;
}

TEST_F(DriverTest, FieldsAreKeyedAsTwoImages) {
    // Even rows red, odd rows a darker red: with the pre-blur on, each field is
    // flat and comes back as its colour's own key; keyed as one frame the
    // pre-blur would mix the rows.
    const int w = 6, h = 5;
    const Rgb odd{120, 30, 90};
    auto src = Frame8(w, h, kRed);
    for (int y = 1; y < h; y += 2)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &src[(y * w + x) * 4];
            q[0] = uint8_t(odd.b), q[1] = uint8_t(odd.g), q[2] = uint8_t(odd.r);
        }
    std::vector<uint8_t> dst(src.size());
    auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, w, h);
    p.nChromaBlur = 2;
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFields, 0), 0);
    // Four field images: 2 odd rows and 3 even rows, source and destination each.
    EXPECT_EQ(host.HandlesMade(), 4u + 2u);  // and the two pre-blur scratch images

    auto keyFlat = [&](Rgb c, int rows) {
        auto s = Frame8(w, rows, c);
        std::vector<uint8_t> d(s.size());
        auto q = GreenBlock<COMPOSE_GREEN_Param>(s, d, w, rows);
        q.nChromaBlur = 2;
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&q, &kFrame, 0), 0);
        return std::vector<uint8_t>(d.begin(), d.begin() + w * 4);
    };
    const auto evenRow = keyFlat(kRed, 3), oddRow = keyFlat(odd, 2);
    ASSERT_NE(evenRow, oddRow);
    for (int y = 0; y < h; ++y) {
        const auto& expect = y % 2 ? oddRow : evenRow;
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), dst.begin() + y * w * 4)) << "row " << y;
    }
}

TEST_F(DriverTest, FieldModeWithOneRow) {
    // The odd field has no rows: it takes no buffers and keys nothing; the
    // even field holds the one row.
    auto src = ScreenDot(4, 1, 2, 0);
    std::vector<uint8_t> dst(src.size(), 0xEE);
    auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, 4, 1);
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFields, 0), 0);
    EXPECT_EQ(host.HandlesMade(), 2u);
    EXPECT_EQ(dst[2 * 4 + 3], 0);
    EXPECT_EQ(dst[0 * 4 + 3], 255);
    EXPECT_EQ(dst[0 * 4 + 2], kRed.r);
    // The same through the plate key.
    p.bDeleteIrregular = 1;
    std::fill(dst.begin(), dst.end(), 0xEE);
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFields, 0), 0);
    EXPECT_EQ(dst[0 * 4 + 3], 255);
}

}  // namespace
