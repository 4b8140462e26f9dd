// The parameter list, its renaming by the Language popup, the hiding of the
// groups of the mode not in use, and the reaction to parameter changes.
#include "ButtonImage.h"
#include "Mortavine.h"
#include "MortavineStrings.h"
#include "SystemLanguage.h"

#include <cstring>
#include <iterator>

namespace qn_mortavine {
namespace {

// Parameter flags.
constexpr A_long kSupervise = 0x40;         // the host reports user changes
constexpr A_long kCannotTimeVary = 0x02;
constexpr A_long kCollapseTwirly = 0x20;
constexpr A_long kDisplayPercent = 1;       // float slider shown as percent

// Indices of the two Make Mask buttons in the list ParamsSetup builds, 25 in Current Frame and 31
// in Auto Keyframes.
constexpr A_long kMakeMaskCurrent = 25, kMakeMaskAuto = 31;

// Choices are separated by '|', so the count is one more than the bars: "A|B|C" gives 3, and a
// text with no bar gives 1.
A_long ChoiceCount(const char* choices) {
    A_long n = 1;
    for (const char* p = choices; *p; ++p) n += *p == '|';
    return n;
}

// Builds the records of the list one by one and hands each to the host; after
// the first failure nothing more is added.
class ParamAdder {
public:
    // Keeps the host's input data and the first error; Result gives that error once the list is
    // done.
    ParamAdder(PF_InData* in) : in_(in) {}
    PF_Err Result() const { return err_; }

    // Popups by default report user changes and cannot vary over time; num_choices is counted from
    // the choice text itself.
    void Popup(int32_t name, int32_t choices, A_long dflt, A_long flags = kSupervise | kCannotTimeVary) {
        PF_ParamDef d = Named(PF_Param_POPUP, name, flags);
        d.u.pd.names = GetString(choices);
        d.u.pd.num_choices = ChoiceCount(d.u.pd.names);
        d.u.pd.value = d.u.pd.dephault = dflt;
        Add(d);
    }
    void Color(int32_t name, A_long flags) {
        PF_ParamDef d = Named(PF_Param_COLOR, name, flags);
        // PF_Pixel runs alpha, red, green, blue, so the default key colour is opaque black.
        d.u.cd.value = d.u.cd.dephault = PF_Pixel{255, 0, 0, 0};
        Add(d);
    }
    void Slider(int32_t name, double lo, double hi, double dflt, A_long flags, bool percent = false) {
        PF_ParamDef d = Named(PF_Param_FLOAT_SLIDER, name, flags);
        PF_FloatSliderDef& f = d.u.fs_d;
        // Valid and slider ranges are the same, so no value outside the slider can be entered;
        // precision 0 shows whole numbers, and percent changes only the display.
        f.valid_min = f.slider_min = lo;
        f.valid_max = f.slider_max = hi;
        f.value = f.dephault = dflt;
        f.precision = 0;
        f.display_flags = percent ? kDisplayPercent : 0;
        Add(d);
    }
    // Ranges shared with other code come in as a SliderRange; these sliders never show percent.
    void Slider(int32_t name, const SliderRange& r, A_long flags) { Slider(name, r.min, r.max, r.dflt, flags); }
    void GroupStart(int32_t name) {
        PF_ParamDef d = Named(PF_Param_GROUP_START, name, 0);
        Add(d);
    }
    void GroupEnd() {
        PF_ParamDef d;
        d.param_type = PF_Param_GROUP_END;
        Add(d);
    }
    // A checkbox that the custom interface draws as a Make Mask button.
    void Button(int32_t name, int32_t label, const ButtonImage& normal) {
        // The control area takes the normal image's size from its first two bytes, the same box
        // HitTestButton tests and DrawButton paints.
        PF_ParamDef d = Named(PF_Param_CHECKBOX, name, kSupervise | kCannotTimeVary);
        d.u.bd.label = GetString(label);
        d.ui_flags = PF_PUI_CONTROL;
        d.ui_width = normal[0];
        d.ui_height = normal[1];
        Add(d);
    }

private:
    PF_ParamDef Named(PF_ParamType type, int32_t name, A_long flags) {
        PF_ParamDef d;
        d.param_type = type;
        d.flags = flags;
        if (in_->utils && in_->utils->ansi.strcpy)
            in_->utils->ansi.strcpy(d.name, GetString(name));  // every name fits the 32-byte field
        return d;
    }
    void Add(PF_ParamDef& d) {
        // After a failure later records are not offered at all; Result reports that first failure.
        if (err_ != PF_Err_NONE) return;
        // Index -1 appends, so the call order fixes each parameter's index; without add_param the
        // list fails at its first record.
        err_ = in_->inter.add_param ? in_->inter.add_param(in_->effect_ref, -1, &d) : PF_Err_INVALID_CALLBACK;
    }

    PF_InData* in_;
    PF_Err err_ = PF_Err_NONE;
};

// Parameter index and the text id of its name, in the order of renaming.
struct NamedParam {
    A_long index;
    int32_t text;
};
// Every parameter but Language at 1 and the group ends at 12, 26, 32, 33 and 34 is renamed.
constexpr NamedParam kRenamed[] = {
    {2, 9},   {3, 15},  {4, 11},  {5, 16},  {6, 18},  {7, 21},  {8, 20},  {9, 23},  {10, 22}, {11, 19},
    {13, 24}, {14, 13}, {15, 18}, {16, 21}, {17, 20}, {18, 23}, {19, 22}, {20, 19}, {21, 25}, {22, 26},
    {23, 27}, {24, 29}, {25, 36}, {27, 30}, {28, 31}, {29, 32}, {30, 33}, {31, 34},
};
// Adding or removing a row breaks the build until this count is updated with it.
static_assert(std::size(kRenamed) == 28);

}  // namespace

// Parameters are numbered from 1 in the order added, as the trailing comments show. The Auto Clip
// colour and sliders may vary over time; every Mask Maker control may not.
PF_Err ParamsSetup(PF_InData* in, PF_OutData* out) {
    ParamAdder p(in);
    // Language defaults to choice 2 when the system language is Japanese, otherwise 1.
    p.Popup(kStrLanguage, kStrLanguageChoices, SystemLanguageIsJapanese() ? 2 : 1);  // 1
    p.Popup(9, 10, 1);                                                              // 2 Select
    p.GroupStart(15);                                                               // 3 Auto Clip
    p.Popup(11, 12, 3);                                                             // 4 View
    p.Popup(16, 17, 1);                                                             // 5 Matting
    p.Color(18, kSupervise);                                                        // 6 Key Color
    p.Slider(21, 0, 100, 90, kSupervise | kCollapseTwirly, true);                   // 7 Screen Area
    p.Slider(20, 0, 255, 127, kSupervise | kCollapseTwirly);                        // 8 Keying Threshold
    p.Slider(23, 0, 200, 50, kSupervise | kCollapseTwirly);                         // 9 Expand Mask
    p.Slider(22, kFgObjectCountRange, kSupervise | kCollapseTwirly);                // 10 FG Object Count
    p.Slider(19, 1, 64, 16, kSupervise | kCollapseTwirly);                          // 11 Block Size
    p.GroupEnd();                                                                   // 12
    p.GroupStart(24);                                                               // 13 Mask Maker
    p.Popup(13, 14, 1);                                                             // 14 View
    const A_long fixed = kSupervise | kCannotTimeVary, fixedSlider = fixed | kCollapseTwirly;
    p.Color(18, fixed);                                                             // 15 Key Color
    p.Slider(21, 0, 100, 90, fixedSlider, true);                                    // 16 Screen Area
    p.Slider(20, 0, 255, 127, fixedSlider);                                         // 17 Keying Threshold
    p.Slider(23, 0, 200, 50, fixedSlider);                                          // 18 Expand Mask
    p.Slider(22, kFgObjectCountRange, fixedSlider);                                 // 19 FG Object Count
    p.Slider(19, 1, 64, 16, fixedSlider);                                           // 20 Block Size
    p.GroupStart(25);                                                               // 21 Create Mask
    p.Slider(26, kVertexCountRange, fixedSlider);                                   // 22 Vertex Count
    p.Popup(27, 28, 1);                                                             // 23 Make Keyframe
    p.GroupStart(29);                                                               // 24 Current Frame
    p.Button(36, 37, kButton0Normal);                                               // 25 Make Mask
    p.GroupEnd();                                                                   // 26
    p.GroupStart(30);                                                               // 27 Auto Keyframes
    p.Slider(31, 0, 100, 0, fixedSlider, true);                                     // 28 Start
    p.Slider(32, 0, 100, 100, fixedSlider, true);                                   // 29 Stop
    p.Slider(33, 1, 1000, 60, fixedSlider);                                         // 30 Frame Step
    p.Button(34, 35, kButton1Normal);                                               // 31 Make Mask
    // The three group ends close Auto Keyframes, Create Mask and Mask Maker in that order, since
    // Current Frame and Auto Keyframes nest inside Create Mask.
    p.GroupEnd();                                                                   // 32
    p.GroupEnd();                                                                   // 33
    p.GroupEnd();                                                                   // 34
    PF_Err err = p.Result();
    // The custom interface is registered only when every parameter was added; it asks for events
    // of the composition, layer and effect controls windows and of the preview.
    if (err == PF_Err_NONE) {
        PF_CustomUIInfo ui{};
        ui.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT | PF_CustomEFlag_PREVIEW;
        err = in->inter.register_ui ? in->inter.register_ui(in->effect_ref, &ui) : PF_Err_INVALID_CALLBACK;
    }
    out->num_params = kMatteParamCount;
    return err;
}

// Called only for its check: without suite access it throws before anything is read.
PF_Err UpdateParamsUI(PF_InData* in, PF_OutData* out, PF_ParamDef* params[]) {
    SuiteAccess(in);
    CMortavineParams values(in);
    values.ReadFromParams(params);
    RenameParamsByLanguage(params, values.values.language, in, out);
    SetParamVisibility(params, in, out);
    return PF_Err_NONE;
}

// Each rename goes through a copy of the definition, so the array passed in is not written.
void RenameParamsByLanguage(PF_ParamDef* params[], int32_t language, PF_InData* in, PF_OutData*) {
    SuiteHandler suites(SuiteAccess(in));
    auto* utils = suites.Acquire<PF_ParamUtilsSuite2>(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2);
    for (const NamedParam& n : kRenamed) {
        PF_ParamDef copy = *params[n.index];
        // The name field holds 31 characters and the end mark.
        std::strncpy(copy.name, GetLocalizedString(n.text, language), sizeof copy.name - 1);
        copy.name[sizeof copy.name - 1] = '\0';
        utils->PF_UpdateParamUI(in->effect_ref, n.index, &copy);  // a refused rename leaves the old name
    }
}

// Auto Clip shows 3 to 11, Key Color at 6 only when Matting is not from alpha; Mask Maker shows 13
// to 23, plus Current Frame at 24 to 25 for Make Keyframe 1 or Auto Keyframes at 27 to 31 for 2.
// Mask Maker with Make Keyframe 2 thus hides 3 to 11 and 24 to 25.
void SetParamVisibility(PF_ParamDef* params[], PF_InData* in, PF_OutData* out) {
    const A_long select = params[kParamSelect]->u.pd.value, matting = params[kParamMatting]->u.pd.value,
                 keyframe = params[kParamMakeKeyframe]->u.pd.value;
    const bool autoClip = select == kSelectAutoClip, maskMaker = select == kSelectMaskMaker;
    SetParamsHidden(!autoClip, 3, 5, in);
    SetParamsHidden(!autoClip, 7, 11, in);
    SetParamsHidden(!(autoClip && matting != kMattingFromAlpha), 6, 6, in);
    SetParamsHidden(!maskMaker, 13, 23, in);
    const bool hideCurrent = !(maskMaker && keyframe == 1), hideAuto = !(maskMaker && keyframe == 2);
    SetParamsHidden(hideCurrent, 24, 25, in);
    SetParamsHidden(hideAuto, 27, 31, in);

    SuiteHandler suites(SuiteAccess(in));
    PF_Handle h = in->sequence_data ? in->sequence_data : out->sequence_data;
    SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), h);
    // The buttons' hidden flags are mirrored into the record, where clicks and drawing read them;
    // without a record only the streams change.
    if (MatteSequenceData* seq = lock.Get()) {
        seq->buttons.bHidden[0] = hideCurrent;
        seq->buttons.bHidden[1] = hideAuto;
    }
}

void SetParamsHidden(bool hide, A_long first, A_long last, PF_InData* in) {
    SuiteHandler suites(SuiteAccess(in));
    auto* pfi = static_cast<const AEGP_PFInterfaceSuite1*>(
        suites.TryAcquire(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1));
    auto* effects =
        static_cast<const AEGP_EffectSuite2*>(suites.TryAcquire(kAEGPEffectSuite, kAEGPEffectSuiteVersion2));
    auto* streams =
        static_cast<const AEGP_StreamSuite7*>(suites.TryAcquire(kAEGPStreamSuite, kAEGPStreamSuiteVersion7));
    auto* dynamic = static_cast<const AEGP_DynamicStreamSuite2*>(
        suites.TryAcquire(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2));
    if (!pfi || !effects || !streams || !dynamic || !in->global_data) return;  // hiding is never reported
    const AEGP_PluginID id = PluginIdOf(in, suites);
    AEGP_EffectRefH effect = nullptr;
    // Without an effect handle there is nothing to give back.
    if (pfi->AEGP_GetNewEffectForEffect(id, in->effect_ref, &effect) != 0) return;
    // Streams are walked first to last, both ends included; the walk stops at the first failure,
    // leaving later streams unchanged, and the effect is disposed either way.
    for (A_long i = first; i <= last; ++i) {
        AEGP_StreamRefH stream = nullptr;
        if (streams->AEGP_GetNewEffectStreamByIndex(id, effect, i, &stream) != 0) break;
        const A_Err set = dynamic->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, 0, hide);
        // The stream goes back even when its flag could not be set.
        if (streams->AEGP_DisposeStream(stream) != 0 || set != 0) break;
    }
    effects->AEGP_DisposeEffect(effect);
}

PF_Err UserChangedParam(PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra) {
    SuiteHandler suites(SuiteAccess(in));
    // SuiteAccess above throws first when there is no suite access; only then is a missing extra
    // reported.
    if (!extra) return PF_Err_BAD_CALLBACK_PARAM;
    const A_long index = extra->param_index;
    // Make Keyframe, Start, Stop and Frame Step change nothing that the preview shows.
    if (index == kParamMakeKeyframe || index == kParamStart || index == kParamStop || index == kParamFrameStep)
        return PF_Err_NONE;
    {
        PF_Handle h = in->sequence_data ? in->sequence_data : out->sequence_data;
        SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), h);
        // Any other change, the buttons included, sends the preview entries through DropPreviews.
        if (MatteSequenceData* seq = lock.Get()) DropPreviews(*seq);
    }
    if ((index == kMakeMaskCurrent || index == kMakeMaskAuto) && params && params[index] &&
        params[index]->u.bd.value) {
        // The checkbox is a button: it springs back and starts one mask run.
        params[index]->u.bd.value = 0;
        // CHANGED_VALUE tells the host to take the reset value.
        params[index]->change_flags = PF_ChangeFlag_CHANGED_VALUE;
        RequestMakeLayerMasks(index == kMakeMaskCurrent ? kRequestCurrentFrame : kRequestAutoKeyframes, in, out);
    }
    return PF_Err_NONE;
}

}  // namespace qn_mortavine
