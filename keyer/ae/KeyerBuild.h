// What a keyer build (green or blue) tells the one keyer effect: its parameter
// list, string ids, render record and key calls. Each build writes one table
// of this shape (KeyerGreenBuild.h, the blue build's in keyer/blue); the entry
// point, set-up, parameter UI and render are written once over it.
#pragma once
#include "AE_Effect.h"
#include "AE_PiPL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <cstddef>
#include <cstdint>

// One parameter of the list, index 1 onwards (index 0 is the host's input layer).
enum class ParamRole : uint8_t {
    Plain,
    View,      // popup of the View choices (English only), default Result
    Language,  // popup "Language", default by the system locale
    KeyColor,  // opaque black, supervised
    Gpu,       // checkbox whose default is the global data's bCudaReady
};

struct KeyerParamSpec {
    PF_ParamType type;
    A_long id;          // stored with the project
    int32_t nameId;     // string id of the name; -1: a group end, which has none of its own
    double min, max;    // float slider range
    double dflt;        // float slider or checkbox default
    bool percent;       // float slider shown as a percentage
    int32_t labelId;    // checkbox label
    ParamRole role;
};

constexpr KeyerParamSpec GroupStart(A_long id, int32_t nameId) {
    return {PF_Param_GROUP_START, id, nameId, 0, 0, 0, false, 0, ParamRole::Plain};
}
constexpr KeyerParamSpec GroupEnd(A_long id) { return {PF_Param_GROUP_END, id, -1, 0, 0, 0, false, 0, ParamRole::Plain}; }
constexpr KeyerParamSpec Slider(A_long id, int32_t nameId, double min, double max, double dflt, bool percent = false) {
    return {PF_Param_FLOAT_SLIDER, id, nameId, min, max, dflt, percent, 0, ParamRole::Plain};
}
constexpr KeyerParamSpec Percent(A_long id, int32_t nameId, double dflt) { return Slider(id, nameId, 0, 100, dflt, true); }
constexpr KeyerParamSpec Checkbox(A_long id, int32_t nameId, int32_t labelId, bool on,
                                  ParamRole role = ParamRole::Plain) {
    return {PF_Param_CHECKBOX, id, nameId, 0, 0, on ? 1.0 : 0.0, false, labelId, role};
}
constexpr KeyerParamSpec Popup(A_long id, int32_t nameId, ParamRole role) {
    return {PF_Param_POPUP, id, nameId, 0, 0, 0, false, 0, role};
}
constexpr KeyerParamSpec Color(A_long id, int32_t nameId) {
    return {PF_Param_COLOR, id, nameId, 0, 0, 0, false, 0, ParamRole::KeyColor};
}

// Where a parameter's value lands in the build's render record.
enum class FieldKind : uint8_t { Int32, Byte, Double, Color };
struct RenderField {
    A_long index;
    FieldKind kind;
    std::size_t offset;
};

namespace keyer {
// A block value from a parameter's double, truncated toward zero; NaN and
// negatives give 0, values beyond the field give its maximum.
inline uint16_t ToU16(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65535) return 65535;
    return static_cast<uint16_t>(v);
}

// The render record with every slider value brought into its declared range,
// NaN to the slider's default. A saved project or a script can hold any
// double; the key drivers refuse a block out of their range, so such a frame
// is keyed as the nearest valid setting would key it.
template <class B>
typename B::RenderParams SlidersInRange(const typename B::RenderParams& p) {
    typename B::RenderParams r = p;
    for (const RenderField& f : B::kFields) {
        if (f.kind != FieldKind::Double) continue;
        const KeyerParamSpec& spec = B::kParams[f.index - 1];
        auto* at = reinterpret_cast<uint8_t*>(&r) + f.offset;
        double v;
        std::memcpy(&v, at, sizeof(v));
        v = std::isnan(v) ? spec.dflt : std::clamp(v, spec.min, spec.max);
        std::memcpy(at, &v, sizeof(v));
    }
    return r;
}
}  // namespace keyer

// UPDATE_PARAMS_UI: index renamed to the text of a string id.
struct Rename {
    A_long index;
    int32_t stringId;
};
// A parameter greyed out (After Effects only) while a checkbox is off.
struct DisabledUnless {
    A_long index;
    A_long checkbox;
};

// What both keyer builds have alike: the PiPL but for name and match name,
// the version and flags of global set-up, the View choices and the heap for
// the pre-render's record (the host gives it back through the plug-in).
struct KeyerBuildBase {
    static constexpr std::array<pipl::Prop, 12> PiPL(std::string_view name, std::string_view matchName) {
        return {pipl::Code4("kind", "eFKT"), pipl::PString("name", name),     pipl::PString("catg", "QNV"),
                pipl::CString("8664", "EntryPointFunc"), pipl::Long("ePVR", 2), pipl::Long("eSVR", 13),
                pipl::Long("eVER", 0x00190000), pipl::Long("eINF", 3),       pipl::Long("eGLO", 0x06000000),
                pipl::Long("eGL2", 0x00008488), pipl::PString("eMNA", matchName), pipl::Long("aeFL", 8)};
    }
    static constexpr A_u_long kVersion = 0x00190000;
    static constexpr A_long kOutFlags = PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
    static constexpr A_long kOutFlags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_REVEALS_ZERO_ALPHA |
                                         PF_OutFlag2_SUPPORTS_SMART_RENDER |
                                         PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS_FOR_PREMIERE_CLONE;
    static constexpr int32_t kViewChoicesId = 3;
    static void* AllocRenderParams(std::size_t bytes) { return std::malloc(bytes); }
};
