// Entry point, command dispatch with its error mapping, the About text, the
// global data and the per-instance sequence data.
#include "ButtonImage.h"
#include "Mortavine.h"
#include "MortavineStrings.h"

#include <cstring>
#include <new>

namespace qn_mortavine {
namespace {

[[noreturn]] void Throw(PF_Err code) { throw static_cast<A_long>(code); }

void ShowError(PF_OutData* out, int32_t text_id) {
    out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    SetMessage(out, GetString(text_id));
}

// A fresh record: no parked request, both buttons released with their images,
// both preview entries empty.
void InitSequenceData(MatteSequenceData& seq) {
    std::memset(static_cast<void*>(&seq), 0, sizeof seq);
    seq.nRequestType = kRequestNone;
    seq.nRequestTime = -1;
    MakeMaskButtonTable& b = seq.buttons;
    b.nCount = 2;
    b.nParamIndex[0] = 25;  // Make Mask of the Current Frame group
    b.nParamIndex[1] = 31;  // Make Mask of the Auto Keyframes group
    b.pNormalImage[0] = kButton0Normal.data();
    b.pPressedImage[0] = kButton0Pressed.data();
    b.pNormalImage[1] = kButton1Normal.data();
    b.pPressedImage[1] = kButton1Pressed.data();
    seq.previewA = seq.previewB = kEmptyPreview;
}
}  // namespace

SPBasicSuite* SuiteAccess(const PF_InData* in) {
    if (!in || !in->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
    return in->pica_basicP;
}

AEGP_PluginID PluginIdOf(PF_InData* in, SuiteHandler& suites) {
    if (!in->global_data) Throw(PF_Err_INTERNAL_STRUCT_DAMAGED);
    auto* hs = suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
    auto* g = static_cast<const MatteGlobalData*>(hs->host_lock_handle(in->global_data));
    if (!g) Throw(PF_Err_INTERNAL_STRUCT_DAMAGED);
    const AEGP_PluginID id = g->nPluginId;
    hs->host_unlock_handle(in->global_data);
    return id;
}

void SetMessage(PF_OutData* out, const char* text) {
    std::strncpy(out->return_msg, text, sizeof out->return_msg - 1);
    out->return_msg[sizeof out->return_msg - 1] = '\0';
}

PF_Err About(PF_InData* in, PF_OutData* out) {
    const char* name = GetString(kStrProductName);
    const char* notice = GetString(kStrNotice);
    if (in->utils && in->utils->ansi.sprintf)
        in->utils->ansi.sprintf(out->return_msg, "%s \r\r%s", name, notice);
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* in, PF_OutData* out) {
    out->my_version = kEffectVersion;
    out->out_flags |= kOutFlags;
    out->out_flags2 = kOutFlags2;
    SuiteHandler suites(SuiteAccess(in));
    auto* hs = suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
    PF_Handle h = hs->host_new_handle(sizeof(MatteGlobalData));
    if (!h) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // Every way out that stores no global data gives the handle back: no later
    // handler may find a handle without a registered plug-in id.
    PF_Err err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (auto* g = static_cast<MatteGlobalData*>(hs->host_lock_handle(h))) {
        *g = MatteGlobalData{};
        g->bReady = 1;
        auto* util =
            static_cast<const AEGP_UtilitySuite7*>(suites.TryAcquire(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7));
        err = util ? util->AEGP_RegisterWithAEGP(nullptr, GetString(kStrProductName), &g->nPluginId)
                   : PF_Err_BAD_CALLBACK_PARAM;
        hs->host_unlock_handle(h);
    }
    if (err == PF_Err_NONE)
        out->global_data = h;
    else
        hs->host_dispose_handle(h);
    if (err == PF_Err_BAD_CALLBACK_PARAM) Throw(err);  // the registration suite is missing
    return err;
}

PF_Err GlobalSetdown(PF_InData* in, PF_OutData* out) {
    SuiteHandler suites(SuiteAccess(in));
    if (in->global_data) {
        suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2)->host_dispose_handle(in->global_data);
        in->global_data = nullptr;
        if (out) out->global_data = nullptr;
    }
    return PF_Err_NONE;
}

PF_Err SequenceSetup(PF_InData* in, PF_OutData* out) {
    PF_UtilCallbacks* u = in->utils;
    PF_Handle h = u && u->host_new_handle ? u->host_new_handle(sizeof(MatteSequenceData)) : nullptr;
    auto* seq = h ? static_cast<MatteSequenceData*>(u->host_lock_handle(h)) : nullptr;
    if (!seq) {
        if (h) u->host_dispose_handle(h);  // a handle without memory is no record
        out->sequence_data = nullptr;
        if (u && u->ansi.strcpy) u->ansi.strcpy(out->return_msg, GetString(kStrCouldntLoadSuite));
        out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    InitSequenceData(*seq);
    u->host_unlock_handle(h);
    out->sequence_data = h;
    out->flat_sdata_size = sizeof(MatteSequenceData);
    return PF_Err_NONE;
}

PF_Err SequenceResetup(PF_InData* in, PF_OutData* out) {
    // The old record may come from a saved project: its outline pointers belong
    // to a process that is gone, so the bytes are thrown away unread.
    if (in->sequence_data && in->utils && in->utils->host_dispose_handle) {
        in->utils->host_dispose_handle(in->sequence_data);
        in->sequence_data = nullptr;
    }
    return SequenceSetup(in, out);
}

PF_Err SequenceSetdown(PF_InData* in, PF_OutData* out) {
    PF_UtilCallbacks* u = in->utils;
    if (in->sequence_data && u) {
        if (auto* seq = static_cast<MatteSequenceData*>(u->host_lock_handle(in->sequence_data))) {
            DropPreviews(*seq);
            u->host_unlock_handle(in->sequence_data);
        }
        u->host_dispose_handle(in->sequence_data);
    }
    in->sequence_data = nullptr;
    if (out) out->sequence_data = nullptr;
    return PF_Err_NONE;
}

PF_Err DispatchCommand(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                       void* extra) {
    PF_Err err = PF_Err_NONE;
    try {
        switch (cmd) {
        case PF_Cmd_RENDER:
        case PF_Cmd_SEQUENCE_FLATTEN:
        case PF_Cmd_QUERY_DYNAMIC_FLAGS: break;
        default:
            // Every handler works on the host's input and output data.
            if (!in || !out) Throw(PF_Err_BAD_CALLBACK_PARAM);
        }
        switch (cmd) {
        case PF_Cmd_ABOUT: About(in, out); break;
        case PF_Cmd_GLOBAL_SETUP: err = GlobalSetup(in, out); break;
        case PF_Cmd_GLOBAL_SETDOWN: GlobalSetdown(in, out); break;
        case PF_Cmd_PARAMS_SETUP: err = ParamsSetup(in, out); break;
        case PF_Cmd_SEQUENCE_SETUP: err = SequenceSetup(in, out); break;
        case PF_Cmd_SEQUENCE_RESETUP: err = SequenceResetup(in, out); break;
        case PF_Cmd_SEQUENCE_SETDOWN: SequenceSetdown(in, out); break;
        case PF_Cmd_USER_CHANGED_PARAM:
            UserChangedParam(in, out, params, static_cast<const PF_UserChangedParamExtra*>(extra));
            break;
        case PF_Cmd_UPDATE_PARAMS_UI: UpdateParamsUI(in, out, params); break;
        case PF_Cmd_EVENT: err = HandleEvent(in, out, params, output, static_cast<PF_EventExtra*>(extra)); break;
        // A pre-render that could not check out what the frame needs says so:
        // the host must not go on to render from rectangles it never got.
        case PF_Cmd_SMART_PRE_RENDER: err = SmartPreRender(in, out, static_cast<PF_PreRenderExtra*>(extra)); break;
        case PF_Cmd_SMART_RENDER: err = SmartRender(in, out, static_cast<PF_SmartRenderExtra*>(extra)); break;
        default: break;  // RENDER, SEQUENCE_FLATTEN, QUERY_DYNAMIC_FLAGS and the rest: nothing to do
        }
    } catch (A_long code) {
        err = code;
        if (out && code != PF_Err_OUT_OF_MEMORY && code != PF_Interrupt_CANCEL) ShowError(out, kStrErrorOccurred);
    } catch (...) {
        err = PF_Err_INTERNAL_STRUCT_DAMAGED;
        if (out) ShowError(out, kStrErrorOccurred);
    }
    if (out && err == PF_Err_OUT_OF_MEMORY) ShowError(out, kStrNotEnoughMemory);
    return err;
}

}  // namespace qn_mortavine

extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data,
                                                                        PF_OutData* out_data, PF_ParamDef* params[],
                                                                        PF_LayerDef* output, void* extra) {
    return qn_mortavine::DispatchCommand(cmd, in_data, out_data, params, output, extra);
}
