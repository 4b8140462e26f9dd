// The mask maker: one frame or a range of frames of the input layer judged with
// the Mask Maker settings, written as outline keyframes of the layer's masks
// "Mortavine - BG Mask" (the sheet, mode None) and "Mortavine - Object Mask n"
// (the objects, mode Add).
#include "JudgeBGArea.h"
#include "Mortavine.h"
#include "MortavineStrings.h"

#include "win_api.h"
#include "win_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qn_mortavine {
namespace {

[[noreturn]] void Throw(PF_Err code) { throw static_cast<A_long>(code); }

constexpr size_t kMaskNameMax = 31;
constexpr const char* kNameTooLong = "Debug: maskName is too long.";

// Message texts of a run.
enum : int32_t {
    kStrOverwriteKeyframes = 39,
    kStrVertexCountChanged = 40,
    kStrLayerMissing = 41,
    kStrAborted = 42,
    kStrMayTakeLong = 43,
    kStrStopBeforeStart = 44,
    kStrMasksCreated = 45,
};

// Kind 0 shows OK, kind 1 asks OK or Cancel (Cancel the default). 1 when a
// question is not answered with OK.
int ShowHostMessage(const char* text, int kind) {
    const UINT type = kind == 0 ? (MB_TOPMOST | MB_TASKMODAL)
                                : (MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST | MB_TASKMODAL);
    const int answer = MessageBoxA(nullptr, text, "After Effects", type);
    return kind == 1 && answer != IDOK ? 1 : 0;
}

// Keyboard and mouse as they were at the last look, for an abort by a key or a
// button that was down and came up.
struct KeyStateSnapshot {
    bool first = true;
    BYTE keys[256] = {};
    int16_t buttons[3] = {};
};
constexpr int kButtons[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

bool IsAbortRequested(KeyStateSnapshot& s) {
    if (s.first) {
        if (GetKeyboardState(s.keys)) {
            for (int i = 0; i < 3; ++i) s.buttons[i] = GetAsyncKeyState(kButtons[i]);
            s.first = false;
        }
        return false;
    }
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return false;
    for (int k = 0; k < 256; ++k)
        if ((s.keys[k] & 0x80) && !(keys[k] & 0x80)) return true;
    int16_t buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = GetAsyncKeyState(kButtons[i]);
        if ((s.buttons[i] & 0x8000) && !(buttons[i] & 0x8000)) return true;
    }
    std::memcpy(s.keys, keys, sizeof keys);
    std::memcpy(s.buttons, buttons, sizeof buttons);
    return false;
}

// The host's busy cursor for the run (never set back, as the host restores
// its own cursor when the call returns).
class CAEChangeMouseCursor {
public:
    explicit CAEChangeMouseCursor(PF_InData* in, SuiteHandler& suites) : pInData(in) {
        if (auto* app = static_cast<const PFAppSuite6*>(suites.TryAcquire(kPFAppSuite, kPFAppSuiteVersion6)))
            app->PF_SetCursor(4);
    }
    virtual ~CAEChangeMouseCursor() = default;
    PF_InData* pInData;
};

// A time moved to the nearest frame (halves up), inside the layer: never past
// its last frame (the last whole step before its end), never below 0.
A_long RoundTimeToFrame(A_long t, const PF_InData* in) {
    const int64_t step = in->time_step;
    int64_t r = step * (t / step);
    if (static_cast<double>(t % step) >= static_cast<double>(step) * 0.5) r += step;
    const int64_t last = in->total_time > 0 ? step * ((int64_t{in->total_time} - 1) / step) : 0;
    r = std::min(r, last);
    return r <= 0 ? 0 : static_cast<A_long>(r);
}

// The layer's masks through the AEGP suites, by name.
class LayerMasks {
public:
    LayerMasks(PF_InData* in, PF_OutData* out, SuiteHandler& suites, AEGP_PluginID id)
        : in_(in), out_(out), id_(id) {
        pfi_ = suites.Acquire<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
        masks_ = suites.Acquire<AEGP_LayerMaskSuite5>(kAEGPLayerMaskSuite, kAEGPLayerMaskSuiteVersion5);
        streams_ = suites.Acquire<AEGP_StreamSuite7>(kAEGPStreamSuite, kAEGPStreamSuiteVersion7);
        keys_ = suites.Acquire<AEGP_KeyframeSuite3>(kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion3);
        outlines_ = suites.Acquire<AEGP_MaskOutlineSuite3>(kAEGPMaskOutlineSuite, kAEGPMaskOutlineSuiteVersion3);
    }

    A_Time LayerTime(A_long t) const { return {t, in_->time_scale}; }

    // Writes one outline keyframe of the mask `name` at `t`, making the mask
    // when the layer has none of that name. The first failing host call is
    // the result; the calls that depend on it are skipped.
    PF_Err SetMaskOutline(const char* name, A_long t, const Contour& points, AEGP_MaskMode mode) {
        if (std::strlen(name) > kMaskNameMax) {
            SetMessage(out_, kNameTooLong);
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
        AEGP_MaskRefH mask = nullptr;
        A_Err err = FindMask(name, mask);
        AEGP_StreamRefH stream = nullptr;
        const A_Time time = LayerTime(t);
        if (!err && mask) {
            err = streams_->AEGP_GetNewMaskStream(id_, mask, AEGP_MaskStream_OUTLINE, &stream);
        } else if (!err) {
            AEGP_LayerH layer = nullptr;
            err = pfi_->AEGP_GetEffectLayer(in_->effect_ref, &layer);
            if (!err) err = masks_->AEGP_CreateNewMask(layer, &mask, nullptr);
            if (!err) err = masks_->AEGP_SetMaskName(mask, name);
            if (!err) err = masks_->AEGP_SetMaskInvert(mask, 0);
            if (!err) err = masks_->AEGP_SetMaskMode(mask, mode);
            if (!err) err = masks_->AEGP_SetMaskIsRotoBezier(mask, 0);
            if (!err) err = streams_->AEGP_GetNewMaskStream(id_, mask, AEGP_MaskStream_OUTLINE, &stream);
            AEGP_StreamValue2 value{};
            if (!err) err = streams_->AEGP_GetNewStreamValue(id_, stream, AEGP_LTimeMode_LayerTime, &time, 1, &value);
            if (!err) {
                for (size_t j = 0; j < points.size() && !err; ++j)
                    err = outlines_->AEGP_CreateVertex(value.val.mask, static_cast<A_long>(j));
                if (!err) err = outlines_->AEGP_SetMaskOutlineOpen(value.val.mask, 0);
                if (!err) err = streams_->AEGP_SetStreamValue(id_, stream, &value);
                const A_Err disposed = streams_->AEGP_DisposeStreamValue(&value);
                if (!err) err = disposed;
            }
        }
        if (!err) err = WriteKeyframe(stream, time, points);
        if (stream) {
            const A_Err disposed = streams_->AEGP_DisposeStream(stream);
            if (!err) err = disposed;
        }
        if (mask) {
            const A_Err disposed = masks_->AEGP_DisposeMask(mask);
            if (!err) err = disposed;
        }
        return err;
    }

    // The queries below answer only on what the host reported: a failing
    // call (a disposal too) is thrown, once every handle taken is given back,
    // so that a run never goes on as if a mask or keyframe were not there.

    // True when the mask `name` has an outline keyframe at the instant `t`.
    bool MaskHasKeyframeAt(const char* name, A_long t) {
        CheckName(name);
        AEGP_MaskRefH mask = nullptr;
        A_Err err = FindMask(name, mask);
        bool found = false;
        if (!err && mask) {
            AEGP_StreamRefH stream = nullptr;
            err = streams_->AEGP_GetNewMaskStream(id_, mask, AEGP_MaskStream_OUTLINE, &stream);
            A_long count = 0;
            if (!err) err = keys_->AEGP_GetStreamNumKFs(stream, &count);
            const A_Time want = LayerTime(t);
            for (A_long k = 0; k < count && !found && !err; ++k) {
                A_Time kt{};
                err = keys_->AEGP_GetKeyframeTime(stream, k, AEGP_LTimeMode_LayerTime, &kt);
                // The same instant whatever the scales: value / scale compared cross-multiplied.
                if (!err) found = int64_t{kt.value} * want.scale == int64_t{want.value} * kt.scale;
            }
            if (stream) Keep(err, streams_->AEGP_DisposeStream(stream));
        }
        if (mask) Keep(err, masks_->AEGP_DisposeMask(mask));
        if (err) Throw(err);
        return found;
    }

    // Deletes every mask named `name`, from the last to the first.
    void DeleteMaskByName(const char* name) {
        CheckName(name);
        AEGP_LayerH layer = nullptr;
        A_long count = 0;
        A_Err err = pfi_->AEGP_GetEffectLayer(in_->effect_ref, &layer);
        if (!err) err = masks_->AEGP_GetLayerNumMasks(layer, &count);
        for (A_long i = count - 1; i >= 0 && !err; --i) {
            AEGP_MaskRefH mask = nullptr;
            err = masks_->AEGP_GetLayerMaskByIndex(layer, i, &mask);
            if (err) break;
            A_char found[32] = {};
            err = masks_->AEGP_GetMaskName(mask, found);
            if (!err && std::strcmp(found, name) == 0) err = masks_->AEGP_DeleteMaskFromLayer(mask);
            Keep(err, masks_->AEGP_DisposeMask(mask));
        }
        if (err) Throw(err);
    }

    // Whether the mask `name` exists and each of its outlines is closed with
    // `expected` vertices: every keyframe's, or the static one of a mask
    // without keyframes, which the run's keyframes would start from.
    void CheckMaskVertexCount(bool& found, bool& same, A_long expected, const char* name) {
        found = same = false;
        CheckName(name);
        AEGP_MaskRefH mask = nullptr;
        A_Err err = FindMask(name, mask);
        if (err) Throw(err);
        if (!mask) return;
        same = true;
        AEGP_StreamRefH stream = nullptr;
        err = streams_->AEGP_GetNewMaskStream(id_, mask, AEGP_MaskStream_OUTLINE, &stream);
        A_long count = 0;
        if (!err) err = keys_->AEGP_GetStreamNumKFs(stream, &count);
        for (A_long k = 0; k < std::max<A_long>(count, 1) && same && !err; ++k) {
            A_Time t = LayerTime(in_->current_time);  // without keyframes every time shows the static outline
            if (count > 0) err = keys_->AEGP_GetKeyframeTime(stream, k, AEGP_LTimeMode_LayerTime, &t);
            A_long segments = 0, vertices = 0;
            if (!err) err = OutlineAt(stream, t, segments, vertices);
            if (!err) same = segments == expected && vertices == expected;
        }
        if (stream) Keep(err, streams_->AEGP_DisposeStream(stream));
        Keep(err, masks_->AEGP_DisposeMask(mask));
        if (err) Throw(err);
        found = true;
    }

private:
    // The first failure is the one reported.
    static void Keep(A_Err& err, A_Err next) {
        if (!err) err = next;
    }

    void CheckName(const char* name) {
        if (std::strlen(name) <= kMaskNameMax) return;
        SetMessage(out_, kNameTooLong);
        Throw(PF_Err_INTERNAL_STRUCT_DAMAGED);
    }

    // The first mask of the layer named `name` (null when none); the handles
    // of the others go back at once.
    A_Err FindMask(const char* name, AEGP_MaskRefH& found) {
        found = nullptr;
        AEGP_LayerH layer = nullptr;
        A_long count = 0;
        if (A_Err err = pfi_->AEGP_GetEffectLayer(in_->effect_ref, &layer)) return err;
        if (A_Err err = masks_->AEGP_GetLayerNumMasks(layer, &count)) return err;
        for (A_long i = 0; i < count; ++i) {
            AEGP_MaskRefH mask = nullptr;
            if (A_Err err = masks_->AEGP_GetLayerMaskByIndex(layer, i, &mask)) return err;
            A_char n[32] = {};
            const A_Err err = masks_->AEGP_GetMaskName(mask, n);
            if (!err && std::strcmp(n, name) == 0) {
                found = mask;
                return 0;
            }
            const A_Err disposed = masks_->AEGP_DisposeMask(mask);
            if (err || disposed) return err ? err : disposed;
        }
        return 0;
    }

    // The segments of the outline the stream shows at `t` and its vertices
    // (the segments of the outline closed: an open outline has one fewer).
    A_Err OutlineAt(AEGP_StreamRefH stream, const A_Time& t, A_long& segments, A_long& vertices) {
        AEGP_StreamValue2 value{};
        A_Err err = streams_->AEGP_GetNewStreamValue(id_, stream, AEGP_LTimeMode_LayerTime, &t, 1, &value);
        if (err) return err;
        err = outlines_->AEGP_GetMaskOutlineNumSegments(value.val.mask, &segments);
        if (!err) err = outlines_->AEGP_SetMaskOutlineOpen(value.val.mask, 0);  // a copy: the mask keeps its own
        if (!err) err = outlines_->AEGP_GetMaskOutlineNumSegments(value.val.mask, &vertices);
        Keep(err, streams_->AEGP_DisposeStreamValue(&value));
        return err;
    }

    // The keyframe at `time` with the points, back in full-resolution layer pixels.
    // The keyframe starts from the outline the mask shows at `time` and only its
    // vertices move, so an outline of another vertex count is refused before
    // any keyframe is made: it would keep vertices of the old outline or lack some.
    A_Err WriteKeyframe(AEGP_StreamRefH stream, const A_Time& time, const Contour& points) {
        A_long segments = 0, vertices = 0;
        if (A_Err err = OutlineAt(stream, time, segments, vertices)) return err;
        if (vertices != static_cast<A_long>(points.size())) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        AEGP_KeyframeIndex index = 0;
        if (A_Err err = keys_->AEGP_InsertKeyframe(stream, AEGP_LTimeMode_LayerTime, &time, &index)) return err;
        AEGP_StreamValue2 value{};
        if (A_Err err = keys_->AEGP_GetNewKeyframeValue(id_, stream, index, &value)) return err;
        const PF_RationalScale dx = in_->downsample_x, dy = in_->downsample_y;
        const bool scaled = dx.num && dx.den && dy.num && dy.den;
        A_Err err = 0;
        for (size_t j = 0; j < points.size() && !err; ++j) {
            double x = points[j].x, y = points[j].y;
            if (scaled) {
                // Rounded to the nearest pixel on both sides of zero: the sheet
                // grown to -1 stays at -1 at full resolution.
                x = TruncToInt32(std::floor(x * dx.den / dx.num + 0.5));
                y = TruncToInt32(std::floor(y * dy.den / dy.num + 0.5));
            }
            AEGP_MaskVertex v{};
            err = outlines_->AEGP_GetMaskOutlineVertexInfo(value.val.mask, static_cast<A_long>(j), &v);
            if (err) break;
            v.x = x;
            v.y = y;
            err = outlines_->AEGP_SetMaskOutlineVertexInfo(value.val.mask, static_cast<A_long>(j), &v);
        }
        if (!err) err = outlines_->AEGP_SetMaskOutlineOpen(value.val.mask, 0);
        if (!err) err = keys_->AEGP_SetKeyframeValue(stream, index, &value);
        const A_Err disposed = streams_->AEGP_DisposeStreamValue(&value);
        return err ? err : disposed;
    }

    PF_InData* in_;
    PF_OutData* out_;
    AEGP_PluginID id_;
    const AEGP_PFInterfaceSuite1* pfi_;
    const AEGP_LayerMaskSuite5* masks_;
    const AEGP_StreamSuite7* streams_;
    const AEGP_KeyframeSuite3* keys_;
    const AEGP_MaskOutlineSuite3* outlines_;
};

std::string ObjectMaskName(int32_t n) {
    char name[64];
    std::snprintf(name, sizeof name, GetString(kStrObjectMaskName), n);
    return name;
}

// Judges one frame's layer and writes its keyframes; the first failing host
// call ends the frame with its code.
PF_Err MakeFrameMasks(LayerMasks& masks, const CMortavineParams& q, const PF_WorldSuite2* worlds, A_long t,
                      int32_t objects, int32_t vertices, PF_InData* in) {
    const PF_LayerDef& layer = q.values.inputLayer;
    const PF_LRect rect{layer.origin.h, layer.origin.v, layer.origin.h + layer.width - 1,
                        layer.origin.v + layer.height - 1};
    CAEMemBYTE view, image(in);
    view.AttachWorld(layer.data, layer.rowbytes, rect);
    image.Alloc32bit(rect);
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (!worlds || worlds->PF_GetPixelFormat(&layer, &format)) format = PF_PixelFormat_INVALID;
    switch (format) {
    case PF_PixelFormat_ARGB32: image.CopyPixels8(view); break;
    case PF_PixelFormat_ARGB64: image.ConvertFrom16(view); break;
    case PF_PixelFormat_ARGB128: image.ConvertFromFloat(view); break;
    default: return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    uint8_t key[4];
    KeyColorBytes(q.values.mmKeyColor, key);
    image.SetKeyColorAlpha(key);

    MatteParamValues judged = q.values;
    judged.select = kSelectMaskMaker;  // the Mask Maker settings, whatever Select says
    CJudgeBGAreaForPicWithBGSheet judge;
    CDividedLayer expanded(in), labels(in);
    SheetRect sheet{};
    LabelCountList list;
    judge.JudgeBackground(expanded, sheet, labels, list, image, judged, in);

    // The sheet grown by one pixel on every side.
    const MatteRect px = SheetRectInPixels(expanded, sheet);
    Contour rectangle;
    MakeRectOutline(px.left - 1, px.top - 1, px.right + 1, px.bottom + 1, rectangle);
    if (PF_Err err = masks.SetMaskOutline(GetString(kStrBgMaskName), t, rectangle, AEGP_MaskMode_NONE)) return err;

    for (size_t j = 0; j < list.size() && j < static_cast<size_t>(objects); ++j) {
        if (list[j].second < 1) break;
        bool failed = false;
        Contour outline;
        judge.TraceObjectOutline(failed, outline, vertices, labels, list[j].first);
        if (failed) break;
        const std::string name = ObjectMaskName(static_cast<int32_t>(j) + 1);
        if (PF_Err err = masks.SetMaskOutline(name.c_str(), t, outline, AEGP_MaskMode_ADD)) return err;
    }
    return PF_Err_NONE;
}

// The run; `shown` is set once the user has been told how it ended.
PF_Err RunMaskMaker(int32_t type, PF_InData* in, PF_OutData* out, bool& shown) {
    SuiteHandler suites(SuiteAccess(in));
    CMortavineParams first(in);
    bool layerMissing = false;
    if (PF_Err err = first.Checkout(layerMissing, in->current_time, false)) return err;
    const MatteParamValues v = first.values;
    first.Checkin();
    const int32_t language = v.language;
    auto message = [&](int32_t id, int kind) {
        // The notice before a range and the questions tell nothing of how the run ends.
        if (kind == 0 && id != kStrMayTakeLong) shown = true;
        return ShowHostMessage(GetLocalizedString(id, language), kind);
    };
    const bool autoKeyframes = type == kRequestAutoKeyframes;
    // A step of no time would never end the loop.
    const int64_t step = autoKeyframes ? int64_t{v.frameStep} * in->time_step : in->time_step;
    if (step <= 0 || in->time_step <= 0) return PF_Err_BAD_CALLBACK_PARAM;
    if (autoKeyframes) {
        if (v.start > v.stop) {
            message(kStrStopBeforeStart, 0);
            return PF_Err_NONE;
        }
        message(kStrMayTakeLong, 0);
    }

    A_long start = in->current_time, stop = in->current_time;
    if (autoKeyframes) {
        start = RoundTimeToFrame(TruncToInt32(v.start * in->total_time + 0.5), in);
        stop = RoundTimeToFrame(TruncToInt32(v.stop * in->total_time + 0.5), in);
    }
    const int32_t objects = v.mmFgObjectCount, vertices = v.vertexCount;

    LayerMasks masks(in, out, suites, PluginIdOf(in, suites));
    const std::string bgName = GetString(kStrBgMaskName);
    std::vector<std::string> names{bgName};
    for (int32_t n = 1; n <= objects; ++n) names.push_back(ObjectMaskName(n));

    for (size_t i = 0; i < names.size(); ++i) {
        bool found = false, same = false;
        masks.CheckMaskVertexCount(found, same, i == 0 ? 4 : vertices, names[i].c_str());
        if (found && !same) {
            if (message(kStrVertexCountChanged, 1)) return PF_Err_NONE;
            for (const std::string& n : names) masks.DeleteMaskByName(n.c_str());
            break;
        }
    }
    for (int64_t t = start; t <= stop; t += step) {
        const A_long rounded = RoundTimeToFrame(static_cast<A_long>(t), in);
        bool exists = false;
        for (const std::string& n : names)
            if (masks.MaskHasKeyframeAt(n.c_str(), rounded)) {
                exists = true;
                break;
            }
        if (exists) {
            if (message(kStrOverwriteKeyframes, 1)) return PF_Err_NONE;
            break;
        }
    }

    CAEChangeMouseCursor cursor(in, suites);
    auto* worlds = static_cast<const PF_WorldSuite2*>(suites.TryAcquire(kPFWorldSuite, kPFWorldSuiteVersion2));
    if (!worlds) {
        out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        SetMessage(out, GetString(kStrCouldntLoadSuite));
    }

    KeyStateSnapshot keys;
    const int64_t span = int64_t{stop} - start;
    int64_t elapsed = 0;
    A_long previous = -1;
    for (int64_t t = start; t <= stop; t += step) {
        if (autoKeyframes && RunsMasksAtOnce(in) && IsAbortRequested(keys)) {
            message(kStrAborted, 0);
            return PF_Err_NONE;
        }
        if (in->inter.progress) {
            if (PF_Err err = in->inter.progress(in->effect_ref, static_cast<A_long>(elapsed / step),
                                                static_cast<A_long>(span / step + 1))) {
                message(kStrAborted, 0);
                return err;
            }
        }
        const A_long rounded = RoundTimeToFrame(static_cast<A_long>(t), in);
        if (rounded == previous) continue;
        previous = rounded;

        CMortavineParams q(in);
        bool missing = false;
        const PF_Err checkout = q.Checkout(missing, rounded, true);
        if (checkout != PF_Err_NONE || missing) {
            message(kStrLayerMissing, 0);
            return PF_Interrupt_CANCEL;
        }
        if (PF_Err err = MakeFrameMasks(masks, q, worlds, rounded, objects, vertices, in)) return err;
        elapsed += step;
    }
    message(kStrMasksCreated, 0);
    return PF_Err_NONE;
}
}  // namespace

PF_Err MakeLayerMasks(int32_t type, PF_InData* in, PF_OutData* out) {
    bool shown = false;
    const PF_Err err = RunMaskMaker(type, in, out, shown);
    // A newer host drops the run's result: a failure the user was not told of
    // is shown here, so that no half-written masks go unreported.
    if (err != PF_Err_NONE && !shown && RunsMasksAtOnce(in)) ShowHostMessage(GetString(kStrErrorOccurred), 0);
    return err;
}

}  // namespace qn_mortavine
