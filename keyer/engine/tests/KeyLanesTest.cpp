// The key across pixels against the scalar key it stands in for: every lane
// path the processor runs, both screens, both depths, plain and plate key,
// over camera-like frames (noise, detail, soft chroma: the mixed pixels whose
// luma reconstruction takes the vector power) and frames whose colours do not
// repeat. 8-bit output must be the scalar key's exactly, 16-bit output within
// one step of 65535, and the same on every lane path. Odd frame widths leave
// a tail short of a full step.
#include "BlueKey.h"
#include "FootageFrames.h"
#include "GreenKey.h"
#include "KeyLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qnkey::LanePath;

// Restores the widest path however a test ends.
struct PathScope {
    explicit PathScope(LanePath p) { qnkey::UseLanePath(p); }
    ~PathScope() { qnkey::UseLanePath(LanePath::Widest); }
};

struct Frames {
    int w, h;
    FootageFrame src, plate;
};

Frames MakeFrames(bool blue, bool distinct) {
    constexpr int kW = 203, kH = 47;
    ScreenFrameSpec spec = blue ? BlueScreenSpec(kW, kH) : GreenScreenSpec(kW, kH);
    ScreenFrameSpec clean = spec;
    clean.subject = false;
    return {kW, kH, distinct ? MakeDistinctColourFrame(spec) : MakeCameraFrame(spec), MakeCameraFrame(clean)};
}

// Key settings: range, shadow (100 linear, else the curve), knee.
struct Setting {
    uint16_t range, shadow, knee;
};
const Setting kSettings[] = {{10, 100, 10}, {0, 80, 0}, {30, 0, 99}, {15, 50, 60}, {5, 100, 100}};

template <class Block>
Block GreenBlock(const Setting& s) {
    Block p{};
    const int scale = sizeof(*p.pOrg) == 2 ? 257 : 1;
    p.R1 = static_cast<decltype(p.R1)>(45 * scale);
    p.G1 = static_cast<decltype(p.G1)>(190 * scale);
    p.B1 = static_cast<decltype(p.B1)>(75 * scale);
    p.nBGRange1 = s.range;
    p.nShadow1 = s.shadow;
    p.nDespillGray1 = s.knee;
    p.nHueSkin1 = 140;
    p.nHueBlue1 = 290;
    p.nDespillHueSkin1 = 20;
    p.nDespillHueBlue1 = 20;
    return p;
}

template <class Block>
Block BlueBlock(const Setting& s) {
    Block p{};
    const int scale = sizeof(*p.pOrg) == 2 ? 257 : 1;
    p.R1 = static_cast<decltype(p.R1)>(30 * scale);
    p.G1 = static_cast<decltype(p.G1)>(70 * scale);
    p.B1 = static_cast<decltype(p.B1)>(200 * scale);
    p.nBackRange = s.range;
    p.nSpillSkin = 30;
    p.nSpillWhite = 10;
    p.nSpillBlack = 10;
    p.nDespill = s.knee;
    p.nBackShadow = s.shadow;
    return p;
}

// Keys the frame on `path`; the source is not changed by the key.
template <class T, class Block, class Key>
std::vector<T> KeyOn(LanePath path, Block p, std::vector<T> src, const std::vector<T>& plate, int w, int h, Key key) {
    const PathScope scope(path);
    std::vector<T> dst(src.size(), T(0xA5));
    p.pOrg = src.data();
    p.pDst = dst.data();
    p.nW = static_cast<uint16_t>(w);
    p.nH = static_cast<uint16_t>(h);
    EXPECT_EQ(key(&p, plate.data()), 0);
    return dst;
}

template <class T, class Block, class Key>
void ExpectLanesAsScalar(const std::string& what, const Frames& f, Block p, Key key) {
    const std::vector<T>* src;
    const std::vector<T>* plate;
    if constexpr (sizeof(T) == 1) src = &f.src.bgra8, plate = &f.plate.bgra8;
    else src = &f.src.bgra16, plate = &f.plate.bgra16;
    const int tolerance = sizeof(T) == 1 ? 0 : 1;
    const auto want = KeyOn<T>(LanePath::Scalar, p, *src, *plate, f.w, f.h, key);
    const auto widest = KeyOn<T>(LanePath::Widest, p, *src, *plate, f.w, f.h, key);
    // Every instruction set keys every pixel alike, so output is the same on every processor.
    EXPECT_TRUE(KeyOn<T>(LanePath::Sse2, p, *src, *plate, f.w, f.h, key) == widest) << what << ": SSE2 and widest lanes differ";
    EXPECT_TRUE(KeyOn<T>(LanePath::Avx2, p, *src, *plate, f.w, f.h, key) == widest) << what << ": AVX2 and widest lanes differ";
    {
        const auto& got = widest;
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const int d = std::abs(int(got[i]) - int(want[i]));
            if (d > worst) worst = d, at = i;
        }
        EXPECT_LE(worst, tolerance) << what << ": value " << at
                                    << " is " << int(got[at]) << ", the scalar key gives " << int(want[at]);
    }
}

// A 16-bit pixel keyed alone (in a step of its own, padded) as within the
// frame, wherever it fell there: in a full step, in the last one or among a
// run of memo misses. Every third pixel.
template <class Block, class Key>
void ExpectPixelsKeyedAsAlone(const std::string& what, const Frames& f, Block p, Key key) {
    const std::vector<uint16_t>& src = f.src.bgra16;
    const std::vector<uint16_t>& plate = f.plate.bgra16;
    const auto whole = KeyOn<uint16_t>(LanePath::Widest, p, src, plate, f.w, f.h, key);
    for (size_t i = 0; i < whole.size() / 4; i += 3) {
        const auto one = [&](const std::vector<uint16_t>& v) { return std::vector<uint16_t>(&v[i * 4], &v[i * 4 + 4]); };
        const auto alone = KeyOn<uint16_t>(LanePath::Widest, p, one(src), one(plate), 1, 1, key);
        ASSERT_TRUE(alone == one(whole)) << what << ": pixel " << i << " keyed alone differs";
    }
}

template <class Block8, class Block16, class Make, class K8, class K16, class P8, class P16>
void CheckScreen(bool blue, Make make8, Block16 (*make16)(const Setting&), K8 key8, K16 key16, P8 plate8,
                 P16 plate16) {
    for (bool distinct : {false, true}) {
        const Frames f = MakeFrames(blue, distinct);
        for (const Setting& s : kSettings) {
            const std::string what = std::string(distinct ? "distinct" : "camera") + " frame, range " +
                                     std::to_string(s.range) + ", shadow " + std::to_string(s.shadow) + ", knee " +
                                     std::to_string(s.knee);
            ExpectLanesAsScalar<uint8_t>("8-bit main, " + what, f, make8(s), key8);
            ExpectLanesAsScalar<uint16_t>("16-bit main, " + what, f, make16(s), key16);
            ExpectLanesAsScalar<uint8_t>("8-bit plate, " + what, f, make8(s), plate8);
            ExpectLanesAsScalar<uint16_t>("16-bit plate, " + what, f, make16(s), plate16);
        }
        const std::string what = distinct ? "distinct frame" : "camera frame";
        ExpectPixelsKeyedAsAlone("16-bit main, " + what, f, make16(kSettings[0]), key16);
        ExpectPixelsKeyedAsAlone("16-bit plate, " + what, f, make16(kSettings[0]), plate16);
    }
}

TEST(KeyLanes, GreenAsScalarKey) {
    CheckScreen<COMPOSE_GREEN_Param, COMPOSE_GREEN_Param64>(
        false, GreenBlock<COMPOSE_GREEN_Param>, GreenBlock<COMPOSE_GREEN_Param64>,
        [](const COMPOSE_GREEN_Param* p, const uint8_t*) { return CpuMakeMaskGreen32bit(p); },
        [](const COMPOSE_GREEN_Param64* p, const uint16_t*) { return CpuMakeMaskGreen64bit(p); },
        CpuMakeMaskGreenWithBG32bit, CpuMakeMaskGreenWithBG64bit);
}

TEST(KeyLanes, BlueAsScalarKey) {
    CheckScreen<COMPOSE_BLUE_Param, COMPOSE_BLUE_Param64>(
        true, BlueBlock<COMPOSE_BLUE_Param>, BlueBlock<COMPOSE_BLUE_Param64>,
        [](const COMPOSE_BLUE_Param* p, const uint8_t*) { return CpuMakeMaskBlue32bit(p); },
        [](const COMPOSE_BLUE_Param64* p, const uint16_t*) { return CpuMakeMaskBlue64bit(p); },
        CpuMakeMaskBlueWithBG32bit, CpuMakeMaskBlueWithBG64bit);
}

// Keyed in place (source and destination one buffer) as into a buffer of
// its own. The frame: 2048 different bright yellowish greens, pixels the
// lanes leave to the scalar key (the low side turns with luma above 200),
// past the first run of 1024, after which the memo has found no repeats and
// the lanes key the frame where it lies.
template <class T, class Block>
void ExpectInPlaceAsApart(int (*key)(const Block*)) {
    constexpr int kW = 64, kH = 32;
    constexpr int kScale = sizeof(T) == 1 ? 1 : 257;
    std::vector<T> px(kW * kH * 4);
    for (int i = 0; i < kW * kH; ++i) {
        px[i * 4 + 0] = static_cast<T>((30 + i / 200 % 11) * kScale);
        px[i * 4 + 1] = static_cast<T>((245 + i / 20 % 10) * kScale);
        px[i * 4 + 2] = static_cast<T>((180 + i % 20) * kScale);
        px[i * 4 + 3] = static_cast<T>(255 * kScale);
    }
    Block p = GreenBlock<Block>(kSettings[0]);
    const auto apart = KeyOn<T>(LanePath::Widest, p, px, {}, kW, kH, [&](const Block* b, const T*) { return key(b); });
    p.pOrg = p.pDst = px.data();
    p.nW = kW;
    p.nH = kH;
    ASSERT_EQ(key(&p), 0);
    EXPECT_TRUE(px == apart);
}

TEST(KeyLanes, InPlaceAsApart) {
    ExpectInPlaceAsApart<uint8_t>(CpuMakeMaskGreen32bit);
    ExpectInPlaceAsApart<uint16_t>(CpuMakeMaskGreen64bit);
}

}  // namespace
