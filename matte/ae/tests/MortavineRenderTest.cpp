// Smart pre-render and smart render through the loaded plug-in.
#include "MatteCoreNeutral.h"
#include "MatteParams.h"
#include "MortavineFixture.h"

#include <cstring>
#include <vector>

namespace {

// kUntouchedPixel and kUntouched further down are sentinels that no render writes, so a pixel
// still holding one shows it was left alone.
constexpr int kW = 48, kH = 40;
// PF_Pixel order is alpha, red, green, blue: an opaque, mostly green pixel.
constexpr PF_Pixel kGreen{255, 10, 240, 20};
constexpr PF_Pixel kWarm{255, 200, 110, 60};
constexpr PF_Point kOrigin{5, 3};
constexpr PF_Pixel kUntouchedPixel{7, 7, 7, 7};

// A warm opaque object on a green sheet of low, varying alpha (so that both
// mattings find the sheet and the kept alpha shows where it came from).
PF_Pixel PixelAt(int x, int y) {
    const bool object = x >= 14 && x < 34 && y >= 12 && y < 28;
    PF_Pixel p = object ? kWarm : kGreen;
    // The sheet's alpha runs from 20 to 49: (0, 0) gives 20 and (29, 0) gives 49.
    p.alpha = static_cast<A_u_char>(object ? 255 : 20 + (x + y) % 30);
    return p;
}
// Scales 8-bit values to the 0..32768 range of 16-bit worlds with rounding: Up(255) = 32768,
// Up(20) = 655487 / 255 = 2570.
uint16_t Up(uint8_t v) { return static_cast<uint16_t>((v * 32768 + 127) / 255); }

void Paint(AeWorld& w) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const PF_Pixel p = PixelAt(x, y);
            // The 16-bit pixel is filled in the same alpha, red, green, blue order as the 8-bit
            // one.
            if (w.GetFormat() == AeWorld::Format::Argb64)
                w.P16(x, y) = {Up(p.alpha), Up(p.red), Up(p.green), Up(p.blue)};
            else
                w.P8(x, y) = p;
        }
}

// The matte core's host-neutral form on the same picture (B, G, R, A), with
// the settings the test gives the effect: its alpha for each pixel.
std::vector<uint8_t> CoreAlpha(int32_t matting) {
    // The core reads B, G, R, A bytes, so each pixel's channels are reordered into that layout.
    std::vector<uint8_t> src(kW * kH * 4), dst(src.size());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const PF_Pixel p = PixelAt(x, y);
            uint8_t* q = &src[static_cast<size_t>((y * kW + x) * 4)];
            q[0] = p.blue, q[1] = p.green, q[2] = p.red, q[3] = p.alpha;
        }
    // Tight rows (kW * 4 bytes) with the same origin the effect's worlds get, so the core sees the
    // same coordinates.
    const MatteImageDesc in{src.data(), kW * 4, kW, kH, kOrigin.h, kOrigin.v};
    const MatteImageDesc out{dst.data(), kW * 4, kW, kH, kOrigin.h, kOrigin.v};
    // Mirrors the slider values that SetAutoClip gives the effect; the matting mode is the only
    // value taken from the case.
    const MatteCoreParams params{1, matting, {{8, 100, 50, 1, 0}, {}}};
    const uint8_t key[4] = {0, 255, 0, 0};  // B, G, R of the key colour (0, 255, 0)
    MatteRect sheet{};
    EXPECT_TRUE(RenderAutoClip(out, sheet, in, params, key, 1.0, nullptr));
    std::vector<uint8_t> alpha;
    // Keeps only the alpha byte at offset 3 of each pixel, giving one value per pixel in row
    // order.
    for (size_t i = 3; i < dst.size(); i += 4) alpha.push_back(dst[i]);
    return alpha;
}

void SetAutoClip(MortavineInstance& m, int32_t view, int32_t matting) {
    m.SetPopup(kParamView, view);
    m.SetPopup(kParamMatting, matting);
    // Opaque pure green, the same key colour the core is given in CoreAlpha.
    m.SetColor(kParamKeyColor, {255, 0, 255, 0});
    m.SetSlider(kParamBlockSize, 8);
    m.SetSlider(kParamKeyingThreshold, 100);
    m.SetSlider(kParamScreenArea, 50);
    m.SetSlider(kParamFgObjectCount, 1);
    m.SetSlider(kParamExpandMask, 0);
}

TEST(MortavineRender, MattesEqualTheCoresOnPaddedWorldsWithOrigins) {
    struct Case {
        AeWorld::Format format;
        int32_t view, matting;
    };
    const Case cases[] = {
        {AeWorld::Format::Argb32, kViewResult, kMattingFromRGB},
        {AeWorld::Format::Argb32, kViewMatte, kMattingFromRGB},
        {AeWorld::Format::Argb32, kViewResult, kMattingFromAlpha},
        {AeWorld::Format::Argb64, kViewResult, kMattingFromRGB},
        {AeWorld::Format::Argb64, kViewMatte, kMattingFromAlpha},
    };
    for (const Case& c : cases) {
        MortavineInstance m;
        SetAutoClip(m, c.view, c.matting);
        // The input and output rows are padded differently (12 and 4), so a render that ignored
        // the row stride would not match the core's result.
        AeWorld in(c.format, kW, kH, 12, kOrigin), out(c.format, kW, kH, 4, kOrigin);
        Paint(in);
        ASSERT_EQ(m.effect.Render(in, out, 3), PF_Err_NONE);
        const std::vector<uint8_t> alpha = CoreAlpha(c.matting);
        int background = 0, mismatches = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t a = alpha[static_cast<size_t>(y * kW + x)];
                background += a == 0;
                if (c.format == AeWorld::Format::Argb32) {
                    const PF_Pixel o = out.P8(x, y), i = in.P8(x, y);
                    const PF_Pixel want =
                        c.view == kViewMatte ? PF_Pixel{255, a, a, a} : PF_Pixel{a, i.red, i.green, i.blue};
                    mismatches += std::memcmp(&o, &want, 4) != 0;
                } else {
                    const PF_Pixel16 o = out.P16(x, y), i = in.P16(x, y);
                    // In 16 bits, full alpha is 32768 and the matte value goes through Up just as
                    // the input did.
                    const PF_Pixel16 want = c.view == kViewMatte ? PF_Pixel16{32768, Up(a), Up(a), Up(a)}
                                                                 : PF_Pixel16{Up(a), i.red, i.green, i.blue};
                    mismatches += std::memcmp(&o, &want, 8) != 0;
                }
            }
        EXPECT_EQ(mismatches, 0) << static_cast<int>(c.format) << " view " << c.view << " matting " << c.matting;
        // The object covers 20 by 16 = 320 of the 1920 pixels, so more than 960 pixels at alpha 0
        // means the sheet was removed.
        EXPECT_GT(background, kW * kH / 2);  // the sheet really was taken out
        EXPECT_EQ(m.Seq().renderValues.blockSize, 8);
        // The preview is stamped with the render time 3 passed to Render.
        EXPECT_EQ(m.Seq().previewA.time, 3);
        EXPECT_EQ(m.effect.LayerCheckouts(), 1);
    }
}

// The host renders only what the pre-render says the effect produces: the
// part of the layer inside the request (the output's area), whatever the
// origins and the resolution; outside it the output is transparent, and a
// request beside the layer is an empty frame that is not rendered at all.
TEST(MortavinePreRender, TheResultIsWhatTheLayerGivesOfTheRequest) {
    struct Case {
        const char* what;
        PF_Point inOrigin;
        A_long outW, outH;
        PF_Point outOrigin;
        bool half;
        PF_LRect result, maxResult;  // an empty result: nothing rendered
    };
    // Rectangles are in layer coordinates. Case 1: a 30 by 20 output at (10, 12) gives (10, 12,
    // 40, 32). Case 2: the layer at (5, 3) clipped to a 48 by 40 request at 0 gives (5, 3, 48,
    // 40). Case 4: an output at (60, 60) lies past the 48 by 40 layer, so the result is empty.
    const Case cases[] = {
        {"input bigger than output", {0, 0}, 30, 20, {10, 12}, false, {10, 12, 40, 32}, {0, 0, kW, kH}},
        {"origins", kOrigin, kW, kH, {0, 0}, false, {5, 3, kW, kH}, {5, 3, kW + 5, kH + 3}},
        {"downsampled", {0, 0}, 30, 20, {10, 12}, true, {10, 12, 40, 32}, {0, 0, kW, kH}},
        {"output beside the layer", {0, 0}, 8, 8, {60, 60}, false, {0, 0, 0, 0}, {0, 0, kW, kH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MortavineInstance m;
        SetAutoClip(m, kViewMatte, kMattingFromRGB);
        if (c.half) m.effect.SetDownsample({1, 2}, {1, 2});
        // The input has padded rows and the output has none, each with its own origin.
        AeWorld in(AeWorld::Format::Argb32, kW, kH, 4, c.inOrigin), out(AeWorld::Format::Argb32, c.outW, c.outH, 0, c.outOrigin);
        Paint(in);
        // Filled with the sentinel so that a pixel outside the result shows whether the effect
        // cleared it.
        for (A_long y = 0; y < c.outH; ++y)
            for (A_long x = 0; x < c.outW; ++x) out.P8(x, y) = kUntouchedPixel;
        ASSERT_EQ(m.effect.Render(in, out), PF_Err_NONE);
        const PF_LRect r = m.effect.LastResultRect(), mr = m.effect.LastMaxResultRect();
        EXPECT_TRUE(r.left == c.result.left && r.top == c.result.top && r.right == c.result.right &&
                    r.bottom == c.result.bottom)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_TRUE(mr.left == c.maxResult.left && mr.top == c.maxResult.top && mr.right == c.maxResult.right &&
                    mr.bottom == c.maxResult.bottom);
        // The empty cases are the only ones with right set to 0.
        const bool empty = c.result.right == 0;
        EXPECT_EQ(m.effect.LastFrameEmpty(), empty);
        EXPECT_EQ(m.effect.LayerCheckouts(), empty ? 0 : 1);
        int wrong = 0;
        for (A_long y = 0; y < c.outH; ++y)
            for (A_long x = 0; x < c.outW; ++x) {
                // Converts the output pixel to layer coordinates by adding the output's origin.
                const A_long lx = x + c.outOrigin.h, ly = y + c.outOrigin.v;
                const bool inside = lx >= r.left && lx < r.right && ly >= r.top && ly < r.bottom;
                const PF_Pixel p = out.P8(x, y);
                // The Matte view is opaque wherever it rendered.
                wrong += inside ? p.alpha != 255 : (p.alpha | p.red | p.green | p.blue) != 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Smart-render callbacks of a test that drives SMART_RENDER on its own.
struct RenderCalls {
    // Static members, so that the plain function pointers the effect calls can reach the test's
    // worlds and counters.
    static inline AeWorld* input = nullptr;
    static inline AeWorld* output = nullptr;
    static inline PF_Err pixels_error = 0, output_error = 0, checkin_error = 0;
    static inline bool null_world = false;
    static inline int checkouts = 0, checkins = 0;
    static void Reset(AeWorld* in, AeWorld* out) {
        input = in, output = out;
        pixels_error = output_error = checkin_error = 0;
        null_world = false;
        checkouts = checkins = 0;
    }
    static PF_Err Pixels(PF_ProgPtr, A_long, PF_EffectWorld** w) {
        // A refused checkout returns before counting, so checkouts counts only successful ones.
        if (pixels_error) return pixels_error;
        ++checkouts;
        *w = null_world ? nullptr : &input->World();
        return 0;
    }
    static PF_Err Checkin(PF_ProgPtr, A_long) {
        ++checkins;
        return checkin_error;
    }
    static PF_Err Output(PF_ProgPtr, PF_EffectWorld** w) {
        if (output_error) return output_error;
        *w = &output->World();
        return 0;
    }
    static PF_Err Run(MortavineInstance& m) {
        PF_SmartRenderCallbacks cb{&Pixels, &Checkin, &Output};
        // Only the callbacks matter to this driver; the render input is left zeroed.
        PF_SmartRenderInput input{};
        PF_SmartRenderExtra extra{&input, &cb};
        return m.Call(PF_Cmd_SMART_RENDER, &extra);
    }
};

constexpr PF_Pixel kUntouched{1, 2, 3, 4};
// Checks a single pixel that lies on the sheet, which any render would change.
bool Untouched(AeWorld& out) { return std::memcmp(&out.P8(7, 7), &kUntouched, 4) == 0; }

// Values that did not all come would render another matte than the user set:
// the render stops with the host's code and checks in what it got.
TEST(MortavineRender, AFailingParameterCheckoutStopsTheRender) {
    for (A_long index : {2, 5, 6, 11, 22, 30, 1}) {
        MortavineInstance m;
        AeWorld in(AeWorld::Format::Argb32, kW, kH), out(AeWorld::Format::Argb32, kW, kH);
        Paint(in);
        out.P8(7, 7) = kUntouched;
        RenderCalls::Reset(&in, &out);
        m.effect.Params().FailCheckout(index, PF_Err_INVALID_INDEX);
        EXPECT_EQ(RenderCalls::Run(m), PF_Err_INVALID_INDEX) << index;
        EXPECT_TRUE(Untouched(out)) << index;
        // The layer is never checked out, whichever parameter fails, including index 1, tried
        // last.
        EXPECT_EQ(RenderCalls::checkouts, 0);
        // The parameters checked out before the failing one are all checked back in.
        EXPECT_EQ(m.effect.Params().Outstanding(), 0);
    }
}

TEST(MortavineRender, WorldCheckoutsAndTheirCheckins) {
    struct Case {
        const char* what;
        PF_Err pixels, output, checkin;
        bool null_world;
        PF_Err result;
        int checkins;
    };
    // A refused layer checkout needs no checkin. Once the layer is out, every failure, including a
    // layer with no world (512) and a refused checkin, still checks it in exactly once.
    const Case cases[] = {
        {"layer refused", 7, 0, 0, false, 7, 0},
        {"output refused", 0, 8, 0, false, 8, 1},
        {"layer without a world", 0, 0, 0, true, 512, 1},
        {"checkin refused", 0, 0, 9, false, 9, 1},
        {"render and checkin fine", 0, 0, 0, false, 0, 1},
    };
    for (const Case& c : cases) {
        MortavineInstance m;
        AeWorld in(AeWorld::Format::Argb32, kW, kH), out(AeWorld::Format::Argb32, kW, kH);
        Paint(in);
        RenderCalls::Reset(&in, &out);
        RenderCalls::pixels_error = c.pixels;
        RenderCalls::output_error = c.output;
        RenderCalls::checkin_error = c.checkin;
        RenderCalls::null_world = c.null_world;
        EXPECT_EQ(RenderCalls::Run(m), c.result) << c.what;
        EXPECT_EQ(RenderCalls::checkins, c.checkins) << c.what;
        // Every successful layer checkout is matched by a checkin.
        EXPECT_EQ(RenderCalls::checkouts, RenderCalls::checkins) << c.what;
    }
}

// Every handle the render takes failing in turn: the error, the layer checked
// in, and nothing left but the global and the sequence data.
TEST(MortavineRender, EachFailingHandleEndsTheFrameCleanly) {
    for (AeWorld::Format format : {AeWorld::Format::Argb32, AeWorld::Format::Argb64}) {
        MortavineInstance m;
        SetAutoClip(m, kViewResult, kMattingFromRGB);
        AeWorld in(format, kW, kH, 4, kOrigin), out(format, kW, kH, 0, kOrigin);
        Paint(in);
        // Fails the 1st, 2nd, ... handle allocation in turn until a render gets through. Each run
        // must leave only the global and sequence handles, with the layer checked in; the bound of
        // 50 stops a render that never succeeds.
        for (int n = 1;; ++n) {
            m.effect.Host().FailNthNewHandle(n);
            const PF_Err err = m.effect.Render(in, out);
            EXPECT_EQ(m.effect.Host().LiveHandles(), 2u) << n;
            EXPECT_EQ(m.effect.LayerCheckouts(), m.effect.LayerCheckins()) << n;
            if (err == PF_Err_NONE) break;
            EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY) << n;
            EXPECT_STREQ(m.Out().return_msg, "There is not enough free memory.");
            ASSERT_LT(n, 50);
        }
        // 0 turns off the injected handle failure.
        m.effect.Host().FailNthNewHandle(0);
    }
}

TEST(MortavineRender, MissingSuitesAreErrors) {
    struct Case {
        const char* name;
        A_long version;
        const char* text;
    };
    const Case cases[] = {
        {kPFWorldSuite, kPFWorldSuiteVersion2, "Couldn't load suite."},
        {kPFColorParamSuite, kPFColorParamSuiteVersion1, "An error occurred."},
        {kPFHandleSuite, kPFHandleSuiteVersion2, "An error occurred."},
    };
    for (const Case& c : cases) {
        MortavineInstance m;
        AeWorld in(AeWorld::Format::Argb32, 16, 16), out(AeWorld::Format::Argb32, 16, 16);
        SPBasicSuite* basic = m.In().pica_basicP;
        const void* suite = nullptr;
        // Fetches the suite pointer so it can be added back afterwards; the release balances this
        // acquire.
        ASSERT_EQ(basic->AcquireSuite(c.name, c.version, &suite), 0);
        basic->ReleaseSuite(c.name, c.version);
        m.effect.Host().RemoveSuite(c.name, c.version);
        EXPECT_EQ(m.effect.Render(in, out), PF_Err_BAD_CALLBACK_PARAM) << c.name;
        // A missing world suite gives a suite-loading message; the other two give the generic one.
        EXPECT_STREQ(m.Out().return_msg, c.text) << c.name;
        m.effect.Host().AddSuite(c.name, c.version, suite);
    }
}

// Pre-render callbacks of a test that drives SMART_PRE_RENDER on its own.
struct PreRenderCalls {
    static inline PF_RenderRequest request{};
    static inline PF_Err error = 0;
    static inline int calls = 0;
    static PF_Err Checkout(PF_ProgPtr, A_long, A_long, const PF_RenderRequest* req, A_long, A_long, A_u_long,
                           PF_CheckoutResult* result) {
        ++calls;
        // The request is recorded before the error check, so tests can inspect what the effect
        // asked for even when the checkout is refused.
        request = *req;
        if (error) return error;
        // Fixed rectangles, so the tests can predict how the effect combines them with what it was
        // given.
        result->result_rect = {2, 3, 40, 30};
        result->max_result_rect = {0, 0, 48, 40};
        return 0;
    }
    static PF_Err Run(MortavineInstance& m, PF_RenderRequest req, PF_PreRenderOutput& out) {
        PF_PreRenderCallbacks cb{&Checkout};
        PF_PreRenderInput input{req, 8};
        PF_PreRenderExtra extra{&input, &out, &cb};
        calls = 0;
        return m.Call(PF_Cmd_SMART_PRE_RENDER, &extra);
    }
};

TEST(MortavinePreRender, AsksForAlphaAndKeepsZeroAlphaColoursOnlyForThePreview) {
    struct Case {
        A_long select, mmView;
        A_Boolean preserve;
    };
    // Colours under zero alpha are kept only with Select 2 and Mask Maker view 1.
    for (const Case c : {Case{1, 1, 0}, Case{2, 1, 1}, Case{2, 2, 0}}) {
        MortavineInstance m;
        m.SetPopup(kParamSelect, c.select);
        m.SetPopup(kParamMmView, c.mmView);
        PF_RenderRequest req{{0, 0, 48, 40}, 0, PF_ChannelMask_RED, 1};
        PF_PreRenderOutput out{};
        // Set to a non-null value so the test can see the effect clear it.
        out.pre_render_data = &out;
        // A starting max rectangle of (-5, -5, 10, 10) joined with the layer's (0, 0, 48, 40)
        // gives left -5 and right 48.
        out.max_result_rect = {-5, -5, 10, 10};
        ASSERT_EQ(PreRenderCalls::Run(m, req, out), 0);
        // The requested red channel is kept and alpha is added to it.
        EXPECT_EQ(PreRenderCalls::request.channel_mask, PF_ChannelMask_RED | PF_ChannelMask_ALPHA);
        EXPECT_EQ(PreRenderCalls::request.preserve_rgb_of_zero_alpha, c.preserve);
        EXPECT_EQ(out.pre_render_data, nullptr);
        EXPECT_EQ(out.result_rect.right, 40);  // an empty rectangle becomes the layer's
        EXPECT_EQ(out.max_result_rect.left, -5);  // a rectangle grows to hold both
        EXPECT_EQ(out.max_result_rect.right, 48);
        EXPECT_EQ(m.effect.Params().Outstanding(), 0);
    }
}

TEST(MortavinePreRender, FailedCheckoutsAreReportedAndLeaveTheRectanglesAlone) {
    MortavineInstance m;
    PF_PreRenderOutput out{};
    out.result_rect = {1, 1, 2, 2};
    PreRenderCalls::error = 13;
    // The checkout's code is returned as is and result_rect keeps its starting values.
    EXPECT_EQ(PreRenderCalls::Run(m, PF_RenderRequest{}, out), 13);
    EXPECT_EQ(out.result_rect.right, 2);
    PreRenderCalls::error = 0;

    // A failed parameter checkout stops the pre-render before the layer checkout is even tried.
    m.effect.Params().FailCheckout(kParamMatting, 14);
    EXPECT_EQ(PreRenderCalls::Run(m, PF_RenderRequest{}, out), 14);
    EXPECT_EQ(PreRenderCalls::calls, 0);
    EXPECT_EQ(out.result_rect.right, 2);
}

// On a 13.8 host a request parks until the idle event forces the render of its
// frame; that render makes the masks, the next idle event forces one more.
TEST(MortavineRender, ParkedRequestCycleOnAnOlderHost) {
    MortavineInstance m;
    m.SetVersion(13, 8);
    SetAutoClip(m, kViewResult, kMattingFromRGB);
    AeWorld in(AeWorld::Format::Argb32, kW, kH), out(AeWorld::Format::Argb32, kW, kH);
    Paint(in);
    // Mask making reads the layer parameter, so it is pointed at the painted input world.
    m.effect.Params().At(kParamLayer).u.ld = in.World();  // the layer the masks are made from
    m.In().total_time = 100;
    const MatteSequenceData& seq = m.Seq();
    // Reads the request type, time and pending flag together for comparing after each step.
    auto state = [&] { return std::vector<int32_t>{seq.nRequestType, seq.nRequestTime, seq.bRequestPending}; };

    m.SetTime(5);
    m.SetCheckbox(25, 1);
    ASSERT_EQ(m.ChangeParam(25), 0);
    // Checkbox 25 parks type 2 at time 5, pending.
    EXPECT_EQ(state(), (std::vector<int32_t>{2, 5, 1}));

    out.P8(7, 7) = kUntouched;
    EXPECT_EQ(m.effect.Render(in, out, 5), 0);  // skipped: the request waits for the idle event
    EXPECT_TRUE(Untouched(out));
    EXPECT_EQ(m.effect.LayerCheckouts(), 0);

    ASSERT_EQ(m.Event(PF_Event_IDLE), 0);
    EXPECT_EQ(m.Out().out_flags & PF_OutFlag_FORCE_RERENDER, PF_OutFlag_FORCE_RERENDER);
    // The idle event forces a rerender and clears the pending flag and the time, but the type
    // stays 2 until the render runs it.
    EXPECT_EQ(state(), (std::vector<int32_t>{2, -1, 0}));

    EXPECT_TRUE(m.services.Masks().empty());
    EXPECT_EQ(m.effect.Render(in, out, 5), 0);  // makes the masks, then renders
    EXPECT_FALSE(Untouched(out));
    ASSERT_FALSE(m.services.Masks().empty());
    EXPECT_EQ(m.services.Masks()[0]->keys.at(0).time.value, 5);
    // The forced render made the masks with a key at time 5, cleared the type and recorded time 5.
    EXPECT_EQ(state(), (std::vector<int32_t>{0, 5, 0}));

    ASSERT_EQ(m.Event(PF_Event_IDLE), 0);
    EXPECT_EQ(m.Out().out_flags & PF_OutFlag_FORCE_RERENDER, PF_OutFlag_FORCE_RERENDER);
    EXPECT_EQ(m.effect.Render(in, out, 5), 0);
    ASSERT_EQ(m.Event(PF_Event_IDLE), 0);
    // After the second forced render, an idle event forces nothing more and the time goes back to
    // -1.
    EXPECT_EQ(m.Out().out_flags & PF_OutFlag_FORCE_RERENDER, 0);
    EXPECT_EQ(state(), (std::vector<int32_t>{0, -1, 0}));

    // A render of another frame first runs the parked request for that frame.
    m.SetCheckbox(31, 1);
    ASSERT_EQ(m.ChangeParam(31), 0);
    EXPECT_EQ(m.effect.Render(in, out, 6), 0);
    // The type 1 request from checkbox 31 runs during the render at time 6 and records that time.
    EXPECT_EQ(state(), (std::vector<int32_t>{0, 6, 0}));
}

TEST(MortavineRender, CurrentHostsNeitherParkNorForce) {
    MortavineInstance m;
    m.SetTime(5);
    // Even with a request time equal to the current time, a current host handles the idle event
    // without forcing a rerender.
    m.Seq().nRequestTime = 5;
    ASSERT_EQ(m.Event(PF_Event_IDLE), 0);
    EXPECT_EQ(m.last_event.evt_out_flags & PF_EO_HANDLED_EVENT, PF_EO_HANDLED_EVENT);
    EXPECT_EQ(m.Out().out_flags & PF_OutFlag_FORCE_RERENDER, 0);
}

}  // namespace
