// The keyer's pre-render and render, written once over a build table B.
//
// A frame: the input is copied to the output; unless View is Source (or the
// key colour is black) a working copy of the input is keyed on the GPU or the
// CPU into a second buffer, written back into the output, merged with the
// input's alpha, and Clip Black, Clip White and the Matte view are applied.
// Everything checked out is checked in again on every way out.
#pragma once
#include "AEMemBYTE.h"
#include "AETemp.h"
#include "AE_EffectSuites.h"
#include "CudaFront.h"
#include "KeyerBuild.h"
#include "KeyerCommon.h"
#include "KeyerGlobalData.h"
#include "KeyParams.h"
#include "KeyerPixels.h"
#include "RenderLock.h"
#include "SuiteHandler.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace keyer {

// Rectangles: left, top, right, bottom, right and bottom exclusive. An empty
// destination becomes the source; otherwise it grows to hold a non-empty source.
inline void UnionRectInto(const PF_LRect& src, PF_LRect& dst) {
    const bool dstEmpty = dst.left >= dst.right || dst.top >= dst.bottom;
    if (dstEmpty) {
        dst = src;
        return;
    }
    if (src.left >= src.right || src.top >= src.bottom) return;
    if (src.left < dst.left) dst.left = src.left;
    if (src.top < dst.top) dst.top = src.top;
    if (src.right > dst.right) dst.right = src.right;
    if (src.bottom > dst.bottom) dst.bottom = src.bottom;
}

// The host's pre-render data goes back through this.
inline void DeletePreRenderData(void* data) {
    if (data) std::free(data);
}

// A parameter value into its field of the render record.
inline void StoreField(void* record, const RenderField& f, const PF_ParamDef& def) {
    auto* at = static_cast<uint8_t*>(record) + f.offset;
    switch (f.kind) {
    case FieldKind::Int32: {
        const int32_t v = def.u.pd.value;
        std::memcpy(at, &v, sizeof(v));
        break;
    }
    case FieldKind::Byte: *at = static_cast<uint8_t>(def.u.bd.value); break;
    case FieldKind::Double: std::memcpy(at, &def.u.fs_d.value, sizeof(double)); break;
    case FieldKind::Color: {
        // From the array: R, G, B as bytes / 255, alpha 0.
        const float c[4] = {0.0f, def.u.cd.value.red / 255.0f, def.u.cd.value.green / 255.0f,
                            def.u.cd.value.blue / 255.0f};
        std::memcpy(at, c, sizeof(c));
        break;
    }
    }
}

// The layer checked out by the smart render, checked in on every way out.
class LayerCheckout {
public:
    LayerCheckout(PF_InData* in, PF_SmartRenderExtra* extra) : in_(in), extra_(extra) {}
    ~LayerCheckout() { Checkin(); }
    LayerCheckout(const LayerCheckout&) = delete;
    LayerCheckout& operator=(const LayerCheckout&) = delete;
    PF_Err Checkout(PF_EffectWorld** world) {
        const PF_Err err = extra_->cb->checkout_layer_pixels(in_->effect_ref, 0, world);
        held_ = err == PF_Err_NONE;
        return err;
    }
    PF_Err Checkin() {
        if (!held_) return PF_Err_NONE;
        held_ = false;
        return extra_->cb->checkin_layer_pixels(in_->effect_ref, 0);
    }

private:
    PF_InData* in_;
    PF_SmartRenderExtra* extra_;
    bool held_ = false;
};

// Host worlds a render can work on: pixels, a positive size and rows that hold it.
inline bool UsableWorld(const PF_EffectWorld& w, int bytesPerPixel) {
    return w.data && w.width > 0 && w.height > 0 && w.width <= 65535 && w.height <= 65535 &&
           int64_t{w.rowbytes} >= int64_t{w.width} * bytesPerPixel;
}

// The area of a world in frame coordinates, right and bottom inclusive.
inline PF_LRect WorldArea(const PF_EffectWorld& w) {
    return {w.origin.h, w.origin.v, w.origin.h + w.width - 1, w.origin.v + w.height - 1};
}

template <class B>
struct KeyerRender {
    using RP = typename B::RenderParams;

    static PF_Err SmartPreRender(PF_InData* in, PF_OutData*, PF_PreRenderExtra* extra) {
        if (!extra || !extra->input || !extra->output || !extra->cb) Throw(PF_Err_BAD_CALLBACK_PARAM);
        extra->output->pre_render_data = nullptr;
        extra->output->delete_pre_render_data_func = nullptr;
        PF_RenderRequest req = extra->input->output_request;

        if (!in->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
        SuiteHandler suites(in->pica_basicP);
        void* block = B::AllocRenderParams(sizeof(RP));
        // Without the record the render would have nothing to key with.
        if (!block) return PF_Err_OUT_OF_MEMORY;
        std::memset(block, 0, sizeof(RP));
        extra->output->pre_render_data = block;
        extra->output->delete_pre_render_data_func = &DeletePreRenderData;

        PF_Err err = CheckoutParams(in, suites, block);
        if (err == PF_Err_NONE) {
            req.preserve_rgb_of_zero_alpha = false;
            PF_CheckoutResult result{};
            err = extra->cb->checkout_layer(in->effect_ref, 0, 0, &req, in->current_time, in->time_step,
                                            in->time_scale, &result);
            if (err == PF_Err_NONE) {
                UnionRectInto(result.result_rect, extra->output->result_rect);
                UnionRectInto(result.max_result_rect, extra->output->max_result_rect);
            }
        }
        return err;
    }

    // Checks out, reads and checks in every parameter of the render record in
    // the build's order. After the first error nothing more is checked out;
    // what was checked out is checked in; the first error is the result.
    static PF_Err CheckoutParams(PF_InData* in, SuiteHandler& suites, void* record) {
        if (!in->inter.checkout_param || !in->inter.checkin_param) Throw(PF_Err_BAD_CALLBACK_PARAM);
        PF_Err first = PF_Err_NONE;
        for (const RenderField& f : B::kFields) {
            PF_ParamDef def{};
            bool held = false;
            if (first == PF_Err_NONE) {
                first = in->inter.checkout_param(in->effect_ref, f.index, in->current_time, in->time_step,
                                                 in->time_scale, &def);
                held = first == PF_Err_NONE;
                if (!held) def = PF_ParamDef{};
            }
            if (f.kind == FieldKind::Color) {
                PF_PixelFloat c{};
                if (held) {
                    auto* cs = static_cast<const PF_ColorParamSuite1*>(
                        suites.TryAcquire(kPFColorParamSuite, kPFColorParamSuiteVersion1));
                    const PF_Err e = cs ? cs->PF_GetFloatingPointColorFromColorDef(in->effect_ref, &def, &c)
                                        : PF_Err_BAD_CALLBACK_PARAM;
                    if (e) {
                        first = e;
                        c = PF_PixelFloat{};
                    }
                }
                const float argb[4] = {c.alpha, c.red, c.green, c.blue};
                std::memcpy(static_cast<uint8_t*>(record) + f.offset, argb, sizeof(argb));
            } else {
                StoreField(record, f, def);
            }
            if (held) {
                const PF_Err e = in->inter.checkin_param(in->effect_ref, &def);
                if (e && first == PF_Err_NONE) first = e;
            }
        }
        return first;
    }

    static RP ParamsFromArray(PF_ParamDef* params[]) {
        RP rp{};
        for (const RenderField& f : B::kFields)
            if (params[f.index]) StoreField(&rp, f, *params[f.index]);
        return rp;
    }

    // Downsample divisor of the pixel radii.
    static double Divisor(const PF_InData* in) {
        const PF_RationalScale x = in->downsample_x, y = in->downsample_y;
        if (x.num == 0 || x.den == 0 || y.num == 0 || y.den == 0) return 1.0;
        return (static_cast<double>(x.den) / x.num + static_cast<double>(y.den) / y.num) * 0.5;
    }

    static PF_Err SmartRender(PF_InData* in, PF_OutData* out, PF_SmartRenderExtra* extra, PF_ParamDef* params[],
                              PF_LayerDef* output) {
        if (!in->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
        const bool smart = extra != nullptr;
        if (smart && (!extra->input || !extra->cb)) Throw(PF_Err_BAD_CALLBACK_PARAM);
        const bool premiere = in->appl_id == PF_APPL_ID_PREMIERE;

        // Declared in the order they are given up backwards: suites, layer,
        // global data, lock, then the image objects first of all.
        SuiteHandler suites(in->pica_basicP);
        LayerCheckout layer(in, extra);
        std::unique_ptr<GlobalDataLock> globals;
        CRenderLockScope lock;
        std::unique_ptr<Frame> frame;

        PF_Err err = PF_Err_NONE;
        auto finish = [&](PF_Err result) {
            frame.reset();
            lock.Leave();
            const PF_Err checkin = layer.Checkin();
            if (result == PF_Err_NONE) result = checkin;
            globals.reset();
            if (suites.ReleaseAll() != PF_Err_NONE && result == PF_Err_NONE) {
                SetMessage(out, B::String(B::kFreeSuiteTextId));
                result = PF_Err_BAD_CALLBACK_PARAM;
            }
            return result;
        };

        if (!suites.TryAcquire(kPFWorldSuite, kPFWorldSuiteVersion2)) {
            SetMessage(out, B::String(B::kAcquireSuiteTextId));
            return finish(PF_Err_BAD_CALLBACK_PARAM);
        }
        const double d = Divisor(in);

        RP rp{};
        if (smart) {
            if (!extra->input->pre_render_data) return finish(PF_Err_NONE);
            std::memcpy(&rp, extra->input->pre_render_data, sizeof(RP));
        } else {
            if (!params || !params[0]) return finish(PF_Err_NONE);
            rp = ParamsFromArray(params);
        }

        PF_EffectWorld* input = nullptr;
        PF_EffectWorld* outputWorld = nullptr;
        if (smart) {
            err = layer.Checkout(&input);
            if (err == PF_Err_NONE) err = extra->cb->checkout_output(in->effect_ref, &outputWorld);
        } else {
            input = &params[0]->u.ld;
            outputWorld = output;
        }
        if (!input || !input->data || !outputWorld) return finish(err);
        const bool deep = (outputWorld->world_flags & PF_WorldFlag_DEEP) != 0;
        const int bpp = deep ? 8 : 4;
        if (((input->world_flags & PF_WorldFlag_DEEP) != 0) != deep || !UsableWorld(*input, bpp) ||
            !UsableWorld(*outputWorld, bpp))
            return finish(err ? err : PF_Err_BAD_CALLBACK_PARAM);

        // The output starts as a copy of the input.
        PF_Err copyErr = PF_Err_NONE;
        if (premiere) {
            if (!in->utils || !in->utils->copy) Throw(PF_Err_BAD_CALLBACK_PARAM);
            if (err == PF_Err_NONE) err = in->utils->copy(in->effect_ref, input, outputWorld, nullptr, nullptr);
        } else {
            auto* ts = suites.Acquire<PF_WorldTransformSuite1>(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
            copyErr = ts->copy(in->effect_ref, input, outputWorld, nullptr, nullptr);
        }
        const int32_t M = deep ? PF_MAX_CHAN16 : 255;

        if (rp.nView == 1) return finish(err ? err : copyErr);
        if (rp.fKeyColor[1] == 0.0f && rp.fKeyColor[2] == 0.0f && rp.fKeyColor[3] == 0.0f) {
            if (rp.nView == 2) {
                if (deep)
                    MatteFill<PF_Pixel16>(*outputWorld, M);
                else
                    MatteFill<PF_Pixel>(*outputWorld, M);
            }
            return finish(err ? err : copyErr);
        }

        globals = std::make_unique<GlobalDataLock>(in, suites);
        KeyerGlobalData* g = globals->get();
        if (premiere && g && g->bCudaReady && rp.bGpuOn) lock.Enter(&g_RenderLock);

        s_pCurrentInData = in;
        frame = std::make_unique<Frame>(in, *input, *outputWorld);

        // GPU decision.
        bool toGpu = false;
        if (g && g->bCudaReady && rp.bGpuOn) {
            CudaMemoryStatus status = CUDA_MEMORY_UNKNOWN;
            if (IsCudaGlobalMemorySufficient(&status, deep) != 0) {
                g->bCudaReady = g->bGpuUsable = 0;
            } else {
                g->bGpuUsable = status == CUDA_MEMORY_ENOUGH ? 1 : 0;
            }
            toGpu = g->bCudaReady && g->bGpuUsable;
        }

        const PF_LRect& area = frame->inputView.rcArea;
        if (deep)
            frame->src.Alloc64bit(area);
        else
            frame->src.Alloc32bit(area);
        const int32_t w = frame->inputView.nWidth, h = frame->inputView.nHeight;
        bool gpuFailed = false;
        if (toGpu) {
            if (CheckCudaParam(in, out, w, h, -1, -1, deep) != 0) {
                gpuFailed = true;
                g->bCudaReady = g->bGpuUsable = 0;
            } else if (!g->bGpuUsable) {
                // Free memory fell short between the two checks: the buffers were
                // not matched to this frame, so this frame is keyed on the CPU.
                gpuFailed = true;
            }
        }
        const bool gpuFrame = toGpu && !gpuFailed;
        if (gpuFrame)
            frame->CopyInputRows(bpp);
        else
            FillSource(*frame, deep);
        if (deep)
            frame->dst.Alloc64bit(area);
        else
            frame->dst.Alloc32bit(area);

        typename B::Block block{};
        B::FillBlock(rp, d, block);
        block.pOrg = frame->src.pData;
        block.pDst = frame->dst.pData;
        block.pReserved = nullptr;
        block.nW = static_cast<uint16_t>(w);
        block.nH = static_cast<uint16_t>(h);

        bool gpuDone = false;
        if (gpuFrame) {
            int32_t lines[2] = {w, w};
            if (B::GpuKey(&block, lines, 0, g->pCudaBuffer, nullptr, deep) == 0) {
                gpuDone = true;
            } else {
                g->bCudaReady = g->bGpuUsable = 0;
                FillSource(*frame, deep);
            }
        }
        if (!gpuDone) {
            COMPOSE_Options options{0};
            int result;
            if (deep) {
                typename B::Block64 wide{};
                B::Widen(block, wide);
                wide.pOrg = reinterpret_cast<uint16_t*>(frame->src.pData);
                wide.pDst = reinterpret_cast<uint16_t*>(frame->dst.pData);
                result = B::CpuKey(&wide, &options, 0);
            } else {
                result = B::CpuKey(&block, &options, 0);
            }
            if (result != 0) return finish(PF_Err_INTERNAL_STRUCT_DAMAGED);
        } else if (premiere && g->pCudaBuffer) {
            // Under Premiere Pro the device buffers live for one GPU frame.
            const CudaFrontResult released =
                g->bAlloc16bit ? FinalizeCuda_AE64bit(g->pCudaBuffer) : FinalizeCuda(g->pCudaBuffer);
            if (released != CUDA_FRONT_DONE) return finish(PF_Err_INTERNAL_STRUCT_DAMAGED);
            std::memset(g->pCudaBuffer, 0, sizeof(CUDA_BUFFER_Param));
        }
        if (gpuDone && premiere) {
            g->nAllocWidth = g->nAllocHeight = 0;
            g->bAlloc16bit = 0;
        }
        lock.Leave();

        if (deep)
            WriteBack<PF_Pixel16>(*frame, *outputWorld, *input, gpuDone, rp, M);
        else
            WriteBack<PF_Pixel>(*frame, *outputWorld, *input, gpuDone, rp, M);
        return finish(err);
    }

    // The image objects of one render, all through the host's handles.
    struct Frame {
        Frame(PF_InData* in, PF_EffectWorld& input, PF_EffectWorld& output)
            : inputView(in), inputView2(in), outputView(in), src(in), dst(in) {
            inputView.AttachWorld(input.data, input.rowbytes, WorldArea(input));
            inputView2.AttachWorld(input.data, input.rowbytes, WorldArea(input));
            outputView.AttachWorld(output.data, output.rowbytes, WorldArea(output));
        }
        // The input rows as they are (A, R, G, B), for the GPU.
        void CopyInputRows(int bpp) {
            const std::size_t row = static_cast<std::size_t>(inputView.nWidth) * bpp;
            for (int32_t y = 0; y < inputView.nHeight; ++y)
                std::memcpy(src.pData + y * static_cast<std::size_t>(src.nRowBytes),
                            inputView.pData + y * static_cast<std::ptrdiff_t>(inputView.nRowBytes), row);
        }
        CAEMemBYTE inputView, inputView2, outputView, src, dst;
    };

    static void FillSource(Frame& f, bool deep) {
        if (deep)
            pixels::ArgbToBgra<PF_Pixel16>(f.inputView, f.src);
        else
            pixels::ArgbToBgra<PF_Pixel>(f.inputView, f.src);
    }

    // Write-back, alpha merge, clip and Matte view in one pass over the output.
    template <class Px>
    static void WriteBack(Frame& f, PF_EffectWorld& output, PF_EffectWorld& input, bool keyedAsArgb, const RP& rp,
                          int32_t M) {
        pixels::FinishPass<Px> pass(rp.dClipBlack, rp.dClipWhite, rp.nView == 2, M);
        pass.Run(output, input, &f.dst, keyedAsArgb);
    }

    // The Matte view alone (nothing keyed): the black key colour's exit.
    template <class Px>
    static void MatteFill(PF_EffectWorld& output, int32_t M) {
        pixels::FinishPass<Px> pass(0.0, 100.0, true, M);
        pass.Run(output, output, nullptr, false);
    }
};

}  // namespace keyer
