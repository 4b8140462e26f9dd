// Frames keyed through the loaded plug-ins, against the independent reference.
#include "KeyerReference.h"

namespace keyer_test {
namespace {

struct FrameCase {
    const Build* build;
    AeHost::App app;
    bool deep;
};

class KeyedFrames : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        e_ = Load(*GetParam().build, GetParam().app);
        ASSERT_TRUE(e_);
        StartUp(*e_);
        UseScreenKey(*e_, screen());
    }
    void TearDown() override {
        if (e_) ShutDown(*e_);
    }
    Screen screen() const { return GetParam().build->screen; }
    AeWorld::Format format() const { return GetParam().deep ? AeWorld::Format::Argb64 : AeWorld::Format::Argb32; }

    // Renders a 16 x 12 frame (padded rows, an origin) and compares it with the reference.
    template <class Px>
    void Expect(const KeySettings& k, const Finish& f) {
        AeWorld in(format(), 16, 12, 24, {5, 7}), out(format(), 16, 12, 8, {5, 7});
        FillFrame(in, screen());
        ASSERT_EQ(e_->Render(in, out), 0);
        const auto want = Reference<Px>(*e_, screen(), in, k, f);
        const auto got = Pixels<Px>(out);
        EXPECT_EQ(FirstDifference(got, want), -1);
        for (A_long y = 0; y < 12; ++y)
            for (int b = 0; b < 8; ++b) ASSERT_EQ(out.Padding(y)[b], 0) << "row padding written";
    }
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
    const bool keyedSomewhere = GetParam().deep ? out.P16(0, 1).alpha < 32768 : out.P8(0, 1).alpha < 255;
    EXPECT_TRUE(keyedSomewhere);
}

TEST_P(KeyedFrames, EveryPassAtHalfResolution) {
    // Radii halved and rounded half up (3 -> 2); threshold and blur value are not scaled.
    e_->SetDownsample({1, 2}, {1, 2});
    SetCheckbox(*e_, 9, true);
    SetSlider(*e_, 10, 3);
    SetCheckbox(*e_, 13, true);
    SetSlider(*e_, 14, 3);
    SetSlider(*e_, 15, 20);
    SetCheckbox(*e_, 18, true);
    SetSlider(*e_, 19, 3);
    SetSlider(*e_, 20, 40);
    KeySettings k = DefaultKey(screen());
    k.chromaBlur = 2, k.contractMask = 2, k.contractThreshold = 20, k.maskBlurRadius = 2, k.maskBlurValue = 40;
    ForDepth([&](auto px) { Expect<decltype(px)>(k, {}); });
}

TEST_P(KeyedFrames, ClipBlackAndWhiteAtFiftyGiveAHardMatte) {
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
    const int lo = static_cast<int>(10.0 * M / 100 + 0.5), hi = static_cast<int>(90.0 * M / 100 + 0.5);
    ForDepth([&](auto px) { Expect<decltype(px)>(DefaultKey(screen()), {lo, hi, true}); });
}

TEST_P(KeyedFrames, ViewSourceIsThePlainCopy) {
    SetPopup(*e_, 2, 1);
    AeWorld in(format(), 10, 6, 4), out(format(), 10, 6);
    FillFrame(in, screen());
    ASSERT_EQ(e_->Render(in, out), 0);
    ForDepth([&](auto px) {
        using Px = decltype(px);
        EXPECT_EQ(FirstDifference(Pixels<Px>(out), Pixels<Px>(in)), -1);
    });
}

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

std::vector<FrameCase> FrameCases() {
    std::vector<FrameCase> v;
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
            for (bool deep : {false, true}) v.push_back({b, app, deep});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Keyers, KeyedFrames, ::testing::ValuesIn(FrameCases()), [](const auto& info) {
    const FrameCase& c = info.param;
    return std::string(c.build->screen == Screen::Green ? "Green" : "Blue") + HostName(c.app) + (c.deep ? "16" : "8");
});

}  // namespace
}  // namespace keyer_test
