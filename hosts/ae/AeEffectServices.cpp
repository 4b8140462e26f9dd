#include "AeEffectServices.h"

#include <cstring>

namespace {
thread_local AeEffectServices* g_effects = nullptr;  // as the host: one per thread
constexpr A_Err kAegpFailed = 1;  // the host's generic error for a bad AEGP argument
}  // namespace

struct AeEffectCallbacks {
    using Op = AeEffectServices::Op;

    static A_Err NewEffect(AEGP_PluginID plugin_id, PF_ProgPtr, AEGP_EffectRefH* effect) {
        if (!g_effects || !effect) return kAegpFailed;
        *effect = nullptr;
        if (A_Err err = g_effects->Count(Op::NewEffect)) return err;
        g_effects->last_plugin_id_ = plugin_id;
        *effect = reinterpret_cast<AEGP_EffectRefH>(g_effects->next_id_++);
        g_effects->effects_.insert(*effect);
        return 0;
    }
    static A_Err EffectFlags(AEGP_EffectRefH effect, AEGP_EffectFlags* flags) {
        if (!g_effects || !flags) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::EffectFlags)) return err;
        if (!g_effects->effects_.count(effect)) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        *flags = g_effects->active_ ? AEGP_EffectFlags_ACTIVE : 0;
        return 0;
    }
    static A_Err DisposeEffect(AEGP_EffectRefH effect) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::DisposeEffect)) return err;
        if (!g_effects->effects_.erase(effect)) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        return 0;
    }
    static A_Err NewStream(AEGP_PluginID plugin_id, AEGP_EffectRefH effect, A_long index, AEGP_StreamRefH* stream) {
        if (!g_effects || !stream) return kAegpFailed;
        *stream = nullptr;
        if (A_Err err = g_effects->Count(Op::NewStream)) return err;
        if (!g_effects->effects_.count(effect)) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        if (index < 0 || index >= g_effects->params_.Count()) return PF_Err_INVALID_INDEX;
        g_effects->last_plugin_id_ = plugin_id;
        *stream = reinterpret_cast<AEGP_StreamRefH>(g_effects->next_id_++);
        g_effects->streams_[*stream] = index;
        return 0;
    }
    static A_Err DisposeStream(AEGP_StreamRefH stream) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::DisposeStream)) return err;
        if (!g_effects->streams_.erase(stream)) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        return 0;
    }
    static A_Err GetDynamicFlags(AEGP_StreamRefH stream, AEGP_DynStreamFlags* flags) {
        if (!g_effects || !flags) return kAegpFailed;
        auto it = g_effects->streams_.find(stream);
        if (it == g_effects->streams_.end()) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        *flags = g_effects->DynamicFlags(it->second);
        return 0;
    }
    static A_Err SetDynamicFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean, A_Boolean set) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::SetDynamicFlag)) return err;
        auto it = g_effects->streams_.find(stream);
        if (it == g_effects->streams_.end()) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        AEGP_DynStreamFlags& f = g_effects->dyn_flags_[it->second];
        f = set ? (f | flag) : (f & ~flag);
        return 0;
    }
    static PF_Err RegisterUi(PF_ProgPtr, PF_CustomUIInfo* info) {
        if (!g_effects || !info) return PF_Err_BAD_CALLBACK_PARAM;
        if (A_Err err = g_effects->Count(Op::RegisterUi)) return err;
        g_effects->ui_ = *info;
        ++g_effects->ui_registrations_;
        return PF_Err_NONE;
    }
    static A_Err Reserved() { return kAegpFailed; }
    static A_Err RequestRender(PF_ProgPtr, A_long render) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::RequestRender)) return err;
        if (render) ++g_effects->render_requests_;
        return 0;
    }
};

AeEffectServices::AeEffectServices(AeHost& host, AeParams& params)
    : host_(host), params_(params), previous_(g_effects) {
    host_.InData().inter.register_ui = &AeEffectCallbacks::RegisterUi;
    pf_interface_.AEGP_GetNewEffectForEffect = &AeEffectCallbacks::NewEffect;
    effect_suite_.AEGP_GetEffectFlags = &AeEffectCallbacks::EffectFlags;
    effect_suite_.AEGP_DisposeEffect = &AeEffectCallbacks::DisposeEffect;
    stream_suite_.AEGP_GetNewEffectStreamByIndex = &AeEffectCallbacks::NewStream;
    stream_suite_.AEGP_DisposeStream = &AeEffectCallbacks::DisposeStream;
    dyn_suite_.AEGP_GetDynamicStreamFlags = &AeEffectCallbacks::GetDynamicFlags;
    dyn_suite_.AEGP_SetDynamicStreamFlag = &AeEffectCallbacks::SetDynamicFlag;
    helper_suite_.AEGP_Reserved = &AeEffectCallbacks::Reserved;
    helper_suite_.AEGP_RequestRender = &AeEffectCallbacks::RequestRender;
    host_.AddSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pf_interface_);
    host_.AddSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &effect_suite_);
    host_.AddSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion7, &stream_suite_);
    host_.AddSuite(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2, &dyn_suite_);
    host_.AddSuite(kAEPluginHelperSuite2, kAEPluginHelperSuite2Version2, &helper_suite_);
    g_effects = this;
}

AeEffectServices::~AeEffectServices() {
    host_.RemoveSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    host_.RemoveSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    host_.RemoveSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion7);
    host_.RemoveSuite(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2);
    host_.RemoveSuite(kAEPluginHelperSuite2, kAEPluginHelperSuite2Version2);
    host_.InData().inter.register_ui = nullptr;
    if (g_effects == this) g_effects = previous_;
}

bool AeEffectServices::Hidden(A_long index) const { return DynamicFlags(index) & AEGP_DynStreamFlag_HIDDEN; }

AEGP_DynStreamFlags AeEffectServices::DynamicFlags(A_long index) const {
    auto it = dyn_flags_.find(index);
    return it == dyn_flags_.end() ? 0 : it->second;
}

void AeEffectServices::FailNth(Op op, int n, A_Err code) {
    calls_[op] = 0;
    fail_[op] = {n, code};
}

int AeEffectServices::Calls(Op op) const {
    auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
}

A_Err AeEffectServices::Count(Op op) {
    const int n = ++calls_[op];
    auto it = fail_.find(op);
    return it != fail_.end() && it->second.first == n ? it->second.second : 0;
}

std::vector<uint8_t> AeEffectServices::SaveSequenceData(AeHost& host, PF_Handle h) {
    PF_UtilCallbacks* u = host.InData().utils;
    auto* p = static_cast<const uint8_t*>(u->host_lock_handle(h));
    if (!p) return {};
    const void* s = nullptr;
    A_u_long size = 0;
    if (host.InData().pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &s) == 0) {
        size = static_cast<const PF_HandleSuite2*>(s)->host_get_handle_size(h);
        host.InData().pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    }
    std::vector<uint8_t> bytes(p, p + size);
    u->host_unlock_handle(h);
    return bytes;
}

PF_Handle AeEffectServices::LoadSequenceData(AeHost& host, const std::vector<uint8_t>& bytes) {
    PF_UtilCallbacks* u = host.InData().utils;
    PF_Handle h = u->host_new_handle(static_cast<A_u_long>(bytes.size()));
    if (!h) return nullptr;
    if (void* p = u->host_lock_handle(h)) {
        if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
        u->host_unlock_handle(h);
    }
    return h;
}
