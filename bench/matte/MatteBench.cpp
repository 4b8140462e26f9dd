// The alpha matte on a full-HD frame: the judge and the matte writing alone,
// the whole render in both forms, and the smart render of the built plug-in
// in its host beside the render core alone on the same frame and settings,
// milliseconds per frame.
#include "AeEffectHost.h"
#include "AeEffectServices.h"
#include "AeHost.h"
#include "AeWorlds.h"
#include "TestFrames.h"
#include "JudgeBGArea.h"
#include "MatteCoreNeutral.h"
#include "RenderCore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// Green screen with a warm ellipse and a smaller second object.
bool Inside(int x, int y) {
    // The ellipse is centred at (900, 560) with half-axes 420 and 330, so (1320, 560) gives ex =
    // 1, ey = 0 and is just inside; the box covers x 1500 to 1699 and y 200 to 419, and may
    // overlap nothing else.
    const double ex = (x - 900.0) / 420.0, ey = (y - 560.0) / 330.0;
    const bool ellipse = ex * ex + ey * ey <= 1.0;
    const bool box = x >= 1500 && x < 1700 && y >= 200 && y < 420;
    return ellipse || box;
}

// Pixels are written in ARGB byte order with alpha always 255: inside a shape the colour is R 200,
// G 110, B 60; outside it is R 0 to 6 by column, G 240 to 248 by row and B 10, so the screen is
// unevenly green. rowBytes lets a padded stride be used.
void PaintArgb(uint8_t* px, int rowBytes) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = px + static_cast<size_t>(y) * rowBytes + x * 4;
            const bool in = Inside(x, y);
            p[0] = 255;
            p[1] = in ? 200 : static_cast<uint8_t>(x % 7);
            p[2] = in ? 110 : static_cast<uint8_t>(240 + y % 9);
            p[3] = in ? 60 : 10;
        }
}

MatteParamValues Defaults() {
    MatteParamValues v{};
    v.select = kSelectAutoClip;
    v.view = kViewResult;
    v.matting = kMattingFromRGB;
    // Alpha first, then R, G, B as in SheetSettings, so this is pure green at full alpha.
    v.keyColor = {1, 0, 1, 0};
    v.blockSize = 16;
    v.keyingThreshold = 127;
    v.screenArea = 90;
    v.fgObjectCount = 2;
    v.expandMask = 50;
    return v;
}

// Both buffers wrap kW × kH ARGB pixels at a stride of kW × 4; the key colour {0, 0, 255, 0} is
// green in that byte order.
void BM_JudgeAndApply(benchmark::State& state) {
    AeHost host;
    std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH * 4), work(frame.size());
    PaintArgb(frame.data(), kW * 4);
    CAEMemBYTE keyed;
    keyed.AttachWorld(frame.data(), kW * 4, {0, 0, kW - 1, kH - 1});
    const uint8_t key[4] = {0, 0, 255, 0};
    keyed.SetKeyColorAlpha(key);
    CAEMemBYTE out;
    out.AttachWorld(work.data(), kW * 4, {0, 0, kW - 1, kH - 1});
    const MatteParamValues v = Defaults();
    CJudgeBGAreaForPicWithBGSheet judge;
    for (auto _ : state) {
        // ApplyBackgroundLayer writes into out, which wraps work, so work is restored each pass to
        // give every iteration the same input; the copy is part of the timed loop.
        std::memcpy(work.data(), frame.data(), frame.size());
        // Layers and the label list are rebuilt each pass so no result carries into the next
        // judge.
        CDividedLayer expanded(&host.InData()), labels(&host.InData());
        SheetRect rect{};
        LabelCountList list;
        judge.JudgeBackground(expanded, rect, labels, list, keyed, v, &host.InData());
        judge.ApplyBackgroundLayer(out, expanded, &host.InData());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_JudgeAndApply)->Unit(benchmark::kMillisecond);

// The host of a render core run: worlds and an instance's sequence data.
struct RenderHost {
    // host is declared before worlds, so it is built first and can be handed to worlds here;
    // reordering the members would pass an unbuilt host.
    RenderHost() : worlds(host) {
        const void* s = nullptr;
        host.InData().pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &s);
        hs = static_cast<const PF_HandleSuite2*>(s);
        seqHandle = hs->host_new_handle(sizeof(MatteSequenceData));
        // The sequence data is constructed in the locked handle memory with both previews empty,
        // and the handle is set as the output's sequence data so RenderCore finds it.
        seq = new (hs->host_lock_handle(seqHandle)) MatteSequenceData{};
        seq->previewA = seq->previewB = kEmptyPreview;
        host.OutData().sequence_data = seqHandle;
    }
    ~RenderHost() {
        // The previews are dropped while the handle is still alive, then the handle is disposed
        // and the suite released, the reverse of set-up.
        DropPreviews(*seq);
        hs->host_dispose_handle(seqHandle);
        host.InData().pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    }
    AeHost host;
    AeWorldServices worlds;
    const PF_HandleSuite2* hs;
    PF_Handle seqHandle;
    MatteSequenceData* seq;
};

void RenderWorlds(benchmark::State& state, AeWorld::Format format) {
    RenderHost r;
    AeHost& host = r.host;

    AeWorld in(format, kW, kH, 64), out(format, kW, kH, 64);
    std::vector<uint8_t> argb(static_cast<size_t>(kW) * kH * 4);
    PaintArgb(argb.data(), kW * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = &argb[(static_cast<size_t>(y) * kW + x) * 4];
            if (format == AeWorld::Format::Argb32)
                std::memcpy(&in.P8(x, y), p, 4);
            else
                in.P16(x, y) = {static_cast<uint16_t>(p[0] == 255 ? 32768 : p[0] << 7), static_cast<uint16_t>(p[1] << 7),
                                static_cast<uint16_t>(p[2] << 7), static_cast<uint16_t>(p[3] << 7)};
        }
    CMortavineParams params(&host.InData());
    params.values = Defaults();
    // Parameters and worlds are set up once; only RenderCore is timed, and one failing call marks
    // the whole run as an error.
    for (auto _ : state) {
        if (RenderCore(&host.InData(), &in.World(), params, &host.OutData(), &out.World()) != PF_Err_NONE)
            state.SkipWithError("render failed");
    }
}
void BM_RenderCore8(benchmark::State& state) { RenderWorlds(state, AeWorld::Format::Argb32); }
void BM_RenderCore16(benchmark::State& state) { RenderWorlds(state, AeWorld::Format::Argb64); }
BENCHMARK(BM_RenderCore8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderCore16)->Unit(benchmark::kMillisecond);

void BM_RenderAutoClipHostNeutral(benchmark::State& state) {
    std::vector<uint8_t> argb(static_cast<size_t>(kW) * kH * 4), src(argb.size()), dst(argb.size());
    PaintArgb(argb.data(), kW * 4);
    for (size_t i = 0; i < argb.size(); i += 4) {
        // The ARGB frame is reversed into BGRA, so the key {0, 255, 0, 0} below is green in that
        // order.
        src[i] = argb[i + 3], src[i + 1] = argb[i + 2], src[i + 2] = argb[i + 1], src[i + 3] = argb[i];
    }
    const MatteImageDesc inD{src.data(), kW * 4, kW, kH, 0, 0}, outD{dst.data(), kW * 4, kW, kH, 0, 0};
    // The nested values repeat Defaults: block size 16, threshold 127, screen area 90, two
    // objects, expand 50.
    const MatteCoreParams p{1, 1, {{16, 127, 90, 2, 50}, {}}};
    const uint8_t key[4] = {0, 255, 0, 0};
    MatteRect sheet{};
    for (auto _ : state)
        if (!RenderAutoClip(outD, sheet, inD, p, key, 1.0, nullptr)) state.SkipWithError("render failed");
}
BENCHMARK(BM_RenderAutoClipHostNeutral)->Unit(benchmark::kMillisecond);

// ---- the plug-in in its host beside its render core ----

// Objects on a plain sheet, with the settings a user would pick for it.
void PaintSheet(AeWorld& w) {
    const std::vector<uint8_t> bgra = MakeSheetFrame8(SheetFrameSpec{});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = &bgra[(static_cast<size_t>(y) * kW + x) * 4];
            // The sheet frame comes as BGRA and is reversed into ARGB; the indexing assumes the
            // default spec makes a kW × kH frame.
            w.P8(x, y) = {p[3], p[2], p[1], p[0]};
        }
}
const SheetFrameSpec kSheet{};
MatteParamValues SheetSettings() {
    MatteParamValues v = Defaults();
    // The sheet colour is scaled from 0–255 to 0–1 in ARGB order with full alpha.
    v.keyColor = {1, kSheet.sheetR / 255.0f, kSheet.sheetG / 255.0f, kSheet.sheetB / 255.0f};
    return v;
}

void BM_SheetRenderCore8(benchmark::State& state) {
    RenderHost r;
    AeHost& host = r.host;
    AeWorld in(AeWorld::Format::Argb32, kW, kH), out(AeWorld::Format::Argb32, kW, kH);
    PaintSheet(in);
    CMortavineParams params(&host.InData());
    params.values = SheetSettings();
    for (auto _ : state)
        if (RenderCore(&host.InData(), &in.World(), params, &host.OutData(), &out.World()) != PF_Err_NONE)
            state.SkipWithError("render failed");
}
BENCHMARK(BM_SheetRenderCore8)->Unit(benchmark::kMillisecond);

// Pre-render and render of one frame through the loaded Mortavine, parameters
// checked out from the host, with the same settings.
void BM_SheetPluginSmartRender8(benchmark::State& state) {
    std::string error;
    auto plugin = AePlugin::Load(QN_MORTAVINE_PLUGIN, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return;
    }
    AeEffectHost effect(std::move(plugin), AeHost::App::AfterEffects);
    AeEffectServices services(effect.Host(), effect.Params());
    // The set-up calls run in order and stop at the first that returns non-zero; on that path the
    // setdown calls below are not made.
    if (effect.GlobalSetup() || effect.ParamsSetup() || effect.SequenceSetup()) {
        state.SkipWithError("set-up failed");
        return;
    }
    const MatteParamValues v = SheetSettings();
    // The key colour is set as 8-bit ARGB and the sliders from SheetSettings, so the plug-in and
    // BM_SheetRenderCore8 key with the same values.
    effect.Params().At(kParamKeyColor).u.cd.value = {255, kSheet.sheetR, kSheet.sheetG, kSheet.sheetB};
    effect.Params().At(kParamBlockSize).u.fs_d.value = v.blockSize;
    effect.Params().At(kParamKeyingThreshold).u.fs_d.value = v.keyingThreshold;
    effect.Params().At(kParamScreenArea).u.fs_d.value = v.screenArea;
    effect.Params().At(kParamFgObjectCount).u.fs_d.value = v.fgObjectCount;
    effect.Params().At(kParamExpandMask).u.fs_d.value = v.expandMask;
    AeWorld in(AeWorld::Format::Argb32, kW, kH), out(AeWorld::Format::Argb32, kW, kH);
    PaintSheet(in);
    for (auto _ : state)
        if (effect.Render(in, out) != PF_Err_NONE) state.SkipWithError("render failed");
    // The setdowns run in the reverse order of set-up, after all iterations.
    effect.SequenceSetdown();
    effect.GlobalSetdown();
}
BENCHMARK(BM_SheetPluginSmartRender8)->Unit(benchmark::kMillisecond);

}  // namespace
