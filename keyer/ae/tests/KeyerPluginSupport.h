// The keyer plug-ins as built, loaded into the effect host for a test: the
// build (green or blue) and the host mode, the simulated device on or off,
// and an independent reference of a keyed frame (the key driver called here,
// then write-back, alpha merge, clip and Matte view written plainly).
#pragma once
#include "AeEffectHost.h"
#include "BlueKeyDriver.h"
#include "KeyDriver.h"
#include "KeyerGlobalData.h"
#include "TestFrames.h"
#include "qn_cuda_device.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace keyer_test {

enum class Screen { Green, Blue };

struct Build {
    Screen screen;
    const char* path;
    A_long count;      // parameters reported to the host
    A_long gpuIndex;
    A_long languageIndex;
    const char* name;  // PiPL
    const char* matchName;
    const char* registerName;
};

inline const Build kGreen{Screen::Green, QN_GREEN_PLUGIN, 37, 34, 36, "QuendrelMovieGreen GPU v1.2 ", "ADBE QNVQdlGGPU12",
                          "QUENDREL(R) Green GPU v1.2"};
inline const Build kBlue{Screen::Blue, QN_BLUE_PLUGIN, 34, 31, 33, "QuendrelMovieBlue GPU v1.2 ", "ADBE QNVQdlBGPU12",
                         "QUENDREL(R) Blue GPU v1.2"};

inline std::string HostName(AeHost::App app) { return app == AeHost::App::Premiere ? "Premiere" : "AfterEffects"; }

// The simulated device for a test: on (4 GiB free) or absent; left clean.
class Device {
public:
    explicit Device(bool on) {
        qn_cuda::ResetDevice();
        if (on) qn_cuda::SetDevice({1, std::size_t{4} << 30, std::size_t{4} << 30});
    }
    ~Device() { qn_cuda::ResetDevice(); }
};

inline std::unique_ptr<AeEffectHost> Load(const Build& build, AeHost::App app) {
    std::string error;
    auto plugin = AePlugin::Load(build.path, &error);
    EXPECT_TRUE(plugin) << error;
    if (!plugin) return nullptr;
    return std::make_unique<AeEffectHost>(std::move(plugin), app);
}

// Global set-up, parameters, sequence set-up and the first UI update, as a host starts an effect.
inline void StartUp(AeEffectHost& e) {
    ASSERT_EQ(e.GlobalSetup(), 0);
    ASSERT_EQ(e.ParamsSetup(), 0);
    ASSERT_EQ(e.SequenceSetup(), 0);
    ASSERT_EQ(e.UpdateParamsUI(), 0);
}

inline void ShutDown(AeEffectHost& e) {
    EXPECT_EQ(e.SequenceSetdown(), 0);
    EXPECT_EQ(e.GlobalSetdown(), 0);
    const AeEffectHost::Audit a = e.TakeAudit();
    EXPECT_EQ(a.liveHandles, 0u);
    EXPECT_EQ(a.deviceBytes, 0u);
    EXPECT_EQ(a.paramCheckouts, 0);
    EXPECT_EQ(a.layerCheckouts, 0);
    EXPECT_EQ(a.suitesHeld, 0);
}

// The plug-in's global data as the host holds it.
inline KeyerGlobalData Globals(AeEffectHost& e) {
    KeyerGlobalData g{};
    const void* s = nullptr;
    PF_InData& in = e.Host().InData();
    if (!in.global_data || in.pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &s) != 0) return g;
    auto* hs = static_cast<const PF_HandleSuite2*>(s);
    g = *static_cast<KeyerGlobalData*>(hs->host_lock_handle(in.global_data));
    hs->host_unlock_handle(in.global_data);
    in.pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    return g;
}

inline void SetSlider(AeEffectHost& e, A_long index, double v) { e.Params().At(index).u.fs_d.value = v; }
inline void SetCheckbox(AeEffectHost& e, A_long index, bool on) { e.Params().At(index).u.bd.value = on ? 1 : 0; }
inline void SetPopup(AeEffectHost& e, A_long index, A_long v) { e.Params().At(index).u.pd.value = v; }
inline void SetKeyColor(AeEffectHost& e, uint8_t r, uint8_t g, uint8_t b) { e.Params().At(3).u.cd.value = {255, r, g, b}; }

// A small screen frame of the build's colour in an ARGB world (8 or 16 bits),
// with some pixels made transparent and some half transparent.
inline void FillFrame(AeWorld& w, Screen screen, uint32_t seed = 1) {
    const A_long W = w.World().width, H = w.World().height;
    ScreenFrameSpec spec = screen == Screen::Green ? GreenScreenSpec(W, H) : BlueScreenSpec(W, H);
    spec.seed = seed;
    const std::vector<uint8_t> bgra = MakeScreenFrame8(spec);
    const bool deep = w.GetFormat() == AeWorld::Format::Argb64;
    for (A_long y = 0; y < H; ++y)
        for (A_long x = 0; x < W; ++x) {
            const uint8_t* p = &bgra[(static_cast<size_t>(y) * W + x) * 4];
            uint8_t a = 255;
            if ((x * 7 + y * 3) % 11 == 0) a = 0;
            if ((x + y * 5) % 13 == 0) a = 100;
            if (deep)
                w.P16(x, y) = {static_cast<A_u_short>((a * 32768 + 127) / 255), static_cast<A_u_short>(p[2] * 128),
                               static_cast<A_u_short>(p[1] * 128), static_cast<A_u_short>(p[0] * 128)};
            else
                w.P8(x, y) = {a, p[2], p[1], p[0]};
        }
}

// The key colour each build keys the synthetic frames with.
inline void UseScreenKey(AeEffectHost& e, Screen screen) {
    if (screen == Screen::Green)
        SetKeyColor(e, 45, 190, 75);
    else
        SetKeyColor(e, 30, 70, 200);
}

}  // namespace keyer_test
