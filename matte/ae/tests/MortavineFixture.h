// One instance of the built Mortavine plug-in, loaded from its shared library
// into the effect host with the services it asks of the project (effect flags,
// parameter streams, interface registration): global set-up, parameters and
// sequence set-up on construction; set-down and an audit of everything left
// behind (handles, checkouts, suites, effect and stream handles) on destruction.
#pragma once
#include "AeEffectHost.h"
#include "AeEffectServices.h"
#include "MatteSequenceData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

std::unique_ptr<AePlugin> LoadMortavine();

class MortavineInstance {
public:
    explicit MortavineInstance(AeHost::App app = AeHost::App::AfterEffects, bool setup = true);
    ~MortavineInstance();

    // One command with the parameter array at the current time.
    PF_Err Call(PF_Cmd cmd, void* extra = nullptr);
    PF_Err Event(PF_EventType type);
    PF_Err ChangeParam(A_long index);

    void SetVersion(A_short major, A_short minor) { In().version = {major, minor}; }
    void SetTime(A_long t) { In().current_time = t; }
    PF_InData& In() { return effect.Host().InData(); }
    PF_OutData& Out() { return effect.Host().OutData(); }

    // The instance's sequence data record.
    MatteSequenceData& Seq();

    void SetPopup(A_long index, A_long v) { effect.Params().At(index).u.pd.value = v; }
    void SetSlider(A_long index, double v) { effect.Params().At(index).u.fs_d.value = v; }
    void SetColor(A_long index, PF_Pixel p) { effect.Params().At(index).u.cd.value = p; }
    void SetCheckbox(A_long index, A_long v) { effect.Params().At(index).u.bd.value = v; }

    AeEffectHost effect;
    AeEffectServices services;
    PF_EventExtra last_event{};
};
