#include "MatteParams.h"

#include "AE_EffectSuites.h"
#include "SuiteHandler.h"

#include <algorithm>
#include <cmath>

namespace {
[[noreturn]] void Throw(PF_Err code) { throw static_cast<A_long>(code); }

int32_t Rounded(double v) { return TruncToInt32(v + 0.5); }

// A count the mask maker loops over, brought into its slider's range first (NaN
// to the default), so that a stored 1e300 or inf can neither hang nor exhaust a run.
int32_t RoundedCount(double v, const SliderRange& range) {
    return Rounded(std::isnan(v) ? range.dflt : std::clamp(v, range.min, range.max));
}

// Popup, slider and count fields common to a checkout and a parameter array;
// `at(index)` gives the parameter record of an index. The colours are read by
// the callers, which differ in when they may.
template <class At>
void FillValues(MatteParamValues& v, At at) {
    v.select = at(kParamSelect).u.pd.value;
    v.view = at(kParamView).u.pd.value;
    v.matting = at(kParamMatting).u.pd.value;
    v.blockSize = at(kParamBlockSize).u.fs_d.value;
    v.keyingThreshold = at(kParamKeyingThreshold).u.fs_d.value;
    v.screenArea = at(kParamScreenArea).u.fs_d.value;
    v.fgObjectCount = Rounded(at(kParamFgObjectCount).u.fs_d.value);
    v.expandMask = at(kParamExpandMask).u.fs_d.value;
    v.mmView = at(kParamMmView).u.pd.value;
    v.mmBlockSize = at(kParamMmBlockSize).u.fs_d.value;
    v.mmKeyingThreshold = at(kParamMmKeyingThreshold).u.fs_d.value;
    v.mmScreenArea = at(kParamMmScreenArea).u.fs_d.value;
    v.mmFgObjectCount = RoundedCount(at(kParamMmFgObjectCount).u.fs_d.value, kFgObjectCountRange);
    v.mmExpandMask = at(kParamMmExpandMask).u.fs_d.value;
    v.vertexCount = RoundedCount(at(kParamVertexCount).u.fs_d.value, kVertexCountRange);
    v.start = at(kParamStart).u.fs_d.value / 100.0;
    v.stop = at(kParamStop).u.fs_d.value / 100.0;
    v.frameStep = Rounded(at(kParamFrameStep).u.fs_d.value);
    v.language = at(kParamLanguage).u.pd.value;
}

// A colour parameter as floats; the host's code (and `out` untouched) when its call fails.
PF_Err ReadColor(const PF_ColorParamSuite1* suite, PF_InData* in_data, const PF_ParamDef& def, MatteColor& out) {
    PF_PixelFloat f{};
    if (PF_Err err = suite->PF_GetFloatingPointColorFromColorDef(in_data->effect_ref, &def, &f)) return err;
    out = {f.alpha, f.red, f.green, f.blue};
    return PF_Err_NONE;
}
}  // namespace

const A_long CMortavineParams::kRecordIndex[kRecordCount] = {
    kParamLayer,       kParamSelect,        kParamView,           kParamMatting,
    kParamKeyColor,    kParamBlockSize,     kParamKeyingThreshold, kParamScreenArea,
    kParamFgObjectCount, kParamExpandMask,  kParamMmView,         kParamMmKeyColor,
    kParamMmBlockSize, kParamMmKeyingThreshold, kParamMmScreenArea, kParamMmFgObjectCount,
    kParamMmExpandMask, kParamVertexCount,  kParamMakeKeyframe,   kParamStart,
    kParamStop,        kParamFrameStep,     kParamLanguage,
};

JudgeSettings JudgeSettingsOf(const MatteParamValues& v) {
    if (v.select == kSelectAutoClip)
        return {v.blockSize, v.keyingThreshold, v.screenArea, v.fgObjectCount, v.expandMask};
    return {v.mmBlockSize, v.mmKeyingThreshold, v.mmScreenArea, v.mmFgObjectCount, v.mmExpandMask};
}

void KeyColorBytes(const MatteColor& c, uint8_t out[4]) {
    out[0] = 0;
    out[1] = UnitToByte(c.red);
    out[2] = UnitToByte(c.green);
    out[3] = UnitToByte(c.blue);
}

CMortavineParams::~CMortavineParams() {
    if (bCheckedOut) Checkin();
}

void CMortavineParams::ReadFromParams(PF_ParamDef* params[]) {
    if (!pInData || !pInData->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
    SuiteHandler suites(pInData->pica_basicP);
    auto* color = suites.Acquire<PF_ColorParamSuite1>(kPFColorParamSuite, kPFColorParamSuiteVersion1);
    values.inputLayer = params[kParamLayer]->u.ld;
    FillValues(values, [&](A_long i) -> const PF_ParamDef& { return *params[i]; });
    // The Mask Maker colour is read only after the Auto Clip one came through.
    if (ReadColor(color, pInData, *params[kParamKeyColor], values.keyColor) == PF_Err_NONE)
        ReadColor(color, pInData, *params[kParamMmKeyColor], values.mmKeyColor);
    bCheckedOut = 0;
    bLayerValid = 0;
}

PF_Err CMortavineParams::Checkout(bool& layerMissing, A_long time, bool withLayer) {
    layerMissing = true;
    if (!pInData || !pInData->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
    if (bCheckedOut) Checkin();  // records about to be replaced go back first
    SuiteHandler suites(pInData->pica_basicP);
    bLayerValid = 0;
    for (int r = 0; r < kRecordCount; ++r) {
        records[r] = PF_ParamDef{};
        m_held[r] = false;
    }

    PF_Err err = PF_Err_NONE;
    auto checkout = [&](int record) {
        if (err != PF_Err_NONE) return;
        err = pInData->inter.checkout_param
                  ? pInData->inter.checkout_param(pInData->effect_ref, kRecordIndex[record], time,
                                                  pInData->time_step, pInData->time_scale, &records[record])
                  : PF_Err_INVALID_CALLBACK;
        if (err != PF_Err_NONE) {
            records[record] = PF_ParamDef{};
            return;
        }
        m_held[record] = true;
    };
    for (int r = 1; r < kRecordCount; ++r) checkout(r);
    if (withLayer && err == PF_Err_NONE) {
        checkout(0);
        bLayerValid = err == PF_Err_NONE && records[0].u.ld.data != nullptr;
    }
    // From here on whatever came is checked in, also when a later step throws.
    bCheckedOut = 1;

    auto at = [&](A_long index) -> const PF_ParamDef& {
        for (int r = 0; r < kRecordCount; ++r)
            if (kRecordIndex[r] == index) return records[r];
        return records[0];
    };
    values.inputLayer = records[0].u.ld;
    FillValues(values, at);
    if (err == PF_Err_NONE) {
        auto* color = suites.Acquire<PF_ColorParamSuite1>(kPFColorParamSuite, kPFColorParamSuiteVersion1);
        err = ReadColor(color, pInData, at(kParamKeyColor), values.keyColor);
        if (err == PF_Err_NONE) ReadColor(color, pInData, at(kParamMmKeyColor), values.mmKeyColor);
    }
    layerMissing = withLayer && !bLayerValid;
    return err;
}

void CMortavineParams::Checkin() {
    bCheckedOut = 0;
    if (!pInData || !pInData->inter.checkin_param) return;
    for (int r = 0; r < kRecordCount; ++r)
        if (m_held[r]) {
            m_held[r] = false;
            pInData->inter.checkin_param(pInData->effect_ref, &records[r]);
        }
}
