// The effect as the host's project knows it: whether it is switched on, the
// dynamic flags of its parameter streams (hidden controls), the custom user
// interface it registered, the render requests it made, and the sequence data
// the host saves with a project and hands back on reopening. Installs the
// interface registration callback, "AEGP PF Interface Suite" 1, "AEGP Effect Suite" 2,
// "AEGP Stream Suite" 7, "AEGP Dynamic Stream Suite" 2 and "AE Plugin Helper
// Suite2" 2 into a host for its lifetime. Effect and stream handles are counted
// so that a test sees every one disposed of; every call can be made to fail.
#pragma once
#include "AEGP_Suites.h"
#include "AE_EffectUI.h"
#include "AeHost.h"
#include "AeParams.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class AeEffectServices {
public:
    // A stream index outside the effect's parameters (`params`, the input layer
    // included) is refused.
    AeEffectServices(AeHost& host, AeParams& params);
    ~AeEffectServices();
    AeEffectServices(const AeEffectServices&) = delete;
    AeEffectServices& operator=(const AeEffectServices&) = delete;

    // ---- the effect's state ----
    void SetActive(bool on) { active_ = on; }
    bool Hidden(A_long index) const;
    AEGP_DynStreamFlags DynamicFlags(A_long index) const;
    int RenderRequests() const { return render_requests_; }
    // The custom interface registered at parameter set-up.
    int UiRegistrations() const { return ui_registrations_; }
    const PF_CustomUIInfo& Ui() const { return ui_; }
    // Plug-in id of the last AEGP effect call.
    AEGP_PluginID LastPluginId() const { return last_plugin_id_; }

    // ---- accounting ----
    int LiveEffects() const { return static_cast<int>(effects_.size()); }
    int LiveStreams() const { return static_cast<int>(streams_.size()); }
    int BadHandles() const { return bad_handles_; }  // disposals or uses of handles not live

    // ---- fault injection ----
    enum class Op {
        NewEffect,
        EffectFlags,
        DisposeEffect,
        NewStream,
        DisposeStream,
        SetDynamicFlag,
        RequestRender,
        RegisterUi,
    };
    // The n-th call of `op` from now (1 = the next) returns `code`.
    void FailNth(Op op, int n, A_Err code);
    int Calls(Op op) const;

    // ---- sequence data saved with a project ----
    // The bytes of a sequence-data handle as the host writes them into a project
    // (the effect asked for no flattening, so the record is saved as it is).
    static std::vector<uint8_t> SaveSequenceData(AeHost& host, PF_Handle h);
    // A new handle holding saved bytes, as the host makes it when a project is reopened.
    static PF_Handle LoadSequenceData(AeHost& host, const std::vector<uint8_t>& bytes);

private:
    friend struct AeEffectCallbacks;
    A_Err Count(Op op);

    AeHost& host_;
    AeParams& params_;
    PF_CustomUIInfo ui_{};
    int ui_registrations_ = 0;
    bool active_ = true;
    std::map<A_long, AEGP_DynStreamFlags> dyn_flags_;
    std::set<AEGP_EffectRefH> effects_;
    std::map<AEGP_StreamRefH, A_long> streams_;  // stream -> parameter index
    std::uintptr_t next_id_ = 0x1000;
    int render_requests_ = 0, bad_handles_ = 0;
    AEGP_PluginID last_plugin_id_ = 0;
    std::map<Op, int> calls_;
    std::map<Op, std::pair<int, A_Err>> fail_;

    AEGP_PFInterfaceSuite1 pf_interface_{};
    AEGP_EffectSuite2 effect_suite_{};
    AEGP_StreamSuite7 stream_suite_{};
    AEGP_DynamicStreamSuite2 dyn_suite_{};
    AEGP_PluginHelperSuite2_2 helper_suite_{};
    AeEffectServices* previous_;
};
