/*
 * Tests the effect host against a probe plug-in: reading its PiPL resource, refusing damaged
 * resources, driving the commands in each host's order, passing checkout and suite failures back
 * to the plug-in, and After Effects rendering only the pre-render's rectangle. The ProbeHost tests
 * run once for each host app through the parameterised suite at the end. Each host test finishes
 * with GlobalSetdown and requires a clean audit, so nothing the plug-in was given may still be
 * outstanding.
 */
#include "AeEffectHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Records a non-fatal failure carrying the loader's reason and still returns the result, which is
// null when loading failed; callers that dereference it assert first.
std::unique_ptr<AePlugin> LoadProbe() {
    std::string error;
    auto plugin = AePlugin::Load(QN_PROBE_PLUGIN, &error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

TEST(AePlugin, ReadsThePiPLAndFindsTheEntryPoint) {
    auto plugin = LoadProbe();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->PiPL().name, "Probe Effect");
    EXPECT_EQ(plugin->PiPL().category, "Host Tests");
    EXPECT_EQ(plugin->PiPL().matchName, "QN ProbeEffect");
    EXPECT_EQ(plugin->PiPL().entryPoint, "EntryPointFunc");
    EXPECT_EQ(plugin->PiPL().Long("eVER"), 0x00010000);
    EXPECT_NE(plugin->Entry(), nullptr);
}

// The error has to name the path that was asked for.
TEST(AePlugin, AMissingFileIsAClearError) {
    std::string error;
    EXPECT_FALSE(AePlugin::Load("/nonexistent/NoSuchEffect.so", &error));
    EXPECT_NE(error.find("/nonexistent/NoSuchEffect.so"), std::string::npos);
}

// A well-formed two-property resource is built at compile time and must parse; then every case
// truncates the size or overwrites one byte of a fresh copy, and each must be refused with a
// non-empty reason.
TEST(ParsePiPL, DamagedResourcesAreRefused) {
    constexpr auto props = std::to_array<pipl::Prop>({pipl::Code4("kind", "eFKT"), pipl::PString("name", "Ab")});
    constexpr auto good = pipl::Build<pipl::Size(props)>(props);
    std::string error;
    auto info = ParsePiPL(good.b, sizeof(good.b), &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->name, "Ab");

    struct Case { const char* what; size_t size; size_t at; uint8_t byte; };
    const Case cases[] = {
        {"cut inside the header", 6, 0, 0},
        {"cut inside the last property", sizeof(good.b) - 2, 0, 0},
        {"wrong header kind", sizeof(good.b), 0, 7},
        {"length beyond the end", sizeof(good.b), 10 + 16 + 4 + 12, 0xF0},
        {"Pascal length beyond the property", sizeof(good.b), 10 + 16 + 4 + 16, 9},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        // A zero byte means the case changes only the size: "cut inside the header" passes 6 bytes
        // of the untouched resource.
        if (c.byte) bytes.b[c.at] = c.byte;
        error.clear();
        EXPECT_FALSE(ParsePiPL(bytes.b, c.size, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

class ProbeHost : public ::testing::TestWithParam<AeHost::App> {};

// Premiere receives one PF_Cmd_RENDER, while After Effects receives a smart pre-render followed by
// a smart render. The expected list therefore replaces entry 5 and inserts at 6, giving nine
// commands instead of eight.
TEST_P(ProbeHost, DrivesThePluginInHostOrderAndLeavesNothingBehind) {
    AeEffectHost effect(LoadProbe(), GetParam());
    EXPECT_EQ(effect.About(), 0);
    ASSERT_EQ(effect.Messages().size(), 1u);
    EXPECT_EQ(effect.Messages()[0].text, "Probe Effect");
    ASSERT_EQ(effect.GlobalSetup(), 0);
    EXPECT_NE(effect.Host().InData().global_data, nullptr);
    ASSERT_EQ(effect.ParamsSetup(), 0);
    EXPECT_EQ(effect.ReportedCount(), 3);
    ASSERT_EQ(effect.DeclaredCount(), 3);
    EXPECT_STREQ(effect.Declared(2).u.bd.label, "on");  // the host's own copy
    EXPECT_EQ(effect.SequenceSetup(), 0);
    EXPECT_EQ(effect.UpdateParamsUI(), 0);
    // After UpdateParamsUI the probe has renamed and disabled parameter 1, while parameter 2 keeps
    // its name "Enable".
    EXPECT_EQ(effect.ShownName(1), "Renamed");
    EXPECT_TRUE(effect.Disabled(1));
    EXPECT_EQ(effect.ShownName(2), "Enable");

    // PF_Pixel fields are alpha, red, green, blue, so the probe must carry alpha 200 and blue 3
    // through to the same output pixel.
    AeWorld in(AeWorld::Format::Argb32, 3, 2, 4), out(AeWorld::Format::Argb32, 3, 2);
    in.P8(2, 1) = {200, 1, 2, 3};
    EXPECT_EQ(effect.Render(in, out), 0);
    EXPECT_EQ(out.P8(2, 1).alpha, 200);
    EXPECT_EQ(out.P8(2, 1).blue, 3);

    EXPECT_EQ(effect.SequenceSetdown(), 0);
    EXPECT_EQ(effect.GlobalSetdown(), 0);
    const std::vector<PF_Cmd> premiere = {PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP,
                                          PF_Cmd_SEQUENCE_SETUP, PF_Cmd_UPDATE_PARAMS_UI, PF_Cmd_RENDER,
                                          PF_Cmd_SEQUENCE_SETDOWN, PF_Cmd_GLOBAL_SETDOWN};
    std::vector<PF_Cmd> expected = premiere;
    if (!effect.IsPremiere()) {
        expected[5] = PF_Cmd_SMART_PRE_RENDER;
        expected.insert(expected.begin() + 6, PF_Cmd_SMART_RENDER);
    }
    EXPECT_EQ(effect.Commands(), expected);
    EXPECT_TRUE(effect.TakeAudit().Clean());
}

// On Premiere the failure is injected into the utils copy, and on After Effects into the layer or
// output checkout. Either way the injected code must come back as Render's result. After a failed
// output checkout, every checked-out layer must still be checked in.
TEST_P(ProbeHost, FailedCheckoutsAndAMissingSuiteReachThePlugin) {
    AeEffectHost effect(LoadProbe(), GetParam());
    ASSERT_EQ(effect.GlobalSetup(), 0);
    ASSERT_EQ(effect.ParamsSetup(), 0);
    AeWorld in(AeWorld::Format::Argb32, 2, 2), out(AeWorld::Format::Argb32, 2, 2);
    if (effect.IsPremiere()) {
        effect.WorldServices().FailUtilsCopy(PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(effect.Render(in, out), PF_Err_OUT_OF_MEMORY);
    } else {
        effect.FailLayerCheckout(PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(effect.Render(in, out), PF_Err_INTERNAL_STRUCT_DAMAGED);
        effect.FailLayerCheckout(0);
        effect.FailOutputCheckout(PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(effect.Render(in, out), PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(effect.LayerCheckouts(), effect.LayerCheckins());
    }
    // Without the param utils suite, UpdateParamsUI fails with PF_Err_BAD_CALLBACK_PARAM instead
    // of crashing.
    effect.Host().RemoveSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2);
    EXPECT_EQ(effect.UpdateParamsUI(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(effect.GlobalSetdown(), 0);
    EXPECT_TRUE(effect.TakeAudit().Clean());
}

// After Effects renders only the rectangle the pre-render returned: the rest of
// the output is transparent black; an empty rectangle is an empty frame, with
// no smart render at all.
TEST(AfterEffectsHost, RendersOnlyThePreRendersRectangle) {
    AeEffectHost effect(LoadProbe(), AeHost::App::AfterEffects);
    ASSERT_EQ(effect.GlobalSetup(), 0);
    ASSERT_EQ(effect.ParamsSetup(), 0);
    // The input starts at layer x 1 and the output at layer x 2, so output column 0 maps to input
    // column 1. The maximum result rectangle 1..5 is the input's extent. The pre-render asks for
    // two columns from layer x 2, giving 2..4, which leaves output column 2 (layer x 4) outside
    // it.
    AeWorld in(AeWorld::Format::Argb32, 4, 2, 4, {1, 0}), out(AeWorld::Format::Argb32, 3, 2, 0, {2, 0});
    for (A_long x = 0; x < 4; ++x) in.P8(x, 1) = {200, static_cast<A_u_char>(x), 2, 3};
    // Filling with a marker shows that pixels outside the rectangle were cleared by the host
    // rather than left untouched.
    const PF_Pixel marker{9, 9, 9, 9};
    auto fill = [&] {
        for (A_long y = 0; y < 2; ++y)
            for (A_long x = 0; x < 3; ++x) out.P8(x, y) = marker;
    };
    fill();
    effect.Params().At(1).u.fs_d.value = 2;  // two columns: layer x 2 and 3
    EXPECT_EQ(effect.Render(in, out), 0);
    const PF_LRect r = effect.LastResultRect();
    EXPECT_TRUE(r.left == 2 && r.top == 0 && r.right == 4 && r.bottom == 2);
    const PF_LRect m = effect.LastMaxResultRect();
    EXPECT_TRUE(m.left == 1 && m.top == 0 && m.right == 5 && m.bottom == 2);
    EXPECT_FALSE(effect.LastFrameEmpty());
    EXPECT_EQ(out.P8(0, 1).red, 1);  // layer x 2 is input column 1
    EXPECT_EQ(out.P8(1, 1).red, 2);
    EXPECT_EQ(out.P8(2, 1).alpha, 0);
    EXPECT_EQ(out.P8(2, 0).red, 0);

    fill();
    // Turning off parameter 2 makes the pre-render return an empty rectangle. The smart render
    // count must then stay unchanged and the whole output must read zero.
    effect.Params().At(2).u.bd.value = 0;
    const auto renders = std::count(effect.Commands().begin(), effect.Commands().end(), PF_Cmd_SMART_RENDER);
    EXPECT_EQ(effect.Render(in, out), 0);
    EXPECT_TRUE(effect.LastFrameEmpty());
    EXPECT_EQ(std::count(effect.Commands().begin(), effect.Commands().end(), PF_Cmd_SMART_RENDER), renders);
    for (A_long y = 0; y < 2; ++y)
        for (A_long x = 0; x < 3; ++x) EXPECT_EQ(out.P8(x, y).alpha + out.P8(x, y).red, 0) << x << "," << y;
    EXPECT_EQ(effect.GlobalSetdown(), 0);
    EXPECT_TRUE(effect.TakeAudit().Clean());
}

// The name generator gives each instance a readable suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(BothHosts, ProbeHost, ::testing::Values(AeHost::App::AfterEffects, AeHost::App::Premiere),
                         [](const auto& info) { return info.param == AeHost::App::Premiere ? "Premiere" : "AfterEffects"; });

}  // namespace
