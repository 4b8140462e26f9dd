// The two keyer plug-ins as built, loaded and driven by the effect host.
#include "KeyerReference.h"

#include <cstdio>
#include <set>

namespace keyer_test {
namespace {

std::set<std::string> DefinedExports(const char* path) {
    std::set<std::string> names;
    const std::string cmd = std::string("nm -D --defined-only ") + path;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof(line), p)) {
        char addr[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
    }
    pclose(p);
    return names;
}

TEST(KeyerPlugins, ExportOnlyTheEntryPointAndThePiPL) {
    for (const Build* b : {&kGreen, &kBlue})
        EXPECT_EQ(DefinedExports(b->path), (std::set<std::string>{"EntryPointFunc", "PiPLResource"})) << b->path;
}

TEST(KeyerPlugins, TheHostReadsNameCategoryAndMatchNameFromThePiPL) {
    for (const Build* b : {&kGreen, &kBlue}) {
        std::string error;
        auto plugin = AePlugin::Load(b->path, &error);
        ASSERT_TRUE(plugin) << error;
        EXPECT_EQ(plugin->PiPL().name, b->name);
        EXPECT_EQ(plugin->PiPL().category, "QNV");
        EXPECT_EQ(plugin->PiPL().matchName, b->matchName);
        EXPECT_EQ(plugin->PiPL().Long("eGLO"), 0x06000000);
        EXPECT_EQ(plugin->PiPL().Long("eGL2"), 0x00008488);
    }
}

struct LifeCase {
    const Build* build;
    AeHost::App app;
    bool device;
};

class Lifecycle : public ::testing::TestWithParam<LifeCase> {};

TEST_P(Lifecycle, SetUpParamsUiRenderSetDownLeaveNothingBehind) {
    const LifeCase c = GetParam();
    Device device(c.device);
    auto e = Load(*c.build, c.app);
    ASSERT_TRUE(e);
    const bool premiere = c.app == AeHost::App::Premiere;
    EXPECT_EQ(e->About(), 0);
    ASSERT_EQ(e->Messages().size(), 1u);
    EXPECT_EQ(e->Messages()[0].text.rfind(c.build->registerName, 0), 0u);

    ASSERT_EQ(e->GlobalSetup(), 0);
    EXPECT_EQ(e->Out().my_version, 0x00190000u);
    EXPECT_EQ(e->Out().out_flags, 0x06000000);
    EXPECT_EQ(e->Out().out_flags2, 0x00008488);
    const KeyerGlobalData g = Globals(*e);
    EXPECT_EQ(g.bCudaReady, c.device ? 1 : 0);
    EXPECT_EQ(g.pCudaBuffer != nullptr, c.device);
    // After Effects makes the 64 x 64 buffers at once; Premiere Pro not before a GPU frame.
    EXPECT_EQ(qn_cuda::LiveDeviceBytes() > 0, c.device && !premiere);
    EXPECT_EQ(g.nPluginId, premiere ? 0 : 1);
    EXPECT_EQ(e->RegisteredName(), premiere ? "" : c.build->registerName);
    EXPECT_EQ(e->NoCacheOnLoadCalls(), premiere ? 1 : 0);

    ASSERT_EQ(e->ParamsSetup(), 0);
    EXPECT_EQ(e->ReportedCount(), c.build->count);
    EXPECT_EQ(e->DeclaredCount(), c.build->count);
    EXPECT_EQ(e->Declared(c.build->gpuIndex).u.bd.value, c.device ? 1 : 0);
    ASSERT_EQ(e->SequenceSetup(), 0);
    ASSERT_EQ(e->UpdateParamsUI(), 0);
    EXPECT_EQ(e->Disabled(c.build->gpuIndex), !c.device && !premiere);

    UseScreenKey(*e, c.build->screen);
    AeWorld in(AeWorld::Format::Argb32, 12, 9), out(AeWorld::Format::Argb32, 12, 9);
    FillFrame(in, c.build->screen);
    const std::size_t launches = qn_cuda::CallCount(qn_cuda::Call::Launch);
    EXPECT_EQ(e->Render(in, out), 0);
    if (!c.device) {
        EXPECT_EQ(FirstDifference(Pixels<PF_Pixel>(out), Reference<PF_Pixel>(*e, c.build->screen, in, DefaultKey(c.build->screen), {})), -1);
    } else {
        // Keyed on the device (by the GPU's own rules, which differ from the
        // CPU's against a plate), and the GPU stays on. Premiere Pro keeps no
        // device memory between frames, After Effects keeps its buffers.
        EXPECT_GT(qn_cuda::CallCount(qn_cuda::Call::Launch), launches);
        EXPECT_EQ(qn_cuda::LiveDeviceBytes() > 0, !premiere);
    }
    EXPECT_EQ(Globals(*e).bCudaReady, c.device ? 1 : 0);
    ShutDown(*e);
    EXPECT_TRUE(e->Messages().size() == 1u);
}

// A device call failing inside the GPU frame: the render keys the same
// frame on the CPU, turns the GPU off for the rest of the load (the checkbox
// greys in After Effects) and the device keeps no memory of the frame, under
// either host.
TEST(GpuRender, AFailingDeviceCallKeysTheSameFrameOnTheCpu) {
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
        for (qn_cuda::Call kind : {qn_cuda::Call::Memcpy, qn_cuda::Call::Launch, qn_cuda::Call::Synchronize}) {
            SCOPED_TRACE(qn_cuda::CallName(kind));
            Device device(true);
            auto e = Load(*b, app);
            ASSERT_TRUE(e);
            ASSERT_EQ(e->GlobalSetup(), 0);
            ASSERT_EQ(e->ParamsSetup(), 0);
            ASSERT_EQ(e->SequenceSetup(), 0);
            UseScreenKey(*e, b->screen);
            AeWorld in(AeWorld::Format::Argb32, 12, 9), out(AeWorld::Format::Argb32, 12, 9);
            FillFrame(in, b->screen);
            qn_cuda::FailNthCall(kind, 1);
            EXPECT_EQ(e->Render(in, out), 0);
            EXPECT_EQ(FirstDifference(Pixels<PF_Pixel>(out), Reference<PF_Pixel>(*e, b->screen, in, DefaultKey(b->screen), {})), -1);
            EXPECT_EQ(Globals(*e).bCudaReady, 0);
            EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u);
            ASSERT_EQ(e->UpdateParamsUI(), 0);
            EXPECT_EQ(e->Disabled(b->gpuIndex), app == AeHost::App::AfterEffects);
            ShutDown(*e);
        }
}

std::vector<LifeCase> LifeCases() {
    std::vector<LifeCase> v;
    for (const Build* b : {&kGreen, &kBlue})
        for (AeHost::App app : {AeHost::App::AfterEffects, AeHost::App::Premiere})
            for (bool device : {false, true}) v.push_back({b, app, device});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Keyers, Lifecycle, ::testing::ValuesIn(LifeCases()), [](const auto& info) {
    const LifeCase& c = info.param;
    return std::string(c.build->screen == Screen::Green ? "Green" : "Blue") + HostName(c.app) +
           (c.device ? "WithDevice" : "NoDevice");
});

}  // namespace
}  // namespace keyer_test
