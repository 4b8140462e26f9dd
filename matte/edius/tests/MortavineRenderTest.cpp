// The alpha-matte render, driven by the host in-process so that its error boxes
// and its module lock are in reach.
#include "EdiusInstance.h"
#include "MatteCoreNeutral.h"
#include "MortavineFilter.h"
#include "MortavineRender.h"
#include "YUYV8.h"
#include "win_standin.h"
#include "win_system.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
extern "C" int StartMortavine(ICtsPlugInServiceFactory* f) { return CMortavineVideoFilter::Startup(f); }
extern "C" int StopMortavine() { return 1; }

constexpr int W = 64, H = 48;
// A plain green sheet with one object on it.
constexpr std::uint8_t kSheet[4] = {120, 70, 120, 60};
constexpr std::uint8_t kObject[4] = {90, 190, 90, 170};
bool InObject(int x, int y) { return x >= 20 && x < 42 && y >= 14 && y < 34; }

struct FrameSpec {
    int bits = 8;
    bool alpha = true;
    int alphaPadding = 0;
};

// The sheet frame; 10-bit samples carry the 8-bit value in their top bits and
// noise in the two low bits. The alpha plane holds `alphaAt(x, y)`.
HostVideoFrame* SheetFrame(const FrameSpec& spec, std::uint16_t (*alphaAt)(int, int) = nullptr) {
    HostVideoFrame* f = HostVideoFrame::Create({W, H, spec.bits, 4, spec.alpha, spec.alphaPadding});
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < W / 2; ++k)
            for (int i = 0; i < 4; ++i) {
                const std::uint8_t v = InObject(2 * k, y) ? kObject[i] : kSheet[i];
                f->SetSample(y, k, i, spec.bits == 10 ? static_cast<std::uint16_t>(v << 2 | ((k + y + i) & 3)) : v);
            }
    if (spec.alpha)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) f->SetAlpha(y, x, alphaAt ? alphaAt(x, y) : 4096);
    return f;
}

CVideoFilterParameter Params(int view, int matting) {
    CVideoFilterParameter p{};
    SetMortavineDefaults(p);
    p.nVersion = kMortavineVersion;
    p.nView = view;
    p.nMatting = matting;
    std::uint8_t bgra[8];
    yuyv::PairToBgra(kSheet, bgra);
    p.nKeyB = bgra[0];
    p.nKeyG = bgra[1];
    p.nKeyR = bgra[2];
    p.nBlockSize = 8;
    p.nScreenArea = 50;
    p.nExpandMask = 0;
    return p;
}

// The matte the core makes of the sheet frame, after the pair rule: its alpha bytes.
std::vector<std::uint8_t> CoreMatte(const CVideoFilterParameter& p, bool alphaPlane) {
    std::vector<std::uint8_t> in(W * H * 4), out(W * H * 4);
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < W / 2; ++k) yuyv::PairToBgra(InObject(2 * k, y) ? kObject : kSheet, &in[(y * W + 2 * k) * 4]);
    (void)alphaPlane;  // the plane of these frames is opaque (4096), as is a frame without one
    MatteCoreParams core{1, p.nMatting == 0 ? 1 : 2, {{double(p.nBlockSize), double(p.nKeyingThreshold), double(p.nScreenArea), p.nFGObjectCount, double(p.nExpandMask)}, {}}};
    const std::uint8_t key[4] = {p.nKeyB, p.nKeyG, p.nKeyR, 0};
    MatteRect sheet{};
    EXPECT_TRUE(RenderAutoClip({out.data(), W * 4, W, H, 0, 0}, sheet, {in.data(), W * 4, W, H, 0, 0}, core, key, 1.0, nullptr));
    HarmonisePairs(out.data(), in.data(), W, H);
    std::vector<std::uint8_t> alpha(W * H);
    for (int i = 0; i < W * H; ++i) alpha[i] = out[4 * i + 3];
    return alpha;
}

class MortavineRender : public ::testing::Test {
protected:
    void SetUp() override {
        qnwin::ClearMessageBoxes();
        host.StartInProcess(&StartMortavine, &StopMortavine);
        ASSERT_EQ(host.StartupResult(), 1);
    }
    void TearDown() override {
        host.Unload();
        EXPECT_EQ(MortavineModule().GetLockCount(), 0);
    }
    FilterInstance Instance(const CVideoFilterParameter& p) {
        HostParameterBuffer* blob = MakeBlob(host, BytesOf(p));
        FilterInstance instance(host, blob);
        blob->Release();
        return instance;
    }
    EdiusHost host;
};

struct Frames {
    HostVideoFrame *src, *dst;
    Frames(HostVideoFrame* s, HostVideoFrame* d) : src(s), dst(d) {}
    ~Frames() {
        src->Release();
        dst->Release();
    }
};
const CtsRect kWhole{0, 0, W, H};
}  // namespace

TEST_F(MortavineRender, TheMatteIsTheCoresOnEightAndTenBitFrames) {
    struct Case {
        int bits, matting;
        bool alpha;
    };
    for (const Case c : {Case{8, 0, true}, Case{10, 0, true}, Case{8, 0, false}, Case{10, 1, true}, Case{8, 1, false}}) {
        const CVideoFilterParameter p = Params(0, c.matting);
        FilterInstance instance = Instance(p);
        Frames f(SheetFrame({c.bits, c.alpha}), HostVideoFrame::Create({W, H, c.bits, 4, true}, 0));
        ASSERT_EQ(instance.Render(f.src, f.dst, kWhole), S_OK);
        const std::vector<std::uint8_t> expected = CoreMatte(p, c.alpha);
        int cleared = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                ASSERT_EQ(f.dst->Alpha(y, x), expected[y * W + x] << 4) << c.bits << "-bit " << x << "," << y;
                cleared += expected[y * W + x] == 0;
            }
        if (c.matting == 0) {
            EXPECT_GT(cleared, W * H / 2);  // the sheet is cleared, the object kept
        }
        EXPECT_EQ(f.dst->Bytes(), f.src->Bytes()) << "Result keeps the source colour";
        EXPECT_TRUE(PluginErrorTexts().empty());
    }
}

TEST_F(MortavineRender, PairsAreNeverHalfCleared) {
    struct Case {
        std::uint8_t a0, a1, s0, s1, out0, out1;
    };
    const Case cases[] = {
        {0, 200, 255, 255, 0, 0},
        {0, 200, 0, 255, 0, 200},  // the first pixel was transparent already
        {200, 0, 255, 255, 0, 0},
        {200, 0, 255, 0, 200, 0},
        {0, 0, 255, 255, 0, 0},
        {9, 200, 255, 255, 9, 200},
    };
    for (const Case& c : cases) {
        std::uint8_t matte[12] = {0, 0, 0, c.a0, 0, 0, 0, c.a1, 0, 0, 0, 0};  // an odd third pixel is left alone
        const std::uint8_t source[12] = {0, 0, 0, c.s0, 0, 0, 0, c.s1, 0, 0, 0, 255};
        HarmonisePairs(matte, source, 3, 1);
        EXPECT_EQ(matte[3], c.out0);
        EXPECT_EQ(matte[7], c.out1);
        EXPECT_EQ(matte[11], 0);
    }
}

TEST_F(MortavineRender, MatteAndSourceViews) {
    for (int bits : {8, 10}) {
        FilterInstance matte = Instance(Params(1, 0));
        Frames m(SheetFrame({bits, true}), HostVideoFrame::Create({W, H, bits, 4, true}, 0));
        matte.Render(m.src, m.dst, kWhole);
        const std::vector<std::uint8_t> expected = CoreMatte(Params(1, 0), true);
        const int shift = bits == 10 ? 2 : 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                ASSERT_EQ(m.dst->Alpha(y, x), 4080);
                const std::uint8_t grey[8] = {expected[y * W + (x & ~1)], expected[y * W + (x & ~1)], expected[y * W + (x & ~1)], 255,
                                              expected[y * W + (x | 1)], expected[y * W + (x | 1)], expected[y * W + (x | 1)], 255};
                std::uint8_t pair[4];
                yuyv::BgraToPair(grey, pair);
                ASSERT_EQ(m.dst->Sample(y, x / 2, 2 * (x & 1)), pair[2 * (x & 1)] << shift) << bits << "-bit " << x << "," << y;
            }
    }
    // Source: the colour through the host's copy, the alpha requantised.
    FilterInstance source = Instance(Params(2, 0));
    Frames s(SheetFrame({8, true}, [](int x, int y) { return static_cast<std::uint16_t>(x * 97 + y * 13 + (x == 5 ? 60000 : 0)); }),
             HostVideoFrame::Create({W, H, 8, 4, true}, 0));
    host.ClearEvents();
    source.Render(s.src, s.dst, kWhole);
    EXPECT_EQ(s.dst->Bytes(), s.src->Bytes());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint16_t in = s.src->Alpha(y, x);
            ASSERT_EQ(s.dst->Alpha(y, x), in >= 4096 ? 4080 : in >> 4 << 4) << x << "," << y;
        }
    bool copied = false;
    for (const HostEvent& e : host.Events()) copied |= e.what == "copy" && e.detail == "mode 1 lines 0,1";
    EXPECT_TRUE(copied);
}

TEST_F(MortavineRender, SourceAlphaRowsAreReadWithTheSourcesOwnRowLength) {
    FilterInstance source = Instance(Params(2, 0));
    // The source's alpha rows are longer than the destination's.
    Frames f(SheetFrame({8, true, 10}, [](int x, int y) { return static_cast<std::uint16_t>(((x + y) % 2) * 4096 + y * 16); }),
             HostVideoFrame::Create({W, H, 8, 4, true, 0}, 0));
    source.Render(f.src, f.dst, kWhole);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            ASSERT_EQ(f.dst->Alpha(y, x), (x + y) % 2 ? 4080 : y * 16) << x << "," << y;
        }
}

TEST_F(MortavineRender, FailuresAreShownAndLeaveTheDestination) {
    FilterInstance result = Instance(Params(0, 0));
    {
        host.FailService(IID_ICtsPixCopy);
        Frames f(SheetFrame({8, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        EXPECT_EQ(result.Render(f.src, f.dst, kWhole), S_OK);
        EXPECT_EQ(PluginErrorTexts(), std::vector<std::string>{"Failed to GetPixCopy."});
        EXPECT_EQ(f.dst->AlphaBytes(), std::vector<std::uint8_t>(f.dst->AlphaBytes().size(), 0x11));
        host.ClearFaults();
        qnwin::ClearMessageBoxes();
    }
    {
        Frames f(SheetFrame({10, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        EXPECT_EQ(result.Render(f.src, f.dst, kWhole), S_OK);
        EXPECT_EQ(PluginErrorTexts(), std::vector<std::string>{"The source and destination frames differ in format."});
        EXPECT_EQ(f.dst->Bytes(), std::vector<std::uint8_t>(f.dst->Bytes().size(), 0x11));
        qnwin::ClearMessageBoxes();
    }
    {
        void* p = nullptr;
        ASSERT_EQ(result->QueryInterface(IID_ICtsPlugInVideoFilter, &p), S_OK);
        auto* filter = static_cast<ICtsPlugInVideoFilter*>(p);
        Frames f(SheetFrame({8, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        EXPECT_EQ(filter->RenderFrame(f.src, f.dst, &kWhole, 0, 0, {0, 1}, 0, nullptr), S_OK);
        EXPECT_EQ(PluginErrorTexts(), std::vector<std::string>{"Render Context is NULL."});
        EXPECT_EQ(filter->DestroyRenderContext(nullptr), E_POINTER);
        EXPECT_EQ(filter->CreateRenderContext(nullptr, 1, nullptr), E_POINTER);
        filter->Release();
    }
}

TEST_F(MortavineRender, TheLineRangeIsNegotiatedAndHandedBack) {
    FilterInstance result = Instance(Params(0, 0));
    {
        Frames f(SheetFrame({8, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        host.ClearEvents();
        result.Render(f.src, f.dst, kWhole, {0, 2});
        std::vector<std::string> log;
        for (const HostEvent& e : host.Events())
            if (e.what == "negotiate" || e.what == "bind") log.push_back(e.what + " " + e.detail);
        EXPECT_EQ(log, (std::vector<std::string>{"bind 3 object 2", "negotiate 0,2 -> 0,2", "negotiate 0,2 -> 0,2", "bind 0 null 0"}));
    }
    {
        // The host moves the offset: it is handed the pair once more and nothing is rendered.
        Frames f(SheetFrame({8, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        host.ScriptLineRanges({{1, 2}, {0, 1}});
        host.ClearEvents();
        result.Render(f.src, f.dst, kWhole, {0, 2});
        std::vector<std::string> log;
        for (const HostEvent& e : host.Events())
            if (e.what == "negotiate") log.push_back(e.detail);
        EXPECT_EQ(log, (std::vector<std::string>{"0,2 -> 1,2", "1,2 -> 0,1"}));
        EXPECT_EQ(f.dst->AlphaBytes(), std::vector<std::uint8_t>(f.dst->AlphaBytes().size(), 0x11));
        EXPECT_TRUE(PluginErrorTexts().empty());
    }
    {
        // Without the render-context service there is nothing to negotiate with: nothing is rendered.
        host.FailService(IID_ICtsRenderContextService);
        Frames f(SheetFrame({8, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        EXPECT_EQ(result.Render(f.src, f.dst, kWhole), S_OK);
        EXPECT_EQ(f.dst->AlphaBytes(), std::vector<std::uint8_t>(f.dst->AlphaBytes().size(), 0x11));
    }
}

// Every memory failure of a frame shows its text and leaves the destination as
// it was: image A, the 8-bit copy of a 10-bit frame and image B from the process
// heap, and the matte's own memory (its working image, the first allocation
// RenderAutoClip makes "from RGB").
TEST_F(MortavineRender, OutOfMemoryIsShownAndLeavesTheDestination) {
    struct Case {
        const char* name;
        int bits;
        int heapAlloc;  // the n-th heap allocation of the frame fails
        const char* text;
    };
    const Case cases[] = {
        {"image A", 8, 1, "There is not enough free memory."},
        {"image B", 8, 2, "There is not enough free memory."},
        {"the matte's memory", 8, 3, "Mortavine failed. There is not enough free memory."},
        {"the 8-bit copy of a 10-bit frame", 10, 2, "There is not enough free memory."},
        {"image B of a 10-bit frame", 10, 3, "There is not enough free memory."},
        {"the matte's memory, 10-bit", 10, 4, "Mortavine failed. There is not enough free memory."},
    };
    FilterInstance result = Instance(Params(0, 0));
    for (const Case& c : cases) {
        Frames f(SheetFrame({c.bits, true}), HostVideoFrame::Create({W, H, c.bits, 4, true}, 0x11));
        qnwin::ClearMessageBoxes();
        qnwin::InjectFault({qnwin::Call::HeapAlloc, "", c.heapAlloc - 1, 1});
        EXPECT_EQ(result.Render(f.src, f.dst, kWhole), S_OK) << c.name;
        qnwin::ClearFaults();
        EXPECT_EQ(PluginErrorTexts(), std::vector<std::string>{c.text}) << c.name;
        EXPECT_EQ(f.dst->Bytes(), std::vector<std::uint8_t>(f.dst->Bytes().size(), 0x11)) << c.name;
        EXPECT_EQ(f.dst->AlphaBytes(), std::vector<std::uint8_t>(f.dst->AlphaBytes().size(), 0x11)) << c.name;
    }
}

// The pair rule through the filter, on a frame where it decides: a matte "from
// Alpha" in cells of one pixel clears every pixel whose alpha is at most 128
// (keying threshold 127). The object's alpha is 255 over columns 21..42 of rows
// 10..29, with a fringe of alpha 100 in columns 20 and 43: the matte clears the
// fringe, and so half clears the pairs 20/21 and 42/43, whose other pixels the
// rule then clears too (their partners' source was not transparent). What is
// left: columns 22..41 of rows 10..29, at 255, written as 4080.
TEST_F(MortavineRender, PairsHalfClearedByTheMatteAreClearedThroughTheFilter) {
    CVideoFilterParameter p = Params(0, 1);
    p.nBlockSize = 1;
    p.nKeyingThreshold = 127;
    p.nExpandMask = 0;
    p.nFGObjectCount = 1;
    p.nScreenArea = 90;
    FilterInstance instance = Instance(p);
    const auto alpha = [](int x, int y) -> std::uint16_t {
        if (y < 10 || y >= 30) return 0;
        if (x >= 21 && x <= 42) return 4096;
        return x == 20 || x == 43 ? 100 << 4 : 0;
    };
    for (int bits : {8, 10}) {
        Frames f(SheetFrame({bits, true}, alpha), HostVideoFrame::Create({W, H, bits, 4, true}, 0x11));
        ASSERT_EQ(instance.Render(f.src, f.dst, kWhole), S_OK);
        EXPECT_TRUE(PluginErrorTexts().empty());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool kept = y >= 10 && y < 30 && x >= 22 && x <= 41;
                ASSERT_EQ(f.dst->Alpha(y, x), kept ? 4080 : 0) << bits << "-bit " << x << "," << y;
            }
    }
}

// A stored setting outside its dialog range: View 7 is Result, Matting 3 is
// "from Alpha", and sizes and counts far out of range render (by the matte's own
// rules for them) without an error.
TEST_F(MortavineRender, StoredValuesOutOfRangeRenderByTheirRules) {
    struct Case {
        const char* name;
        void (*stored)(CVideoFilterParameter&);
        void (*rendersAs)(CVideoFilterParameter&);
    };
    const Case cases[] = {
        {"View 7 is Result", [](CVideoFilterParameter& q) { q.nView = 7; }, [](CVideoFilterParameter& q) { q.nView = 0; }},
        {"View -2 is Result", [](CVideoFilterParameter& q) { q.nView = -2; }, [](CVideoFilterParameter& q) { q.nView = 0; }},
        {"Matting 3 is from Alpha", [](CVideoFilterParameter& q) { q.nMatting = 3; }, [](CVideoFilterParameter& q) { q.nMatting = 1; }},
        {"Block Size -4 is 1", [](CVideoFilterParameter& q) { q.nBlockSize = -4; }, [](CVideoFilterParameter& q) { q.nBlockSize = 1; }},
        {"every size at the int limits",
         [](CVideoFilterParameter& q) {
             q.nScreenArea = INT32_MIN, q.nKeyingThreshold = INT32_MAX, q.nExpandMask = INT32_MAX,
             q.nFGObjectCount = INT32_MIN, q.nBlockSize = INT32_MAX;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        CVideoFilterParameter stored = Params(0, 0), plain = Params(0, 0);
        c.stored(stored);
        if (c.rendersAs) c.rendersAs(plain);
        FilterInstance wild = Instance(stored), same = Instance(plain);
        Frames a(SheetFrame({8, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        Frames b(SheetFrame({8, true}), HostVideoFrame::Create({W, H, 8, 4, true}, 0x11));
        wild.Render(a.src, a.dst, kWhole);
        same.Render(b.src, b.dst, kWhole);
        EXPECT_TRUE(PluginErrorTexts().empty()) << c.name;
        EXPECT_NE(a.dst->AlphaBytes(), std::vector<std::uint8_t>(a.dst->AlphaBytes().size(), 0x11)) << c.name;
        if (c.rendersAs) {
            EXPECT_EQ(a.dst->Bytes(), b.dst->Bytes()) << c.name;
            EXPECT_EQ(a.dst->AlphaBytes(), b.dst->AlphaBytes()) << c.name;
        }
        EXPECT_EQ(wild.Save(), BytesOf(stored)) << c.name;
        qnwin::ClearMessageBoxes();
    }
}
