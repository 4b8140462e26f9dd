// Faults of the keyer render that are mended, each pinned here.
#include "KeyerEffect.h"
#include "KeyerGreenBuild.h"
#include "KeyerReference.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace keyer_test {
namespace {

// The green build whose pre-render record cannot be allocated.
struct NoRecordGreen : KeyerGreenBuild {
    static void* AllocRenderParams(std::size_t) { return nullptr; }
};

TEST(KeyerFaults, ARenderRecordThatCannotBeMadeIsOutOfMemory) {
    AeHost host;
    AeParams params(host);
    PF_PreRenderInput input{};
    PF_PreRenderOutput output{};
    PF_PreRenderCallbacks cb{};
    cb.checkout_layer = [](PF_ProgPtr, A_long, A_long, const PF_RenderRequest*, A_long, A_long, A_u_long,
                           PF_CheckoutResult*) -> PF_Err { return PF_Err_NONE; };
    PF_PreRenderExtra extra{&input, &output, &cb};
    const PF_Err err = keyer::EntryPoint<NoRecordGreen>(PF_Cmd_SMART_PRE_RENDER, &host.InData(), &host.OutData(),
                                                        nullptr, nullptr, &extra);
    EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
    EXPECT_STREQ(host.OutData().return_msg, "There is not enough free memory.");
    EXPECT_EQ(output.pre_render_data, nullptr);
    EXPECT_EQ(params.Checkouts(), 0);
}

class RenderFaults : public ::testing::TestWithParam<const Build*> {
protected:
    std::unique_ptr<AeEffectHost> Start(AeHost::App app = AeHost::App::AfterEffects) {
        auto e = Load(*GetParam(), app);
        if (!e) return e;
        StartUp(*e);
        UseScreenKey(*e, GetParam()->screen);
        return e;
    }
    Screen screen() const { return GetParam()->screen; }
};

TEST_P(RenderFaults, AFailedParameterCheckoutChecksInOnlyWhatWasCheckedOut) {
    auto e = Start();
    ASSERT_TRUE(e);
    AeWorld in(AeWorld::Format::Argb32, 8, 6), out(AeWorld::Format::Argb32, 8, 6);
    FillFrame(in, screen());
    e->Params().FailCheckout(5, 513);
    EXPECT_EQ(e->Render(in, out), 513);
    EXPECT_EQ(e->Params().Outstanding(), 0);
    e->Params().FailCheckout(5, 0);
    e->Params().FailColor(514);
    EXPECT_EQ(e->Render(in, out), 514);
    EXPECT_EQ(e->Params().Outstanding(), 0);
    e->Params().FailColor(0);
    ShutDown(*e);
}

TEST_P(RenderFaults, TheLayerIsCheckedInOnEveryWayOut) {
    struct Case {
        const char* what;
        void (*inject)(AeEffectHost&);
        PF_Err result;
        const char* message;
    };
    const Case cases[] = {
        // The working source and destination are the render's two handles; the
        // third is the key's first scratch memory.
        {"CPU key failure", [](AeEffectHost& e) { e.Host().FailNthNewHandle(3); }, 512, "An error occurred."},
        {"suite release refused", [](AeEffectHost& e) { e.Host().FailRelease(kPFWorldSuite); }, 516,
         "Couldn't free Suite."},
        {"layer without pixels", [](AeEffectHost& e) { e.SetLayerWithoutPixels(true); }, 0, nullptr},
        {"output checkout failed", [](AeEffectHost& e) { e.FailOutputCheckout(513); }, 513, nullptr},
        {"no world suite", [](AeEffectHost& e) { e.Host().RemoveSuite(kPFWorldSuite, kPFWorldSuiteVersion2); }, 516,
         "Couldn't acquire Suite."},
        {"check-in refused", [](AeEffectHost& e) { e.FailLayerCheckin(515); }, 515, nullptr},
    };
    for (const Case& c : cases) {
        auto e = Start();
        ASSERT_TRUE(e);
        c.inject(*e);
        AeWorld in(AeWorld::Format::Argb32, 8, 6), out(AeWorld::Format::Argb32, 8, 6);
        FillFrame(in, screen());
        EXPECT_EQ(e->Render(in, out), c.result) << c.what;
        EXPECT_EQ(e->LayerCheckouts(), e->LayerCheckins()) << c.what;
        if (c.message) {
            ASSERT_FALSE(e->Messages().empty()) << c.what;
            EXPECT_EQ(e->Messages().back().text, c.message) << c.what;
        }
        EXPECT_EQ(e->Host().LiveHandles(), 1u) << c.what;  // the global data alone
        e->Host().FailRelease("");
        EXPECT_EQ(e->GlobalSetdown(), 0);
    }
}

TEST_P(RenderFaults, TheAfterEffectsCopyErrorIsReturnedAtTheEarlyExits) {
    auto e = Start();
    ASSERT_TRUE(e);
    AeWorld in(AeWorld::Format::Argb32, 8, 6), out(AeWorld::Format::Argb32, 8, 6);
    FillFrame(in, screen());
    e->WorldServices().FailTransformCopy(513);
    SetPopup(*e, 2, 1);  // View Source
    EXPECT_EQ(e->Render(in, out), 513);
    SetPopup(*e, 2, 2);  // Matte with a black key colour
    SetKeyColor(*e, 0, 0, 0);
    EXPECT_EQ(e->Render(in, out), 513);
    e->WorldServices().FailTransformCopy(0);
    ShutDown(*e);
}

// The finishing steps read the input only where input and output overlap.
// (Under After Effects the host hands the render the parts its pre-render
// asked for; see KeyerPreRender.)
TEST_P(RenderFaults, InputAndOutputOfDifferentSizes) {
    for (AeHost::App app : {AeHost::App::Premiere}) {
        for (bool outputLarger : {true, false}) {
            auto e = Start(app);
            ASSERT_TRUE(e);
            const A_long iw = outputLarger ? 6 : 9, ih = outputLarger ? 5 : 8;
            const A_long ow = outputLarger ? 9 : 6, oh = outputLarger ? 8 : 5;
            AeWorld in(AeWorld::Format::Argb32, iw, ih), out(AeWorld::Format::Argb32, ow, oh);
            FillFrame(in, screen());
            const PF_Pixel marker{77, 1, 2, 3};
            for (A_long y = 0; y < oh; ++y)
                for (A_long x = 0; x < ow; ++x) out.P8(x, y) = marker;
            ASSERT_EQ(e->Render(in, out), 0);
            const auto want = Reference<PF_Pixel>(*e, screen(), in, DefaultKey(screen()), {});
            for (A_long y = 0; y < oh; ++y)
                for (A_long x = 0; x < ow; ++x) {
                    const bool inside = x < iw && y < ih;
                    const PF_Pixel expected = inside ? want[static_cast<size_t>(y * iw + x)] : marker;
                    EXPECT_TRUE(out.P8(x, y) == expected) << HostName(app) << " pixel " << x << "," << y;
                }
            ShutDown(*e);
        }
    }
}

// Two hosts render on two threads at once; each key takes its scratch memory
// from its own host. Thread B renders completely (and loses its suite access)
// while thread A is inside its render, between setting up the frame and keying.
TEST_P(RenderFaults, TwoHostsRenderingAtOnceKeepTheirOwnInputData) {
    std::mutex m;
    std::condition_variable cv;
    bool aInside = false, bDone = false, aDone = false;
    PF_Err aResult = -1, bResult = -1;
    long aDifference = -2;

    std::thread a([&] {
        auto e = Start();
        ASSERT_TRUE(e);
        AeWorld in(AeWorld::Format::Argb32, 12, 8), out(AeWorld::Format::Argb32, 12, 8);
        FillFrame(in, screen());
        bool fired = false;
        e->Host().SetNewHandleHook([&] {
            if (fired) return;
            fired = true;
            std::unique_lock<std::mutex> lock(m);
            aInside = true;
            cv.notify_all();
            cv.wait(lock, [&] { return bDone; });
        });
        aResult = e->Render(in, out);
        e->Host().SetNewHandleHook(nullptr);
        aDifference = FirstDifference(Pixels<PF_Pixel>(out), Reference<PF_Pixel>(*e, screen(), in, DefaultKey(screen()), {}));
        ShutDown(*e);
        std::lock_guard<std::mutex> lock(m);
        aDone = true;
        cv.notify_all();
    });
    std::thread b([&] {
        {
            std::unique_lock<std::mutex> lock(m);
            // A render that never takes a handle would leave this thread waiting.
            EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return aInside; }));
        }
        auto e = Start();
        AeWorld in(AeWorld::Format::Argb32, 12, 8), out(AeWorld::Format::Argb32, 12, 8);
        FillFrame(in, screen(), 2);
        bResult = e ? e->Render(in, out) : -1;
        SPBasicSuite* access = e ? e->Host().InData().pica_basicP : nullptr;
        if (e) e->Host().RemoveSuiteAccess();
        std::unique_lock<std::mutex> lock(m);
        bDone = true;
        cv.notify_all();
        cv.wait(lock, [&] { return aDone; });
        lock.unlock();
        if (e) {
            e->Host().InData().pica_basicP = access;
            ShutDown(*e);
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(bResult, 0);
    EXPECT_EQ(aResult, 0);
    EXPECT_EQ(aDifference, -1);
}

// Every float slider of a build: index, declared range and default.
struct SliderSpec {
    A_long index;
    double min, max, dflt;
};
const std::vector<SliderSpec> kGreenSliders = {
    {5, 0, 100, 100},  {6, 0, 100, 0},   {7, 0, 100, 100},  {10, 1, 10, 1},   {14, 1, 10, 2},
    {15, 0, 50, 10},   {19, 1, 100, 2},  {20, 0, 100, 50},  {23, -50, 50, 0}, {24, -50, 50, 0},
    {29, 0, 100, 20},  {30, 0, 100, 20}, {31, 0, 100, 0},   {33, 0, 100, 33},
};
const std::vector<SliderSpec> kBlueSliders = {
    {5, 0, 100, 100}, {6, 0, 100, 0},   {7, 0, 100, 100},  {10, 1, 10, 1},   {14, 1, 10, 2},
    {15, 0, 50, 10},  {19, 1, 100, 2},  {20, 0, 100, 50},  {25, 0, 100, 10}, {26, 0, 100, 50},
    {27, 0, 100, 50}, {29, 0, 100, 10}, {30, 0, 100, 20},
};

// A slider value outside its declared range (a saved project or a script can
// hold any double) keys the frame as the nearest valid value does, NaN as the
// default does; the frame does not fail and the GPU stays on.
TEST_P(RenderFaults, SlidersOutsideTheirRangeKeyAsTheNearestValidSetting) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto& sliders = screen() == Screen::Green ? kGreenSliders : kBlueSliders;
    Device device(true);
    std::unique_ptr<AeEffectHost> e;
    auto start = [&] {
        if (e) ShutDown(*e);
        e = Start();
        ASSERT_TRUE(e);
        // The pixel radii and thresholds reach the key only with their checkboxes on.
        SetCheckbox(*e, 9, true);
        SetCheckbox(*e, 13, true);
        SetCheckbox(*e, 18, true);
    };
    start();
    AeWorld in(AeWorld::Format::Argb32, 12, 9), out(AeWorld::Format::Argb32, 12, 9),
        want(AeWorld::Format::Argb32, 12, 9);
    FillFrame(in, screen());
    for (const SliderSpec& s : sliders) {
        const struct {
            const char* what;
            double value, valid;
        } cases[] = {{"below", s.min - 7.3, s.min},
                     {"above", s.max + 7.3, s.max},
                     {"NaN", nan, s.dflt},
                     {"+inf", inf, s.max},
                     {"-inf", -inf, s.min}};
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "slider " << s.index << " " << c.what);
            SetSlider(*e, s.index, c.valid);
            ASSERT_EQ(e->Render(in, want), 0);
            SetSlider(*e, s.index, c.value);
            EXPECT_EQ(e->Render(in, out), 0);
            EXPECT_EQ(Globals(*e).bCudaReady, 1);
            EXPECT_EQ(FirstDifference(Pixels<PF_Pixel>(out), Pixels<PF_Pixel>(want)), -1);
            SetSlider(*e, s.index, s.dflt);
            if (!Globals(*e).bCudaReady) start();  // each case on a GPU that is on
        }
    }
    ShutDown(*e);
}

INSTANTIATE_TEST_SUITE_P(Keyers, RenderFaults, ::testing::Values(&kGreen, &kBlue),
                         [](const auto& info) { return info.param->screen == Screen::Green ? "Green" : "Blue"; });

}  // namespace
}  // namespace keyer_test
