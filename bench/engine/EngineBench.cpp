// The key drivers on a 1920 × 1080 synthetic frame (subject with soft edges
// over an unevenly lit screen), both depths, both screens, one configuration
// of passes at a time; and the box blurs at a small and a large radius, whose
// cost per pixel should not depend on the radius. Time is per frame.
#include "AETemp.h"
#include "AeHost.h"
#include "BlueKeyDriver.h"
#include "BoxBlur.h"
#include "FootageFrames.h"
#include "KeyDriver.h"
#include "TestFrames.h"

#include "WarmHeap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr int kW = 1920, kH = 1080;

// The comma expression calls KeepFreedMemoryInTheHeap during static initialisation, so it runs
// before main and before any benchmark; the stored 0 is never read.
const int kWarmHeap = (KeepFreedMemoryInTheHeap(), 0);

// Keeps each depth's pristine source, a work copy the driver may rewrite, and an output buffer of
// the same size. The 16-bit frame is the 8-bit one widened to the host's 32768 scale.
struct Frames {
    std::vector<uint8_t> src8, work8, dst8;
    std::vector<uint16_t> src16, work16, dst16;
    explicit Frames(const ScreenFrameSpec& spec) : Frames(MakeScreenFrame8(spec)) {}
    explicit Frames(std::vector<uint8_t> frame8) {
        src8 = std::move(frame8);
        src16 = WidenFrame16(src8, 32768);  // the host's 16-bit scale
        work8 = src8;
        work16 = src16;
        dst8.resize(src8.size());
        dst16.resize(src16.size());
    }
};

// Each frame set is built on its first call and then shared by every benchmark of that screen.
// RunDriver receives the set before its timed loop starts. Every benchmark that uses a set
// overwrites its work and dst buffers in turn.
Frames& Green() {
    static Frames f(GreenScreenSpec(kW, kH));
    return f;
}
Frames& Blue() {
    static Frames f(BlueScreenSpec(kW, kH));
    return f;
}
// The green scene as a camera records it (texture, noise, 4:2:0 chroma).
Frames& Camera() {
    // Only the 8-bit camera picture is kept; the 16-bit source is widened from it in the same way
    // as the others.
    static Frames f(MakeCameraFrame(GreenScreenSpec(kW, kH)).bgra8);
    return f;
}

// The enumerators index kConfigNames, so both lists must keep the same order and length.
enum Config { kMainKey, kPlateKey, kPreBlur3, kContract2, kMaskBlur10, kEverything };
const char* const kConfigNames[] = {"main key", "plate key", "pre-blur 3", "contraction 2", "mask blur 10", "all"};

// Switches passes on over a block built with all of them off: one pass for its own configuration,
// or all four for kEverything. For example, kContract2 sets nContractMask 2 with
// nContractThreshold 20.
template <class Block>
void Apply(Block& p, Config c) {
    const bool all = c == kEverything;
    if (all || c == kPlateKey) p.bDeleteIrregular = 1;
    if (all || c == kPreBlur3) p.nChromaBlur = 3;
    if (all || c == kContract2) p.nContractMask = 2, p.nContractThreshold = 20;
    if (all || c == kMaskBlur10) p.nMaskBlurRadius = 10, p.nMaskBlurValue = 50;
}

template <class Block>
Block GreenBlock(Config c) {
    Block p{};
    p.nW = kW;
    p.nH = kH;
    // The pixel size of pOrg chooses the scale. For 16-bit blocks the key values are multiplied by
    // 257, so G 190 becomes 48830.
    const int scale = sizeof(*p.pOrg) == 1 ? 1 : 257;
    p.R1 = p.R2 = static_cast<decltype(p.R1)>(45 * scale);
    p.G1 = p.G2 = static_cast<decltype(p.G1)>(190 * scale);
    p.B1 = p.B2 = static_cast<decltype(p.B1)>(75 * scale);
    // Only the first member of each setting pair is set here; the second stays zero from the
    // value-initialised block.
    p.nBGRange1 = 10;
    p.nShadow1 = 80;
    p.nHueSkin1 = 140;
    p.nHueBlue1 = 290;
    p.nDespillGray1 = 10;
    p.nDespillHueSkin1 = 10;
    p.nDespillHueBlue1 = 10;
    Apply(p, c);
    return p;
}

template <class Block>
Block BlueBlock(Config c) {
    const ScreenFrameSpec s = BlueScreenSpec(kW, kH);
    Block p{};
    p.nW = kW;
    p.nH = kH;
    const int scale = sizeof(*p.pOrg) == 1 ? 1 : 257;
    // The key colour is the blue frame spec's own screen colour, scaled the same way as the green
    // key.
    p.R1 = static_cast<decltype(p.R1)>(s.screenR * scale);
    p.G1 = static_cast<decltype(p.G1)>(s.screenG * scale);
    p.B1 = static_cast<decltype(p.B1)>(s.screenB * scale);
    p.nBackRange = 10;
    p.nSpillSkin = 20;
    p.nBackShadow = 80;
    p.nDespill = 10;
    Apply(p, c);
    return p;
}

// One driver call per iteration; the source is restored before each call
// (the pre-blur and the 16-bit rescale rewrite it in place) outside the timing.
template <class Block>
void RunDriver(benchmark::State& state, Frames& f, Block p) {
    // The host lives for the whole run, and s_pCurrentInData points at it until the loop ends;
    // afterwards it is reset to null.
    AeHost host;
    s_pCurrentInData = &host.InData();
    COMPOSE_Options options{0};
    constexpr bool k16 = sizeof(*p.pOrg) == 2;
    for (auto _ : state) {
        state.PauseTiming();
        if constexpr (k16)
            std::memcpy(f.work16.data(), f.src16.data(), f.src16.size() * 2);
        else
            std::memcpy(f.work8.data(), f.src8.data(), f.src8.size());
        state.ResumeTiming();
        // pOrg and pDst are set after the restore, pointing at the work and output buffers of the
        // block's depth.
        if constexpr (k16) {
            p.pOrg = f.work16.data(), p.pDst = f.dst16.data();
        } else {
            p.pOrg = f.work8.data(), p.pDst = f.dst8.data();
        }
        int result;
        // Green blocks have nBGRange1 and blue blocks do not, so this C++20 requires-expression
        // picks the driver at compile time.
        if constexpr (requires { p.nBGRange1; })
            result = QUENDREL_MakeMaskGreenBack32bit(&p, &options, 0);
        else
            result = QUENDREL_MakeMaskBlueBack32bit(&p, &options, 0);
        if (result != 0) state.SkipWithError("driver failed");
    }
    s_pCurrentInData = nullptr;
}

// Every configuration, named "<screen> <depth>/<configuration>".
const int kRegistered = [] {
    // There are four benchmarks per configuration and six configurations, giving 24 registrations
    // with names such as "green 16-bit/pre-blur 3". Each lambda captures c by value, so it keeps
    // its own configuration when it runs later.
    for (int i = kMainKey; i <= kEverything; ++i) {
        const Config c = Config(i);
        const std::string name = std::string("/") + kConfigNames[c];
        benchmark::RegisterBenchmark(("green 8-bit" + name).c_str(), [c](benchmark::State& s) {
            RunDriver(s, Green(), GreenBlock<COMPOSE_GREEN_Param>(c));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("green 16-bit" + name).c_str(), [c](benchmark::State& s) {
            RunDriver(s, Green(), GreenBlock<COMPOSE_GREEN_Param64>(c));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("blue 8-bit" + name).c_str(), [c](benchmark::State& s) {
            RunDriver(s, Blue(), BlueBlock<COMPOSE_BLUE_Param>(c));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("blue 16-bit" + name).c_str(), [c](benchmark::State& s) {
            RunDriver(s, Blue(), BlueBlock<COMPOSE_BLUE_Param64>(c));
        })->Unit(benchmark::kMillisecond);
    }
    // The camera frame adds only main key and plate key, each at both depths: 4 more
    // registrations.
    for (const Config c : {kMainKey, kPlateKey}) {
        const std::string name = std::string("/") + kConfigNames[c];
        benchmark::RegisterBenchmark(("green camera 8-bit" + name).c_str(), [c](benchmark::State& s) {
            RunDriver(s, Camera(), GreenBlock<COMPOSE_GREEN_Param>(c));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("green camera 16-bit" + name).c_str(), [c](benchmark::State& s) {
            RunDriver(s, Camera(), GreenBlock<COMPOSE_GREEN_Param64>(c));
        })->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

// The box blurs on frame-sized data, radius from the argument.
void FourChannelBlur(benchmark::State& state) {
    AeHost host;
    s_pCurrentInData = &host.InData();
    // The blur works on a copy of the green source, and the same buffer is passed to every
    // iteration without a restore.
    std::vector<uint8_t> img = Green().src8;
    // The row pitch is kW * 4 bytes, and the radius is the benchmark argument.
    for (auto _ : state) CpuAverageBlur32bit(img.data(), kW, kH, kW * 4, static_cast<int>(state.range(0)));
    s_pCurrentInData = nullptr;
}
void ChromaBlur(benchmark::State& state) {
    std::vector<uint8_t> img = Green().src8, scratch(img.size());
    for (auto _ : state) CpuAverageBlurChroma32bit(kW, kH, img.data(), scratch.data(), static_cast<int>(state.range(0)));
}
void ChromaBlur16(benchmark::State& state) {
    std::vector<uint16_t> img = Green().src16, scratch(img.size());
    for (auto _ : state) CpuAverageBlurChroma64bit(kW, kH, img.data(), scratch.data(), static_cast<int>(state.range(0)));
}
void AlphaBlur(benchmark::State& state) {
    AeHost host;
    s_pCurrentInData = &host.InData();
    std::vector<uint8_t> plane(static_cast<size_t>(kW) * kH);
    // Builds a one-byte plane from byte 1 of each B, G, R, A pixel, which is the green channel.
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = Green().src8[i * 4 + 1];
    for (auto _ : state) CpuAverageBlurAlpha32bit(kW, kH, plane.data(), static_cast<float>(state.range(0)), 1.0f);
    s_pCurrentInData = nullptr;
}
void AlphaBlur16(benchmark::State& state) {
    AeHost host;
    s_pCurrentInData = &host.InData();
    std::vector<uint16_t> plane(static_cast<size_t>(kW) * kH);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = Green().src16[i * 4 + 1];
    for (auto _ : state) CpuAverageBlurAlpha64bit(kW, kH, plane.data(), static_cast<float>(state.range(0)), 1.0f);
    s_pCurrentInData = nullptr;
}

// Each blur runs at radius 1 and at radius 50 on the same data, so the two times can be compared
// directly.
BENCHMARK(FourChannelBlur)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(ChromaBlur)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(ChromaBlur16)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphaBlur)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphaBlur16)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
