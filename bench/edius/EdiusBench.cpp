// One 1920×1080 8-bit 4:2:2 frame through each EDIUS filter as the host loads it,
// beside the bare engine key or matte core of the same picture and the 4:2:2
// conversions alone (their share of the frame's time).
#include "EdiusImageFunctions.h"
#include "EdiusInstance.h"
#include "KeyDriver.h"
#include "MatteCoreNeutral.h"
#include "TestFrames.h"
#include "ppl.h"

#include <benchmark/benchmark.h>

namespace {
constexpr int W = 1920, H = 1080;

const std::vector<std::uint8_t>& Picture() {
    static const std::vector<std::uint8_t> bgra = MakeScreenFrame8(GreenScreenSpec(W, H));
    return bgra;
}

HostVideoFrame* SourceFrame() {
    const std::vector<std::uint8_t>& bgra = Picture();
    HostVideoFrame* f = HostVideoFrame::Create({W, H, 8, 0, true});
    for (int y = 0; y < H; ++y) {
        for (int k = 0; k < W / 2; ++k) {
            const std::uint8_t* a = &bgra[(std::size_t(y) * W + 2 * k) * 4];
            std::uint8_t pair[4];
            RgbPairToYuyv({a[2], a[1], a[0]}, {a[6], a[5], a[4]}, pair);
            for (int i = 0; i < 4; ++i) f->SetSample(y, k, i, pair[i]);
        }
        for (int x = 0; x < W; ++x) f->SetAlpha(y, x, 4096);
    }
    return f;
}

void Through(benchmark::State& state, const char* path, const std::vector<std::string>& settings) {
    EdiusHost host;
    if (!host.Load(path)) {
        state.SkipWithError(host.Error().c_str());
        return;
    }
    std::vector<std::uint8_t> blob;
    {
        FilterInstance defaults(host, nullptr);
        blob = defaults.Save();
    }
    // The settings as offset=value pairs of 32-bit values, the key colour bytes as k=offset.
    for (const std::string& s : settings) {
        const int offset = std::stoi(s.substr(0, s.find('=')));
        const int value = std::stoi(s.substr(s.find('=') + 1));
        std::memcpy(&blob[offset], &value, 4);
    }
    HostParameterBuffer* b = MakeBlob(host, blob);
    FilterInstance instance(host, b);
    b->Release();
    HostVideoFrame* src = SourceFrame();
    HostVideoFrame* dst = HostVideoFrame::Create(src->layout());
    for (auto _ : state) instance.Render(src, dst, {0, 0, W, H});
    src->Release();
    dst->Release();
}

// Key colour 45, 190, 75 (bytes 8..10 of the keyer's record), defaults otherwise.
void BM_QuendrelVideoFilter_Frame(benchmark::State& state) {
    Through(state, QUENDREL_FILTER_PATH, {"8=" + std::to_string(45 | 190 << 8 | 75 << 16)});
}
BENCHMARK(BM_QuendrelVideoFilter_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Key colour at bytes 12..14, block size 16.
void BM_MortavineVideoFilter_Frame(benchmark::State& state) {
    Through(state, MORTAVINE_FILTER_PATH, {"12=" + std::to_string(45 | 190 << 8 | 75 << 16)});
}
BENCHMARK(BM_MortavineVideoFilter_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare engine key the keyer's CPU path runs (Smooth BG, as the defaults).
void BM_EngineKey_Frame(benchmark::State& state) {
    std::vector<std::uint8_t> src = Picture(), work(src.size()), dst(src.size());
    for (auto _ : state) {
        work = src;
        COMPOSE_GREEN_Param p{};
        p.pOrg = work.data();
        p.pDst = dst.data();
        p.nW = W;
        p.nH = H;
        p.R1 = p.R2 = 45;
        p.G1 = p.G2 = 190;
        p.B1 = p.B2 = 75;
        p.nBGRange1 = p.nBGRange2 = 10;
        p.nShadow1 = p.nShadow2 = 100;
        p.nHueSkin1 = p.nHueSkin2 = 145;
        p.nHueBlue1 = p.nHueBlue2 = 290;
        p.nDespillGray1 = p.nDespillGray2 = 20;
        p.nDespillHueSkin1 = p.nDespillHueSkin2 = 10;
        p.bDeleteIrregular = 1;
        COMPOSE_Options o{0};
        benchmark::DoNotOptimize(QUENDREL_MakeMaskGreenBack32bit(&p, &o, 0));
    }
}
BENCHMARK(BM_EngineKey_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare matte core on the same picture.
void BM_MatteCore_Frame(benchmark::State& state) {
    std::vector<std::uint8_t> src = Picture(), dst(src.size());
    const MatteCoreParams p{1, 1, {{16, 127, 90, 1, 50}, {}}};
    const std::uint8_t key[4] = {75, 190, 45, 0};
    for (auto _ : state) {
        MatteRect sheet{};
        benchmark::DoNotOptimize(RenderAutoClip({dst.data(), W * 4, W, H, 0, 0}, sheet, {src.data(), W * 4, W, H, 0, 0}, p,
                                                key, 1.0, nullptr));
    }
}
BENCHMARK(BM_MatteCore_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The keyer's conversions of one frame, row after row: 4:2:2 in with the alpha
// plane, and back out with it.
void BM_QuendrelConversions_Frame(benchmark::State& state) {
    HostVideoFrame* f = SourceFrame();
    std::vector<std::uint8_t> bgra(std::size_t(W) * H * 4);
    std::vector<std::uint8_t> out(f->Bytes().size()), alpha(f->AlphaBytes().size());
    for (auto _ : state) {
        for (int y = 0; y < H; ++y) {
            YuyvRowToBgra(f->Row(y), W / 2, &bgra[std::size_t(y) * W * 4]);
            AlphaRowToBgra(f->AlphaRow(y), W, &bgra[std::size_t(y) * W * 4]);
        }
        for (int y = 0; y < H; ++y) {
            BgraRowToYuyv8(&bgra[std::size_t(y) * W * 4], W / 2, &out[std::size_t(y) * W * 2]);
            BgraAlphaToRow(&bgra[std::size_t(y) * W * 4], W, &alpha[std::size_t(y) * W * 2]);
        }
        benchmark::ClobberMemory();
    }
    f->Release();
}
BENCHMARK(BM_QuendrelConversions_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The alpha matte's conversions of one frame: the two colour conversions as
// parallel loops over rows, the alpha read and write on the calling thread.
void BM_MortavineConversions_Frame(benchmark::State& state) {
    HostVideoFrame* f = SourceFrame();
    std::vector<std::uint8_t> bgra(std::size_t(W) * H * 4);
    std::vector<std::uint8_t> out(f->Bytes().size()), alpha(f->AlphaBytes().size());
    for (auto _ : state) {
        concurrency::parallel_for(0, H, 1, [&](int y) { YuyvRowToBgra(f->Row(y), W / 2, &bgra[std::size_t(y) * W * 4]); });
        for (int y = 0; y < H; ++y) AlphaRowToBgra(f->AlphaRow(y), W, &bgra[std::size_t(y) * W * 4]);
        concurrency::parallel_for(0, H, 1, [&](int y) { BgraRowToYuyv8(&bgra[std::size_t(y) * W * 4], W / 2, &out[std::size_t(y) * W * 2]); });
        for (int y = 0; y < H; ++y) BgraAlphaToRow(&bgra[std::size_t(y) * W * 4], W, &alpha[std::size_t(y) * W * 2]);
        benchmark::ClobberMemory();
    }
    f->Release();
}
BENCHMARK(BM_MortavineConversions_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
