#include "BlueKey.h"
#include "BlueKeyReference.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using blueref::Settings;

struct Rgb {
    int r, g, b;
};
using Bgra = std::array<int, 4>;

const Rgb kKey{30, 60, 200};

template <class Block>
void Configure(Block& p, const Settings& s, Rgb key) {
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

// Keys a row of pixels in either depth (components already on the depth's
// scale); with a plate row, against the plate.
template <class T, class Block>
std::vector<Bgra> Key(const Settings& s, Rgb key, const std::vector<Rgb>& px, const std::vector<Rgb>* plate) {
    std::vector<T> src, dst(px.size() * 4, T(0xEE)), pl;
    for (const Rgb& c : px) src.insert(src.end(), {T(c.b), T(c.g), T(c.r), T(7)});
    if (plate)
        for (const Rgb& c : *plate) pl.insert(pl.end(), {T(c.b), T(c.g), T(c.r), T(0)});
    Block p{};
    p.pOrg = src.data();
    p.pDst = dst.data();
    p.nW = static_cast<uint16_t>(px.size());
    p.nH = 1;
    Configure(p, s, key);
    int rc;
    if constexpr (sizeof(T) == 1) rc = plate ? CpuMakeMaskBlueWithBG32bit(&p, pl.data()) : CpuMakeMaskBlue32bit(&p);
    else rc = plate ? CpuMakeMaskBlueWithBG64bit(&p, pl.data()) : CpuMakeMaskBlue64bit(&p);
    EXPECT_EQ(rc, 0);
    std::vector<Bgra> out;
    for (size_t i = 0; i < px.size(); ++i) out.push_back({dst[4 * i], dst[4 * i + 1], dst[4 * i + 2], dst[4 * i + 3]});
    return out;
}

std::vector<Bgra> Key8(const Settings& s, Rgb key, const std::vector<Rgb>& px,
                       const std::vector<Rgb>* plate = nullptr) {
    return Key<uint8_t, COMPOSE_BLUE_Param>(s, key, px, plate);
}
std::vector<Bgra> Key16(const Settings& s, Rgb key, const std::vector<Rgb>& px,
                        const std::vector<Rgb>* plate = nullptr) {
    return Key<uint16_t, COMPOSE_BLUE_Param64>(s, key, px, plate);
}

Rgb Times257(Rgb c) { return {c.r * 257, c.g * 257, c.b * 257}; }

TEST(BlueSpillCurve, RampsAndPlateau) {
    float spill[256];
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
    for (int ch = 0; ch < 4; ++ch) wide[ch] *= 257;
    EXPECT_EQ(Key16(c.s, Times257(kKey), {Times257(c.px)})[0], wide);
}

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
    const auto ref = blueref::key(wide, px.r, px.g, px.b, greenref::yiq(kKey.r, kKey.g, kKey.b), nullptr, 255, 0, 0, 0);
    ASSERT_EQ(ref.branch, "screen");
    EXPECT_EQ(Key8(wide, kKey, {px})[0], (Bgra{160, 160, 160, 0}));
    Settings normal = wide;
    normal.range = 10;
    EXPECT_GT(Key8(normal, kKey, {px})[0][3], 100);
}

// Every colour of a coarse grid against the reference, plain and plate keys,
// both depths.
struct SweepCase {
    Settings s;
    bool plate;
};

class BlueKeySweep : public ::testing::TestWithParam<SweepCase> {};

template <bool kWide>
void Sweep(const SweepCase& sc) {
    const int tol = kWide ? 2 * 257 : 3;
    const double top = kWide ? 65535 : 255, in = kWide ? 257.0 : 1.0;
    std::vector<Rgb> px, plate;
    for (int r = 0; r < 256; r += 9)
        for (int g = 0; g < 256; g += 9)
            for (int b = 0; b < 256; b += 9) px.push_back({r, g, b});
    for (size_t i = 0; i < px.size(); ++i)
        plate.push_back({kKey.r + int(i % 9) - 4, kKey.g + int(i % 13) - 6, kKey.b + int(i % 11) - 5});
    auto widen = [](std::vector<Rgb> v) {
        for (Rgb& c : v) c = {c.r * 257 + c.r % 3 * 40, c.g * 257 + c.g % 3 * 40, c.b * 257 + c.b % 3 * 40};
        return v;
    };
    const std::vector<Rgb> src = kWide ? widen(px) : px, pl = kWide ? widen(plate) : plate;
    const Rgb key = kWide ? widen({kKey})[0] : kKey;
    std::vector<Bgra> got;
    for (size_t at = 0; at < src.size(); at += 4000) {
        const size_t end = std::min(src.size(), at + 4000);
        const std::vector<Rgb> part(src.begin() + at, src.begin() + end), ppart(pl.begin() + at, pl.begin() + end);
        const auto g = kWide ? Key16(sc.s, key, part, sc.plate ? &ppart : nullptr)
                             : Key8(sc.s, key, part, sc.plate ? &ppart : nullptr);
        got.insert(got.end(), g.begin(), g.end());
    }
    const greenref::Yiq k = greenref::yiq(key.r / in, key.g / in, key.b / in);
    int bad = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        const Rgb c = src[i];
        const greenref::Yiq pk = greenref::yiq(pl[i].r / in, pl[i].g / in, pl[i].b / in);
        const auto ref = blueref::key(sc.s, c.r / in, c.g / in, c.b / in, k, sc.plate ? &pk : nullptr, top, c.b, c.g,
                                      c.r);
        const Bgra want{ref.b, ref.g, ref.r, ref.a};
        // Colour under an alpha within rounding of 0 is not seen (grey or not).
        for (int ch = ref.a > tol ? 0 : 3; ch < 4; ++ch) {
            if (std::abs(got[i][ch] - want[ch]) > tol && bad++ < 5) {
                ADD_FAILURE() << ref.branch << " pixel " << c.r << "," << c.g << "," << c.b << " channel " << ch
                              << " got " << got[i][ch] << " want " << want[ch];
            }
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST_P(BlueKeySweep, EightBit) { Sweep<false>(GetParam()); }
TEST_P(BlueKeySweep, SixteenBit) { Sweep<true>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Settings, BlueKeySweep,
                         ::testing::Values(SweepCase{{10, 30, 10, 10, 0, 100}, false},
                                           SweepCase{{10, 0, 0, 0, 0, 100}, false},  // spill point at grey
                                           SweepCase{{25, 60, 40, 30, 30, 0}, false},
                                           SweepCase{{5, 100, 0, 0, 100, 50}, false},
                                           SweepCase{{10, 30, 10, 10, 0, 100}, true},
                                           SweepCase{{25, 60, 40, 30, 30, 0}, true}));

TEST(BlueKeyWithBG, PerPixelKeyKeepsTheMainBands) {
    const Settings s{10};
    const std::vector<Rgb> plate{kKey, {40, 70, 190}, kKey};
    const std::vector<Rgb> px{kKey, {40, 70, 190}, {220, 160, 130}};
    const auto got = Key8(s, kKey, px, &plate);
    // The plate colour itself is 1.5 below the key luma: f = 1.5 / (Yk + 51.5)
    // with Yk = 66.99 is 0.012659, alpha int(3.23) = 3, black; 16-bit int(829.6).
    EXPECT_EQ(got[0], (Bgra{0, 0, 0, 3}));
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
    EXPECT_EQ(CpuMakeMaskBlueWithBG64bit(&p, nullptr), 2);
}

TEST(BlueKeyParams, CopyKeepsBuffersAndRejectsNull) {
    uint8_t a = 0;
    COMPOSE_BLUE_Param src{};
    std::memset(&src, 0x33, sizeof src);
    src.pOrg = src.pDst = nullptr;
    src.pReserved = nullptr;
    COMPOSE_BLUE_Param dst{};
    dst.pOrg = dst.pDst = &a;
    EXPECT_EQ(CopyBlueParam32bit(nullptr, &dst), 0);
    EXPECT_EQ(CopyBlueParam32bit(&src, nullptr), 0);
    EXPECT_EQ(CopyBlueParam32bit(&src, &dst), 1);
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
