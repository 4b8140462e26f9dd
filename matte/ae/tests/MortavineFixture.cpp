/*
 * Loads the Mortavine plug-in into an effect host with its project services and drives it one
 * command at a time, each with the parameter array at the current time. The constructor can run
 * global, parameter and sequence set-up, in that order. The destructor sets down only what In()
 * shows was created, then checks the audit that every handle, checkout, suite and service object
 * was given back, so a test that skipped set-up still passes those checks.
 */
#include "MortavineFixture.h"

#include "win_standin.h"

std::unique_ptr<AePlugin> LoadMortavine() {
    std::string error;
    auto plugin = AePlugin::Load(QN_MORTAVINE_PLUGIN, &error);
    // A failed load is reported with the loader's error text, and the null pointer is still
    // returned to the caller.
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

MortavineInstance::MortavineInstance(AeHost::App app, bool setup)
    : effect(LoadMortavine(), app), services(effect.Host(), effect.Params()) {
    qnwin::ClearMessageBoxes();
    if (setup) {
        EXPECT_EQ(effect.GlobalSetup(), PF_Err_NONE);
        EXPECT_EQ(effect.ParamsSetup(), PF_Err_NONE);
        EXPECT_EQ(effect.SequenceSetup(), PF_Err_NONE);
    }
}

MortavineInstance::~MortavineInstance() {
    if (In().sequence_data) {
        EXPECT_EQ(effect.SequenceSetdown(), PF_Err_NONE);
    }
    if (In().global_data) {
        EXPECT_EQ(effect.GlobalSetdown(), PF_Err_NONE);
    }
    const AeEffectHost::Audit audit = effect.TakeAudit();
    EXPECT_EQ(audit.liveHandles, 0u);
    EXPECT_EQ(audit.paramCheckouts, 0);
    EXPECT_EQ(audit.layerCheckouts, 0);
    EXPECT_EQ(audit.suitesHeld, 0);
    EXPECT_EQ(effect.Host().DoubleDisposals(), 0u);
    EXPECT_EQ(effect.Host().UnknownHandles(), 0u);
    EXPECT_EQ(services.LiveEffects(), 0);
    EXPECT_EQ(services.LiveStreams(), 0);
    EXPECT_EQ(services.BadHandles(), 0);
    EXPECT_EQ(services.LiveMaskHandles(), 0);
    EXPECT_EQ(services.LiveValues(), 0);
}

PF_Err MortavineInstance::Call(PF_Cmd cmd, void* extra) {
    return effect.Command(cmd, effect.Params().Array(In().current_time), nullptr, extra);
}

PF_Err MortavineInstance::Event(PF_EventType type) {
    last_event = PF_EventExtra{};
    last_event.e_type = type;
    return Call(PF_Cmd_EVENT, &last_event);
}

PF_Err MortavineInstance::ChangeParam(A_long index) {
    PF_UserChangedParamExtra changed{index};
    // The host keeps what the effect writes back into the array.
    PF_ParamDef** array = effect.Params().Array(In().current_time);
    const PF_Err err = effect.Command(PF_Cmd_USER_CHANGED_PARAM, array, nullptr, &changed);
    // Only a parameter flagged as changed is copied back into the host's stored parameter, so
    // later commands see the effect's new value.
    if (array[index]->change_flags & PF_ChangeFlag_CHANGED_VALUE) effect.Params().At(index) = *array[index];
    return err;
}

MatteSequenceData& MortavineInstance::Seq() {
    PF_UtilCallbacks* u = In().utils;
    auto* seq = static_cast<MatteSequenceData*>(u->host_lock_handle(In().sequence_data));
    u->host_unlock_handle(In().sequence_data);
    return *seq;
}
