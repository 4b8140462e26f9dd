// Small helpers of the keyer effect shared by its entry point and its render.
#pragma once
#include "AE_EffectSuites.h"
#include "KeyerGlobalData.h"
#include "SuiteHandler.h"

#include <cstring>

namespace keyer {

[[noreturn]] inline void Throw(PF_Err code) { throw static_cast<A_long>(code); }

inline void RequireSuiteAccess(const PF_InData* in) {
    if (!in->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
}

inline bool IsPremiere(const PF_InData* in) { return in->appl_id == PF_APPL_ID_PREMIERE; }

// Copies as much of `text` as fits with its end.
inline void CopyText(char* dst, std::size_t size, const char* text) {
    const std::size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) std::memcpy(dst, text, n);
    dst[n] = '\0';
}

// A message the host shows for the command.
inline void SetMessage(PF_OutData* out, const char* text) {
    out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    CopyText(out->return_msg, sizeof(out->return_msg), text);
}

// The keyer's global data, locked through the handle suite for one command;
// null when there is none, or it is too small to be ours.
class GlobalDataLock {
public:
    GlobalDataLock(PF_InData* in, SuiteHandler& suites) {
        if (!in->global_data) return;
        hs_ = static_cast<const PF_HandleSuite2*>(suites.TryAcquire(kPFHandleSuite, kPFHandleSuiteVersion2));
        if (!hs_ || hs_->host_get_handle_size(in->global_data) < sizeof(KeyerGlobalData)) return;
        handle_ = in->global_data;
        data_ = static_cast<KeyerGlobalData*>(hs_->host_lock_handle(handle_));
    }
    ~GlobalDataLock() { Unlock(); }
    GlobalDataLock(const GlobalDataLock&) = delete;
    GlobalDataLock& operator=(const GlobalDataLock&) = delete;
    KeyerGlobalData* get() const { return data_; }
    void Unlock() {
        if (data_) hs_->host_unlock_handle(handle_);
        data_ = nullptr;
    }

private:
    const PF_HandleSuite2* hs_ = nullptr;
    PF_Handle handle_ = nullptr;
    KeyerGlobalData* data_ = nullptr;
};

}  // namespace keyer
