/*
 * Keeps each parameter's keyframes in a time-ordered map and serves the host's checkout, checkin
 * and colour callbacks from them. The callbacks take no object, so they reach the newest instance
 * on the thread through a thread-local pointer. The constructor sets that pointer after installing
 * the callbacks, and the destructor hands it back to the previous instance. Checkouts and checkins
 * only move counters that tests compare.
 */
#include "AeParams.h"

namespace {
thread_local AeParams* g_params = nullptr;
}  // namespace

struct AeParamCallbacks {
    static PF_Err Checkout(PF_ProgPtr, A_long index, A_long what_time, A_long, A_u_long, PF_ParamDef* param) {
        if (!g_params || !param) return PF_Err_BAD_CALLBACK_PARAM;
        if (index < 0 || index >= g_params->Count()) return PF_Err_INVALID_INDEX;
        // An injected fault returns before anything is counted, so a failed checkout needs no
        // checkin to keep Outstanding at zero.
        auto fail = g_params->fail_checkout_.find(index);
        if (fail != g_params->fail_checkout_.end()) return fail->second;
        *param = g_params->ValueAt(index, what_time);
        ++g_params->checkouts_;
        return PF_Err_NONE;
    }
    static PF_Err Checkin(PF_ProgPtr, PF_ParamDef* param) {
        if (!g_params || !param) return PF_Err_BAD_CALLBACK_PARAM;
        ++g_params->checkins_;
        return PF_Err_NONE;
    }
    static PF_Err Color(PF_ProgPtr, const PF_ParamDef* def, PF_PixelFloat* color) {
        if (!g_params || !def || !color) return PF_Err_BAD_CALLBACK_PARAM;
        if (g_params->color_error_) return g_params->color_error_;
        // Each 8-bit channel is divided by 255, so 128 gives about 0.502. The braces list alpha
        // first, as the float pixel stores it.
        const PF_Pixel& p = def->u.cd.value;
        *color = {p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
        return PF_Err_NONE;
    }
};

AeParams::AeParams(AeHost& host) : host_(host), previous_(g_params) {
    color_suite_.PF_GetFloatingPointColorFromColorDef = &AeParamCallbacks::Color;
    host_.AddSuite(kPFColorParamSuite, kPFColorParamSuiteVersion1, &color_suite_);
    host_.InData().inter.checkout_param = &AeParamCallbacks::Checkout;
    host_.InData().inter.checkin_param = &AeParamCallbacks::Checkin;
    g_params = this;
}

AeParams::~AeParams() {
    host_.RemoveSuite(kPFColorParamSuite, kPFColorParamSuiteVersion1);
    host_.InData().inter.checkout_param = nullptr;
    host_.InData().inter.checkin_param = nullptr;
    if (g_params == this) g_params = previous_;
}

A_long AeParams::Add(const PF_ParamDef& def) {
    Param p;
    // The definition becomes the key at time 0, which At returns.
    p.keys[0] = def;
    params_.push_back(std::move(p));
    return Count() - 1;
}

void AeParams::SetKey(A_long index, A_long time, const PF_ParamDef& value) { params_[index].keys[time] = value; }

PF_ParamDef AeParams::ValueAt(A_long index, A_long time) const {
    const auto& keys = params_[index].keys;
    // Finds the last key at or before `time`, or the first key when there is none: keys {0: a, 10:
    // b} give a at -3 and 5, and b at 10 and 20.
    auto it = keys.upper_bound(time);
    if (it != keys.begin()) --it;
    return it->second;
}

PF_ParamDef** AeParams::Array(A_long time) {
    // All values are stored before any pointer is taken, because push_back may move them. Each
    // call therefore leaves the previous call's array pointing at replaced values.
    array_values_.clear();
    for (A_long i = 0; i < Count(); ++i) array_values_.push_back(ValueAt(i, time));
    array_.clear();
    for (auto& v : array_values_) array_.push_back(&v);
    return array_.data();
}
