#include "AeEffectHost.h"

#include "qn_cuda_device.h"

#include <cstring>

namespace {
thread_local AeEffectHost* g_effect = nullptr;
}  // namespace

// The API's callbacks are plain functions; they forward to the thread's effect host.
struct AeEffectCallbacks {
    static PF_Err AddParam(PF_ProgPtr, A_long index, PF_ParamDef* def) {
        return g_effect ? g_effect->AddParam(index, def) : PF_Err_BAD_CALLBACK_PARAM;
    }
    static PF_Err UpdateParamUI(PF_ProgPtr, A_long index, const PF_ParamDef* def) {
        if (!g_effect || !def) return PF_Err_BAD_CALLBACK_PARAM;
        if (index < 0 || index >= g_effect->params_.Count()) return PF_Err_INVALID_INDEX;
        if (g_effect->fail_update_ui_) return g_effect->fail_update_ui_;
        AeEffectHost::ParamUi& ui = g_effect->UiSlot(index);
        ui.name.assign(def->name, strnlen(def->name, sizeof(def->name)));
        ui.ui_flags = def->ui_flags;
        ++ui.updates;
        return PF_Err_NONE;
    }
    static PF_Err SetNoCacheOnLoad(PF_ProgPtr, A_long available) {
        if (!g_effect) return PF_Err_BAD_CALLBACK_PARAM;
        ++g_effect->no_cache_calls_;
        if (g_effect->fail_no_cache_) return g_effect->fail_no_cache_;
        g_effect->no_cache_value_ = available;
        return PF_Err_NONE;
    }
    static A_Err Register(void*, const A_char* name, AEGP_PluginID* id) {
        if (!g_effect || !name || !id) return PF_Err_BAD_CALLBACK_PARAM;
        if (g_effect->fail_register_) return g_effect->fail_register_;
        g_effect->registered_name_ = name;
        *id = ++g_effect->registered_id_;
        return PF_Err_NONE;
    }
    static PF_Err CheckoutLayer(PF_ProgPtr, A_long index, A_long, const PF_RenderRequest*, A_long, A_long, A_u_long,
                                PF_CheckoutResult* result) {
        if (!g_effect || !result || !g_effect->render_input_) return PF_Err_BAD_CALLBACK_PARAM;
        if (index != 0) return PF_Err_INVALID_INDEX;
        ++g_effect->pre_render_checkouts_;
        if (g_effect->fail_layer_checkout_) return g_effect->fail_layer_checkout_;
        const PF_EffectWorld& w = g_effect->render_input_->World();
        result->result_rect = {0, 0, w.width, w.height};
        result->max_result_rect = result->result_rect;
        return PF_Err_NONE;
    }
    static PF_Err CheckoutLayerPixels(PF_ProgPtr, A_long checkout_id, PF_EffectWorld** pixels) {
        if (!g_effect || !pixels || !g_effect->render_input_) return PF_Err_BAD_CALLBACK_PARAM;
        if (checkout_id != 0) return PF_Err_INVALID_INDEX;
        if (g_effect->fail_layer_pixels_) return g_effect->fail_layer_pixels_;
        ++g_effect->layer_pixel_checkouts_;
        *pixels = g_effect->layer_without_pixels_ ? &g_effect->empty_layer_ : &g_effect->render_input_->World();
        return PF_Err_NONE;
    }
    static PF_Err CheckinLayerPixels(PF_ProgPtr, A_long checkout_id) {
        if (!g_effect || checkout_id != 0) return PF_Err_BAD_CALLBACK_PARAM;
        ++g_effect->layer_pixel_checkins_;
        return g_effect->fail_layer_checkin_;
    }
    static PF_Err CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output) {
        if (!g_effect || !output || !g_effect->render_output_) return PF_Err_BAD_CALLBACK_PARAM;
        if (g_effect->fail_output_) return g_effect->fail_output_;
        *output = &g_effect->render_output_->World();
        return PF_Err_NONE;
    }
};

AeEffectHost::AeEffectHost(std::unique_ptr<AePlugin> plugin, AeHost::App app)
    : plugin_(std::move(plugin)), app_(app), host_(app), worlds_(host_), params_(host_), previous_(g_effect) {
    g_effect = this;
    host_.InData().effect_ref = reinterpret_cast<PF_ProgPtr>(this);
    host_.InData().inter.add_param = &AeEffectCallbacks::AddParam;

    param_utils_.PF_UpdateParamUI = &AeEffectCallbacks::UpdateParamUI;
    host_.AddSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2, &param_utils_);
    cache_on_load_.PF_SetNoCacheOnLoad = &AeEffectCallbacks::SetNoCacheOnLoad;
    host_.AddSuite(kPFCacheOnLoadSuite, kPFCacheOnLoadSuiteVersion1, &cache_on_load_);
    aegp_utility_.AEGP_RegisterWithAEGP = &AeEffectCallbacks::Register;
    host_.AddSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, &aegp_utility_);

    pre_render_cb_.checkout_layer = &AeEffectCallbacks::CheckoutLayer;
    smart_render_cb_.checkout_layer_pixels = &AeEffectCallbacks::CheckoutLayerPixels;
    smart_render_cb_.checkin_layer_pixels = &AeEffectCallbacks::CheckinLayerPixels;
    smart_render_cb_.checkout_output = &AeEffectCallbacks::CheckoutOutput;
    AddLayerParam();
}

AeEffectHost::~AeEffectHost() {
    if (g_effect == this) g_effect = previous_;
}

void AeEffectHost::AddLayerParam() {
    PF_ParamDef layer{};
    layer.param_type = PF_Param_LAYER;
    std::strcpy(layer.name, "Layer");
    params_.Add(layer);
}

PF_Err AeEffectHost::AddParam(A_long index, const PF_ParamDef* def) {
    if (!def) return PF_Err_BAD_CALLBACK_PARAM;
    if (index != -1) return PF_Err_INVALID_INDEX;  // the effects only append
    if (fail_add_code_ && params_.Count() == fail_add_index_) {
        const PF_Err err = fail_add_code_;
        fail_add_code_ = 0;  // only that one add fails
        return err;
    }
    // The host keeps its own copy: the record and every string it points to.
    PF_ParamDef copy = *def;
    copy.name[sizeof(copy.name) - 1] = '\0';
    auto keep = [&](const char*& text) {
        if (!text) return;
        strings_.emplace_back(text);
        text = strings_.back().c_str();
    };
    keep(copy.u.pd.names);
    keep(copy.u.bd.label);
    keep(copy.u.button_d.label);
    params_.Add(copy);
    return PF_Err_NONE;
}

AeEffectHost::ParamUi& AeEffectHost::UiSlot(A_long index) {
    if (static_cast<size_t>(index) >= ui_.size()) ui_.resize(static_cast<size_t>(index) + 1);
    return ui_[static_cast<size_t>(index)];
}

const AeEffectHost::ParamUi& AeEffectHost::Ui(A_long index) {
    static const ParamUi none;
    return index < 0 ? none : UiSlot(index);
}

std::string AeEffectHost::ShownName(A_long index) {
    const ParamUi& ui = Ui(index);
    if (ui.updates) return ui.name;
    const PF_ParamDef& d = params_.At(index);
    return std::string(d.name, strnlen(d.name, sizeof(d.name)));
}

void AeEffectHost::SetDownsample(PF_RationalScale x, PF_RationalScale y) {
    host_.InData().downsample_x = x;
    host_.InData().downsample_y = y;
}

PF_Err AeEffectHost::Command(PF_Cmd cmd, PF_ParamDef** params, PF_LayerDef* output, void* extra) {
    PF_OutData& out = host_.OutData();
    const PF_Handle global = out.global_data, sequence = out.sequence_data;
    out = PF_OutData{};
    out.global_data = global;
    out.sequence_data = sequence;
    commands_.push_back(cmd);
    const PF_Err err = plugin_->Entry()(cmd, &host_.InData(), &out, params, output, extra);
    // What the plug-in handed over becomes the input of the later commands.
    host_.InData().global_data = out.global_data;
    host_.InData().sequence_data = out.sequence_data;
    if (out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
        messages_.push_back({cmd, err, std::string(out.return_msg, strnlen(out.return_msg, sizeof(out.return_msg)))});
    return err;
}

PF_Err AeEffectHost::About() { return Command(PF_Cmd_ABOUT); }

PF_Err AeEffectHost::GlobalSetup() {
    host_.OutData().global_data = nullptr;
    return Command(PF_Cmd_GLOBAL_SETUP);
}

PF_Err AeEffectHost::ParamsSetup() {
    const PF_Err err = Command(PF_Cmd_PARAMS_SETUP);
    reported_params_ = host_.OutData().num_params;
    return err;
}

PF_Err AeEffectHost::SequenceSetup() { return Command(PF_Cmd_SEQUENCE_SETUP); }

PF_Err AeEffectHost::UpdateParamsUI() { return Command(PF_Cmd_UPDATE_PARAMS_UI, params_.Array(host_.InData().current_time)); }

PF_Err AeEffectHost::Render(AeWorld& input, AeWorld& output, A_long time) {
    host_.InData().current_time = time;
    render_input_ = &input;
    render_output_ = &output;
    PF_Err err;
    if (IsPremiere()) {
        PF_ParamDef** array = params_.Array(time);
        array[0]->u.ld = input.World();
        err = Command(PF_Cmd_RENDER, array, &output.World());
    } else {
        PF_PreRenderInput pre_in{};
        pre_in.output_request.rect = {0, 0, output.World().width, output.World().height};
        pre_in.bitdepth = (output.World().world_flags & PF_WorldFlag_DEEP) ? 16 : 8;
        PF_PreRenderOutput pre_out{};
        PF_PreRenderExtra pre{&pre_in, &pre_out, &pre_render_cb_};
        err = Command(PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, &pre);
        if (pre_out.pre_render_data) ++pre_render_data_held_;
        if (!err) {
            PF_SmartRenderInput in{};
            in.output_request = pre_in.output_request;
            in.bitdepth = pre_in.bitdepth;
            in.pre_render_data = pre_out.pre_render_data;
            PF_SmartRenderExtra smart{&in, &smart_render_cb_};
            err = Command(PF_Cmd_SMART_RENDER, nullptr, nullptr, &smart);
        }
        // The host gives the pre-render data back through the plug-in's function.
        if (pre_out.pre_render_data && pre_out.delete_pre_render_data_func) {
            pre_out.delete_pre_render_data_func(pre_out.pre_render_data);
            --pre_render_data_held_;
        }
    }
    render_input_ = render_output_ = nullptr;
    return err;
}

PF_Err AeEffectHost::SequenceSetdown() { return Command(PF_Cmd_SEQUENCE_SETDOWN); }

PF_Err AeEffectHost::GlobalSetdown() {
    const PF_Err err = Command(PF_Cmd_GLOBAL_SETDOWN);
    host_.InData().global_data = nullptr;
    host_.OutData().global_data = nullptr;
    return err;
}

AeEffectHost::Audit AeEffectHost::TakeAudit() const {
    Audit a;
    a.liveHandles = host_.LiveHandles();
    a.deviceBytes = qn_cuda::LiveDeviceBytes();
    a.paramCheckouts = params_.Outstanding();
    a.layerCheckouts = layer_pixel_checkouts_ - layer_pixel_checkins_;
    a.suitesHeld = host_.SuitesHeld();
    return a;
}
