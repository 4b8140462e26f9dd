// The per-pixel keys on a 1920 × 1080 synthetic frame (subject with soft edges
// over an unevenly lit screen), both depths, both screens; plain key and key
// against a clean plate. Time is per frame; MP/s counts megapixels keyed.
#include "BlueKey.h"
#include "GreenKey.h"
#include "TestFrames.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kW = 1920, kH = 1080;

struct Frames {
    std::vector<uint8_t> src8, plate8, dst8;
    std::vector<uint16_t> src16, plate16, dst16;
    explicit Frames(ScreenFrameSpec spec) {
        src8 = MakeScreenFrame8(spec);
        spec.subject = false;
        plate8 = MakeScreenFrame8(spec);
        src16 = WidenFrame16(src8, 65535);
        plate16 = WidenFrame16(plate8, 65535);
        dst8.resize(src8.size());
        dst16.resize(src16.size());
    }
};

Frames& Green() {
    static Frames f(GreenScreenSpec(kW, kH));
    return f;
}
Frames& Blue() {
    static Frames f(BlueScreenSpec(kW, kH));
    return f;
}

template <class Block>
Block GreenBlock(uint16_t shadow) {
    Block p{};
    p.nW = kW;
    p.nH = kH;
    const int scale = sizeof(*p.pOrg) == 1 ? 1 : 257;
    p.R1 = p.R2 = static_cast<decltype(p.R1)>(45 * scale);
    p.G1 = p.G2 = static_cast<decltype(p.G1)>(190 * scale);
    p.B1 = p.B2 = static_cast<decltype(p.B1)>(75 * scale);
    p.nBGRange1 = 10;
    p.nShadow1 = shadow;
    p.nHueSkin1 = 140;
    p.nHueBlue1 = 290;
    p.nDespillGray1 = 10;
    p.nDespillHueSkin1 = 20;
    p.nDespillHueBlue1 = 20;
    return p;
}

template <class Block>
Block BlueBlock(uint16_t shadow) {
    Block p{};
    p.nW = kW;
    p.nH = kH;
    const int scale = sizeof(*p.pOrg) == 1 ? 1 : 257;
    p.R1 = static_cast<decltype(p.R1)>(30 * scale);
    p.G1 = static_cast<decltype(p.G1)>(70 * scale);
    p.B1 = static_cast<decltype(p.B1)>(200 * scale);
    p.nBackRange = 10;
    p.nSpillSkin = 30;
    p.nSpillWhite = 10;
    p.nSpillBlack = 10;
    p.nDespill = 10;
    p.nBackShadow = shadow;
    return p;
}

void Count(benchmark::State& state) {
    state.counters["MPix"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

template <class Block, class T, class F>
void Run(benchmark::State& state, Block p, const std::vector<T>& src, std::vector<T>& dst, F key) {
    p.pOrg = const_cast<T*>(src.data());
    p.pDst = dst.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(key(&p));
        benchmark::ClobberMemory();
    }
    Count(state);
}

void BM_GreenKey8(benchmark::State& state) {
    Frames& f = Green();
    Run(state, GreenBlock<COMPOSE_GREEN_Param>(uint16_t(state.range(0))), f.src8, f.dst8,
        [](auto* p) { return CpuMakeMaskGreen32bit(p); });
}
void BM_GreenKey16(benchmark::State& state) {
    Frames& f = Green();
    Run(state, GreenBlock<COMPOSE_GREEN_Param64>(uint16_t(state.range(0))), f.src16, f.dst16,
        [](auto* p) { return CpuMakeMaskGreen64bit(p); });
}
void BM_GreenKeyWithBG8(benchmark::State& state) {
    Frames& f = Green();
    Run(state, GreenBlock<COMPOSE_GREEN_Param>(uint16_t(state.range(0))), f.src8, f.dst8,
        [&](auto* p) { return CpuMakeMaskGreenWithBG32bit(p, f.plate8.data()); });
}
void BM_GreenKeyWithBG16(benchmark::State& state) {
    Frames& f = Green();
    Run(state, GreenBlock<COMPOSE_GREEN_Param64>(uint16_t(state.range(0))), f.src16, f.dst16,
        [&](auto* p) { return CpuMakeMaskGreenWithBG64bit(p, f.plate16.data()); });
}
void BM_BlueKey8(benchmark::State& state) {
    Frames& f = Blue();
    Run(state, BlueBlock<COMPOSE_BLUE_Param>(uint16_t(state.range(0))), f.src8, f.dst8,
        [](auto* p) { return CpuMakeMaskBlue32bit(p); });
}
void BM_BlueKey16(benchmark::State& state) {
    Frames& f = Blue();
    Run(state, BlueBlock<COMPOSE_BLUE_Param64>(uint16_t(state.range(0))), f.src16, f.dst16,
        [](auto* p) { return CpuMakeMaskBlue64bit(p); });
}
void BM_BlueKeyWithBG8(benchmark::State& state) {
    Frames& f = Blue();
    Run(state, BlueBlock<COMPOSE_BLUE_Param>(uint16_t(state.range(0))), f.src8, f.dst8,
        [&](auto* p) { return CpuMakeMaskBlueWithBG32bit(p, f.plate8.data()); });
}
void BM_BlueKeyWithBG16(benchmark::State& state) {
    Frames& f = Blue();
    Run(state, BlueBlock<COMPOSE_BLUE_Param64>(uint16_t(state.range(0))), f.src16, f.dst16,
        [&](auto* p) { return CpuMakeMaskBlueWithBG64bit(p, f.plate16.data()); });
}

// Argument: shadow; 100 keeps alpha linear, 80 builds and uses the shadow curve
// (65536 entries in 16 bits, made on every call).
#define KEY_BENCH(fn) BENCHMARK(fn)->Arg(100)->Arg(80)->Unit(benchmark::kMillisecond)
KEY_BENCH(BM_GreenKey8);
KEY_BENCH(BM_GreenKey16);
KEY_BENCH(BM_GreenKeyWithBG8);
KEY_BENCH(BM_GreenKeyWithBG16);
KEY_BENCH(BM_BlueKey8);
KEY_BENCH(BM_BlueKey16);
KEY_BENCH(BM_BlueKeyWithBG8);
KEY_BENCH(BM_BlueKeyWithBG16);

}  // namespace
