// The per-pixel keys on 1920 × 1080 frames, both depths, both screens; plain
// key and key against a clean plate. The synthetic frame (subject with soft
// edges over an unevenly lit screen) repeats its colours; the camera-like frame
// (texture, noise, 4:2:0 chroma) repeats them far less, and the distinct frame
// not at all. Time is per frame; MPix counts megapixels a second. The key runs
// on the widest lanes the processor has, except where a name ends in _avx2 or
// _sse2.
#include "BlueKey.h"
#include "FootageFrames.h"
#include "GreenKey.h"
#include "KeyLanes.h"
#include "TestFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>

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
// The green frame with 16-bit noise below the 8-bit step, as from a camera
// that records more than 8 bits: nearly every pixel has a colour of its own.
Frames& FineGreen() {
    static Frames f = [] {
        Frames g(GreenScreenSpec(kW, kH));
        uint32_t s = 1;
        for (uint16_t& v : g.src16) {
            s = s * 1664525u + 1013904223u;
            v = static_cast<uint16_t>(std::min<uint32_t>(v + (s >> 16) % 257, 65535));
        }
        return g;
    }();
    return f;
}

// Footage frames of a scene; the plate is the camera frame of the screen
// alone.
Frames FromFootage(FootageFrame frame, ScreenFrameSpec clean = GreenScreenSpec(kW, kH)) {
    Frames g(GreenScreenSpec(16, 16));
    clean.subject = false;
    FootageFrame plate = MakeCameraFrame(clean);
    g.src8 = std::move(frame.bgra8);
    g.src16 = std::move(frame.bgra16);
    g.plate8 = std::move(plate.bgra8);
    g.plate16 = std::move(plate.bgra16);
    g.dst8.resize(g.src8.size());
    g.dst16.resize(g.src16.size());
    return g;
}
Frames& Camera() {
    static Frames f = FromFootage(MakeCameraFrame(GreenScreenSpec(kW, kH)));
    return f;
}
Frames& Distinct() {
    static Frames f = FromFootage(MakeDistinctColourFrame(GreenScreenSpec(kW, kH)));
    return f;
}
Frames& BlueCamera() {
    static Frames f = FromFootage(MakeCameraFrame(BlueScreenSpec(kW, kH)), BlueScreenSpec(kW, kH));
    return f;
}
Frames& BlueDistinct() {
    static Frames f = FromFootage(MakeDistinctColourFrame(BlueScreenSpec(kW, kH)), BlueScreenSpec(kW, kH));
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

template <class T>
std::vector<T>& Src(Frames& f);
template <>
std::vector<uint8_t>& Src(Frames& f) { return f.src8; }
template <>
std::vector<uint16_t>& Src(Frames& f) { return f.src16; }
template <class T>
std::vector<T>& Dst(Frames& f);
template <>
std::vector<uint8_t>& Dst(Frames& f) { return f.dst8; }
template <>
std::vector<uint16_t>& Dst(Frames& f) { return f.dst16; }
template <class T>
const T* Plate(Frames& f);
template <>
const uint8_t* Plate(Frames& f) { return f.plate8.data(); }
template <>
const uint16_t* Plate(Frames& f) { return f.plate16.data(); }

// One key entry point on one frame; the argument is the shadow: 100 keeps the
// alpha linear, 80 builds and uses the shadow curve (65536 entries in 16 bits,
// made on every call). Time is per frame; MPix counts megapixels a second.
template <class Block, class T, class Key>
void KeyFrame(benchmark::State& state, Frames& (*frames)(), Block (*block)(uint16_t), Key key) {
    Frames& f = frames();
    Block p = block(static_cast<uint16_t>(state.range(0)));
    p.pOrg = Src<T>(f).data();
    p.pDst = Dst<T>(f).data();
    const T* plate = Plate<T>(f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(key(&p, plate));
        benchmark::ClobberMemory();
    }
    state.counters["MPix"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// `path`: the lanes the key runs on (the widest by default; SSE2 to time the
// baseline every x86-64 has).
template <class Block, class T, class Key>
void Register(const char* name, Frames& (*frames)(), Block (*block)(uint16_t), Key key,
              qnkey::LanePath path = qnkey::LanePath::Widest) {
    benchmark::RegisterBenchmark(name,
                                 [=](benchmark::State& state) {
                                     qnkey::UseLanePath(path);
                                     KeyFrame<Block, T>(state, frames, block, key);
                                     qnkey::UseLanePath(qnkey::LanePath::Widest);
                                 })
        ->Arg(100)
        ->Arg(80)
        ->Unit(benchmark::kMillisecond);
}

using G8 = COMPOSE_GREEN_Param;
using G16 = COMPOSE_GREEN_Param64;
using B8 = COMPOSE_BLUE_Param;
using B16 = COMPOSE_BLUE_Param64;

const bool registered = [] {
    Register<G8, uint8_t>("green8", Green, GreenBlock<G8>, [](auto* p, auto*) { return CpuMakeMaskGreen32bit(p); });
    Register<G16, uint16_t>("green16", Green, GreenBlock<G16>, [](auto* p, auto*) { return CpuMakeMaskGreen64bit(p); });
    Register<G16, uint16_t>("green16_fine", FineGreen, GreenBlock<G16>,
                            [](auto* p, auto*) { return CpuMakeMaskGreen64bit(p); });
    Register<G8, uint8_t>("green8_camera", Camera, GreenBlock<G8>, [](auto* p, auto*) { return CpuMakeMaskGreen32bit(p); });
    Register<G16, uint16_t>("green16_camera", Camera, GreenBlock<G16>,
                            [](auto* p, auto*) { return CpuMakeMaskGreen64bit(p); });
    Register<G8, uint8_t>("green8_distinct", Distinct, GreenBlock<G8>,
                          [](auto* p, auto*) { return CpuMakeMaskGreen32bit(p); });
    Register<G16, uint16_t>("green16_distinct", Distinct, GreenBlock<G16>,
                            [](auto* p, auto*) { return CpuMakeMaskGreen64bit(p); });
    Register<G8, uint8_t>("green8_plate_camera", Camera, GreenBlock<G8>, CpuMakeMaskGreenWithBG32bit);
    Register<G16, uint16_t>("green16_plate_camera", Camera, GreenBlock<G16>, CpuMakeMaskGreenWithBG64bit);
    Register<G8, uint8_t>("green8_plate_distinct", Distinct, GreenBlock<G8>, CpuMakeMaskGreenWithBG32bit);
    Register<G16, uint16_t>("green16_plate_distinct", Distinct, GreenBlock<G16>, CpuMakeMaskGreenWithBG64bit);
    Register<G8, uint8_t>("green8_plate", Green, GreenBlock<G8>, CpuMakeMaskGreenWithBG32bit);
    Register<G16, uint16_t>("green16_plate", Green, GreenBlock<G16>, CpuMakeMaskGreenWithBG64bit);
    Register<G8, uint8_t>("green8_camera_avx2", Camera, GreenBlock<G8>,
                          [](auto* p, auto*) { return CpuMakeMaskGreen32bit(p); }, qnkey::LanePath::Avx2);
    Register<G8, uint8_t>("green8_distinct_avx2", Distinct, GreenBlock<G8>,
                          [](auto* p, auto*) { return CpuMakeMaskGreen32bit(p); }, qnkey::LanePath::Avx2);
    Register<G16, uint16_t>("green16_camera_avx2", Camera, GreenBlock<G16>,
                            [](auto* p, auto*) { return CpuMakeMaskGreen64bit(p); }, qnkey::LanePath::Avx2);
    Register<G8, uint8_t>("green8_camera_sse2", Camera, GreenBlock<G8>,
                          [](auto* p, auto*) { return CpuMakeMaskGreen32bit(p); }, qnkey::LanePath::Sse2);
    Register<G8, uint8_t>("green8_distinct_sse2", Distinct, GreenBlock<G8>,
                          [](auto* p, auto*) { return CpuMakeMaskGreen32bit(p); }, qnkey::LanePath::Sse2);
    Register<B8, uint8_t>("blue8", Blue, BlueBlock<B8>, [](auto* p, auto*) { return CpuMakeMaskBlue32bit(p); });
    Register<B8, uint8_t>("blue8_camera", BlueCamera, BlueBlock<B8>,
                          [](auto* p, auto*) { return CpuMakeMaskBlue32bit(p); });
    Register<B16, uint16_t>("blue16_camera", BlueCamera, BlueBlock<B16>,
                            [](auto* p, auto*) { return CpuMakeMaskBlue64bit(p); });
    Register<B8, uint8_t>("blue8_distinct", BlueDistinct, BlueBlock<B8>,
                          [](auto* p, auto*) { return CpuMakeMaskBlue32bit(p); });
    Register<B16, uint16_t>("blue16_distinct", BlueDistinct, BlueBlock<B16>,
                            [](auto* p, auto*) { return CpuMakeMaskBlue64bit(p); });
    Register<B8, uint8_t>("blue8_plate_camera", BlueCamera, BlueBlock<B8>, CpuMakeMaskBlueWithBG32bit);
    Register<B16, uint16_t>("blue16_plate_camera", BlueCamera, BlueBlock<B16>, CpuMakeMaskBlueWithBG64bit);
    Register<B16, uint16_t>("blue16", Blue, BlueBlock<B16>, [](auto* p, auto*) { return CpuMakeMaskBlue64bit(p); });
    Register<B8, uint8_t>("blue8_plate", Blue, BlueBlock<B8>, CpuMakeMaskBlueWithBG32bit);
    Register<B16, uint16_t>("blue16_plate", Blue, BlueBlock<B16>, CpuMakeMaskBlueWithBG64bit);
    return true;
}();

}  // namespace
