#include "GreenKey.h"
#include "GreenKeyReference.h"
#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using greenref::Settings;
using keytest::Bgra;
using keytest::Rgb;
using keytest::Times257;

template <class Block>
void Configure(Block& p, const Settings& s, Rgb key) {
    p.R1 = p.R2 = static_cast<decltype(p.R1)>(key.r);
    p.G1 = p.G2 = static_cast<decltype(p.G1)>(key.g);
    p.B1 = p.B2 = static_cast<decltype(p.B1)>(key.b);
    p.nBGRange1 = p.nBGRange2 = static_cast<uint16_t>(s.range);
    p.nShadow1 = p.nShadow2 = static_cast<uint16_t>(s.shadow);
    p.nHueSkin1 = p.nHueSkin2 = static_cast<uint16_t>(s.hueSkin);
    p.nHueBlue1 = p.nHueBlue2 = static_cast<uint16_t>(s.hueBlue);
    p.nDespillGray1 = p.nDespillGray2 = static_cast<uint16_t>(s.gray);
    p.nDespillHueSkin1 = p.nDespillHueSkin2 = static_cast<uint16_t>(s.despillSkin);
    p.nDespillHueBlue1 = p.nDespillHueBlue2 = static_cast<uint16_t>(s.despillBlue);
}

// Keys a row of 8-bit pixels; a plate row, when given, supplies the key colour.
std::vector<Bgra> Key8(const Settings& s, Rgb key, const std::vector<Rgb>& px,
                       const std::vector<Rgb>* plate = nullptr) {
    return keytest::KeyRow<uint8_t, COMPOSE_GREEN_Param>(
        px, plate, [&](COMPOSE_GREEN_Param& p) { Configure(p, s, key); },
        [](const COMPOSE_GREEN_Param* p, const uint8_t* pl) {
            return pl ? CpuMakeMaskGreenWithBG32bit(p, pl) : CpuMakeMaskGreen32bit(p);
        });
}

// The same in 16 bits; components and key are given on 0..65535.
std::vector<Bgra> Key16(const Settings& s, Rgb key16, const std::vector<Rgb>& px,
                        const std::vector<Rgb>* plate = nullptr) {
    return keytest::KeyRow<uint16_t, COMPOSE_GREEN_Param64>(
        px, plate, [&](COMPOSE_GREEN_Param64& p) { Configure(p, s, key16); },
        [](const COMPOSE_GREEN_Param64* p, const uint16_t* pl) {
            return pl ? CpuMakeMaskGreenWithBG64bit(p, pl) : CpuMakeMaskGreen64bit(p);
        });
}

const Rgb kKey{40, 200, 60};

// Hand-worked pixels of the main key.
struct HandCase {
    const char* name;
    Settings s;
    Rgb key, px;
    Bgra bgra;  // expected B, G, R, A
};

class GreenKeyHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(GreenKeyHand, EightBit) {
    const HandCase& c = GetParam();
    const auto got = Key8(c.s, c.key, {c.px});
    EXPECT_EQ(got[0], c.bgra);
}

// Key (150, 250, 160) has luma 209.84; a pixel 131 darker on every channel keeps
// its chroma and has the shadow fraction 131 / 259.84 = 0.50416, alpha 128.56.
const Rgb kBright{150, 250, 160};
const Rgb kBrightShadow{19, 119, 29};

INSTANTIATE_TEST_SUITE_P(
    Cases, GreenKeyHand,
    ::testing::Values(
        HandCase{"KeyColourIsScreen", {10}, kKey, kKey, {160, 160, 160, 0}},
        // No screen range: the general path, whose alpha position is 0 at the key colour.
        HandCase{"KeyColourWithoutRange", {0}, kKey, kKey, {160, 160, 160, 0}},
        // Darker than the key with knee 0: any shadow is opaque black.
        HandCase{"DarkScreenAtKneeZero", {10, 100, 140, 290, 100}, kKey, {20, 180, 40}, {0, 0, 0, 255}},
        HandCase{"ShadowLinear", {10, 100}, kBright, kBrightShadow, {0, 0, 0, 128}},
        // Shadow 0 squares: int(255 × (128 / 255)² + 0.499) = 64.
        HandCase{"ShadowZeroSquares", {10, 0}, kBright, kBrightShadow, {0, 0, 0, 64}},
        // 145 darker through knee 0.8: alpha 177.87; the curve of shadow 8 has
        // 255 × (177 / 255)^1.92 = 126.5003, and + 0.499 keeps it at 126.
        HandCase{"ShadowCurveRoundsShortOfHalf", {10, 8, 140, 290, 20}, kBright, {5, 105, 15}, {0, 0, 0, 126}},
        // Violet lies beyond the blue boundary: copied, alpha made opaque.
        HandCase{"BeyondBlueBoundary", {10}, kKey, {90, 30, 220}, {220, 30, 90, 255}},
        // A grey key colour has no direction: nothing is keyed.
        HandCase{"BlackKeyCopies", {10}, {0, 0, 0}, kKey, {60, 200, 40, 255}},
        HandCase{"GreyKeyCopies", {10}, {128, 128, 128}, kKey, {60, 200, 40, 255}},
        HandCase{"GreyKeyCopiesGrey", {10}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GreenKey16, ScreenGreyAndForegroundAlpha) {
    const Settings s{10};
    const auto got = Key16(s, Times257(kKey), {Times257(kKey), {90 * 257, 30 * 257, 220 * 257}, {1, 2, 65535}});
    EXPECT_EQ(got[0], (Bgra{41120, 41120, 41120, 0}));
    // Copied pixels keep their exact values, with full 16-bit alpha.
    EXPECT_EQ(got[1], (Bgra{220 * 257, 30 * 257, 90 * 257, 65535}));
    EXPECT_EQ(got[2], (Bgra{65535, 2, 1, 65535}));
}

TEST(GreenKey16, ShadowCurveOnSixteenBitScale) {
    // f × 65535 = 33039.9 linear; squared on the 65536-entry curve:
    // int(65535 × (33039 / 65535)² + 0.499) = 16656.
    const auto linear = Key16({10, 100}, Times257(kBright), {Times257(kBrightShadow)});
    const auto squared = Key16({10, 0}, Times257(kBright), {Times257(kBrightShadow)});
    EXPECT_EQ(linear[0][3], 33039);
    EXPECT_EQ(squared[0][3], 16656);
    EXPECT_EQ(squared[0][0], 0);
}

// Mixed pixels on both sides of the key axis, against the double reference; the
// branch each case is meant to reach is checked on the reference too.
struct MixedCase {
    Rgb px;
    const char* branch;
};

const Settings kMixedSettings{10, 100, 140, 290, 20, 20, 20};
const MixedCase kMixed[] = {
    {{0, 70, 10}, "blue inner"}, {{0, 80, 30}, "blue band"}, {{0, 190, 70}, "blue outer"},
    {{0, 70, 0}, "skin inner"},  {{0, 100, 0}, "skin band"}, {{30, 160, 0}, "skin outer"},
    {{190, 250, 40}, "skin outer"},  // bright: the despill line turns further
};

TEST(GreenKeyMixed, EightBitMatchesReference) {
    for (const MixedCase& c : kMixed) {
        const auto ref = greenref::key(kMixedSettings, c.px.r, c.px.g, c.px.b, kKey.r, kKey.g, kKey.b, false, 255,
                                       c.px.b, c.px.g, c.px.r);
        ASSERT_EQ(ref.branch, c.branch) << c.px.r << "," << c.px.g << "," << c.px.b;
        const auto got = Key8(kMixedSettings, kKey, {c.px})[0];
        const Bgra want{ref.b, ref.g, ref.r, ref.a};
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got[ch], want[ch], 1) << c.branch << " channel " << ch;
        EXPECT_GT(got[3], 0);
        EXPECT_LT(got[3], 255) << c.branch << ": a mixed pixel";
    }
}

TEST(GreenKeyMixed, SixteenBitMatchesReferenceWithoutHalfBeforeScaling) {
    for (const MixedCase& c : kMixed) {
        const auto ref = greenref::key(kMixedSettings, c.px.r, c.px.g, c.px.b, kKey.r, kKey.g, kKey.b, false, 65535,
                                       c.px.b * 257, c.px.g * 257, c.px.r * 257);
        const auto got = Key16(kMixedSettings, Times257(kKey), {Times257(c.px)})[0];
        const Bgra want{ref.b, ref.g, ref.r, ref.a};
        // Half a step of 0..255 before scaling would move a channel by 128.
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got[ch], want[ch], 40) << c.branch << " channel " << ch;
    }
}

TEST(GreenKeyMixed, BrightSkinTurnMatters) {
    // The bright case above (luma 208.1) is decided by the despill line turned
    // further for its luma: without the turn its alpha would differ visibly.
    const Rgb px{190, 250, 40};
    Settings noTurn = kMixedSettings;
    noTurn.brightTurn = false;
    const auto turned = greenref::key(kMixedSettings, px.r, px.g, px.b, kKey.r, kKey.g, kKey.b, false, 255, 0, 0, 0);
    const auto straight = greenref::key(noTurn, px.r, px.g, px.b, kKey.r, kKey.g, kKey.b, false, 255, 0, 0, 0);
    ASSERT_GT(std::abs(turned.a - straight.a), 10);
    EXPECT_NEAR(Key8(kMixedSettings, kKey, {px})[0][3], turned.a, 1);
}

// Every colour of a coarse grid, several settings, both depths, plain key and
// plate key, against the reference. Tolerances cover single-precision rounding
// (the 16-bit values are amplified by the luma reconstruction's powers).
struct SweepCase {
    Settings s;
    bool plate;
};

class GreenKeySweep : public ::testing::TestWithParam<SweepCase> {};

template <bool kWide>
void Sweep(const SweepCase& sc) {
    const keytest::SweepFrame frame(kKey, kWide);
    const auto got = frame.Key(sc.plate, [&](const std::vector<Rgb>& px, const std::vector<Rgb>* plate) {
        return kWide ? Key16(sc.s, frame.key, px, plate) : Key8(sc.s, frame.key, px, plate);
    });
    const double in = frame.in;
    keytest::ExpectNear(got, kWide ? 2 * 257 : 3, [&](size_t i) {
        const Rgb c = frame.px[i], k = sc.plate ? frame.plate[i] : frame.key;
        const auto ref = greenref::key(sc.s, c.r / in, c.g / in, c.b / in, k.r / in, k.g / in, k.b / in, sc.plate,
                                       kWide ? 65535 : 255, c.b, c.g, c.r);
        return keytest::Expected{{ref.b, ref.g, ref.r, ref.a}, ref.branch};
    });
}

TEST_P(GreenKeySweep, EightBit) { Sweep<false>(GetParam()); }
TEST_P(GreenKeySweep, SixteenBit) { Sweep<true>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Settings, GreenKeySweep,
                         ::testing::Values(SweepCase{{10, 100, 140, 290, 0, 20, 20}, false},
                                           SweepCase{{30, 0, 170, 330, 50, 50, 50}, false},
                                           SweepCase{{20, 50, 150, 300, 100, 10, 40}, false},
                                           SweepCase{{5, 70, 120, 250, 20, 0, 0}, false},
                                           SweepCase{{10, 100, 140, 290, 0, 20, 20}, true},
                                           SweepCase{{30, 0, 170, 330, 50, 50, 50}, true},
                                           SweepCase{{5, 70, 120, 250, 20, 0, 0}, true}),
                         [](const auto& info) {
                             const SweepCase& c = info.param;
                             return "range" + std::to_string(c.s.range) + "_shadow" + std::to_string(c.s.shadow) +
                                    "_gray" + std::to_string(c.s.gray) + "_skin" + std::to_string(c.s.hueSkin) +
                                    (c.plate ? "_plate" : "");
                         });

// The plate-relative key: key colour per pixel, key luma + 1.5, bands 10 and 25.
TEST(GreenKeyWithBG, PerPixelKeyColour) {
    const Settings s{10};
    const std::vector<Rgb> plate{{40, 200, 60}, {30, 170, 70}, {40, 200, 60}, {40, 200, 60}};
    const std::vector<Rgb> px{
        {40, 200, 60},   // the plate colour itself: 1.5 darker than the key luma, a faint shadow
        {30, 170, 70},   // likewise against another plate colour
        {47, 195, 88},   // 6 off the axis: screen with the plate's band of 10, not with 5
        {220, 120, 90},  // skin: copied with full alpha
    };
    const auto got = Key8(s, kKey, px, &plate);
    // f = 1.5 / (Yk + 1.5 + 50) with Yk = 136.2: alpha int(2.04) = 2, black.
    EXPECT_EQ(got[0], (Bgra{0, 0, 0, 2}));
    EXPECT_EQ(got[3], (Bgra{90, 120, 220, 255}));
    for (size_t i = 1; i < 3; ++i) {
        const auto ref = greenref::key(s, px[i].r, px[i].g, px[i].b, plate[i].r, plate[i].g, plate[i].b, true, 255,
                                       px[i].b, px[i].g, px[i].r);
        EXPECT_NEAR(got[i][3], ref.a, 1) << i;
        EXPECT_NEAR(got[i][0], ref.b, 1) << i;
    }
    EXPECT_EQ(got[2][0], 160) << "inside the plate key's screen band";
    const auto plain = Key8(s, kKey, {px[2]});
    EXPECT_NE(plain[0][3], 0) << "outside the main key's screen band";

    // 16 bits: the same pixels on the 16-bit scale.
    std::vector<Rgb> px16, plate16;
    for (const Rgb& c : px) px16.push_back(Times257(c));
    for (const Rgb& c : plate) plate16.push_back(Times257(c));
    const auto got16 = Key16(s, Times257(kKey), px16, &plate16);
    EXPECT_EQ(got16[3], (Bgra{90 * 257, 120 * 257, 220 * 257, 65535}));
    EXPECT_EQ(got16[2][0], 41120);
    EXPECT_NEAR(got16[0][3], 2.04 * 257, 3);
}

TEST(GreenKey, NullBlockOrBuffers) {
    EXPECT_EQ(CpuMakeMaskGreen32bit(nullptr), 2);
    EXPECT_EQ(CpuMakeMaskGreen64bit(nullptr), 2);
    EXPECT_EQ(CpuMakeMaskGreenWithBG32bit(nullptr, nullptr), 2);
    EXPECT_EQ(CpuMakeMaskGreenWithBG64bit(nullptr, nullptr), 2);
    uint8_t px[4] = {60, 200, 40, 0};
    COMPOSE_GREEN_Param p{};
    p.pOrg = px;
    p.pDst = px;
    p.nW = p.nH = 1;
    EXPECT_EQ(CpuMakeMaskGreenWithBG32bit(&p, nullptr), 2);
    p.pDst = nullptr;
    EXPECT_EQ(CpuMakeMaskGreen32bit(&p), 2);
    p.nW = 0;
    EXPECT_EQ(CpuMakeMaskGreen32bit(&p), 0) << "an empty frame is keyed trivially";
}

TEST(GreenKey, HueToYIQWrapsAndMatchesReference) {
    struct {
        float hue, same;
    } cases[] = {{140, 140}, {500, 140}, {-220, 140}, {290, -70}, {-200, 160}, {720, 0}};
    for (const auto& c : cases) {
        const YIQColor got = HueToYIQ({c.hue, 128, 30});
        const double t = c.same * M_PI / 180;
        const double R = 128 + 30 * std::sin(t), B = 128 + 30 * std::cos(t);
        const double G = 128 - (0.299 * 30 * std::sin(t) + 0.114 * 30 * std::cos(t)) / 0.587;
        EXPECT_NEAR(got.Y, 128, 1e-3) << c.hue;
        EXPECT_NEAR(got.I, 0.596 * R - 0.275 * G - 0.321 * B, 1e-3) << c.hue;
        EXPECT_NEAR(got.Q, 0.212 * R - 0.523 * G + 0.311 * B, 1e-3) << c.hue;
    }
}

TEST(GreenKey, RGBtoHueBothDepths) {
    // Pure red: luma 76.245, hue atan2(178.755, -76.245) = 113.1 degrees.
    const HueColor r8 = RGBtoHue32bit(255, 0, 0);
    const HueColor r16 = RGBtoHue64bit(65535, 0, 0);
    EXPECT_NEAR(r8.fLuma, 76.245, 1e-3);
    EXPECT_NEAR(r8.fHue, std::atan2(178.755, -76.245) * 180 / M_PI, 1e-3);
    EXPECT_NEAR(r8.fChroma, std::hypot(178.755, 76.245), 1e-3);
    EXPECT_NEAR(r16.fHue, r8.fHue, 1e-4);
    EXPECT_NEAR(r16.fLuma, r8.fLuma, 1e-4);
    // Negative angles wrap: pure green has R - Y < 0 and B - Y < 0.
    EXPECT_NEAR(RGBtoHue32bit(0, 255, 0).fHue, 180 + std::atan2(149.685, 149.685) * 180 / M_PI, 1e-3);
}

TEST(KeyParams, CopyKeepsBuffersAndRejectsNull) {
    uint8_t a = 0, b = 0;
    COMPOSE_GREEN_Param src{};
    std::memset(&src, 0x5A, sizeof src);
    src.pOrg = src.pDst = nullptr;
    src.pReserved = nullptr;
    COMPOSE_GREEN_Param dst{};
    dst.pOrg = &a;
    dst.pDst = &b;
    dst.pReserved = &a;
    EXPECT_EQ(CopyGreenParam32bit(nullptr, &dst), 0);
    EXPECT_EQ(CopyGreenParam32bit(&src, nullptr), 0);
    EXPECT_EQ(dst.nW, 0) << "nothing copied on failure";
    EXPECT_EQ(CopyGreenParam32bit(&src, &dst), 1);
    EXPECT_EQ(dst.pOrg, &a);
    EXPECT_EQ(dst.pDst, &b);
    EXPECT_EQ(dst.pReserved, &a);
    EXPECT_EQ(dst.nW, 0x5A5A);
    EXPECT_EQ(dst.R1, 0x5A);
    EXPECT_EQ(dst.bDeleteIrregular, 0x5A5A5A5A);
    EXPECT_EQ(dst.wReserved4, 0x5A5A);
    EXPECT_EQ(dst.nMaskBlurThreshold, 0x5A5A);

    uint16_t w = 0;
    COMPOSE_GREEN_Param64 src64{};
    src64.nH = 1080;
    src64.G1 = 200 * 257;
    src64.nMaskBlurValue = 50;
    COMPOSE_GREEN_Param64 dst64{};
    dst64.pOrg = &w;
    EXPECT_EQ(CopyGreenParam64bit(&src64, nullptr), 0);
    EXPECT_EQ(CopyGreenParam64bit(&src64, &dst64), 1);
    EXPECT_EQ(dst64.pOrg, &w);
    EXPECT_EQ(dst64.nH, 1080);
    EXPECT_EQ(dst64.G1, 200 * 257);
    EXPECT_EQ(dst64.nMaskBlurValue, 50);
}

}  // namespace
