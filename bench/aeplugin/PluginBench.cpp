// One 1920 x 1080 frame through the loaded green keyer (After Effects smart
// render: parameter checkouts, copy, conversions, key, write-back, merge,
// clip) beside the bare key driver on the same frame and settings. The
// difference is the render's own work around the key.
#include "AETemp.h"
#include "AeEffectHost.h"
#include "KeyDriver.h"
#include "TestFrames.h"

#include "WarmHeap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// Settings: the main key alone, or every pass (plate key, pre-blur,
// contraction, mask blur) with Clip Black and Clip White.
enum Config { kMain = 0, kAll = 1 };

struct Scene {
    AeEffectHost* effect = nullptr;
    std::unique_ptr<AeWorld> in, out;
    std::vector<uint8_t> bgra8;
    std::vector<uint16_t> bgra16;
    std::vector<uint8_t> dst8;
    std::vector<uint16_t> dst16;
};

void Setting(AeEffectHost& e, Config c) {
    auto& p = e.Params();
    p.At(3).u.cd.value = {255, 45, 190, 75};
    p.At(4).u.bd.value = c == kAll;      // Smooth BG: the plate key
    p.At(9).u.bd.value = c == kAll;      // DeBlocking, 3 pixels
    p.At(10).u.fs_d.value = 3;
    p.At(13).u.bd.value = c == kAll;     // Edge Contract, 2 passes
    p.At(14).u.fs_d.value = 2;
    p.At(18).u.bd.value = c == kAll;     // Edge Blur, radius 10
    p.At(19).u.fs_d.value = 10;
    p.At(6).u.fs_d.value = c == kAll ? 5 : 0;    // Clip Black
    p.At(7).u.fs_d.value = c == kAll ? 95 : 100; // Clip White
}

// One effect host serves both depths (the host's callbacks reach the newest
// host of the thread, so there is only one).
std::unique_ptr<AeEffectHost>& TheEffect() {
    static std::unique_ptr<AeEffectHost> effect;
    return effect;
}

Scene& TheScene(bool deep) {
    static std::unique_ptr<Scene> scenes[2];
    auto& s = scenes[deep];
    if (s) return *s;
    KeepFreedMemoryInTheHeap();
    s = std::make_unique<Scene>();
    if (!TheEffect()) {
        std::string error;
        auto plugin = AePlugin::Load(QN_GREEN_PLUGIN, &error);
        if (!plugin) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        TheEffect() = std::make_unique<AeEffectHost>(std::move(plugin), AeHost::App::AfterEffects);
        AeEffectHost& e = *TheEffect();
        if (e.GlobalSetup() || e.ParamsSetup() || e.SequenceSetup() || e.UpdateParamsUI()) std::abort();
    }
    s->effect = TheEffect().get();
    const auto format = deep ? AeWorld::Format::Argb64 : AeWorld::Format::Argb32;
    s->in = std::make_unique<AeWorld>(format, kW, kH);
    s->out = std::make_unique<AeWorld>(format, kW, kH);
    s->bgra8 = MakeScreenFrame8(GreenScreenSpec(kW, kH));
    s->bgra16 = WidenFrame16(s->bgra8, 32768);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            if (deep)
                s->in->P16(x, y) = {s->bgra16[i + 3], s->bgra16[i + 2], s->bgra16[i + 1], s->bgra16[i]};
            else
                s->in->P8(x, y) = {s->bgra8[i + 3], s->bgra8[i + 2], s->bgra8[i + 1], s->bgra8[i]};
        }
    s->dst8.resize(s->bgra8.size());
    s->dst16.resize(s->bgra16.size());
    return *s;
}

void BM_Plugin(benchmark::State& state) {
    const bool deep = state.range(0) == 16;
    Scene& s = TheScene(deep);
    Setting(*s.effect, static_cast<Config>(state.range(1)));
    for (auto _ : state) {
        if (s.effect->Render(*s.in, *s.out) != 0) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(s.out->World().data);
    }
    state.counters["MPix"] = benchmark::Counter(double(kW) * kH, benchmark::Counter::kIsIterationInvariantRate);
}

// The driver alone on a B, G, R, A frame with the block the render fills for
// these settings. The source is restored before every call (outside the
// timing): the pre-blur and the 16-bit rescale work on it in place.
void BM_Driver(benchmark::State& state) {
    const bool deep = state.range(0) == 16;
    const bool all = state.range(1) == kAll;
    Scene& s = TheScene(deep);
    s_pCurrentInData = &s.effect->Host().InData();
    std::vector<uint8_t> src8 = s.bgra8;
    std::vector<uint16_t> src16 = s.bgra16;
    auto fill = [&](auto& b, int mul) {
        b.nW = kW, b.nH = kH;
        b.R1 = b.R2 = 45 * mul, b.G1 = b.G2 = 190 * mul, b.B1 = b.B2 = 75 * mul;
        b.nBGRange1 = b.nBGRange2 = 10;
        b.nShadow1 = b.nShadow2 = 100;
        b.nHueSkin1 = b.nHueSkin2 = 145;
        b.nHueBlue1 = b.nHueBlue2 = 290;
        b.nDespillGray1 = b.nDespillGray2 = 20;
        b.nDespillHueSkin1 = b.nDespillHueSkin2 = 10;
        b.bDeleteIrregular = all;
        b.nChromaBlur = all ? 3 : 0;
        b.nContractMask = all ? 2 : 0;
        b.nContractThreshold = all ? 10 : 0;
        b.nMaskBlurRadius = all ? 10 : 0;
        b.nMaskBlurValue = all ? 50 : 0;
    };
    COMPOSE_Options options{0};
    COMPOSE_GREEN_Param b8{};
    COMPOSE_GREEN_Param64 b16{};
    fill(b8, 1);
    fill(b16, 257);
    b8.pOrg = src8.data(), b8.pDst = s.dst8.data();
    b16.pOrg = src16.data(), b16.pDst = s.dst16.data();
    for (auto _ : state) {
        state.PauseTiming();
        if (deep)
            std::memcpy(src16.data(), s.bgra16.data(), src16.size() * 2);
        else
            std::memcpy(src8.data(), s.bgra8.data(), src8.size());
        state.ResumeTiming();
        const int r = deep ? QUENDREL_MakeMaskGreenBack32bit(&b16, &options, 0)
                           : QUENDREL_MakeMaskGreenBack32bit(&b8, &options, 0);
        if (r != 0) state.SkipWithError("driver failed");
    }
    s_pCurrentInData = nullptr;
    state.counters["MPix"] = benchmark::Counter(double(kW) * kH, benchmark::Counter::kIsIterationInvariantRate);
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"depth", "all"});
    for (int depth : {8, 16})
        for (int config : {kMain, kAll}) b->Args({depth, config});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Driver)->Apply(Args);
BENCHMARK(BM_Plugin)->Apply(Args);

}  // namespace
