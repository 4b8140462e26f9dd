// A small effect for the host's own tests: it declares two parameters, keeps a
// global data handle, renames and disables one parameter at the UI update and
// copies its input in both render modes (under After Effects only as much of
// it as its pre-render says).
#include "AEGP_Suites.h"
#include "AE_EffectSuites.h"
#include "AE_PiPL.h"

#include <cstring>

namespace {

// The effect's PiPL properties: kind, name, category, the entry point name under the "8664" key,
// version and match name.
constexpr auto kProps = std::to_array<pipl::Prop>({
    pipl::Code4("kind", "eFKT"),
    pipl::PString("name", "Probe Effect"),
    pipl::PString("catg", "Host Tests"),
    pipl::CString("8664", "EntryPointFunc"),
    pipl::Long("eVER", 0x00010000),
    pipl::PString("eMNA", "QN ProbeEffect"),
});
// pipl::Size(kProps) gives Build its byte count as a template argument, so the resource bytes are
// made at compile time.
constexpr auto kPiPL = pipl::Build<pipl::Size(kProps)>(kProps);

template <class Suite>
const Suite* Acquire(PF_InData* in, const char* name, A_long version) {
    const void* s = nullptr;
    // Returns null when there is no basic suite or the acquire fails; after a non-null result, the
    // caller must release the suite under the same name and version.
    if (!in->pica_basicP || in->pica_basicP->AcquireSuite(name, version, &s) != 0) return nullptr;
    return static_cast<const Suite*>(s);
}

// A missing transform suite gives PF_Err_BAD_CALLBACK_PARAM; otherwise the suite is released and
// the copy's own error is returned.
PF_Err Copy(PF_InData* in, PF_EffectWorld* src, PF_EffectWorld* dst) {
    auto* t = Acquire<PF_WorldTransformSuite1>(in, kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    if (!t) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Err err = t->copy(in->effect_ref, src, dst, nullptr, nullptr);
    in->pica_basicP->ReleaseSuite(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    return err;
}

}  // namespace

// The exported resource record gives the host the PiPL bytes and their length.
extern "C" __attribute__((visibility("default"))) const PiPLResourceRecord PiPLResource = {
    {'P', 'I', 'P', 'L'}, pipl::kResourceId, pipl::kLanguage, sizeof(kPiPL.b), kPiPL.b};

extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                                        PF_ParamDef* params[], PF_LayerDef* output,
                                                                        void* extra) {
    switch (cmd) {
    case PF_Cmd_ABOUT:
        std::strcpy(out->return_msg, "Probe Effect");
        out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        return PF_Err_NONE;
    case PF_Cmd_GLOBAL_SETUP: {
        auto* hs = Acquire<PF_HandleSuite2>(in, kPFHandleSuite, kPFHandleSuiteVersion2);
        if (!hs) return PF_Err_BAD_CALLBACK_PARAM;
        // A 16-byte handle becomes the global data. A null handle is reported as out of memory,
        // but only after the suite has been released.
        out->global_data = hs->host_new_handle(16);
        in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
        out->my_version = 0x00010000;
        return out->global_data ? PF_Err_NONE : PF_Err_OUT_OF_MEMORY;
    }
    case PF_Cmd_PARAMS_SETUP: {
        PF_ParamDef def{};
        def.param_type = PF_Param_FLOAT_SLIDER;
        std::strcpy(def.name, "Amount");
        def.uu_id = 1;
        def.u.fs_d = {50, 0, 100, 0, 100, 50, 0, 0, 0.05f};
        if (PF_Err err = in->inter.add_param(in->effect_ref, -1, &def)) return err;
        char label[16];
        std::strcpy(label, "on");
        def = PF_ParamDef{};
        def.param_type = PF_Param_CHECKBOX;
        std::strcpy(def.name, "Enable");
        def.uu_id = 2;
        def.u.bd = {1, 1, label};
        if (PF_Err err = in->inter.add_param(in->effect_ref, -1, &def)) return err;
        std::strcpy(label, "overwritten");  // the host must have kept its own copy
        // Three parameters: the input layer at index 0 (the one RENDER copies from) plus Amount
        // and Enable.
        out->num_params = 3;
        return PF_Err_NONE;
    }
    case PF_Cmd_UPDATE_PARAMS_UI: {
        auto* pu = Acquire<PF_ParamUtilsSuite2>(in, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2);
        if (!pu) return PF_Err_BAD_CALLBACK_PARAM;
        // Amount (index 1) is edited on a copy and passed to PF_UpdateParamUI, so params[1] itself
        // is not changed here.
        PF_ParamDef copy = *params[1];
        std::strcpy(copy.name, "Renamed");
        copy.ui_flags |= PF_PUI_DISABLED;
        const PF_Err err = pu->PF_UpdateParamUI(in->effect_ref, 1, &copy);
        in->pica_basicP->ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2);
        return err;
    }
    case PF_Cmd_SMART_PRE_RENDER: {
        auto* pre = static_cast<PF_PreRenderExtra*>(extra);
        PF_CheckoutResult result{};
        // Checks out input 0 for the requested output rectangle; its result rectangle is what gets
        // narrowed below.
        if (PF_Err err = pre->cb->checkout_layer(in->effect_ref, 0, 0, &pre->input->output_request, in->current_time,
                                                 in->time_step, in->time_scale, &result))
            return err;
        // It produces the layer's part at most Amount columns wide, and nothing with Enable off.
        PF_ParamDef amount{}, enable{};
        if (PF_Err err = in->inter.checkout_param(in->effect_ref, 1, in->current_time, in->time_step,
                                                  in->time_scale, &amount))
            return err;
        // Each parameter is checked in as soon as its value has been read, so no checkout stays
        // open when pre-render returns.
        in->inter.checkin_param(in->effect_ref, &amount);
        if (PF_Err err = in->inter.checkout_param(in->effect_ref, 2, in->current_time, in->time_step,
                                                  in->time_scale, &enable))
            return err;
        in->inter.checkin_param(in->effect_ref, &enable);
        PF_LRect r = result.result_rect;
        // Example: a result from left 10 to right 200 with Amount 50 becomes 10..60; a result
        // already narrower than Amount is kept as it is.
        if (r.right > r.left + static_cast<A_long>(amount.u.fs_d.value))
            r.right = r.left + static_cast<A_long>(amount.u.fs_d.value);
        // With Enable off the result is an empty rectangle; max_result_rect is passed on unchanged
        // either way.
        pre->output->result_rect = enable.u.bd.value ? r : PF_LRect{};
        pre->output->max_result_rect = result.max_result_rect;
        return PF_Err_NONE;
    }
    case PF_Cmd_SMART_RENDER: {
        auto* smart = static_cast<PF_SmartRenderExtra*>(extra);
        PF_EffectWorld *src = nullptr, *dst = nullptr;
        PF_Err err = smart->cb->checkout_layer_pixels(in->effect_ref, 0, &src);
        // If the layer checkout fails, it returns at once, since nothing has been checked out yet.
        if (err) return err;
        err = smart->cb->checkout_output(in->effect_ref, &dst);
        if (!err) err = Copy(in, src, dst);
        // The layer pixels are checked in even when the output checkout or the copy failed; the
        // earlier error takes precedence over the check-in's.
        const PF_Err checkin = smart->cb->checkin_layer_pixels(in->effect_ref, 0);
        return err ? err : checkin;
    }
    // The non-smart path copies the input layer, params[0], into the output through the utils
    // callback.
    case PF_Cmd_RENDER: return in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
    case PF_Cmd_GLOBAL_SETDOWN: {
        auto* hs = Acquire<PF_HandleSuite2>(in, kPFHandleSuite, kPFHandleSuiteVersion2);
        if (!hs) return PF_Err_BAD_CALLBACK_PARAM;
        // Frees the 16-byte handle made at global setup.
        hs->host_dispose_handle(in->global_data);
        in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
        return PF_Err_NONE;
    }
    default: return PF_Err_NONE;
    }
}
