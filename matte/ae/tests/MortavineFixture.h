// An effect instance of Mortavine in the in-process host: global set-up,
// parameters, sequence set-up, and the host callbacks of the commands
// (parameter adding, interface registration, parameter renaming, registration
// with the host, smart-render checkouts), each counted and able to fail. The
// destructor sets the instance down and checks that nothing is left behind.
#pragma once
#include "AeEffectServices.h"
#include "AeHost.h"
#include "AeParams.h"
#include "AeWorlds.h"
#include "Mortavine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, void* extra);

class MortavineInstance {
public:
    explicit MortavineInstance(AeHost::App app = AeHost::App::AfterEffects, bool setup = true);
    ~MortavineInstance();

    // One command with the parameter array at the current time.
    PF_Err Call(PF_Cmd cmd, void* extra = nullptr);
    void SetVersion(A_short major, A_short minor) { host.InData().version = {major, minor}; }
    void SetTime(A_long t) { host.InData().current_time = t; }

    PF_Err GlobalSetup();
    PF_Err ParamsSetup();
    PF_Err SequenceSetup();
    void Setdown();

    // The record of the instance's sequence data (locked for the test's look).
    MatteSequenceData& Seq();

    // ---- values ----
    void SetPopup(A_long index, A_long v) { params.At(index).u.pd.value = v; }
    void SetSlider(A_long index, double v) { params.At(index).u.fs_d.value = v; }
    void SetColor(A_long index, PF_Pixel p) { params.At(index).u.cd.value = p; }
    void SetCheckbox(A_long index, A_long v) { params.At(index).u.bd.value = v; }

    // ---- smart render ----
    // The input layer and the output world of the next renders.
    void SetWorlds(AeWorld* input, AeWorld* output);
    PF_Err PreRender(PF_RenderRequest request, PF_PreRenderOutput& result);
    PF_Err Render();

    AeHost host;
    AeWorldServices worlds;
    AeParams params;
    AeEffectServices effects;

    // Host records and faults.
    std::vector<PF_ParamDef> added;
    int registered_ui = 0;
    PF_CustomUIInfo ui{};
    std::vector<std::pair<A_long, std::string>> renames;  // index, stored name bytes
    AEGP_PluginID plugin_id = 77;
    A_Err register_error = 0;
    int fail_add_at = 0;  // the n-th add fails
    PF_Err add_error = PF_Err_OUT_OF_MEMORY;
    PF_Err layer_checkout_error = 0, pixels_checkout_error = 0, output_checkout_error = 0, pixels_checkin_error = 0;
    bool layer_without_pixels = false;
    PF_RenderRequest last_request{};
    int layer_checkouts = 0, pixel_checkouts = 0, pixel_checkins = 0;
    std::vector<A_long> checked_out_params;

private:
    static PF_Err AddParam(PF_ProgPtr, A_long, PF_ParamDef* def);
    static PF_Err RegisterUi(PF_ProgPtr, PF_CustomUIInfo* info);
    static PF_Err UpdateParamUI(PF_ProgPtr, A_long index, const PF_ParamDef* def);
    static A_Err Register(void*, const A_char*, AEGP_PluginID* id);
    static PF_Err CheckoutLayer(PF_ProgPtr, A_long, A_long, const PF_RenderRequest* req, A_long, A_long, A_u_long,
                                PF_CheckoutResult* result);
    static PF_Err CheckoutPixels(PF_ProgPtr, A_long, PF_EffectWorld** pixels);
    static PF_Err CheckinPixels(PF_ProgPtr, A_long);
    static PF_Err CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output);

    AEGP_UtilitySuite7 util_{};
    PF_ParamUtilsSuite2 param_utils_{};
    PF_PreRenderCallbacks pre_cb_{};
    PF_SmartRenderCallbacks render_cb_{};
    AeWorld* input_ = nullptr;
    AeWorld* output_ = nullptr;
    int adds_ = 0;
    bool set_down_ = false;
    MortavineInstance* previous_;
};

// A parameter array entry's name as the host stores it.
inline std::string NameOf(const PF_ParamDef& d) { return d.name; }
