// A loaded effect plug-in driven as After Effects or Premiere Pro drives it:
// ABOUT, GLOBAL_SETUP, PARAMS_SETUP, SEQUENCE_SETUP, UPDATE_PARAMS_UI, the
// renders (smart pre-render + smart render under After Effects, RENDER with a
// parameter array under Premiere Pro), SEQUENCE_SETDOWN, GLOBAL_SETDOWN, and
// the unload.
//
// Everything the plug-in asks of the host is answered for real and counted:
// the parameter add callback keeps its own copy of every record and its
// strings; "PF Param Utils Suite" 2 keeps each parameter's shown name and
// disabled flag; "PF Cache On Load Suite" 1 and "AEGP Utility Suite" 7; the
// layer and output checkouts of the two render extras. Each suite can be
// missing and each call can be made to fail. Messages the plug-in asks the
// host to show are kept as a host would show them.
//
// One effect host is current per thread (the API's callbacks carry no context).
#pragma once
#include "AEGP_Suites.h"
#include "AeHost.h"
#include "AeParams.h"
#include "AePlugin.h"
#include "AeWorlds.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class AeEffectHost {
public:
    // The plug-in stays loaded as long as this object lives (the plug-in object
    // is released after the host's own state, as a host unloads last).
    AeEffectHost(std::unique_ptr<AePlugin> plugin, AeHost::App app);
    ~AeEffectHost();
    AeEffectHost(const AeEffectHost&) = delete;
    AeEffectHost& operator=(const AeEffectHost&) = delete;

    AeHost& Host() { return host_; }
    AeParams& Params() { return params_; }
    AeWorldServices& WorldServices() { return worlds_; }
    const AePlugin& Plugin() const { return *plugin_; }
    bool IsPremiere() const { return app_ == AeHost::App::Premiere; }

    // ---- commands, each returning the plug-in's result ----
    PF_Err About();
    PF_Err GlobalSetup();
    PF_Err ParamsSetup();
    PF_Err SequenceSetup();
    PF_Err UpdateParamsUI();
    // One frame of `input` into `output` at `time`: SMART_PRE_RENDER then (when
    // it succeeded) SMART_RENDER under After Effects, RENDER under Premiere Pro.
    //
    // Both worlds are at the current resolution, their origins their positions
    // in the layer. Under After Effects the request is the output's area; a
    // layer checkout gets the part of the input inside the request; the frame is
    // rendered only where the pre-render's result rectangle meets the request:
    // the smart render gets the input's part the checkout promised and the
    // output's part inside that rectangle, and every output pixel outside it is
    // transparent black, as the host shows it. An empty result rectangle is an
    // empty frame: no SMART_RENDER, the whole output transparent.
    PF_Err Render(AeWorld& input, AeWorld& output, A_long time = 0);
    // The last After Effects pre-render: the rectangles the effect returned and
    // whether the frame was empty.
    const PF_LRect& LastResultRect() const { return last_result_rect_; }
    const PF_LRect& LastMaxResultRect() const { return last_max_result_rect_; }
    bool LastFrameEmpty() const { return last_frame_empty_; }
    PF_Err SequenceSetdown();
    PF_Err GlobalSetdown();
    // Any command, with the host's current input data and a fresh output record.
    PF_Err Command(PF_Cmd cmd, PF_ParamDef** params = nullptr, PF_LayerDef* output = nullptr, void* extra = nullptr);

    // The output record of the last command.
    const PF_OutData& Out() { return host_.OutData(); }
    // Parameters the plug-in declared at PARAMS_SETUP (index 0 is the input
    // layer), as the host keeps them; the count it reported.
    A_long DeclaredCount() const { return params_.Count(); }
    A_long ReportedCount() const { return reported_params_; }
    const PF_ParamDef& Declared(A_long index) { return params_.At(index); }

    // ---- what the UI shows ----
    struct ParamUi {
        std::string name;  // the name last sent with PF_UpdateParamUI (stored bytes); empty: never sent
        A_long ui_flags = 0;
        int updates = 0;
    };
    const ParamUi& Ui(A_long index);
    // The name as the host shows it: the last one sent, else the declared one.
    std::string ShownName(A_long index);
    bool Disabled(A_long index) { return (Ui(index).ui_flags & PF_PUI_DISABLED) != 0; }

    // Every command sent, in order.
    const std::vector<PF_Cmd>& Commands() const { return commands_; }

    // Messages shown for the plug-in (display-error flag set), in order.
    struct Message { PF_Cmd cmd; PF_Err result; std::string text; };
    const std::vector<Message>& Messages() const { return messages_; }

    // ---- host state the commands read ----
    void SetDownsample(PF_RationalScale x, PF_RationalScale y);
    // The plug-in id the next registration gets.
    AEGP_PluginID RegisteredId() const { return registered_id_; }
    const std::string& RegisteredName() const { return registered_name_; }
    int NoCacheOnLoadCalls() const { return no_cache_calls_; }
    A_long NoCacheOnLoadValue() const { return no_cache_value_; }

    // ---- faults; each suite can also be removed through Host().RemoveSuite ----
    // The add of the parameter that would get `index` fails (once).
    void FailAddParam(A_long index, PF_Err code) { fail_add_index_ = index; fail_add_code_ = code; }
    void FailUpdateParamUI(PF_Err code) { fail_update_ui_ = code; }
    void FailNoCacheOnLoad(PF_Err code) { fail_no_cache_ = code; }
    void FailRegister(PF_Err code) { fail_register_ = code; }
    void FailLayerCheckout(PF_Err code) { fail_layer_checkout_ = code; }   // pre-render
    void FailLayerPixels(PF_Err code) { fail_layer_pixels_ = code; }       // smart render, the input
    void FailOutputCheckout(PF_Err code) { fail_output_ = code; }          // smart render, the output
    void FailLayerCheckin(PF_Err code) { fail_layer_checkin_ = code; }
    // The smart render's layer checkout succeeds with a world that has no pixels.
    void SetLayerWithoutPixels(bool on) { layer_without_pixels_ = on; }

    // ---- accounting ----
    int LayerCheckouts() const { return layer_pixel_checkouts_; }
    int LayerCheckins() const { return layer_pixel_checkins_; }
    int PreRenderCheckouts() const { return pre_render_checkouts_; }
    // Pre-render data handed over and not yet deleted through its function.
    int PreRenderDataHeld() const { return pre_render_data_held_; }
    struct Audit {
        std::size_t liveHandles = 0;
        std::size_t deviceBytes = 0;
        int paramCheckouts = 0;  // checked out and not checked in
        int layerCheckouts = 0;
        int suitesHeld = 0;
        bool Clean() const { return !liveHandles && !deviceBytes && !paramCheckouts && !layerCheckouts && !suitesHeld; }
    };
    Audit TakeAudit() const;

private:
    friend struct AeEffectCallbacks;
    void AddLayerParam();
    ParamUi& UiSlot(A_long index);
    PF_Err AddParam(A_long index, const PF_ParamDef* def);

    std::unique_ptr<AePlugin> plugin_;  // destroyed last: dlclose after the host's state
    AeHost::App app_;
    AeHost host_;
    AeWorldServices worlds_;
    AeParams params_;
    AeEffectHost* previous_;

    std::deque<std::string> strings_;  // the host's copies of parameter strings
    std::vector<ParamUi> ui_;
    A_long reported_params_ = 0;
    std::vector<Message> messages_;
    std::vector<PF_Cmd> commands_;

    PF_ParamUtilsSuite2 param_utils_{};
    PF_CacheOnLoadSuite1 cache_on_load_{};
    AEGP_UtilitySuite7 aegp_utility_{};
    PF_PreRenderCallbacks pre_render_cb_{};
    PF_SmartRenderCallbacks smart_render_cb_{};

    AeWorld* render_input_ = nullptr;
    AeWorld* render_output_ = nullptr;
    // Under After Effects: what the layer checkout promised, and the parts of the
    // input and output worlds the smart render gets.
    PF_LRect layer_result_{};
    bool layer_checked_out_ = false;
    PF_EffectWorld layer_part_{}, output_part_{};
    PF_LRect last_result_rect_{}, last_max_result_rect_{};
    bool last_frame_empty_ = false;

    AEGP_PluginID registered_id_ = 0;
    std::string registered_name_;
    int no_cache_calls_ = 0;
    A_long no_cache_value_ = 0;
    int layer_pixel_checkouts_ = 0, layer_pixel_checkins_ = 0, pre_render_checkouts_ = 0, pre_render_data_held_ = 0;

    A_long fail_add_index_ = 0;
    PF_Err fail_add_code_ = 0, fail_update_ui_ = 0, fail_no_cache_ = 0, fail_register_ = 0;
    bool layer_without_pixels_ = false;
    PF_EffectWorld empty_layer_{};
    PF_Err fail_layer_checkout_ = 0, fail_layer_pixels_ = 0, fail_output_ = 0, fail_layer_checkin_ = 0;
};
