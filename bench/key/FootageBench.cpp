// The key users get by default, on frames made like H.264 camera footage
// (MakeCodedFootageFrame: a vignetted, unevenly lit screen with sensor noise
// and 4:2:0 chroma, decoded; 1920 × 1080, soft-edged subject), at both
// depths, one thread:
//   footage<depth>/<configuration>/<shadow>  the green driver as a render calls it:
//       main key     Smooth BG off, every other pass off (the keyer's defaults);
//       plate key    Smooth BG on (the default), the other passes off;
//       every pass   Smooth BG, DeBlocking 1, Edge Contract 2 at 10, Edge Blur 2 at 50;
//     with Shadow 100 (the default, linear alpha) or 80 (the shadow curve).
//   footage<depth>_pass/<pass>  each pass of those on its own, on the data
//     the driver hands it: where the time goes.
// Time is per frame (CPU time of the one thread).
#include "AETemp.h"
#include "AeHost.h"
#include "BackPlate.h"
#include "BoxBlur.h"
#include "ChromaBlur.h"
#include "FootageFrames.h"
#include "GreenScreen.h"
#include "KeyDriver.h"
#include "MaskPasses.h"
#include "PlateKey.h"
#include "Resize.h"
#include "TestFrames.h"

#include "WarmHeap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

const int kWarmHeap = (KeepFreedMemoryInTheHeap(), 0);

// The decoded frame: 8-bit, 16-bit on the engine's 0..65535 and on the host's 0..32768.
struct Footage {
    std::vector<uint8_t> src8;
    std::vector<uint16_t> src16, host16;
    Footage() {
        FootageFrame f = MakeCodedFootageFrame(GreenScreenSpec(kW, kH));
        src8 = std::move(f.bgra8);
        src16 = std::move(f.bgra16);
        host16.resize(src16.size());
        for (size_t i = 0; i < src16.size(); ++i)
            host16[i] = static_cast<uint16_t>((src16[i] * 32768u + 32767u) / 65535u);
    }
};
const Footage& Frame() {
    static const Footage f;
    return f;
}

enum Config { kMainKey, kPlateKey, kEveryPass };
const char* const kConfigNames[] = {"main key", "plate key", "every pass"};

// The keyer's defaults (Screen Gain 33, Despill 20 / 20 / 0, hues at 0), key
// colour the screen's brightest.
template <class Block>
Block DefaultBlock(Config c, uint16_t shadow) {
    Block p{};
    p.nW = kW;
    p.nH = kH;
    const int scale = sizeof(*p.pOrg) == 1 ? 1 : 257;
    p.R1 = p.R2 = static_cast<decltype(p.R1)>(45 * scale);
    p.G1 = p.G2 = static_cast<decltype(p.G1)>(190 * scale);
    p.B1 = p.B2 = static_cast<decltype(p.B1)>(75 * scale);
    p.nBGRange1 = p.nBGRange2 = 10;
    p.nShadow1 = p.nShadow2 = shadow;
    p.nHueSkin1 = p.nHueSkin2 = 145;
    p.nHueBlue1 = p.nHueBlue2 = 290;
    p.nDespillGray1 = p.nDespillGray2 = 20;
    p.nDespillHueSkin1 = p.nDespillHueSkin2 = 10;
    p.bDeleteIrregular = c != kMainKey;
    if (c == kEveryPass) {
        p.nChromaBlur = 1;
        p.nContractMask = 2;
        p.nContractThreshold = 10;
        p.nMaskBlurRadius = 2;
        p.nMaskBlurValue = 50;
    }
    return p;
}

template <class T>
struct Work {
    std::vector<T> src, dst;
};

// One driver call per iteration; the source is restored before each call
// (the pre-blur and the 16-bit rescale rewrite it in place), outside the timing.
template <class Block>
void RunDriver(benchmark::State& state, Config c) {
    using T = BlockPixel<Block>;
    AeHost host;
    s_pCurrentInData = &host.InData();
    const std::vector<T>* src;
    if constexpr (sizeof(T) == 1) src = &Frame().src8;
    else src = &Frame().host16;
    std::vector<T> work(*src), dst(src->size());
    Block p = DefaultBlock<Block>(c, static_cast<uint16_t>(state.range(0)));
    p.pOrg = work.data();
    p.pDst = dst.data();
    COMPOSE_Options options{0};
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), src->data(), src->size() * sizeof(T));
        state.ResumeTiming();
        if (QUENDREL_MakeMaskGreenBack32bit(&p, &options, 0) != 0) state.SkipWithError("driver failed");
        benchmark::ClobberMemory();
    }
    s_pCurrentInData = nullptr;
}

// The plate key's intermediate data, from the frame as the driver keys it
// (16-bit on the engine's scale), computed once: each pass's input.
template <class T>
struct PlateStages {
    PlateSize ps{};
    int row = 0, planeRow = 0;
    std::vector<T> src;
    std::vector<uint8_t> shrunk, extracted, grown, filled, blurred;
    std::vector<T> full, keyed;
    PlateStages() {
        AeHost host;
        s_pCurrentInData = &host.InData();
        if constexpr (sizeof(T) == 1) src = Frame().src8;
        else src = Frame().src16;
        ps = BackPlateSize(kW, kH);
        row = ps.w * 4;
        planeRow = PlanePitch(ps.w);
        const auto p = DefaultBlock<Block>(kPlateKey, 100);
        shrunk.assign(static_cast<size_t>(row) * ps.h, 0);
        Resize(src.data(), kW, kH, kW * 4 * int(sizeof(T)), shrunk.data(), ps.w, ps.h, row, 0, kShrinkLobes);
        extracted = shrunk;
        Extract(extracted.data(), p);
        grown = extracted;
        ContractPlateHoles(grown.data(), ps.w, ps.h, row, kHoleGrowth);
        filled = grown;
        FillPlateHoles(filled.data(), ps.w, ps.h, row, KeyColourBytes(p));
        blurred = filled;
        CpuAverageBlur32bit(blurred.data(), ps.w, ps.h, row, kPlateBlurRadius);
        full.resize(src.size());
        Resize(blurred.data(), ps.w, ps.h, row, full.data(), kW, kH, kW * 4 * int(sizeof(T)), 0, kEnlargeLobes);
        keyed.resize(src.size());
        auto k = p;
        k.pOrg = src.data();
        k.pDst = keyed.data();
        GreenScreen::Key(k, full.data());
        s_pCurrentInData = nullptr;
    }
    using Block = std::conditional_t<sizeof(T) == 1, COMPOSE_GREEN_Param, COMPOSE_GREEN_Param64>;
    // Edges and everything that is not lit screen cut out, as the plate key does.
    void Extract(uint8_t* plate, const Block& p) const {
        std::vector<uint8_t> edge(static_cast<size_t>(planeRow) * ps.h), mask(edge.size(), 0);
        BuildPlateEdges(plate, ps.w, ps.h, row, edge.data(), planeRow);
        GreenScreen::ExtractScreen(plate, mask.data(), planeRow, ps.w, ps.h, row, p);
        for (int y = 0; y < ps.h; ++y)
            for (int x = 0; x < ps.w; ++x)
                if (edge[static_cast<size_t>(y) * planeRow + x]) std::memset(plate + y * row + x * 4, 0, 3);
    }
};
template <class T>
const PlateStages<T>& Stages() {
    static const PlateStages<T> s;
    return s;
}

// One pass per iteration: its input copied into place outside the timing.
template <class T, class V>
void RunPass(benchmark::State& state, const std::vector<V>& input, const std::function<void(V*)>& pass) {
    AeHost host;
    s_pCurrentInData = &host.InData();
    std::vector<V> work(input);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), input.data(), input.size() * sizeof(V));
        state.ResumeTiming();
        pass(work.data());
        benchmark::ClobberMemory();
    }
    s_pCurrentInData = nullptr;
}

template <class T>
void RegisterPasses(const std::string& prefix) {
    using S = PlateStages<T>;
    using Block = typename S::Block;
    auto add = [&](const char* name, auto body) {
        benchmark::RegisterBenchmark((prefix + name).c_str(), body)->Unit(benchmark::kMillisecond);
    };
    const int bytes = kW * 4 * int(sizeof(T));
    add("shrink", [bytes](benchmark::State& st) {
        const S& s = Stages<T>();
        RunPass<T, uint8_t>(st, s.shrunk, [&](uint8_t* plate) {
            Resize(s.src.data(), kW, kH, bytes, plate, s.ps.w, s.ps.h, s.row, 0, kShrinkLobes);
        });
    });
    add("plate extraction", [](benchmark::State& st) {
        const S& s = Stages<T>();
        const Block p = DefaultBlock<Block>(kPlateKey, 100);
        RunPass<T, uint8_t>(st, s.shrunk, [&](uint8_t* plate) { s.Extract(plate, p); });
    });
    add("hole growth", [](benchmark::State& st) {
        const S& s = Stages<T>();
        RunPass<T, uint8_t>(st, s.extracted,
                            [&](uint8_t* plate) { ContractPlateHoles(plate, s.ps.w, s.ps.h, s.row, kHoleGrowth); });
    });
    add("hole fill", [](benchmark::State& st) {
        const S& s = Stages<T>();
        const KeyBytes key = KeyColourBytes(DefaultBlock<Block>(kPlateKey, 100));
        RunPass<T, uint8_t>(st, s.grown, [&](uint8_t* plate) { FillPlateHoles(plate, s.ps.w, s.ps.h, s.row, key); });
    });
    add("plate blur", [](benchmark::State& st) {
        const S& s = Stages<T>();
        RunPass<T, uint8_t>(st, s.filled, [&](uint8_t* plate) {
            CpuAverageBlur32bit(plate, s.ps.w, s.ps.h, s.row, kPlateBlurRadius);
        });
    });
    add("enlarge", [bytes](benchmark::State& st) {
        const S& s = Stages<T>();
        RunPass<T, T>(st, s.full, [&](T* full) {
            Resize(s.blurred.data(), s.ps.w, s.ps.h, s.row, full, kW, kH, bytes, 0, kEnlargeLobes);
        });
    });
    for (const int shadow : {100, 80}) {
        const std::string tail = "/" + std::to_string(shadow);
        add(("key against plate" + tail).c_str(), [shadow](benchmark::State& st) {
            const S& s = Stages<T>();
            Block p = DefaultBlock<Block>(kPlateKey, static_cast<uint16_t>(shadow));
            p.pOrg = const_cast<T*>(s.src.data());
            RunPass<T, T>(st, s.keyed, [&](T* dst) {
                p.pDst = dst;
                GreenScreen::Key(p, s.full.data());
            });
        });
        add(("main key" + tail).c_str(), [shadow](benchmark::State& st) {
            const S& s = Stages<T>();
            Block p = DefaultBlock<Block>(kMainKey, static_cast<uint16_t>(shadow));
            p.pOrg = const_cast<T*>(s.src.data());
            RunPass<T, T>(st, s.keyed, [&](T* dst) {
                p.pDst = dst;
                GreenScreen::Key(p, static_cast<const T*>(nullptr));
            });
        });
    }
    add("pre-blur 1", [](benchmark::State& st) {
        const S& s = Stages<T>();
        std::vector<T> scratch(s.src.size());
        RunPass<T, T>(st, s.src, [&](T* img) { ChromaBlurImage(kW, kH, img, scratch.data(), 1); });
    });
    add("contraction 2", [](benchmark::State& st) {
        const S& s = Stages<T>();
        const int threshold = 10 * (sizeof(T) == 1 ? 1 : 257);
        RunPass<T, T>(st, s.keyed, [&](T* dst) {
            ContractMatte(kW, kH, dst, threshold, Neighbours::Four);
            ContractMatte(kW, kH, dst, threshold, Neighbours::Eight);
        });
    });
    add("mask blur 2", [](benchmark::State& st) {
        const S& s = Stages<T>();
        RunPass<T, T>(st, s.keyed, [&](T* dst) { BlurMatte(kW, kH, dst, 2, 50, 0); });
    });
}

const bool registered = [] {
    for (const Config c : {kMainKey, kPlateKey, kEveryPass}) {
        const std::string name = std::string("/") + kConfigNames[c];
        benchmark::RegisterBenchmark(("footage8" + name).c_str(),
                                     [c](benchmark::State& s) { RunDriver<COMPOSE_GREEN_Param>(s, c); })
            ->Arg(100)
            ->Arg(80)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("footage16" + name).c_str(),
                                     [c](benchmark::State& s) { RunDriver<COMPOSE_GREEN_Param64>(s, c); })
            ->Arg(100)
            ->Arg(80)
            ->Unit(benchmark::kMillisecond);
    }
    RegisterPasses<uint8_t>("footage8_pass/");
    RegisterPasses<uint16_t>("footage16_pass/");
    return true;
}();

}  // namespace
