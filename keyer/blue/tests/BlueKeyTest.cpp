/*
 * Checks the blue key's per-pixel functions against hand-worked values and against the
 * double-precision reference in blueref, at 8 and 16 bits, with and without a plate row. Configure
 * copies a Settings and a key colour into either block type. Key8 and Key16 key one row through
 * keytest::KeyRow, choosing the plate variant when a plate row is passed. Further tests cover the
 * spill curve, null inputs, a range past 100, and the parameter copy functions.
 */
#include "BlueKey.h"
#include "BlueKeyReference.h"
#include "KeyTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using blueref::Settings;
using keytest::Bgra;
using keytest::Rgb;
using keytest::Times257;

const Rgb kKey{30, 60, 200};

template <class Block>
void Configure(Block& p, const Settings& s, Rgb key) {
    // Values are used as given, so 16-bit callers pass a key already multiplied by 257.
    p.R1 = static_cast<decltype(p.R1)>(key.r);
    p.G1 = static_cast<decltype(p.G1)>(key.g);
    p.B1 = static_cast<decltype(p.B1)>(key.b);
    p.nBackRange = static_cast<uint16_t>(s.range);
    p.nSpillSkin = static_cast<uint16_t>(s.spillSkin);
    p.nSpillWhite = static_cast<uint16_t>(s.spillWhite);
    p.nSpillBlack = static_cast<uint16_t>(s.spillBlack);
    p.nDespill = static_cast<uint16_t>(s.despill);
    p.nBackShadow = static_cast<uint16_t>(s.shadow);
}

// Keys a row of pixels (components and key on the depth's scale); with a
// plate row, against the plate.
std::vector<Bgra> Key8(const Settings& s, Rgb key, const std::vector<Rgb>& px,
                       const std::vector<Rgb>* plate = nullptr) {
    return keytest::KeyRow<uint8_t, COMPOSE_BLUE_Param>(
        px, plate, [&](COMPOSE_BLUE_Param& p) { Configure(p, s, key); },
        [](const COMPOSE_BLUE_Param* p, const uint8_t* pl) {
            // A plate row selects the WithBG function.
            return pl ? CpuMakeMaskBlueWithBG32bit(p, pl) : CpuMakeMaskBlue32bit(p);
        });
}
std::vector<Bgra> Key16(const Settings& s, Rgb key, const std::vector<Rgb>& px,
                        const std::vector<Rgb>* plate = nullptr) {
    return keytest::KeyRow<uint16_t, COMPOSE_BLUE_Param64>(
        px, plate, [&](COMPOSE_BLUE_Param64& p) { Configure(p, s, key); },
        [](const COMPOSE_BLUE_Param64* p, const uint16_t* pl) {
            return pl ? CpuMakeMaskBlueWithBG64bit(p, pl) : CpuMakeMaskBlue64bit(p);
        });
}

TEST(BlueSpillCurve, RampsAndPlateau) {
    float spill[256];
    // Arguments are skin, white and black. With 40, 0, 0, j = 25 gives 40·25/50 = 20, and j = 254
    // gives 40 − 40·49/50 = 0.8.
    BlueSpillCurve(40, 0, 0, spill);
    const struct {
        int j;
        float v;
    } plain[] = {{0, 0}, {25, 20}, {50, 40}, {120, 40}, {205, 40}, {230, 20}, {254, 0.8f}, {255, 0}};
    for (const auto& c : plain) EXPECT_NEAR(spill[c.j], c.v, 1e-5) << c.j;
}

TEST(BlueSpillCurve, RisingRampWinsWhereTheRampsOverlap) {
    // Black 100, white 80: the plateau would end at 125, before the rise ends at 150.
    float spill[256];
    BlueSpillCurve(40, 80, 100, spill);
    const struct {
        int j;
        float v;
    } cases[] = {{100, 0}, {110, 8}, {130, 24}, {149, 39.2f}, {150, 20}, {174, 0.8f}, {175, 0}, {255, 0}};
    for (const auto& c : cases) EXPECT_NEAR(spill[c.j], c.v, 1e-5) << c.j;
}

struct HandCase {
    const char* name;
    Settings s;
    Rgb px;
    Bgra bgra;
};

class BlueKeyHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(BlueKeyHand, BothDepths) {
    const HandCase& c = GetParam();
    EXPECT_EQ(Key8(c.s, kKey, {c.px})[0], c.bgra);
    Bgra wide = c.bgra;
    // The 16-bit answer must be the 8-bit answer with every channel times 257.
    for (int ch = 0; ch < 4; ++ch) wide[ch] *= 257;
    EXPECT_EQ(Key16(c.s, Times257(kKey), {Times257(c.px)})[0], wide);
}

// Settings list range first, so {10} is range 10 with the other defaults. The key colour comes out
// as grey 160 with alpha 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlueKeyHand,
    ::testing::Values(HandCase{"KeyColourIsScreen", {10}, kKey, {160, 160, 160, 0}},
                      HandCase{"KeyColourWithoutRange", {0}, kKey, {160, 160, 160, 0}},
                      // Same chroma, 20 darker: with knee 0 any shadow is opaque black.
                      HandCase{"DarkScreenAtKneeZero", {10, 30, 10, 10, 100}, {10, 40, 180}, {0, 0, 0, 255}},
                      // Skin: beyond both boundary lines, copied with full alpha.
                      HandCase{"SkinIsCopied", {10}, {220, 160, 130}, {130, 160, 220, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlueKey, KeyColourWithoutChromaCopiesEverything) {
    const std::vector<Rgb> px{kKey, {220, 160, 130}, {128, 128, 128}};
    // A key with no chroma, black or grey, leaves every pixel copied at full alpha.
    for (const Rgb key : {Rgb{0, 0, 0}, Rgb{128, 128, 128}}) {
        const auto got = Key8({10}, key, px);
        for (size_t i = 0; i < px.size(); ++i)
            EXPECT_EQ(got[i], (Bgra{px[i].b, px[i].g, px[i].r, 255})) << i;
    }
}

TEST(BlueKey, RangeAboveHundredMakesTheWholeAxisScreen) {
    // A greyish pixel near the key axis, well on the way to the spill point: a
    // mixed pixel at range 10, screen once the unchecked range goes past 100.
    const Settings wide{160, 30, 10, 10};
    const Rgb px{60, 63, 114};
    // The reference runs on 0 to 255 components with the foreground components at zero; only its
    // branch is checked here.
    const auto ref = blueref::key(wide, px.r, px.g, px.b, greenref::yiq(kKey.r, kKey.g, kKey.b), nullptr, 255, 0, 0, 0);
    ASSERT_EQ(ref.branch, "screen");
    EXPECT_EQ(Key8(wide, kKey, {px})[0], (Bgra{160, 160, 160, 0}));
    Settings normal = wide;
    normal.range = 10;
    // At range 10 the same pixel keeps more than 100 of its alpha.
    EXPECT_GT(Key8(normal, kKey, {px})[0][3], 100);
}

// Every colour of a coarse grid against the reference, plain and plate keys,
// both depths.
struct SweepCase {
    Settings s;
    bool plate;
};

class BlueKeySweep : public ::testing::TestWithParam<SweepCase> {};

// Keys a grid at one depth and compares each pixel with the reference, allowing a difference of 3
// at 8 bits or 2·257 at 16 bits.
template <bool kWide>
void Sweep(const SweepCase& sc) {
    const keytest::SweepFrame frame(kKey, kWide);
    const auto got = frame.Key(sc.plate, [&](const std::vector<Rgb>& px, const std::vector<Rgb>* plate) {
        return kWide ? Key16(sc.s, frame.key, px, plate) : Key8(sc.s, frame.key, px, plate);
    });
    const double in = frame.in;
    // Dividing by frame.in puts the key on the reference's 0 to 255 scale.
    const greenref::Yiq k = greenref::yiq(frame.key.r / in, frame.key.g / in, frame.key.b / in);
    keytest::ExpectNear(got, kWide ? 2 * 257 : 3, [&](size_t i) {
        const Rgb c = frame.px[i], pc = frame.plate[i];
        const greenref::Yiq pk = greenref::yiq(pc.r / in, pc.g / in, pc.b / in);
        const auto ref = blueref::key(sc.s, c.r / in, c.g / in, c.b / in, k, sc.plate ? &pk : nullptr,
                                      kWide ? 65535 : 255, c.b, c.g, c.r);
        return keytest::Expected{{ref.b, ref.g, ref.r, ref.a}, ref.branch};
    });
}

TEST_P(BlueKeySweep, EightBit) { Sweep<false>(GetParam()); }
TEST_P(BlueKeySweep, SixteenBit) { Sweep<true>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Settings, BlueKeySweep,
                         ::testing::Values(SweepCase{{10, 30, 10, 10, 0, 100}, false},
                                           SweepCase{{10, 0, 0, 0, 0, 100}, false},  // spill point at grey
                                           SweepCase{{25, 60, 40, 30, 30, 0}, false},
                                           SweepCase{{5, 100, 0, 0, 100, 50}, false},
                                           SweepCase{{10, 30, 10, 10, 0, 100}, true},
                                           SweepCase{{25, 60, 40, 30, 30, 0}, true}),
                         [](const auto& info) {
                             const SweepCase& c = info.param;
                             // Names each case from its settings, with "_plate" added for plate
                             // keys.
                             return "range" + std::to_string(c.s.range) + "_spill" + std::to_string(c.s.spillSkin) +
                                    "_" + std::to_string(c.s.spillWhite) + "_" + std::to_string(c.s.spillBlack) +
                                    "_despill" + std::to_string(c.s.despill) + "_shadow" +
                                    std::to_string(c.s.shadow) + (c.plate ? "_plate" : "");
                         });

TEST(BlueKeyWithBG, PerPixelKeyKeepsTheMainBands) {
    const Settings s{10};
    const std::vector<Rgb> plate{kKey, {40, 70, 190}, kKey};
    const std::vector<Rgb> px{kKey, {40, 70, 190}, {220, 160, 130}};
    const auto got = Key8(s, kKey, px, &plate);
    // The plate colour itself is 1.5 below the key luma: f = 1.5 / (Yk + 51.5)
    // with Yk = 66.99 is 0.012659, alpha int(3.23) = 3, black; 16-bit int(829.6).
    EXPECT_EQ(got[0], (Bgra{0, 0, 0, 3}));
    // The second pixel, close to the key against an equal plate, keeps no blue.
    EXPECT_EQ(got[1][0], 0);
    EXPECT_EQ(got[2], (Bgra{130, 160, 220, 255}));
    const std::vector<Rgb> plate16{Times257(plate[0]), Times257(plate[1]), Times257(plate[2])};
    const auto got16 = Key16(s, Times257(kKey), {Times257(px[0]), Times257(px[1]), Times257(px[2])}, &plate16);
    EXPECT_EQ(got16[0][3], 829);
    EXPECT_EQ(got16[2], (Bgra{130 * 257, 160 * 257, 220 * 257, 65535}));
}

TEST(BlueKey, NullBlockOrBuffers) {
    EXPECT_EQ(CpuMakeMaskBlue32bit(nullptr), 2);
    EXPECT_EQ(CpuMakeMaskBlue64bit(nullptr), 2);
    EXPECT_EQ(CpuMakeMaskBlueWithBG32bit(nullptr, nullptr), 2);
    EXPECT_EQ(CpuMakeMaskBlueWithBG64bit(nullptr, nullptr), 2);
    uint16_t px[4] = {};
    COMPOSE_BLUE_Param64 p{};
    p.pOrg = p.pDst = px;
    p.nW = p.nH = 1;
    // A valid 16-bit block with a null plate is still rejected with 2.
    EXPECT_EQ(CpuMakeMaskBlueWithBG64bit(&p, nullptr), 2);
}

TEST(BlueKeyParams, CopyKeepsBuffersAndRejectsNull) {
    uint8_t a = 0;
    COMPOSE_BLUE_Param src{};
    // The 0x33 fill makes each copied field read 0x3333 or 0x33 in the destination.
    std::memset(&src, 0x33, sizeof src);
    src.pOrg = src.pDst = nullptr;
    src.pReserved = nullptr;
    COMPOSE_BLUE_Param dst{};
    dst.pOrg = dst.pDst = &a;
    EXPECT_EQ(CopyBlueParam32bit(nullptr, &dst), 0);
    EXPECT_EQ(CopyBlueParam32bit(&src, nullptr), 0);
    EXPECT_EQ(CopyBlueParam32bit(&src, &dst), 1);
    // The copy keeps the destination's buffer pointers and takes every other field from the
    // source.
    EXPECT_EQ(dst.pOrg, &a);
    EXPECT_EQ(dst.pDst, &a);
    EXPECT_EQ(dst.nSpillSkin, 0x3333);
    EXPECT_EQ(dst.B1, 0x33);
    EXPECT_EQ(dst.nMaskBlurThreshold, 0x3333);
    COMPOSE_BLUE_Param64 s64{}, d64{};
    s64.nBackRange = 250;
    EXPECT_EQ(CopyBlueParam64bit(&s64, nullptr), 0);
    EXPECT_EQ(CopyBlueParam64bit(&s64, &d64), 1);
    EXPECT_EQ(d64.nBackRange, 250);
}

}  // namespace
