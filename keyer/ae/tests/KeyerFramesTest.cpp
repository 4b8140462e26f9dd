// Frames keyed through the loaded plug-ins, against the independent reference.
#include "KeyerReference.h"

#include <algorithm>

namespace keyer_test {
namespace {

// One parameter set: which build to load, which host application it runs under, and whether frames
// are 16-bit (Argb64) or 8-bit (Argb32).
struct FrameCase {
    const Build* build;
    AeHost::App app;
    bool deep;
};

// Each test gets a loaded, started plug-in set to key its own screen colour; FrameCases gives the
// combinations it runs under.
class KeyedFrames : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        e_ = Load(*GetParam().build, GetParam().app);
        ASSERT_TRUE(e_);
        StartUp(*e_);
        UseScreenKey(*e_, screen());
    }
    void TearDown() override {
        // e_ is null if Load failed and the ASSERT in SetUp returned early, so shutdown is skipped
        // then.
        if (e_) ShutDown(*e_);
    }
    Screen screen() const { return GetParam().build->screen; }
    AeWorld::Format format() const { return GetParam().deep ? AeWorld::Format::Argb64 : AeWorld::Format::Argb32; }

    // Renders a 16 x 12 frame (padded rows, an origin) and compares it with the reference.
    template <class Px>
    void Expect(const KeySettings& k, const Finish& f) {
        // Both worlds have padded rows and the origin {5, 7}; the output's 8 padding bytes per row
        // are checked after the render.
        AeWorld in(format(), 16, 12, 24, {5, 7}), out(format(), 16, 12, 8, {5, 7});
        FillFrame(in, screen());
        ASSERT_EQ(e_->Render(in, out), 0);
        // The reference keys the same input independently with the given key settings and
        // finishing steps; FirstDifference returns -1 when no pixel differs.
        const auto want = Reference<Px>(*e_, screen(), in, k, f);
        const auto got = Pixels<Px>(out);
        EXPECT_EQ(FirstDifference(got, want), -1);
        // The padding must still read zero: the render may write only the 16 pixels of each row.
        for (A_long y = 0; y < 12; ++y)
            for (int b = 0; b < 8; ++b) ASSERT_EQ(out.Padding(y)[b], 0) << "row padding written";
    }
    // Calls f with a default pixel of the frame's depth, so a generic lambda can take its type
    // through decltype and instantiate Expect for 8- or 16-bit pixels.
    template <class F>
    void ForDepth(F&& f) {
        if (GetParam().deep)
            f(PF_Pixel16{});
        else
            f(PF_Pixel{});
    }

    std::unique_ptr<AeEffectHost> e_;
};

TEST_P(KeyedFrames, TheMainKeyEqualsTheDriverWithWriteBackAndMerge) {
    ForDepth([&](auto px) { Expect<decltype(px)>(DefaultKey(screen()), {}); });
    // The key did key: the screen came out transparent somewhere.
    AeWorld in(format(), 16, 12), out(format(), 16, 12);
    FillFrame(in, screen());
    ASSERT_EQ(e_->Render(in, out), 0);
    // 32768 is the 16-bit channel maximum in After Effects and 255 the 8-bit one, so any lower
    // alpha at pixel (0, 1) means the key made it partly transparent.
    const bool keyedSomewhere = GetParam().deep ? out.P16(0, 1).alpha < 32768 : out.P8(0, 1).alpha < 255;
    EXPECT_TRUE(keyedSomewhere);
}

TEST_P(KeyedFrames, EveryPassAtHalfResolution) {
    // Radii halved and rounded half up (3 -> 2); threshold and blur value are not scaled.
    e_->SetDownsample({1, 2}, {1, 2});
    // Checkboxes 9, 13 and 18 let sliders 10, 14 and 15, and 19 and 20 through; they match
    // chromaBlur, contractMask and contractThreshold, and maskBlurRadius and maskBlurValue, as set
    // in k below.
    SetCheckbox(*e_, 9, true);
    SetSlider(*e_, 10, 3);
    SetCheckbox(*e_, 13, true);
    SetSlider(*e_, 14, 3);
    SetSlider(*e_, 15, 20);
    SetCheckbox(*e_, 18, true);
    SetSlider(*e_, 19, 3);
    SetSlider(*e_, 20, 40);
    KeySettings k = DefaultKey(screen());
    // A radius of 3 at half resolution is 3 / 2 = 1.5, + 0.5 = 2.0, so 2; 20 and 40 pass unscaled.
    k.chromaBlur = 2, k.contractMask = 2, k.contractThreshold = 20, k.maskBlurRadius = 2, k.maskBlurValue = 40;
    ForDepth([&](auto px) { Expect<decltype(px)>(k, {}); });
}

TEST_P(KeyedFrames, ClipBlackAndWhiteAtFiftyGiveAHardMatte) {
    // Worked levels: 8-bit 50 x 255 / 100 = 127.5, + 0.5 gives 128; 16-bit 50 x 32768 / 100 =
    // 16384, + 0.5 truncates to 16384.
    SetSlider(*e_, 6, 50);
    SetSlider(*e_, 7, 50);
    const int level = GetParam().deep ? 16384 : 128;  // int(50 x M / 100 + 0.5)
    ForDepth([&](auto px) { Expect<decltype(px)>(DefaultKey(screen()), {level, level, false}); });
}

TEST_P(KeyedFrames, MatteViewShowsTheClippedAlpha) {
    SetPopup(*e_, 2, 2);
    SetSlider(*e_, 6, 10);
    SetSlider(*e_, 7, 90);
    const int M = GetParam().deep ? 32768 : 255;
    // For 8-bit, 10% is 25.5 + 0.5 = 26 and 90% is 229.5 + 0.5 = 230; for 16-bit, 3276.8 + 0.5
    // gives 3277 and 29491.2 + 0.5 gives 29491. The third Finish field is true here, with the
    // matte view on, and false in the test above.
    const int lo = static_cast<int>(10.0 * M / 100 + 0.5), hi = static_cast<int>(90.0 * M / 100 + 0.5);
    ForDepth([&](auto px) { Expect<decltype(px)>(DefaultKey(screen()), {lo, hi, true}); });
}

TEST_P(KeyedFrames, ViewSourceIsThePlainCopy) {
    SetPopup(*e_, 2, 1);
    // The input has padded rows and the output none, so the comparison is by pixels, not raw
    // bytes.
    AeWorld in(format(), 10, 6, 4), out(format(), 10, 6);
    FillFrame(in, screen());
    ASSERT_EQ(e_->Render(in, out), 0);
    ForDepth([&](auto px) {
        using Px = decltype(px);
        EXPECT_EQ(FirstDifference(Pixels<Px>(out), Pixels<Px>(in)), -1);
    });
}

// With a black key nothing is keyed, so every output pixel is opaque with red, green and blue all
// equal to the input pixel's alpha.
TEST_P(KeyedFrames, MatteViewWithABlackKeyShowsTheInputAlphaUnkeyed) {
    SetPopup(*e_, 2, 2);
    SetKeyColor(*e_, 0, 0, 0);
    AeWorld in(format(), 10, 6), out(format(), 10, 6);
    FillFrame(in, screen());
    ASSERT_EQ(e_->Render(in, out), 0);
    for (A_long x = 0; x < 10; ++x) {
        if (GetParam().deep) {
            const PF_Pixel16 p = out.P16(x, 2), q = in.P16(x, 2);
            EXPECT_TRUE(p.alpha == 32768 && p.red == q.alpha && p.green == q.alpha && p.blue == q.alpha) << x;
        } else {
            const PF_Pixel p = out.P8(x, 2), q = in.P8(x, 2);
            EXPECT_TRUE(p.alpha == 255 && p.red == q.alpha && p.green == q.alpha && p.blue == q.alpha) << x;
        }
    }
}

// ---- the pre-render's rectangles (After Effects) ----

// The part of a world inside `rect` (layer coordinates), as a world of its own.
std::unique_ptr<AeWorld> PartOf(AeWorld& w, PF_LRect rect) {
    // Maps layer coordinates to world pixels by subtracting the world's origin; the part takes the
    // rectangle's top-left as its origin, so its pixels keep their layer coordinates.
    const PF_Point o = w.World().origin;
    auto part = std::make_unique<AeWorld>(w.GetFormat(), rect.right - rect.left, rect.bottom - rect.top, 0,
                                          PF_Point{rect.left, rect.top});
    for (A_long y = rect.top; y < rect.bottom; ++y)
        for (A_long x = rect.left; x < rect.right; ++x) {
            if (w.GetFormat() == AeWorld::Format::Argb64)
                part->P16(x - rect.left, y - rect.top) = w.P16(x - o.h, y - o.v);
            else
                part->P8(x - rect.left, y - rect.top) = w.P8(x - o.h, y - o.v);
        }
    return part;
}

bool Same(const PF_LRect& a, const PF_LRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The effect asks for the output's area of its input and says it produces
// what the layer gives of it; the host renders just that: the keyed input
// part there, transparent black elsewhere in the output, and nothing at all
// when the layer gives nothing of the request.
TEST(KeyerPreRender, TheResultIsWhatTheLayerGivesOfTheRequest) {
    struct Case {
        const char* what;
        A_long inW, inH;
        PF_Point inOrigin;
        A_long outW, outH;
        PF_Point outOrigin;
        bool half;            // downsampled 1/2 both ways (worlds at that resolution)
        PF_LRect result;      // expected, layer coordinates; empty: nothing rendered
        PF_LRect maxResult;
    };
    // Worked cases: a 12 x 8 output at (3, 4) covers layer x 3 to 15 and y 4 to 12, all inside the
    // 20 x 14 input, so the result is {3, 4, 15, 12}; an input at (-4, -2) spans -4 to 6 by -2 to
    // 6 and meets the output at {0, 0, 6, 6}; an output at (20, 20) misses the 8 x 6 input, so
    // nothing is rendered. The max result is the whole input each time.
    const Case cases[] = {
        {"input bigger than output", 20, 14, {0, 0}, 12, 8, {3, 4}, false, {3, 4, 15, 12}, {0, 0, 20, 14}},
        {"output bigger than input", 6, 5, {0, 0}, 9, 8, {0, 0}, false, {0, 0, 6, 5}, {0, 0, 6, 5}},
        {"origins", 10, 8, {-4, -2}, 10, 8, {0, 0}, false, {0, 0, 6, 6}, {-4, -2, 6, 6}},
        {"downsampled", 20, 14, {0, 0}, 12, 8, {3, 4}, true, {3, 4, 15, 12}, {0, 0, 20, 14}},
        {"output beside the layer", 8, 6, {0, 0}, 8, 6, {20, 20}, false, {0, 0, 0, 0}, {0, 0, 8, 6}},
    };
    // Every case for both builds and both depths, each on a freshly loaded plug-in.
    for (const Build* b : {&kGreen, &kBlue})
        for (AeWorld::Format format : {AeWorld::Format::Argb32, AeWorld::Format::Argb64})
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << b->name << c.what << (format == AeWorld::Format::Argb64 ? " 16" : " 8"));
                auto e = Load(*b, AeHost::App::AfterEffects);
                ASSERT_TRUE(e);
                StartUp(*e);
                UseScreenKey(*e, b->screen);
                KeySettings k = DefaultKey(b->screen);
                if (c.half) {
                    // The pixel radii are halved, the rectangles are not.
                    e->SetDownsample({1, 2}, {1, 2});
                    SetCheckbox(*e, 9, true);
                    SetSlider(*e, 10, 3);
                    k.chromaBlur = 2;
                }
                AeWorld in(format, c.inW, c.inH, 8, c.inOrigin), out(format, c.outW, c.outH, 4, c.outOrigin);
                FillFrame(in, b->screen);
                const bool deep = format == AeWorld::Format::Argb64;
                // Pre-filled with 7s so any pixel the render leaves untouched differs from the
                // transparent black or keyed value expected.
                for (A_long y = 0; y < c.outH; ++y)
                    for (A_long x = 0; x < c.outW; ++x) {
                        if (deep)
                            out.P16(x, y) = {7, 7, 7, 7};
                        else
                            out.P8(x, y) = {7, 7, 7, 7};
                    }
                // Counted before the render so the difference below is this render's smart renders
                // alone: one, or none when the result is empty.
                const std::size_t smartRenders =
                    std::count(e->Commands().begin(), e->Commands().end(), PF_Cmd_SMART_RENDER);
                ASSERT_EQ(e->Render(in, out), 0);
                EXPECT_TRUE(Same(e->LastResultRect(), c.result));
                EXPECT_TRUE(Same(e->LastMaxResultRect(), c.maxResult));
                // Among the cases only the empty result has right == 0.
                const bool empty = c.result.right == 0;
                EXPECT_EQ(e->LastFrameEmpty(), empty);
                EXPECT_EQ(std::count(e->Commands().begin(), e->Commands().end(), PF_Cmd_SMART_RENDER) - smartRenders,
                          empty ? 0 : 1);

                std::unique_ptr<AeWorld> part;
                if (!empty) part = PartOf(in, c.result);
                auto check = [&](auto px) {
                    using Px = decltype(px);
                    std::vector<Px> want;
                    // The reference keys only the part inside the result rectangle, with k
                    // carrying the halved chroma blur in the downsampled case.
                    if (part) want = Reference<Px>(*e, b->screen, *part, k, {});
                    int wrong = 0;
                    for (A_long y = 0; y < c.outH; ++y)
                        for (A_long x = 0; x < c.outW; ++x) {
                            // Output pixel (x, y) sits at layer (x + origin.h, y + origin.v);
                            // inside the result it must match the keyed part, elsewhere
                            // transparent black, Px{}.
                            const A_long lx = x + c.outOrigin.h, ly = y + c.outOrigin.v;
                            const bool inside = !empty && lx >= c.result.left && lx < c.result.right &&
                                                ly >= c.result.top && ly < c.result.bottom;
                            Px expected{};
                            if (inside)
                                expected = want[static_cast<std::size_t>((ly - c.result.top) * (c.result.right - c.result.left) +
                                                                         (lx - c.result.left))];
                            Px got;
                            if constexpr (std::is_same_v<Px, PF_Pixel16>) got = out.P16(x, y); else got = out.P8(x, y);
                            wrong += !(got == expected);
                        }
                    EXPECT_EQ(wrong, 0);
                };
                if (deep)
                    check(PF_Pixel16{});
                else
                    check(PF_Pixel{});
                ShutDown(*e);
            }
}

// 2 builds x 2 host applications x 2 depths give 8 parameter sets.
std::vector<FrameCase> FrameCases() {
    std::vector<FrameCase> v;
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
            for (bool deep : {false, true}) v.push_back({b, app, deep});
    return v;
}

// Names each instance from the screen colour, the application's HostName and the depth, 8 or 16.
INSTANTIATE_TEST_SUITE_P(Keyers, KeyedFrames, ::testing::ValuesIn(FrameCases()), [](const auto& info) {
    const FrameCase& c = info.param;
    return std::string(c.build->screen == Screen::Green ? "Green" : "Blue") + HostName(c.app) + (c.deep ? "16" : "8");
});

}  // namespace
}  // namespace keyer_test
