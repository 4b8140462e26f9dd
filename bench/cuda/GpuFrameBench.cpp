// One whole 1920 x 1080 key frame on the emulated device (every core) beside
// the CPU driver (one thread): 8 and 16 bits, background plate off and on.
// Arguments: plate (0 or 1), and for the emulated frame the worker threads
// (0: every core; 1: the work of the whole frame on one thread, a measure that
// a loaded machine does not skew). Time is per frame; cpu_all is the CPU time
// of every thread of the process per frame, the work the frame costs whatever
// the machine's load.
#include "AETemp.h"
#include "AeHost.h"
#include "GpuKeyEntry.h"
#include "KeyDriver.h"
#include "QUENDREL_M_CUDA.h"
#include "TestFrames.h"
#include "qn_cuda_device.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Block, class T>
Block Settings(T* src, T* dst, int plate, int keyScale) {
    Block p{};
    p.pOrg = src;
    p.pDst = dst;
    p.nW = kW;
    p.nH = kH;
    p.R1 = p.R2 = static_cast<decltype(p.R1)>(45 * keyScale);
    p.G1 = p.G2 = static_cast<decltype(p.G1)>(190 * keyScale);
    p.B1 = p.B2 = static_cast<decltype(p.B1)>(75 * keyScale);
    p.nBGRange1 = p.nBGRange2 = 10;
    p.nShadow1 = p.nShadow2 = 100;
    p.nHueSkin1 = p.nHueSkin2 = 150;
    p.nHueBlue1 = p.nHueBlue2 = 290;
    p.nDespillGray1 = p.nDespillGray2 = 20;
    p.bDeleteIrregular = plate;
    return p;
}

template <class T>
std::vector<T> Source() {
    const std::vector<uint8_t> f = MakeScreenFrame8(GreenScreenSpec(kW, kH));
    if constexpr (sizeof(T) == 1) return f;
    else return WidenFrame16(f, 32768);
}

template <class T>
void GpuFrame(benchmark::State& state) {
    const bool deep = sizeof(T) == 2;
    const int plate = static_cast<int>(state.range(0));
    qn_cuda::SetDevice({1, std::size_t{8} << 30, std::size_t{8} << 30});
    qn_cuda::SetWorkerThreads(static_cast<unsigned>(state.range(1)));
    std::vector<T> src = Reversed(Source<T>()), dst(src.size());
    CUDA_BUFFER_Param b{};
    b.nW = kW;
    b.nH = kH;
    b.nNextLineIn = b.nNextLineOut = -1;
    if (!(deep ? g_QuendrelCuda.InitializeCuda_AE64bit(&b) : g_QuendrelCuda.InitializeCuda(&b))) {
        state.SkipWithError("no device buffers");
        return;
    }
    COMPOSE_GREEN_Param p = Settings<COMPOSE_GREEN_Param>(reinterpret_cast<uint8_t*>(src.data()),
                                                          reinterpret_cast<uint8_t*>(dst.data()), plate, 1);
    int32_t lines[2] = {kW, kW};
    const std::size_t launches = qn_cuda::CallCount(qn_cuda::Call::Launch);
    const double cpu = ProcessCpuSeconds();
    for (auto _ : state) {
        if (QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&p, lines, 0, &b, nullptr, deep) != 0) {
            state.SkipWithError("the GPU frame failed");
            break;
        }
    }
    const double frames = static_cast<double>(state.iterations() ? state.iterations() : 1);
    state.counters["cpu_all_ms"] = (ProcessCpuSeconds() - cpu) * 1e3 / frames;
    state.counters["launches"] = static_cast<double>(qn_cuda::CallCount(qn_cuda::Call::Launch) - launches) / frames;
    g_QuendrelCuda.ReleaseLeftovers(&b);
    qn_cuda::SetWorkerThreads(0);
}

template <class T>
void CpuFrame(benchmark::State& state) {
    const int plate = static_cast<int>(state.range(0));
    AeHost host;
    s_pCurrentInData = &host.InData();
    const std::vector<T> source = Source<T>();
    std::vector<T> src = source, dst(src.size());
    for (auto _ : state) {
        int rc;
        if constexpr (sizeof(T) == 1) {
            COMPOSE_GREEN_Param p = Settings<COMPOSE_GREEN_Param>(src.data(), dst.data(), plate, 1);
            COMPOSE_Options o{};
            rc = QUENDREL_MakeMaskGreenBack32bit(&p, &o, 0);
        } else {
            // The 16-bit driver rescales its source in place: each frame starts from the host's values.
            state.PauseTiming();
            std::memcpy(src.data(), source.data(), source.size() * sizeof(T));
            state.ResumeTiming();
            COMPOSE_GREEN_Param64 p = Settings<COMPOSE_GREEN_Param64>(src.data(), dst.data(), plate, 257);
            COMPOSE_Options o{};
            rc = QUENDREL_MakeMaskGreenBack32bit(&p, &o, 0);
        }
        if (rc != 0) {
            state.SkipWithError("the CPU frame failed");
            break;
        }
    }
    s_pCurrentInData = nullptr;
}

BENCHMARK(GpuFrame<uint8_t>)->Name("GpuFrame/8bit")->ArgNames({"plate", "workers"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CpuFrame<uint8_t>)->Name("CpuDriver/8bit")->ArgName("plate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GpuFrame<uint16_t>)->Name("GpuFrame/16bit")->ArgNames({"plate", "workers"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CpuFrame<uint16_t>)->Name("CpuDriver/16bit")->ArgName("plate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
