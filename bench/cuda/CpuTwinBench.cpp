// The engine's CPU passes on the same 1920 x 1080 frame, to set beside the
// device passes of ImagePassesBench.cpp.
#include "AETemp.h"
#include "AeHost.h"
#include "ChromaBlur.h"
#include "MaskPasses.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Row pitch throughout is kW * 4 channels, the layout CpuFrame allocates.
constexpr int kW = 1920, kH = 1080;

// Holds a frame of kW × kH four-channel pixels and a scratch buffer of the same size, and points
// s_pCurrentInData at its own host for as long as it lives. Seed 1 gives every run the same frame.
// Colour channels are random values truncated to T. The alpha, every fourth element, is 0 for
// about one pixel in four and ~0u truncated otherwise: 255 for uint8_t, 65535 for uint16_t.
template <class T>
struct CpuFrame {
    CpuFrame() : pixels(static_cast<std::size_t>(kW) * kH * 4), scratch(pixels.size()) {
        s_pCurrentInData = &host.InData();
        std::mt19937 rng(1);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<T>(i % 4 == 3 ? (rng() % 4 == 0 ? 0 : ~0u) : rng());
    }
    ~CpuFrame() { s_pCurrentInData = nullptr; }
    AeHost host;
    std::vector<T> pixels, scratch;
};

template <class T>
void BM_CpuChromaBlur(benchmark::State& state) {
    CpuFrame<T> f;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) ChromaBlurImage(kW, kH, f.pixels.data(), f.scratch.data(), r);
}

template <class T>
void BM_CpuContractMask(benchmark::State& state) {
    CpuFrame<T> f;
    const int passes = static_cast<int>(state.range(0));
    for (auto _ : state)
        for (int i = 0; i < passes; ++i) {
            // Passes alternate neighbourhoods, with Four on even indices, so the argument 3 runs
            // Four, Eight, Four. The threshold 10 is multiplied by 257 for 16-bit pixels, giving
            // 2570 there.
            if (i % 2)
                ContractMatte(kW, kH, f.pixels.data(), 10 * (sizeof(T) == 2 ? 257 : 1), Neighbours::Eight);
            else
                ContractMatte(kW, kH, f.pixels.data(), 10 * (sizeof(T) == 2 ? 257 : 1), Neighbours::Four);
        }
}

template <class T>
void BM_CpuMaskBlur(benchmark::State& state) {
    CpuFrame<T> f;
    const int r = static_cast<int>(state.range(0));
    // The radius comes from the argument (5). As in the other two benchmarks, pixels is handed
    // back every iteration without being restored.
    for (auto _ : state) BlurMatte(kW, kH, f.pixels.data(), r, 80, 10 * (sizeof(T) == 2 ? 257 : 1));
}

BENCHMARK(BM_CpuChromaBlur<uint8_t>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuChromaBlur<uint16_t>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuContractMask<uint8_t>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuContractMask<uint16_t>)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuMaskBlur<uint8_t>)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuMaskBlur<uint16_t>)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
