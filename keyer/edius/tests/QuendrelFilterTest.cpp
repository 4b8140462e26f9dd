// QuendrelVideoFilter loaded from its file by the host: registration, the interface
// matrix, the parameter blob, and frames keyed against a reference made here from
// the Adobe engine's key.
#include "AE_EffectSuites.h"
#include "AETemp.h"
#include "AeHost.h"
#include "EdiusFilterFixture.h"
#include "KeyDriver.h"
#include "TestFrames.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>



namespace {
// The class id that the registered object and every instance must answer.
constexpr IID kClassId = MakeGuid("{1FD29282-8DEC-4CA8-A907-69EF997B6C11}");
// Version 1.0, the first field of each blob; a blob starting with another version, such as
// 0x00010001 or the alpha matte's 0x00010014, loads as the defaults.
constexpr std::uint32_t kVersion = 0x00010000;

// The saved record as the test lays it out: version, view, the key colour as three bytes and a pad
// byte, then 19 int32 settings.
struct Record {
    std::uint32_t nVersion;
    std::int32_t nView;
    std::uint8_t r, g, b, reserved;
    std::int32_t smoothBG, shadow, clipBlack, clipWhite, deBlocking, deBlockValue, edgeContract, contractMask,
        contractThreshold, edgeBlur, maskBlurRadius, maskBlurValue, hueSkin, hueBlue, despillGray, despillSkin,
        despillBlue, screenGain, gpuOn;
};
// 4 + 4 + 4 + 19 × 4 = 88 with no padding, so BytesOf of a Record is exactly one blob and the
// 87-byte case is one byte short.
static_assert(sizeof(Record) == 88);
// In field order: view Result, key colour black, Smooth BG on, Shadow 100, Clip Black 0, Clip
// White 100, de-blocking off at 1, contraction off at 2 with threshold 10, blur off at radius 2
// and value 50, hues 0, despill 20, 20 and 0, Screen Gain 33, GPU on.
const Record kDefaults{kVersion, 0, 0, 0, 0, 0, 1, 100, 0, 100, 0, 1, 0, 2, 10, 0, 2, 50, 0, 0, 20, 20, 0, 33, 1};


// Loads the filter from QUENDREL_FILTER_PATH and reads and writes its blobs as Records.
class QuendrelHost : public EdiusFilterFixture<Record> {
protected:
    QuendrelHost() : EdiusFilterFixture(QUENDREL_FILTER_PATH) {}
};

// ---- the reference: the 4:2:2 conversions as given, written out here once more ----
int Trunc(int a, int n) { return a / n; }  // C++ division truncates toward zero
// Saturates to 0..255, as the conversions need after their truncating divisions.
std::uint8_t C255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
// One pair (Y0, U, Y1, V) becomes two opaque BGRA pixels sharing U and V, each channel a
// fixed-point sum over 270248; Y 16 with U and V 128 gives 0 in all three, e.g. blue 313242·16 +
// 570639·128 + 1020·128 − 78184224 = 0.
void RefToBgra(const std::uint8_t* s, std::uint8_t* d) {
    for (int i = 0; i < 2; ++i) {
        const int y = s[2 * i], u = s[1], v = s[3];
        d[4 * i] = C255(Trunc(313242 * y + 570639 * u + 1020 * v - 78184224, 270248));
        d[4 * i + 1] = C255(Trunc(313242 * y - 57681 * u - 144840 * v + 20910816, 270248));
        d[4 * i + 2] = C255(Trunc(313242 * y - 1581 * u + 483480 * v - 66694944, 270248));
        d[4 * i + 3] = 255;
    }
}
// Each Y is over 255 and only capped above, as its terms are never negative; U and V use both
// pixels' sums over 510, so two black pixels give Y 4080 / 255 = 16 and U = V = 65280 / 510 = 128.
void RefToYuyv(const std::uint8_t* p, std::uint8_t* d) {
    const int b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[4], g1 = p[5], r1 = p[6];
    d[0] = static_cast<std::uint8_t>(std::min(Trunc(16 * b0 + 157 * g0 + 47 * r0 + 4080, 255), 255));
    d[1] = C255(Trunc(112 * (b0 + b1) - 86 * (g0 + g1) - 26 * (r0 + r1) + 65280, 510));
    d[2] = static_cast<std::uint8_t>(std::min(Trunc(16 * b1 + 157 * g1 + 47 * r1 + 4080, 255), 255));
    d[3] = C255(Trunc(112 * (r0 + r1) - 102 * (g0 + g1) - 10 * (b0 + b1) + 65280, 510));
}

// The width is even so each row splits into whole pairs.
constexpr int W = 64, H = 36;

// The test frame: a green-screen picture in 4:2:2 with an alpha plane holding a
// transparent corner, a half-transparent band and opaque samples above 4095.
HostVideoFrame* ScreenFrame(int alphaPadding = 0) {
    // The picture is drawn in BGRA and stored through RefToYuyv, so the frame holds exactly what
    // Reference converts back.
    const std::vector<std::uint8_t> bgra = MakeScreenFrame8(GreenScreenSpec(W, H));
    HostVideoFrame* f = HostVideoFrame::Create({W, H, 8, 6, true, alphaPadding});
    for (int y = 0; y < H; ++y) {
        for (int k = 0; k < W / 2; ++k) {
            std::uint8_t pair[4];
            RefToYuyv(&bgra[(y * W + 2 * k) * 4], pair);
            for (int i = 0; i < 4; ++i) f->SetSample(y, k, i, pair[i]);
        }
        // Alpha: a 6 × 5 corner at 0, rows from 30 on at 2000 + 3x, the rest at 4096 + x.
        for (int x = 0; x < W; ++x)
            f->SetAlpha(y, x, x < 6 && y < 5 ? 0 : y >= 30 ? static_cast<std::uint16_t>(2000 + 3 * x) : 4096 + x);
    }
    return f;
}

struct KeyCase {
    const char* name;
    Record record;
    // The key block these settings should give.
    COMPOSE_GREEN_Param block;  // the key block these settings give, worked out by hand
    CtsRect rect;
};

// Conversion in, the Adobe engine's key, merge, clip, matte, conversion out.
void Reference(HostVideoFrame* source, HostVideoFrame* expected, const KeyCase& c) {
    // Rounds the columns inward to whole pairs: left 3 becomes 4, right 61 becomes 60; even edges
    // stay.
    const int left = c.rect.left + (c.rect.left & 1), right = c.rect.right - (c.rect.right & 1);
    const int w = right - left, h = c.rect.bottom - c.rect.top;
    std::vector<std::uint8_t> in(std::size_t(w) * h * 4), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            std::uint8_t pair[4];
            for (int i = 0; i < 4; ++i) pair[i] = static_cast<std::uint8_t>(source->Sample(c.rect.top + y, (left + x) / 2, i));
            RefToBgra(pair, &in[(y * w + x) * 4]);
            for (int i = 0; i < 2; ++i) {
                const int s = source->Alpha(c.rect.top + y, left + x + i);
                // From 4096 up a sample counts as fully opaque; below, it is shifted down by 4, so
                // 2000 becomes 125.
                in[(y * w + x + i) * 4 + 3] = static_cast<std::uint8_t>(s >= 4096 ? 255 : s >> 4);
            }
        }
    // The key gets a copy, so in keeps the source's alpha for the merge below.
    std::vector<std::uint8_t> work = in;
    COMPOSE_GREEN_Param block = c.block;
    block.pOrg = work.data();
    block.pDst = out.data();
    block.nW = static_cast<std::uint16_t>(w);
    block.nH = static_cast<std::uint16_t>(h);
    AeHost ae;
    // The key reads the host's in-data through this global during the call; it is cleared right
    // after.
    s_pCurrentInData = &ae.InData();
    COMPOSE_Options options{0};
    // ASSERT in a void helper returns from Reference on failure, leaving expected unwritten.
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&block, &options, 0), 0);
    s_pCurrentInData = nullptr;

    const Record& r = c.record;
    // Clip levels are percent of 255 rounded half up: 10 gives 26 and 90 gives 230; when both
    // round alike the lower rises by one, so hi − lo is never zero.
    const int lo0 = static_cast<int>(r.clipBlack * 255.0 / 100 + 0.5), hi = static_cast<int>(r.clipWhite * 255.0 / 100 + 0.5);
    const int lo = lo0 == hi ? lo0 + 1 : lo0;
    for (std::size_t i = 0; i < out.size(); i += 4) {
        // A pixel transparent in the source passes through unkeyed; elsewhere alpha is the smaller
        // of source and key.
        if (in[i + 3] == 0) {
            std::copy(&in[i], &in[i] + 4, &out[i]);
        } else {
            out[i + 3] = std::min(in[i + 3], out[i + 3]);
        }
        // Clipping runs only when a level leaves its default; with 26 and 230, alpha 128 becomes
        // 255 / 204 × 102 = 127.5, truncated to 127.
        if (r.clipBlack >= 1 || r.clipWhite <= 99) {
            const int a = out[i + 3];
            out[i + 3] = a <= lo ? 0 : a >= hi ? 255 : static_cast<std::uint8_t>(255.0f / float(hi - lo) * float(a - lo));
        }
        // The matte view shows alpha as grey on an opaque pixel.
        if (r.nView == 1) {
            out[i] = out[i + 1] = out[i + 2] = out[i + 3];
            out[i + 3] = 255;
        }
    }
    // Back to pairs; alpha returns to the frame's scale by a shift of 4, so 255 is stored as 4080.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            std::uint8_t pair[4];
            RefToYuyv(&out[(y * w + x) * 4], pair);
            for (int i = 0; i < 4; ++i) expected->SetSample(c.rect.top + y, (left + x) / 2, i, pair[i]);
            for (int i = 0; i < 2; ++i)
                expected->SetAlpha(c.rect.top + y, left + x + i, static_cast<std::uint16_t>(out[(y * w + x + i) * 4 + 3] << 4));
        }
}

// Key colour 45, 190, 75 and each paired setting go into both their copies; fields not set stay
// zero.
COMPOSE_GREEN_Param Block(int range, int shadow, int hueSkin, int hueBlue, int gray, int skin, int blue, int chroma,
                          int contract, int threshold, int irregular, int blurRadius, int blurValue) {
    COMPOSE_GREEN_Param b{};
    b.R1 = b.R2 = 45;
    b.G1 = b.G2 = 190;
    b.B1 = b.B2 = 75;
    b.nBGRange1 = b.nBGRange2 = static_cast<std::uint16_t>(range);
    b.nShadow1 = b.nShadow2 = static_cast<std::uint16_t>(shadow);
    b.nHueSkin1 = b.nHueSkin2 = static_cast<std::uint16_t>(hueSkin);
    b.nHueBlue1 = b.nHueBlue2 = static_cast<std::uint16_t>(hueBlue);
    b.nDespillGray1 = b.nDespillGray2 = static_cast<std::uint16_t>(gray);
    b.nDespillHueSkin1 = b.nDespillHueSkin2 = static_cast<std::uint16_t>(skin);
    b.nDespillHueBlue1 = b.nDespillHueBlue2 = static_cast<std::uint16_t>(blue);
    b.nChromaBlur = static_cast<std::uint16_t>(chroma);
    b.nContractMask = static_cast<std::uint16_t>(contract);
    b.nContractThreshold = static_cast<std::uint16_t>(threshold);
    b.bDeleteIrregular = irregular;
    b.nMaskBlurRadius = static_cast<std::uint16_t>(blurRadius);
    b.nMaskBlurValue = static_cast<std::uint16_t>(blurValue);
    return b;
}
}  // namespace

TEST_F(QuendrelHost, RegistersItsInformationThroughTheFirstRegistrar) {
    // The filter registers through the first registrar, not the second-generation one.
    EXPECT_FALSE(host.SecondGeneration());
    const EdiusHost::Info info = host.ReadInfo();
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.uniqueName, u"QUENDREL Green GPU v1.0");
    EXPECT_EQ(info.displayName, u"QUENDREL Green v1.0");
    EXPECT_EQ(info.category, u"\\QNV\\");
    EXPECT_EQ(info.description, u"High quality Chroma-Keyer");
    EXPECT_FALSE(info.vendor.empty());
    EXPECT_EQ(info.version, kVersion);
    EXPECT_FALSE(info.infoFlags.has_value());

    IUnknown* registered = host.RegisteredObject();
    EXPECT_TRUE(Offers(registered, kClassId));
    EXPECT_TRUE(Offers(registered, IID_ICtsPlugInInfo));
    // The registered object answers only the class and info interfaces; renderer and video filter
    // come with an instance.
    EXPECT_FALSE(Offers(registered, IID_ICtsPlugInRenderer));
    EXPECT_FALSE(Offers(registered, IID_ICtsPlugInVideoFilter));
    FilterInstance instance(host, nullptr);
    ASSERT_EQ(instance.Result(), S_OK);
    for (const IID* iid : {&IID_IUnknown, &kClassId, &IID_ICtsPlugInInfo, &IID_ICtsPlugInRenderer, &IID_ICtsPlugInVideoFilter})
        EXPECT_TRUE(Offers(instance.Get(), *iid));
    EXPECT_EQ(instance->GetCapabilities(), 33u);
    // A fresh instance saves exactly kDefaults.
    EXPECT_EQ(instance.Save(), BytesOf(kDefaults));
}

TEST_F(QuendrelHost, BlobsLoadAsTheirRecordOrTheDefaults) {
    // The reserved byte and every other byte as stored.
    Record stored{kVersion, 1, 10, 20, 30, 0xA5, 0, 80, 10, 90, 1, 3, 1, 4, 20, 1, 9, 60, -10, 25, 30, 40, 50, 70, 0};
    std::vector<std::uint8_t> longer = BytesOf(stored);
    // Two trailing bytes are ignored: the 90-byte blob loads as the record.
    longer.resize(longer.size() + 2, 0xEE);
    // Every value outside its dialog range: kept as stored, and saved back so.
    Record wild{kVersion, 5, 1, 2, 3, 0x5A, 7, 101, -5, 300, -1, 0, 2, 99, 51, 5, 70000, 101, -51, 51, -1, 101, 200, 100000, 2};
    using C = BlobCase;
    // No blob gives S_OK and the defaults; no data, 0 or 3 bytes give E_OUTOFMEMORY with the
    // defaults; 4 to 87 bytes give the defaults; 88 and more load the record.
    ExpectBlobsLoadAs({
        {"no blob", C::None, {}, S_OK, kDefaults},
        {"a buffer without data", C::NoData, {}, E_OUTOFMEMORY, kDefaults},
        {"0 bytes", C::Bytes, {}, E_OUTOFMEMORY, kDefaults},
        {"3 bytes", C::Bytes, BlobWithVersion(kVersion, 3), E_OUTOFMEMORY, kDefaults},
        {"4 bytes", C::Bytes, BlobWithVersion(kVersion, 4), S_OK, kDefaults},
        {"87 bytes", C::Bytes, BlobWithVersion(kVersion, 87), S_OK, kDefaults},
        {"88 bytes", C::Bytes, BytesOf(stored), S_OK, stored},
        {"90 bytes", C::Bytes, longer, S_OK, stored},
        {"an alpha-matte blob", C::Bytes, BlobWithVersion(0x00010014, 36), S_OK, kDefaults},
        {"another version", C::Bytes, BlobWithVersion(0x00010001, 88), S_OK, kDefaults},
        {"values out of range", C::Bytes, BytesOf(wild), S_OK, wild},
    });
}

// A stored setting outside its dialog range keys as the nearest value the key
// takes: the frame equals the one keyed with that value, with no error box, and
// the instance saves the setting back as it was stored.
TEST_F(QuendrelHost, StoredValuesOutOfRangeKeyAsTheNearestValueTheKeyTakes) {
    // The base keys green with Smooth BG off; each case changes only the fields it names.
    Record base = kDefaults;
    base.r = 45;
    base.g = 190;
    base.b = 75;
    base.smoothBG = 0;
    struct Case {
        const char* name;
        void (*stored)(Record&);
        void (*keysAs)(Record&);
    };
    // Each case pairs a stored change with the in-range record it must key like: 7 and −2 key as
    // switched on, Clip White INT32_MIN as −1, and a negative DeBlock Value as de-blocking off.
    const Case cases[] = {
        {"View 5 is Result", [](Record& r) { r.nView = 5; }, [](Record& r) { r.nView = 0; }},
        {"View -1 is Result", [](Record& r) { r.nView = -1; }, [](Record& r) { r.nView = 0; }},
        {"switches on with 7", [](Record& r) { r.smoothBG = 7, r.edgeBlur = -2; }, [](Record& r) { r.smoothBG = 1, r.edgeBlur = 1; }},
        {"Shadow 150", [](Record& r) { r.shadow = 150; }, [](Record& r) { r.shadow = 100; }},
        {"Shadow -7", [](Record& r) { r.shadow = -7; }, [](Record& r) { r.shadow = 0; }},
        {"hues far out", [](Record& r) { r.hueSkin = INT32_MAX, r.hueBlue = INT32_MIN; }, [](Record& r) { r.hueSkin = 50, r.hueBlue = -50; }},
        {"despill 250, -3, 300", [](Record& r) { r.despillGray = 250, r.despillSkin = -3, r.despillBlue = 300; },
         [](Record& r) { r.despillGray = 100, r.despillSkin = 0, r.despillBlue = 100; }},
        {"Screen Gain 1000", [](Record& r) { r.screenGain = 1000; }, [](Record& r) { r.screenGain = 100; }},
        {"Clip Black at the int limit", [](Record& r) { r.clipBlack = INT32_MAX; }, [](Record& r) { r.clipBlack = 100; }},
        {"Clip White at the int limit", [](Record& r) { r.clipWhite = INT32_MIN; }, [](Record& r) { r.clipWhite = -1; }},
        {"DeBlock Value -5", [](Record& r) { r.deBlocking = 1, r.deBlockValue = -5; }, [](Record& r) { r.deBlocking = 0; }},
        {"Contract Threshold 300", [](Record& r) { r.edgeContract = 1, r.contractThreshold = 300; },
         [](Record& r) { r.edgeContract = 1, r.contractThreshold = 255; }},
        {"Mask Blur Value 500, Radius -9", [](Record& r) { r.edgeBlur = 1, r.maskBlurValue = 500, r.maskBlurRadius = -9; },
         [](Record& r) { r.edgeBlur = 1, r.maskBlurValue = 100, r.maskBlurRadius = 0; }},
    };
    // One source serves every case; it is only read.
    HostVideoFrame* source = ScreenFrame();
    for (const Case& c : cases) {
        Record stored = base, keysAs = base;
        c.stored(stored);
        c.keysAs(keysAs);
        FilterInstance wild = Instance(stored), plain = Instance(keysAs);
        // The 0x33 fill lets the check below tell a keyed alpha plane from an untouched one.
        HostVideoFrame* a = HostVideoFrame::Create({W, H, 8, 6, true}, 0x33);
        HostVideoFrame* b = HostVideoFrame::Create({W, H, 8, 6, true}, 0x33);
        wild.Render(source, a, {0, 0, W, H});
        plain.Render(source, b, {0, 0, W, H});
        EXPECT_EQ(a->Bytes(), b->Bytes()) << c.name;
        EXPECT_EQ(a->AlphaBytes(), b->AlphaBytes()) << c.name;
        EXPECT_NE(a->AlphaBytes(), std::vector<std::uint8_t>(a->AlphaBytes().size(), 0x33)) << c.name << ": keyed";
        // No error box for any stored value out of range.
        EXPECT_TRUE(PluginErrorTexts().empty()) << c.name;
        // The out-of-range record is saved back byte for byte.
        EXPECT_EQ(wild.Save(), BytesOf(stored)) << c.name;
        a->Release();
        b->Release();
        // Clearing boxes keeps each case's check to its own.
        qnwin::ClearMessageBoxes();
    }
    source->Release();
}

TEST_F(QuendrelHost, KeyedFramesEqualTheReference) {
    Record result = kDefaults;
    result.r = 45;
    result.g = 190;
    result.b = 75;
    // The matte case switches every pass on with values off their defaults, Smooth BG off, clip
    // levels 10 and 90, and the matte view.
    Record matte = result;
    matte.nView = 1;
    matte.smoothBG = 0;
    matte.shadow = 80;
    matte.clipBlack = 10;
    matte.clipWhite = 90;
    matte.deBlocking = 1;
    matte.deBlockValue = 2;
    matte.edgeContract = 1;
    matte.contractMask = 3;
    matte.contractThreshold = 10;
    matte.edgeBlur = 1;
    matte.maskBlurRadius = 3;
    matte.maskBlurValue = 50;
    matte.hueSkin = 10;
    matte.hueBlue = -20;
    matte.despillGray = 30;
    matte.despillBlue = 40;
    matte.screenGain = 50;
    // The odd rectangle reuses the default block and checks the rounding to columns 4..60 and rows
    // 2..29.
    const KeyCase cases[] = {
        {"defaults, whole frame", result, Block(10, 100, 145, 290, 20, 10, 0, 0, 0, 0, 1, 0, 0), {0, 0, W, H}},
        {"every pass, clip, matte", matte, Block(15, 80, 150, 274, 30, 10, 20, 2, 3, 10, 0, 3, 50), {0, 0, W, H}},
        {"odd rectangle", result, Block(10, 100, 145, 290, 20, 10, 0, 0, 0, 0, 1, 0, 0), {3, 2, 61, 30}},
    };
    for (const KeyCase& c : cases) {
        FilterInstance instance = Instance(c.record);
        HostVideoFrame* source = ScreenFrame();
        HostVideoFrame* destination = HostVideoFrame::Create({W, H, 8, 6, true}, 0x33);
        // Expected starts with the same fill, so pixels outside the rectangle must stay 0x33 in
        // the rendered frame too.
        HostVideoFrame* expected = HostVideoFrame::Create({W, H, 8, 6, true}, 0x33);
        EXPECT_EQ(instance.Render(source, destination, c.rect), S_OK);
        Reference(source, expected, c);
        EXPECT_EQ(destination->Bytes(), expected->Bytes()) << c.name;
        EXPECT_EQ(destination->AlphaBytes(), expected->AlphaBytes()) << c.name;
        EXPECT_TRUE(PluginErrorTexts().empty()) << c.name;
        source->Release();
        destination->Release();
        expected->Release();
    }
}

TEST_F(QuendrelHost, SourceAlphaRowsAreReadWithTheSourcesOwnRowLength) {
    Record r = kDefaults;
    r.r = 45;
    r.g = 190;
    r.b = 75;
    FilterInstance instance = Instance(r);
    // Both sources hold the same picture; only their alpha row length differs, and the results
    // must match.
    HostVideoFrame* padded = ScreenFrame(14);  // the source's alpha rows are longer than the destination's
    HostVideoFrame* plain = ScreenFrame(0);
    HostVideoFrame* a = HostVideoFrame::Create({W, H, 8, 6, true}, 0);
    HostVideoFrame* b = HostVideoFrame::Create({W, H, 8, 6, true}, 0);
    instance.Render(padded, a, {0, 0, W, H});
    instance.Render(plain, b, {0, 0, W, H});
    EXPECT_EQ(a->AlphaBytes(), b->AlphaBytes());
    EXPECT_EQ(a->Bytes(), b->Bytes());
    for (HostVideoFrame* f : {padded, plain, a, b}) f->Release();
}

TEST_F(QuendrelHost, RectanglesRoundInwardToPixelPairs) {
    Record r = kDefaults;
    r.nView = 1;
    FilterInstance instance = Instance(r);  // black key: the matte of an opaque frame is white
    HostVideoFrame* source = ScreenFrame();
    HostVideoFrame* destination = HostVideoFrame::Create({W, H, 8, 6, true}, 0x33);
    // Columns 3..9 on row 10 round to 4..7; there alpha is 255 << 4 = 4080 and white's luma
    // (220·255 + 4080) / 255 = 236, while outside the fill stays.
    instance.Render(source, destination, {3, 10, 9, 11});
    for (int x = 0; x < W; ++x) {
        const bool inside = x >= 4 && x < 8;
        EXPECT_EQ(destination->Alpha(10, x), inside ? 4080 : 0x3333) << x;
        // Pixel x's luma is sample 0 of pair x/2 for even x and sample 2 for odd x.
        EXPECT_EQ(destination->Sample(10, x / 2, 2 * (x & 1)), inside ? 236 : 0x33) << x;
    }
    const std::vector<std::uint8_t> before = destination->Bytes();
    instance.Render(source, destination, {3, 0, 5, H});  // rounds to 4..4: nothing
    EXPECT_EQ(destination->Bytes(), before);
    source->Release();
    destination->Release();
}

// Every 10-bit frame is refused and left untouched; the box comes once per instance.
TEST_F(QuendrelHost, TenBitFramesAreRefusedWithOneMessagePerInstance) {
    // Three renders on one instance and two on another give two boxes, one per instance.
    FilterInstance first(host, nullptr), second(host, nullptr);
    HostVideoFrame* source = HostVideoFrame::Create({W, H, 10, 0, true}, 0x40);
    HostVideoFrame* destination = HostVideoFrame::Create({W, H, 10, 0, true}, 0x11);
    for (FilterInstance* instance : {&first, &first, &first, &second, &second}) {
        // The refusal still answers S_OK and writes nothing.
        EXPECT_EQ(instance->Render(source, destination, {0, 0, W, H}), S_OK);
        EXPECT_EQ(destination->Bytes(), std::vector<std::uint8_t>(destination->Bytes().size(), 0x11));
        EXPECT_EQ(destination->AlphaBytes(), std::vector<std::uint8_t>(destination->AlphaBytes().size(), 0x11));
    }
    EXPECT_EQ(PluginErrorTexts(),
              (std::vector<std::string>{"QUENDREL keys 8-bit frames only.", "QUENDREL keys 8-bit frames only."}));
    source->Release();
    destination->Release();
}

TEST_F(QuendrelHost, SourceViewIsTheHostsCopy) {
    Record r = kDefaults;
    // View 2 is Source: the host copies the frame and nothing is keyed.
    r.nView = 2;
    FilterInstance instance = Instance(r);
    HostVideoFrame* source = ScreenFrame();
    HostVideoFrame* destination = HostVideoFrame::Create({W, H, 8, 6, true}, 0);
    host.ClearEvents();
    instance.Render(source, destination, {0, 0, W, H});
    EXPECT_EQ(destination->Bytes(), source->Bytes());
    EXPECT_EQ(destination->AlphaBytes(), source->AlphaBytes());
    std::vector<std::string> copies;
    for (const HostEvent& e : host.Events())
        if (e.what == "copy") copies.push_back(e.detail);
    // One copy request for the whole frame.
    EXPECT_EQ(copies, std::vector<std::string>{"mode 3 lines 0,1"});

    // A failing copy and, on a second instance, a failing copy service each give their text, in
    // that order.
    host.FailCopyPixels();
    instance.Render(source, destination, {0, 0, W, H});
    host.ClearFaults();
    FilterInstance other = Instance(r);
    host.FailService(IID_ICtsPixCopy);
    other.Render(source, destination, {0, 0, W, H});
    EXPECT_EQ(PluginErrorTexts(), (std::vector<std::string>{"Failed to Copy.", "Failed to GetPixCopy."}));
    source->Release();
    destination->Release();
}

TEST_F(QuendrelHost, AMovedLineOffsetIsHandedBackUnrendered) {
    FilterInstance instance(host, nullptr);
    HostVideoFrame* source = ScreenFrame();
    HostVideoFrame* destination = HostVideoFrame::Create({W, H, 8, 6, true}, 0x11);
    // The host answers the line ranges so the offset moves; the filter hands 2,1 back and renders
    // nothing.
    host.ScriptLineRanges({{2, 1}, {0, 1}});
    host.ClearEvents();
    instance.Render(source, destination, {0, 0, W, H});
    std::vector<std::string> log;
    for (const HostEvent& e : host.Events())
        if (e.what == "negotiate") log.push_back(e.detail);
    EXPECT_EQ(log, (std::vector<std::string>{"0,1 -> 2,1", "2,1 -> 0,1"}));
    EXPECT_EQ(destination->Bytes(), std::vector<std::uint8_t>(destination->Bytes().size(), 0x11));
    source->Release();
    destination->Release();
}
