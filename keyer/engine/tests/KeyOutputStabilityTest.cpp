// Guards the key's output bit for bit: every driver configuration, both
// screens and both depths, over a table of key settings and a few small
// frames (synthetic screen shots and random colours, even and odd sizes).
// The hashes were recorded from the engine as it keys today; a change that
// moves any output value, return code or rewritten source fails here.
//
// This is no check of correctness (the key and pass tests compare against
// independent references); it catches changes meant to keep every result,
// such as speed work, that do not.
//
// After a deliberate change of output, record the new hashes printed by the
// failures.
#include "BlueKeyDriver.h"
#include "KeyDriver.h"
#include "PassTestSupport.h"
#include "TestFrames.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// FNV-1a over bytes.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Values(const std::vector<T>& v) { Bytes(v.data(), v.size() * sizeof(T)); }
    void Int(int v) { Bytes(&v, sizeof v); }
};

uint32_t Next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

struct Frame {
    int w, h;
    std::vector<uint8_t> px8;
    std::vector<uint16_t> px16;  // on the host's 0..32768 scale, a few values above it
};

// Random colours: a third anywhere, a third near the key colour (screen,
// shadows and spill), a third near grey and near white.
Frame RandomFrame(int w, int h, Rgb key, uint32_t seed) {
    Frame f{w, h, {}, {}};
    const size_t n = static_cast<size_t>(w) * h;
    f.px8.resize(n * 4);
    f.px16.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t kind = Next(seed) % 3;
        const int grey = static_cast<int>(Next(seed) % 256);
        const float shade = static_cast<float>(Next(seed) % 1000) / 700.0f;
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int jitter = static_cast<int>(Next(seed) % 41) - 20;
            const int keyc = k == 0 ? key.b : k == 1 ? key.g : key.r;
            if (kind == 0) c[k] = static_cast<int>(Next(seed) % 256);
            else if (kind == 1) c[k] = static_cast<int>(keyc * shade) + jitter;
            else c[k] = grey + jitter / 4;
            c[k] = std::clamp(c[k], 0, 255);
            f.px8[i * 4 + k] = static_cast<uint8_t>(c[k]);
            // 16 bits: the same colour with a random fraction of a step, now and then out of range.
            const uint32_t fine = Next(seed);
            int v = c[k] * 32768 / 255 + static_cast<int>(fine % 128);
            if (fine % 97 == 0) v = 32768 + static_cast<int>(fine % 32768);
            f.px16[i * 4 + k] = static_cast<uint16_t>(std::min(v, 65535));
        }
        f.px8[i * 4 + 3] = static_cast<uint8_t>(Next(seed));
        f.px16[i * 4 + 3] = static_cast<uint16_t>(Next(seed) % 32769);
    }
    return f;
}

Frame ScreenFrame(ScreenFrameSpec spec) {
    Frame f{spec.width, spec.height, MakeScreenFrame8(spec), {}};
    f.px16 = WidenFrame16(f.px8, 32768);
    return f;
}

std::vector<Frame> Frames(bool blue, Rgb key) {
    auto spec = [&](int w, int h) { return blue ? BlueScreenSpec(w, h) : GreenScreenSpec(w, h); };
    ScreenFrameSpec dark = spec(37, 29);
    dark.falloff = 0.9f;
    dark.seed = 7;
    return {ScreenFrame(spec(64, 48)), ScreenFrame(dark), RandomFrame(41, 23, key, 12345u),
            RandomFrame(16, 1, key, 999u), RandomFrame(3, 17, key, 4242u)};
}

enum Config { kMain, kPlate, kPreBlur, kContract, kMaskBlur, kFields, kAll, kConfigs };
const char* const kConfigNames[] = {"main key", "plate key", "pre-blur", "contraction", "mask blur", "fields", "all"};

template <class Block>
void Apply(Block& p, COMPOSE_Options& o, Config c) {
    const bool all = c == kAll;
    if (all || c == kPlate) p.bDeleteIrregular = 1;
    if (all || c == kPreBlur) p.nChromaBlur = 2;
    if (all || c == kContract) p.nContractMask = 3, p.nContractThreshold = 20;
    if (all || c == kMaskBlur) p.nMaskBlurRadius = 3, p.nMaskBlurValue = 60, p.nMaskBlurThreshold = 10;
    o.nFieldMode = all || c == kFields ? 1 : 0;
}

// Runs one driver call and adds its result, destination and (rewritten) source.
template <class Block, class T, class Driver>
void HashRun(Hash& hash, const Frame& f, Block p, Config c, Driver driver) {
    std::vector<T> src;
    if constexpr (sizeof(T) == 1) src = f.px8;
    else src = f.px16;
    std::vector<T> dst(src.size(), T(0x5A));
    p.pOrg = src.data();
    p.pDst = dst.data();
    p.nW = static_cast<uint16_t>(f.w);
    p.nH = static_cast<uint16_t>(f.h);
    COMPOSE_Options o{0};
    Apply(p, o, c);
    hash.Int(driver(&p, &o));
    hash.Values(dst);
    hash.Values(src);
}

struct GreenSettings {
    Rgb key;
    uint16_t range, shadow, knee, hueSkin, hueBlue, despillSkin, despillBlue;
};
const GreenSettings kGreen[] = {
    {{45, 190, 75}, 10, 100, 10, 140, 290, 20, 20},  // everyday
    {{45, 190, 75}, 0, 80, 0, 120, 330, 0, 0},       // no screen range, shadow curve, no knee
    {{45, 190, 75}, 30, 0, 100, 170, 250, 50, 50},   // widest range, strongest shadow, full knee
    {{40, 200, 60}, 15, 50, 50, 150, 290, 35, 5},
    {{80, 255, 90}, 5, 100, 20, 130, 300, 10, 40},   // bright key
    {{20, 70, 30}, 10, 90, 10, 160, 270, 25, 25},    // dark key
    {{128, 128, 128}, 10, 100, 10, 140, 290, 20, 20},  // grey key: no axis
    {{120, 200, 40}, 20, 100, 99, 140, 290, 50, 0},  // yellowish green, knee near the top
};

struct BlueSettings {
    Rgb key;
    uint16_t range, spillSkin, spillWhite, spillBlack, despill, shadow;
};
const BlueSettings kBlue[] = {
    {{30, 70, 200}, 10, 30, 10, 10, 10, 100},  // everyday
    {{30, 70, 200}, 0, 0, 0, 0, 0, 80},        // no range, no spill, no knee
    {{30, 70, 200}, 30, 100, 100, 100, 100, 0},
    {{30, 60, 200}, 15, 20, 50, 30, 50, 50},
    {{60, 90, 255}, 5, 60, 0, 50, 20, 100},    // bright key
    {{10, 20, 80}, 10, 40, 20, 0, 10, 90},     // dark key
    {{128, 128, 128}, 10, 30, 10, 10, 10, 100},  // grey key: no chroma
    {{20, 140, 220}, 120, 10, 10, 10, 99, 100},  // range beyond the spill point (unchecked)
};

// A block with the key colour set, 16-bit components × 257.
template <class Block>
Block Keyed(Rgb key) {
    Block p{};
    const int scale = sizeof(*p.pOrg) == 2 ? 257 : 1;
    p.R1 = static_cast<decltype(p.R1)>(key.r * scale);
    p.G1 = static_cast<decltype(p.G1)>(key.g * scale);
    p.B1 = static_cast<decltype(p.B1)>(key.b * scale);
    return p;
}

template <class Block>
Block Green(const GreenSettings& s) {
    Block p = Keyed<Block>(s.key);
    p.R2 = p.R1, p.G2 = p.G1, p.B2 = p.B1;
    p.nBGRange1 = s.range;
    p.nShadow1 = s.shadow;
    p.nDespillGray1 = s.knee;
    p.nHueSkin1 = s.hueSkin;
    p.nHueBlue1 = s.hueBlue;
    p.nDespillHueSkin1 = s.despillSkin;
    p.nDespillHueBlue1 = s.despillBlue;
    return p;
}

template <class Block>
Block Blue(const BlueSettings& s) {
    Block p = Keyed<Block>(s.key);
    p.nBackRange = s.range;
    p.nSpillSkin = s.spillSkin;
    p.nSpillWhite = s.spillWhite;
    p.nSpillBlack = s.spillBlack;
    p.nDespill = s.despill;
    p.nBackShadow = s.shadow;
    return p;
}

// One hash per configuration: every settings row over every frame; the keys
// also over a frame with more colours than a frame usually has (40000, most
// of them different), with the first settings.
template <class Block, class T, class Settings, class MakeBlock, class Driver>
uint64_t HashConfig(bool blue, const Settings& table, MakeBlock make, Config c, Driver driver) {
    Hash hash;
    for (const auto& s : table)
        for (const Frame& f : Frames(blue, s.key)) HashRun<Block, T>(hash, f, make(s), c, driver);
    if (c == kMain || c == kPlate)
        HashRun<Block, T>(hash, RandomFrame(200, 200, table[0].key, 777u), make(table[0]), c, driver);
    return hash.h;
}

// The recorded hashes, by configuration: green 8, green 16, blue 8, blue 16.
const uint64_t kGolden[kConfigs][4] = {
    {0x18d804620d7456bbull, 0xb20c27ae32b4c59eull, 0xfd919dae2f898b80ull, 0xdf736035e294ef26ull},  // main key
    {0xd6b363b1bb88038aull, 0xcfafe6c44767e61full, 0x874b4e357f1a8e8aull, 0x5706ee3d827cd5ceull},  // plate key
    {0xaf2b427722b2f4d9ull, 0x2a758c1d52a79257ull, 0x39090629d302d0d4ull, 0x7fa28c03855f02f9ull},  // pre-blur
    {0x194fd3fde3df4c36ull, 0x202a91d82fb25034ull, 0x235cbbc5a97ee0e0ull, 0x346701c31d87df67ull},  // contraction
    {0xd17b59cdfddb0cacull, 0xca8dac0af1dafbd1ull, 0x97bb676e9f7a98d3ull, 0x226da0e1e2b03581ull},  // mask blur
    {0x9419e03c1135bb55ull, 0x557ee79ea4efaddcull, 0x0bc5ce5bc169742dull, 0xc9be63caa557b296ull},  // fields
    {0x2f4908d210cbb47dull, 0x80486e62cc599eadull, 0x42fb941458258042ull, 0x77b3c532f84598bcull},  // all
};

// One test per configuration, so that they run side by side.
class KeyOutputStabilityTest : public HostedPassTest, public ::testing::WithParamInterface<int> {};

TEST_P(KeyOutputStabilityTest, KeysAsRecorded) {
    using G8 = COMPOSE_GREEN_Param;
    using G16 = COMPOSE_GREEN_Param64;
    using B8 = COMPOSE_BLUE_Param;
    using B16 = COMPOSE_BLUE_Param64;
    auto green = [](auto* p, COMPOSE_Options* o) { return QUENDREL_MakeMaskGreenBack32bit(p, o, 0); };
    auto blue = [](auto* p, COMPOSE_Options* o) { return QUENDREL_MakeMaskBlueBack32bit(p, o, 0); };
    const int i = GetParam();
    const Config c = Config(i);
    const uint64_t got[4] = {
        HashConfig<G8, uint8_t>(false, kGreen, Green<G8>, c, green),
        HashConfig<G16, uint16_t>(false, kGreen, Green<G16>, c, green),
        HashConfig<B8, uint8_t>(true, kBlue, Blue<B8>, c, blue),
        HashConfig<B16, uint16_t>(true, kBlue, Blue<B16>, c, blue),
    };
    const char* const names[4] = {"green 8-bit", "green 16-bit", "blue 8-bit", "blue 16-bit"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], kGolden[i][k]) << names[k] << ", " << kConfigNames[i];
    if (!std::equal(got, got + 4, kGolden[i])) {
        char line[128];
        std::snprintf(line, sizeof line, "    {0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64
                      "ull, 0x%016" PRIx64 "ull},  // %s\n", got[0], got[1], got[2], got[3], kConfigNames[i]);
        ADD_FAILURE() << "recorded hashes would be:\n" << line;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryConfiguration, KeyOutputStabilityTest, ::testing::Range(0, int(kConfigs)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kConfigNames[info.param];
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
