#include "MortavineFixture.h"

namespace {
MortavineInstance* g_instance = nullptr;
}  // namespace

MortavineInstance::MortavineInstance(AeHost::App app, bool setup)
    : host(app), worlds(host), params(host), effects(host, kMatteParamCount), previous_(g_instance) {
    g_instance = this;
    util_.AEGP_RegisterWithAEGP = &Register;
    host.AddSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, &util_);
    param_utils_.PF_UpdateParamUI = &UpdateParamUI;
    host.AddSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2, &param_utils_);
    host.InData().inter.add_param = &AddParam;
    host.InData().inter.register_ui = &RegisterUi;
    pre_cb_.checkout_layer = &CheckoutLayer;
    render_cb_.checkout_layer_pixels = &CheckoutPixels;
    render_cb_.checkin_layer_pixels = &CheckinPixels;
    render_cb_.checkout_output = &CheckoutOutput;
    if (setup) {
        EXPECT_EQ(GlobalSetup(), PF_Err_NONE);
        EXPECT_EQ(ParamsSetup(), PF_Err_NONE);
        EXPECT_EQ(SequenceSetup(), PF_Err_NONE);
    }
}

MortavineInstance::~MortavineInstance() {
    Setdown();
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.DoubleDisposals(), 0u);
    EXPECT_EQ(host.UnknownHandles(), 0u);
    EXPECT_EQ(host.SuitesHeld(), 0);
    EXPECT_EQ(params.Outstanding(), 0);
    EXPECT_EQ(pixel_checkouts, pixel_checkins);
    EXPECT_EQ(effects.LiveEffects(), 0);
    EXPECT_EQ(effects.LiveStreams(), 0);
    EXPECT_EQ(effects.BadHandles(), 0);
    host.InData().inter.add_param = nullptr;
    host.InData().inter.register_ui = nullptr;
    if (g_instance == this) g_instance = previous_;
}

void MortavineInstance::Setdown() {
    if (set_down_) return;
    set_down_ = true;
    PF_InData& in = host.InData();
    if (in.sequence_data) {
        EXPECT_EQ(Call(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
    }
    if (in.global_data) {
        EXPECT_EQ(Call(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    }
}

PF_Err MortavineInstance::Call(PF_Cmd cmd, void* extra) {
    PF_ParamDef** array = params.Count() > 0 ? params.Array(host.InData().current_time) : nullptr;
    return EntryPointFunc(cmd, &host.InData(), &host.OutData(), array, nullptr, extra);
}

PF_Err MortavineInstance::GlobalSetup() {
    const PF_Err err = Call(PF_Cmd_GLOBAL_SETUP);
    host.InData().global_data = host.OutData().global_data;
    return err;
}

PF_Err MortavineInstance::ParamsSetup() {
    PF_ParamDef layer;
    layer.param_type = PF_Param_LAYER;
    if (params.Count() == 0) params.Add(layer);
    return Call(PF_Cmd_PARAMS_SETUP);
}

PF_Err MortavineInstance::SequenceSetup() {
    const PF_Err err = Call(PF_Cmd_SEQUENCE_SETUP);
    host.InData().sequence_data = host.OutData().sequence_data;
    return err;
}

MatteSequenceData& MortavineInstance::Seq() {
    PF_UtilCallbacks* u = host.InData().utils;
    auto* seq = static_cast<MatteSequenceData*>(u->host_lock_handle(host.InData().sequence_data));
    u->host_unlock_handle(host.InData().sequence_data);
    return *seq;
}

void MortavineInstance::SetWorlds(AeWorld* input, AeWorld* output) {
    input_ = input;
    output_ = output;
    params.At(kParamLayer).u.ld = input ? input->World() : PF_EffectWorld{};
}

PF_Err MortavineInstance::PreRender(PF_RenderRequest request, PF_PreRenderOutput& result) {
    PF_PreRenderInput input{request, 8};
    PF_PreRenderExtra extra{&input, &result, &pre_cb_};
    return Call(PF_Cmd_SMART_PRE_RENDER, &extra);
}

PF_Err MortavineInstance::Render() {
    PF_SmartRenderInput input{};
    PF_SmartRenderExtra extra{&input, &render_cb_};
    return Call(PF_Cmd_SMART_RENDER, &extra);
}

PF_Err MortavineInstance::AddParam(PF_ProgPtr, A_long index, PF_ParamDef* def) {
    MortavineInstance* self = g_instance;
    EXPECT_EQ(index, -1);
    if (++self->adds_ == self->fail_add_at) return self->add_error;
    self->added.push_back(*def);
    self->params.Add(*def);
    return PF_Err_NONE;
}

PF_Err MortavineInstance::RegisterUi(PF_ProgPtr, PF_CustomUIInfo* info) {
    ++g_instance->registered_ui;
    g_instance->ui = *info;
    return PF_Err_NONE;
}

PF_Err MortavineInstance::UpdateParamUI(PF_ProgPtr, A_long index, const PF_ParamDef* def) {
    g_instance->renames.emplace_back(index, def->name);
    return PF_Err_NONE;
}

A_Err MortavineInstance::Register(void* refcon, const A_char* name, AEGP_PluginID* id) {
    EXPECT_EQ(refcon, nullptr);
    EXPECT_STREQ(name, "Mortavine v1.4");
    if (g_instance->register_error) return g_instance->register_error;
    *id = g_instance->plugin_id;
    return 0;
}

PF_Err MortavineInstance::CheckoutLayer(PF_ProgPtr, A_long index, A_long id, const PF_RenderRequest* req, A_long,
                                        A_long, A_u_long, PF_CheckoutResult* result) {
    MortavineInstance* self = g_instance;
    EXPECT_EQ(index, 0);
    EXPECT_EQ(id, 0);
    self->last_request = *req;
    ++self->layer_checkouts;
    if (self->layer_checkout_error) return self->layer_checkout_error;
    const PF_EffectWorld& w = self->input_->World();
    result->result_rect = {w.origin.h, w.origin.v, w.origin.h + w.width, w.origin.v + w.height};
    result->max_result_rect = {0, 0, w.origin.h + w.width + 10, w.origin.v + w.height + 10};
    return PF_Err_NONE;
}

PF_Err MortavineInstance::CheckoutPixels(PF_ProgPtr, A_long id, PF_EffectWorld** pixels) {
    MortavineInstance* self = g_instance;
    EXPECT_EQ(id, 0);
    if (self->pixels_checkout_error) return self->pixels_checkout_error;
    ++self->pixel_checkouts;
    *pixels = self->layer_without_pixels || !self->input_ ? nullptr : &self->input_->World();
    return PF_Err_NONE;
}

PF_Err MortavineInstance::CheckinPixels(PF_ProgPtr, A_long id) {
    EXPECT_EQ(id, 0);
    ++g_instance->pixel_checkins;
    return g_instance->pixels_checkin_error;
}

PF_Err MortavineInstance::CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output) {
    MortavineInstance* self = g_instance;
    if (self->output_checkout_error) return self->output_checkout_error;
    *output = &self->output_->World();
    return PF_Err_NONE;
}
