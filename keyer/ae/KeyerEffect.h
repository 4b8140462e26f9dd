// The keyer effect, written once over a build table B (KeyerGreenBuild or the
// blue build's): the entry point's dispatch and error reporting, About, global
// set-up and set-down with the GPU checks, the parameter list in English or
// Japanese and its renames at every UI update. The render is KeyerRender.h.
//
// Inner routines throw a host error code as an A_long; EntryPoint turns it
// into the result and the message the host shows.
#pragma once
#include "AEGP_Suites.h"
#include "AE_EffectSuites.h"
#include "CudaFront.h"
#include "KeyerBuild.h"
#include "KeyerCommon.h"
#include "KeyerGlobalData.h"
#include "KeyerRender.h"
#include "QUENDREL_M_CUDA.h"
#include "RenderLock.h"
#include "SuiteHandler.h"
#include "afx_exceptions.h"
#include "win_locale.h"
#include "win_system.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace keyer {

// Set while the Premiere Pro error box is open: a second error shows no second box.
inline uint8_t g_bMessageBoxOpen = 0;

inline bool SystemIsJapanese() { return PRIMARYLANGID(LANGIDFROMLCID(GetSystemDefaultLCID())) == LANG_JAPANESE; }

template <class B>
const char* Text(int32_t id, bool japanese) {
    return japanese ? B::Japanese(id) : B::String(id);
}

inline A_long ChoiceCount(const char* choices) {
    A_long n = 1;
    for (const char* p = choices; *p; ++p) n += *p == '|';
    return n;
}

// Gives the GPU buffer block up: the device buffers by the depth they were made
// with, then whatever a failed release left, then the block itself.
inline void ReleaseGpuBlock(KeyerGlobalData& g) {
    if (!g.pCudaBuffer) return;
    try {
        if (g.bCudaReady) g.bAlloc16bit ? FinalizeCuda_AE64bit(g.pCudaBuffer) : FinalizeCuda(g.pCudaBuffer);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    g_QuendrelCuda.ReleaseLeftovers(g.pCudaBuffer);
    delete g.pCudaBuffer;
    g.pCudaBuffer = nullptr;
}

// ---- About ----

template <class B>
PF_Err About(PF_InData* in, PF_OutData* out) {
    char text[256];
    std::snprintf(text, sizeof(text), "%s\r%s\r%s", B::String(B::kAboutIds[0]), B::String(B::kAboutIds[1]),
                  B::String(B::kAboutIds[2]));
    if (in->utils && in->utils->ansi.strcpy)
        in->utils->ansi.strcpy(out->return_msg, text);
    else
        CopyText(out->return_msg, sizeof(out->return_msg), text);
    out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    return PF_Err_NONE;
}

// ---- global set-up and set-down ----

// The global data of one set-up: the handle disposed of and the GPU block
// given up again unless the set-up hands the handle to the host.
class SetupHandle {
public:
    explicit SetupHandle(const PF_HandleSuite2* hs) : hs_(hs) {}
    ~SetupHandle() {
        if (!handle_) return;
        if (data_) {
            ReleaseGpuBlock(*data_);
            hs_->host_unlock_handle(handle_);
        }
        if (!kept_) hs_->host_dispose_handle(handle_);
    }
    SetupHandle(const SetupHandle&) = delete;
    SetupHandle& operator=(const SetupHandle&) = delete;

    bool Make() {
        handle_ = hs_->host_new_handle(sizeof(KeyerGlobalData));
        return handle_ != nullptr;
    }
    KeyerGlobalData* Lock() {
        data_ = static_cast<KeyerGlobalData*>(hs_->host_lock_handle(handle_));
        return data_;
    }
    // The host keeps the handle; the block stays with it.
    PF_Handle Keep() {
        kept_ = true;
        hs_->host_unlock_handle(handle_);
        data_ = nullptr;
        return handle_;
    }

private:
    const PF_HandleSuite2* hs_;
    PF_Handle handle_ = nullptr;
    KeyerGlobalData* data_ = nullptr;
    bool kept_ = false;
};

// Acquires a suite, makes one call and releases it, each step only while the
// previous one succeeded; a suite the host cannot give or take back is 516.
template <class Suite, class Call>
PF_Err WithSuite(PF_InData* in, const char* name, A_long version, Call&& call) {
    const void* s = nullptr;
    if (in->pica_basicP->AcquireSuite(name, version, &s) != 0 || !s) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Err err = call(static_cast<const Suite*>(s));
    if (in->pica_basicP->ReleaseSuite(name, version) != 0 && !err) return PF_Err_BAD_CALLBACK_PARAM;
    return err;
}

template <class B>
PF_Err GlobalSetup(PF_InData* in, PF_OutData* out) {
    RequireSuiteAccess(in);
    SuiteHandler suites(in->pica_basicP);
    PF_Err result = PF_Err_NONE;
    const bool premiere = IsPremiere(in);

    if (premiere) {
        g_RenderLock.Init();
        result = WithSuite<PF_CacheOnLoadSuite1>(in, kPFCacheOnLoadSuite, kPFCacheOnLoadSuiteVersion1,
                                                 [&](const PF_CacheOnLoadSuite1* s) {
                                                     return s->PF_SetNoCacheOnLoad(in->effect_ref, 1);
                                                 });
    }

    out->my_version = B::kVersion;
    out->out_flags = B::kOutFlags;
    out->out_flags2 = B::kOutFlags2;

    CudaReadyStatus ready = CUDA_READY_ERROR;
    const bool cudaReady = IsCudaReady(&ready) == 0 && ready == CUDA_READY;

    auto* hs = suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
    SetupHandle handle(hs);
    if (!handle.Make()) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    KeyerGlobalData* g = handle.Lock();
    if (!g) return PF_Err_OUT_OF_MEMORY;  // no global data can be kept without its memory
    std::memset(g, 0, sizeof(*g));
    g->bGpuUsable = 1;
    g->bCudaReady = cudaReady ? 1 : 0;
    g->nAllocWidth = g->nAllocHeight = -1;
    g->bAlloc16bit = 0;

    if (g->bCudaReady) {
        CudaMemoryStatus memory = CUDA_MEMORY_UNKNOWN;
        if (IsCudaGlobalMemorySufficient(&memory, false) != 0) {
            g->bCudaReady = g->bGpuUsable = 0;
        } else if (memory == CUDA_MEMORY_ENOUGH) {
            g->bGpuUsable = 1;
        } else if (memory == CUDA_MEMORY_SHORT) {
            g->bGpuUsable = 0;
        } else {
            g->bCudaReady = g->bGpuUsable = 0;
        }
    }

    if (g->bCudaReady) {
        auto* block = new CUDA_BUFFER_Param{};
        block->nW = block->nH = 64;
        block->nNextLineIn = block->nNextLineOut = -1;
        g->pCudaBuffer = block;  // from here the handle's clean-up gives it up on failure
        if (g->bGpuUsable) {
            if (!premiere) {
                PF_Err init = PF_Err_NONE;
                try {
                    if (InitializeCuda(block) != CUDA_FRONT_DONE) init = PF_Err_OUT_OF_MEMORY;
                } catch (CMemoryException* e) {
                    e->Delete();
                    init = PF_Err_OUT_OF_MEMORY;
                } catch (CException* e) {
                    e->Delete();
                    init = PF_Err_INTERNAL_STRUCT_DAMAGED;
                } catch (...) {
                    init = PF_Err_INTERNAL_STRUCT_DAMAGED;
                }
                if (init) return init;
            } else {
                // No device memory before the first GPU frame.
                std::memset(block, 0, sizeof(*block));
            }
        }
        g->nAllocWidth = block->nW;
        g->nAllocHeight = block->nH;
        g->bAlloc16bit = 0;
    }

    if (!premiere && result == PF_Err_NONE) {
        auto* utility = suites.Acquire<AEGP_UtilitySuite7>(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7);
        result = utility->AEGP_RegisterWithAEGP(nullptr, B::String(B::kRegisterNameId), &g->nPluginId);
    }
    if (result == PF_Err_NONE) out->global_data = handle.Keep();
    return result;
}

template <class B>
PF_Err GlobalSetdown(PF_InData* in) {
    RequireSuiteAccess(in);
    SuiteHandler suites(in->pica_basicP);
    auto* hs = suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
    if (!in->global_data) return PF_Err_NONE;
    if (hs->host_get_handle_size(in->global_data) >= sizeof(KeyerGlobalData)) {
        if (auto* g = static_cast<KeyerGlobalData*>(hs->host_lock_handle(in->global_data))) {
            // The block goes whenever it is still there: a GPU failure that
            // switched CUDA off may have left device buffers in it.
            ReleaseGpuBlock(*g);
            hs->host_unlock_handle(in->global_data);
        }
    }
    hs->host_dispose_handle(in->global_data);
    return PF_Err_NONE;
}

// ---- parameters ----

// The one parameter record of a spec, named in the given language.
template <class B>
void MakeParam(const KeyerParamSpec& spec, bool japanese, bool cudaReady, PF_ParamDef& def) {
    def = PF_ParamDef{};
    def.param_type = spec.type;
    def.uu_id = spec.id;
    switch (spec.type) {
    case PF_Param_POPUP: {
        const bool language = spec.role == ParamRole::Language;
        // The View choices, the Language name and its choices are always English.
        const char* choices = B::String(language ? B::kLanguageChoicesId : B::kViewChoicesId);
        CopyText(def.name, sizeof(def.name), language ? B::String(spec.nameId) : Text<B>(spec.nameId, japanese));
        const A_long dflt = language ? (SystemIsJapanese() ? 2 : 1) : ChoiceCount(choices);
        def.u.pd = {dflt, ChoiceCount(choices), dflt, choices};
        def.flags = PF_ParamFlag_CANNOT_TIME_VARY;
        return;
    }
    case PF_Param_COLOR:
        def.u.cd.value = def.u.cd.dephault = {255, 0, 0, 0};
        def.flags = PF_ParamFlag_SUPERVISE;
        break;
    case PF_Param_CHECKBOX: {
        const A_long on = spec.role == ParamRole::Gpu ? (cudaReady ? 1 : 0) : (spec.dflt != 0 ? 1 : 0);
        def.u.bd = {on, on, Text<B>(spec.labelId, japanese)};
        break;
    }
    case PF_Param_FLOAT_SLIDER:
        def.u.fs_d.value = def.u.fs_d.dephault = spec.dflt;
        def.u.fs_d.valid_min = def.u.fs_d.slider_min = spec.min;
        def.u.fs_d.valid_max = def.u.fs_d.slider_max = spec.max;
        def.u.fs_d.precision = 0;
        def.u.fs_d.curve_tolerance = 0.05f;
        def.u.fs_d.display_flags = spec.percent ? PF_ValueDisplayFlag_PERCENT : 0;
        def.flags = PF_ParamFlag_COLLAPSE_TWIRLY;
        break;
    default: break;
    }
    if (spec.nameId >= 0) CopyText(def.name, sizeof(def.name), Text<B>(spec.nameId, japanese));
}

template <class B>
PF_Err ParamsSetup(PF_InData* in, PF_OutData* out) {
    if (!in->inter.add_param) Throw(PF_Err_BAD_CALLBACK_PARAM);
    bool cudaReady = false;
    if (in->pica_basicP) {
        SuiteHandler suites(in->pica_basicP);
        GlobalDataLock g(in, suites);
        cudaReady = g.get() && g.get()->bCudaReady;
    }
    const bool japanese = SystemIsJapanese();
    PF_Err viewResult = PF_Err_NONE;
    PF_ParamDef def{};
    for (const KeyerParamSpec& spec : B::kParams) {
        if (spec.type == PF_Param_GROUP_END) {
            // A group end is the previous record with only its type and id changed.
            def.param_type = PF_Param_GROUP_END;
            def.uu_id = spec.id;
        } else {
            MakeParam<B>(spec, japanese, cudaReady, def);
        }
        if (spec.role == ParamRole::Language && viewResult != PF_Err_NONE) continue;
        const PF_Err err = in->inter.add_param(in->effect_ref, -1, &def);
        if (spec.role == ParamRole::View) {
            viewResult = err;
        } else if (err) {
            return err;
        }
    }
    out->num_params = B::kParamCount;
    return viewResult;
}

template <class B>
PF_Err UpdateParamsUI(PF_InData* in, PF_ParamDef* params[]) {
    RequireSuiteAccess(in);
    if (!params) Throw(PF_Err_BAD_CALLBACK_PARAM);
    PF_ParamDef copy[B::kParamCount];
    for (A_long i = 0; i < B::kParamCount; ++i) {
        if (!params[i]) Throw(PF_Err_BAD_CALLBACK_PARAM);
        copy[i] = *params[i];
    }
    const bool japanese = copy[B::kLanguageIndex].u.pd.value == 2;

    SuiteHandler suites(in->pica_basicP);
    auto* utils = suites.Acquire<PF_ParamUtilsSuite2>(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2);
    for (const Rename& r : B::kRenames) {
        CopyText(copy[r.index].name, sizeof(copy[r.index].name), Text<B>(r.stringId, japanese));
        utils->PF_UpdateParamUI(in->effect_ref, r.index, &copy[r.index]);
    }

    bool cudaReady = false;
    {
        GlobalDataLock g(in, suites);
        cudaReady = g.get() && g.get()->bCudaReady;
    }
    // Premiere Pro shows every control enabled.
    const bool premiere = IsPremiere(in);
    auto send = [&](A_long index, bool disabled) {
        if (disabled && !premiere)
            copy[index].ui_flags |= PF_PUI_DISABLED;
        else
            copy[index].ui_flags &= ~PF_PUI_DISABLED;
        utils->PF_UpdateParamUI(in->effect_ref, index, &copy[index]);
    };
    for (const DisabledUnless& d : B::kDisabled) send(d.index, copy[d.checkbox].u.bd.value == 0);
    send(B::kGpuIndex, !cudaReady);
    return PF_Err_NONE;
}

// ---- the entry point ----

template <class B>
PF_Err Dispatch(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    switch (cmd) {
    case PF_Cmd_ABOUT: return About<B>(in, out);
    case PF_Cmd_GLOBAL_SETUP: return GlobalSetup<B>(in, out);
    case PF_Cmd_GLOBAL_SETDOWN: return GlobalSetdown<B>(in);
    case PF_Cmd_PARAMS_SETUP: return ParamsSetup<B>(in, out);
    case PF_Cmd_SEQUENCE_SETUP:
    case PF_Cmd_SEQUENCE_RESETUP:
    case PF_Cmd_SEQUENCE_SETDOWN: RequireSuiteAccess(in); return PF_Err_NONE;
    case PF_Cmd_RENDER: return KeyerRender<B>::SmartRender(in, out, nullptr, params, output);
    case PF_Cmd_UPDATE_PARAMS_UI: return UpdateParamsUI<B>(in, params);
    case PF_Cmd_SMART_PRE_RENDER: return KeyerRender<B>::SmartPreRender(in, out, static_cast<PF_PreRenderExtra*>(extra));
    case PF_Cmd_SMART_RENDER:
        return KeyerRender<B>::SmartRender(in, out, static_cast<PF_SmartRenderExtra*>(extra), nullptr, nullptr);
    default: return PF_Err_NONE;
    }
}

template <class B>
PF_Err EntryPoint(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                  void* extra) {
    // Every command reads the input data and writes the output record.
    if (!in || !out) return PF_Err_BAD_CALLBACK_PARAM;
    PF_Err err = PF_Err_NONE;
    try {
        err = Dispatch<B>(cmd, in, out, params, output, extra);
    } catch (A_long code) {
        err = code;
        if (code != PF_Err_OUT_OF_MEMORY && code != PF_Interrupt_CANCEL) SetMessage(out, B::String(B::kErrorTextId));
    } catch (...) {
        err = PF_Err_INTERNAL_STRUCT_DAMAGED;
        SetMessage(out, B::String(B::kErrorTextId));
    }
    if (err == PF_Err_OUT_OF_MEMORY) SetMessage(out, B::String(B::kNoMemoryTextId));
    if (err == PF_Err_INTERNAL_STRUCT_DAMAGED) SetMessage(out, B::String(B::kErrorTextId));

    const bool boxCommand = cmd == PF_Cmd_SEQUENCE_SETUP || cmd == PF_Cmd_SEQUENCE_RESETUP ||
                            cmd == PF_Cmd_UPDATE_PARAMS_UI;
    if (IsPremiere(in) && err && (out->out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) && out->return_msg[0] &&
        boxCommand && !g_bMessageBoxOpen) {
        g_bMessageBoxOpen = 1;
        MessageBoxA(nullptr, out->return_msg, "Premiere", MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL);
        g_bMessageBoxOpen = 0;
    }
    return err;
}

}  // namespace keyer
