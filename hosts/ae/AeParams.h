// Parameter values of one effect instance in the in-process host: a value per
// parameter that can change over time (keyframes hold from their time on), the
// parameter array a command carries, the checkout and checkin callbacks of the
// input data, and "PF ColorParamSuite" 1. Checkouts are counted so that a test
// sees every one checked in; faults can be injected per parameter.
#pragma once
#include "AeHost.h"

#include <map>
#include <vector>

class AeParams {
public:
    explicit AeParams(AeHost& host);
    ~AeParams();
    AeParams(const AeParams&) = delete;
    AeParams& operator=(const AeParams&) = delete;

    // Appends a parameter; its index is its position (index 0 is the input layer).
    A_long Add(const PF_ParamDef& def);
    A_long Count() const { return static_cast<A_long>(params_.size()); }
    // The value from time 0 on (and before the first keyframe).
    PF_ParamDef& At(A_long index) { return params_[index].keys.begin()->second; }
    // A keyframe: from `time` on the parameter has `value`.
    void SetKey(A_long index, A_long time, const PF_ParamDef& value);
    PF_ParamDef ValueAt(A_long index, A_long time) const;

    // The array the host passes with a command at `time`.
    PF_ParamDef** Array(A_long time);

    // ---- accounting and faults ----
    int Outstanding() const { return checkouts_ - checkins_; }
    int Checkouts() const { return checkouts_; }
    void FailCheckout(A_long index, PF_Err code) { fail_checkout_[index] = code; }
    void FailColor(PF_Err code) { color_error_ = code; }

private:
    friend struct AeParamCallbacks;
    struct Param { std::map<A_long, PF_ParamDef> keys; };

    AeHost& host_;
    std::vector<Param> params_;
    std::vector<PF_ParamDef> array_values_;
    std::vector<PF_ParamDef*> array_;
    std::map<A_long, PF_Err> fail_checkout_;
    PF_Err color_error_ = 0;
    int checkouts_ = 0, checkins_ = 0;
    PF_ColorParamSuite1 color_suite_{};
    AeParams* previous_;
};
