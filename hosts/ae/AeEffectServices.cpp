/*
 * Stands in for the host's AEGP effect, stream, dynamic-stream, keyframe, layer-mask,
 * mask-outline, helper and app suites, plus the custom-UI registration and progress callbacks of
 * the input data. The constructor fills each suite table with static functions of
 * AeEffectCallbacks, adds the tables to the AeHost and makes the object current in a thread-local
 * pointer, since the callbacks carry no context. Effects, streams, mask refs and outline values
 * are numbered handles kept in maps, so a stale or unknown handle is refused and counted in
 * bad_handles_. Most callbacks go through Count, which lets FailNth make one chosen call of one
 * operation return an error.
 */
#include "AeEffectServices.h"

#include <cstring>

namespace {
// The constructor saves the pointer it replaces and the destructor restores it, so services
// objects nest per thread and the innermost one answers.
thread_local AeEffectServices* g_effects = nullptr;  // as the host: one per thread
// Returned for a null argument, for no current services object and for an unknown handle.
constexpr A_Err kAegpFailed = 1;  // the host's generic error for a bad AEGP argument
}  // namespace

// Static functions whose addresses fill the suite tables, each reaching its state through
// g_effects. Most check the current object and out-pointers first, then call Count, then look up
// handles, so an injected failure is reported even for a valid handle.
struct AeEffectCallbacks {
    using Op = AeEffectServices::Op;
    using Mask = AeEffectServices::Mask;
    using Outline = AeEffectServices::Outline;
    using Keyframe = AeEffectServices::Keyframe;

    // The out-handle is nulled before anything can fail, so a failed call leaves the caller
    // nothing to dispose. The handle is the next counter value, registered in effects_.
    static A_Err NewEffect(AEGP_PluginID plugin_id, PF_ProgPtr, AEGP_EffectRefH* effect) {
        if (!g_effects || !effect) return kAegpFailed;
        *effect = nullptr;
        if (A_Err err = g_effects->Count(Op::NewEffect)) return err;
        g_effects->last_plugin_id_ = plugin_id;
        *effect = reinterpret_cast<AEGP_EffectRefH>(g_effects->next_id_++);
        g_effects->effects_.insert(*effect);
        return 0;
    }
    // Only the ACTIVE bit is reported, taken from active_; every other flag reads as clear.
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
    // The injected error is returned only after the erase, so the effect is released even when the
    // call reports failure; an unknown handle is reported instead of the injected error.
    static A_Err DisposeEffect(AEGP_EffectRefH effect) {
        if (!g_effects) return kAegpFailed;
        const A_Err injected = g_effects->Count(Op::DisposeEffect);
        if (!g_effects->effects_.erase(effect)) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        return injected;
    }
    // The index must lie in [0, params_.Count()); outside it the result is PF_Err_INVALID_INDEX,
    // not the generic error. The stream target has no mask, which marks it as a parameter stream.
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
        *stream = g_effects->NewStream({index, nullptr});
        return 0;
    }
    static A_Err DisposeStream(AEGP_StreamRefH stream) {
        if (!g_effects) return kAegpFailed;
        const A_Err injected = g_effects->Count(Op::DisposeStream);
        if (!g_effects->streams_.erase(stream)) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        return injected;
    }
    // Not counted, so this call cannot be made to fail. Mask streams are refused because their
    // target has no parameter index. A parameter never given a flag reads 0.
    static A_Err GetDynamicFlags(AEGP_StreamRefH stream, AEGP_DynStreamFlags* flags) {
        if (!g_effects || !flags) return kAegpFailed;
        auto it = g_effects->streams_.find(stream);
        if (it == g_effects->streams_.end() || it->second.mask) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        *flags = g_effects->DynamicFlags(it->second.index);
        return 0;
    }
    // The undo argument is ignored. Set ORs the flag in, clear masks it out: flags 0x3 with flag
    // 0x2 cleared become 0x1.
    static A_Err SetDynamicFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean, A_Boolean set) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::SetDynamicFlag)) return err;
        auto it = g_effects->streams_.find(stream);
        if (it == g_effects->streams_.end() || it->second.mask) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        AEGP_DynStreamFlags& f = g_effects->dyn_flags_[it->second.index];
        f = set ? (f | flag) : (f & ~flag);
        return 0;
    }
    // Only the last registration's info is kept; ui_registrations_ counts them all.
    static PF_Err RegisterUi(PF_ProgPtr, PF_CustomUIInfo* info) {
        if (!g_effects || !info) return PF_Err_BAD_CALLBACK_PARAM;
        if (A_Err err = g_effects->Count(Op::RegisterUi)) return err;
        g_effects->ui_ = *info;
        ++g_effects->ui_registrations_;
        return PF_Err_NONE;
    }
    // ---- masks ----
    // A layer handle of this host: the effect has one layer.
    static AEGP_LayerH TheLayer() { return reinterpret_cast<AEGP_LayerH>(g_effects); }
    // The services object's own address serves as the single layer handle; the mask calls accept
    // no other layer.
    static A_Err EffectLayer(PF_ProgPtr, AEGP_LayerH* layer) {
        if (!g_effects || !layer) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::EffectLayer)) return err;
        *layer = TheLayer();
        return 0;
    }
    static A_Err MaskCount(AEGP_LayerH layer, A_long* count) {
        if (!g_effects || !count || layer != TheLayer()) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::MaskCount)) return err;
        *count = static_cast<A_long>(g_effects->masks_.size());
        return 0;
    }
    // Each call makes a new ref to the same shared mask, so fetching index 0 twice gives two
    // handles that must each be disposed.
    static A_Err MaskByIndex(AEGP_LayerH layer, A_long index, AEGP_MaskRefH* mask) {
        if (!g_effects || !mask || layer != TheLayer()) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::MaskByIndex)) return err;
        if (index < 0 || index >= static_cast<A_long>(g_effects->masks_.size())) return PF_Err_INVALID_INDEX;
        *mask = g_effects->NewMaskRef(g_effects->masks_[static_cast<size_t>(index)]);
        return 0;
    }
    // Resolves a mask ref to the mask it holds. The shared pointer keeps the mask alive through
    // its ref even after DeleteMask removed it from the layer.
    static std::shared_ptr<AeEffectServices::Mask> Ref(AEGP_MaskRefH mask) {
        auto it = g_effects->mask_refs_.find(mask);
        if (it != g_effects->mask_refs_.end()) return it->second;
        ++g_effects->bad_handles_;
        return nullptr;
    }
    // Releases only the ref; the mask stays on the layer. The injected error is returned after the
    // release.
    static A_Err DisposeMask(AEGP_MaskRefH mask) {
        if (!g_effects) return kAegpFailed;
        const A_Err injected = g_effects->Count(Op::DisposeMask);
        if (!Ref(mask)) return kAegpFailed;
        g_effects->mask_refs_.erase(mask);
        return injected;
    }
    // At most 31 characters are copied and the 32nd byte is always the terminator.
    static A_Err MaskName(AEGP_MaskRefH mask, A_char name[32]) {
        if (!g_effects || !name) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::MaskName)) return err;
        auto m = Ref(mask);
        if (!m) return kAegpFailed;
        std::strncpy(name, m->name.c_str(), 31);
        name[31] = '\0';
        return 0;
    }
    // The shared path of the mask setters: count, resolve the ref, then apply `f` to the shared
    // mask.
    template <Op op, class F>
    static A_Err Change(AEGP_MaskRefH mask, F f) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(op)) return err;
        auto m = Ref(mask);
        if (!m) return kAegpFailed;
        f(*m);
        return 0;
    }
    static A_Err SetMaskName(AEGP_MaskRefH mask, const A_char* name) {
        // A name longer than 31 characters is refused before Count, so that call is not counted.
        if (!name || std::strlen(name) > 31) return kAegpFailed;  // the host keeps 31 characters
        return Change<Op::SetMaskName>(mask, [&](Mask& m) { m.name = name; });
    }
    static A_Err SetInvert(AEGP_MaskRefH mask, A_Boolean v) {
        return Change<Op::SetMaskInvert>(mask, [&](Mask& m) { m.invert = v; });
    }
    static A_Err SetMode(AEGP_MaskRefH mask, AEGP_MaskMode v) {
        return Change<Op::SetMaskMode>(mask, [&](Mask& m) { m.mode = v; });
    }
    static A_Err SetRoto(AEGP_MaskRefH mask, A_Boolean v) {
        return Change<Op::SetMaskRoto>(mask, [&](Mask& m) { m.rotoBezier = v; });
    }
    // The default name numbers from the count before the push: with two masks the new one is "Mask
    // 3" at index 2. The index out-pointer is optional.
    static A_Err CreateMask(AEGP_LayerH layer, AEGP_MaskRefH* mask, A_long* index) {
        if (!g_effects || !mask || layer != TheLayer()) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::CreateMask)) return err;
        auto m = std::make_shared<Mask>();
        m->name = "Mask " + std::to_string(g_effects->masks_.size() + 1);
        g_effects->masks_.push_back(m);
        *mask = g_effects->NewMaskRef(m);
        if (index) *index = static_cast<A_long>(g_effects->masks_.size()) - 1;
        return 0;
    }
    // Removes the mask from the layer by pointer identity; the ref stays valid and still owns the
    // mask, so a second delete through it finds nothing and fails.
    static A_Err DeleteMask(AEGP_MaskRefH mask) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::DeleteMask)) return err;
        auto m = Ref(mask);
        if (!m) return kAegpFailed;
        auto& all = g_effects->masks_;
        for (auto it = all.begin(); it != all.end(); ++it)
            if (*it == m) {
                all.erase(it);
                return 0;
            }
        return kAegpFailed;  // already deleted
    }
    // Only the outline stream exists. Its target has index -1 and the mask, which is what MaskOf
    // requires.
    static A_Err MaskStream(AEGP_PluginID plugin_id, AEGP_MaskRefH mask, A_long which, AEGP_StreamRefH* stream) {
        if (!g_effects || !stream) return kAegpFailed;
        *stream = nullptr;
        if (A_Err err = g_effects->Count(Op::MaskStream)) return err;
        auto m = Ref(mask);
        if (!m || which != AEGP_MaskStream_OUTLINE) return kAegpFailed;
        g_effects->last_plugin_id_ = plugin_id;
        *stream = g_effects->NewStream({-1, m});
        return 0;
    }
    // The outline the stream shows at `t`: the last keyframe at or before it
    // (the first one before them all), the value without keyframes.
    static const Outline& OutlineAt(const Mask& m, const A_Time& t) {
        if (m.keys.empty()) return m.value;
        const Keyframe* at = &m.keys.front();
        for (const Keyframe& k : m.keys)
            if (int64_t{k.time.value} * t.scale <= int64_t{t.value} * k.time.scale) at = &k;
        return at->outline;
    }
    // Only layer time is accepted. The value is a fresh outline handle holding a copy, to be
    // released through DisposeValue.
    static A_Err StreamValue(AEGP_PluginID, AEGP_StreamRefH stream, A_long mode, const A_Time* time, A_Boolean,
                             AEGP_StreamValue2* value) {
        if (!g_effects || !time || !value || mode != AEGP_LTimeMode_LayerTime) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::StreamValue)) return err;
        Mask* m = g_effects->MaskOf(stream);
        if (!m) return kAegpFailed;
        value->streamH = stream;
        value->val.mask = g_effects->NewOutline(OutlineAt(*m, *time));
        return 0;
    }
    // The injected error is returned after the outline is released, so the handle is gone either
    // way.
    static A_Err DisposeValue(AEGP_StreamValue2* value) {
        if (!g_effects || !value) return kAegpFailed;
        const A_Err injected = g_effects->Count(Op::DisposeValue);
        if (!g_effects->outlines_.erase(value->val.mask)) {
            ++g_effects->bad_handles_;
            return kAegpFailed;
        }
        return injected;
    }
    // Writes the unkeyed value; once the mask has keyframes, OutlineAt no longer reads it.
    static A_Err SetStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_StreamValue2* value) {
        if (!g_effects || !value) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::SetStreamValue)) return err;
        Mask* m = g_effects->MaskOf(stream);
        Outline* o = g_effects->OutlineOf(value->val.mask);
        if (!m || !o) return kAegpFailed;
        m->value = *o;
        return 0;
    }
    static A_Err KeyCount(AEGP_StreamRefH stream, A_long* count) {
        if (!g_effects || !count) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::KeyCount)) return err;
        Mask* m = g_effects->MaskOf(stream);
        if (!m) return kAegpFailed;
        *count = static_cast<A_long>(m->keys.size());
        return 0;
    }
    // The index must lie in [0, key count); the time is returned exactly as stored, with its own
    // scale.
    static A_Err KeyTime(AEGP_StreamRefH stream, AEGP_KeyframeIndex index, A_long mode, A_Time* time) {
        if (!g_effects || !time || mode != AEGP_LTimeMode_LayerTime) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::KeyTime)) return err;
        Mask* m = g_effects->MaskOf(stream);
        if (!m || index < 0 || index >= static_cast<A_long>(m->keys.size())) return kAegpFailed;
        *time = m->keys[static_cast<size_t>(index)].time;
        return 0;
    }
    // A zero scale is refused before Count, since the cross-multiplied comparisons would treat it
    // as equal to every time.
    static A_Err InsertKey(AEGP_StreamRefH stream, A_long mode, const A_Time* time, AEGP_KeyframeIndex* index) {
        if (!g_effects || !time || !index || mode != AEGP_LTimeMode_LayerTime || time->scale == 0)
            return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::InsertKey)) return err;
        Mask* m = g_effects->MaskOf(stream);
        if (!m) return kAegpFailed;
        size_t at = 0;
        // Walks keys in order: an existing key at the same time returns its index with nothing
        // inserted; otherwise the loop stops at the first later key.
        for (; at < m->keys.size(); ++at) {
            const A_Time& k = m->keys[at].time;
            if (AeEffectServices::SameTime(k, *time)) {
                *index = static_cast<A_long>(at);
                return 0;
            }
            if (int64_t{k.value} * time->scale > int64_t{time->value} * k.scale) break;
        }
        // The new key takes the outline the stream showed at its time. Keys at 1 s and 3 s with an
        // insert at 2 s: the loop stops at 1, the 1 s outline is copied and the new key lands at
        // index 1.
        const Outline value = OutlineAt(*m, *time);
        m->keys.insert(m->keys.begin() + static_cast<std::ptrdiff_t>(at), Keyframe{*time, value});
        *index = static_cast<A_long>(at);
        return 0;
    }
    // Returns a fresh outline handle holding a copy of the key's outline; editing it changes the
    // key only through SetKeyValue.
    static A_Err KeyValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_KeyframeIndex index, AEGP_StreamValue2* value) {
        if (!g_effects || !value) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::KeyValue)) return err;
        Mask* m = g_effects->MaskOf(stream);
        if (!m || index < 0 || index >= static_cast<A_long>(m->keys.size())) return kAegpFailed;
        value->streamH = stream;
        value->val.mask = g_effects->NewOutline(m->keys[static_cast<size_t>(index)].outline);
        return 0;
    }
    // Copies the outline behind the value handle into the key; the handle stays alive and still
    // needs DisposeValue.
    static A_Err SetKeyValue(AEGP_StreamRefH stream, AEGP_KeyframeIndex index, const AEGP_StreamValue2* value) {
        if (!g_effects || !value) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::SetKeyValue)) return err;
        Mask* m = g_effects->MaskOf(stream);
        Outline* o = g_effects->OutlineOf(value->val.mask);
        if (!m || !o || index < 0 || index >= static_cast<A_long>(m->keys.size())) return kAegpFailed;
        m->keys[static_cast<size_t>(index)].outline = *o;
        return 0;
    }
    // The index may equal the vertex count, which appends; the new vertex is zero-initialised.
    static A_Err CreateVertex(AEGP_MaskOutlineValH outline, A_long index) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::CreateVertex)) return err;
        Outline* o = g_effects->OutlineOf(outline);
        if (!o || index < 0 || index > static_cast<A_long>(o->vertices.size())) return kAegpFailed;
        o->vertices.insert(o->vertices.begin() + index, AEGP_MaskVertex{});
        return 0;
    }
    // Changes only the outline value behind the handle; the mask sees it after SetStreamValue or
    // SetKeyValue.
    static A_Err SetOpen(AEGP_MaskOutlineValH outline, A_Boolean open) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::SetOutlineOpen)) return err;
        Outline* o = g_effects->OutlineOf(outline);
        if (!o) return kAegpFailed;
        o->open = open;
        return 0;
    }
    // The index must lie in [0, vertex count); unlike CreateVertex, the count itself is out of
    // range.
    static A_Err GetVertex(AEGP_MaskOutlineValH outline, A_long index, AEGP_MaskVertex* vertex) {
        if (!g_effects || !vertex) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::GetVertex)) return err;
        Outline* o = g_effects->OutlineOf(outline);
        if (!o || index < 0 || index >= static_cast<A_long>(o->vertices.size())) return kAegpFailed;
        *vertex = o->vertices[static_cast<size_t>(index)];
        return 0;
    }
    static A_Err SetVertex(AEGP_MaskOutlineValH outline, A_long index, const AEGP_MaskVertex* vertex) {
        if (!g_effects || !vertex) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::SetVertex)) return err;
        Outline* o = g_effects->OutlineOf(outline);
        if (!o || index < 0 || index >= static_cast<A_long>(o->vertices.size())) return kAegpFailed;
        o->vertices[static_cast<size_t>(index)] = *vertex;
        return 0;
    }
    // A closed outline has one segment per vertex, an open one one fewer: four vertices give 4
    // closed, 3 open; no vertices give 0 either way.
    static A_Err SegmentCount(AEGP_MaskOutlineValH outline, A_long* count) {
        if (!g_effects || !count) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::SegmentCount)) return err;
        Outline* o = g_effects->OutlineOf(outline);
        if (!o) return kAegpFailed;
        const A_long n = static_cast<A_long>(o->vertices.size());
        *count = o->open && n > 0 ? n - 1 : n;
        return 0;
    }

    // The report and the hook run before Count, so a call made to fail is still recorded. The
    // injected error is what the plug-in gets back from the progress callback.
    static PF_Err Progress(PF_ProgPtr, A_long count, A_long total) {
        if (!g_effects) return PF_Err_BAD_CALLBACK_PARAM;
        g_effects->progress_.emplace_back(count, total);
        if (g_effects->progress_hook_) g_effects->progress_hook_();
        return g_effects->Count(Op::Progress);
    }
    // Not counted: only the last cursor is kept and the call never fails while a services object
    // is current.
    static A_Err SetCursor(A_long cursor) {
        if (!g_effects) return kAegpFailed;
        g_effects->cursor_ = cursor;
        return 0;
    }
    // Fills the reserved slots of the helper and app suites; calling any of them fails.
    static A_Err Reserved() { return kAegpFailed; }
    // A call with render zero succeeds but is not counted in render_requests_.
    static A_Err RequestRender(PF_ProgPtr, A_long render) {
        if (!g_effects) return kAegpFailed;
        if (A_Err err = g_effects->Count(Op::RequestRender)) return err;
        if (render) ++g_effects->render_requests_;
        return 0;
    }
};

// previous_ is captured from g_effects before this object replaces it.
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
    pf_interface_.AEGP_GetEffectLayer = &AeEffectCallbacks::EffectLayer;
    stream_suite_.AEGP_GetNewMaskStream = &AeEffectCallbacks::MaskStream;
    stream_suite_.AEGP_GetNewStreamValue = &AeEffectCallbacks::StreamValue;
    stream_suite_.AEGP_DisposeStreamValue = &AeEffectCallbacks::DisposeValue;
    stream_suite_.AEGP_SetStreamValue = &AeEffectCallbacks::SetStreamValue;
    key_suite_.AEGP_GetStreamNumKFs = &AeEffectCallbacks::KeyCount;
    key_suite_.AEGP_GetKeyframeTime = &AeEffectCallbacks::KeyTime;
    key_suite_.AEGP_InsertKeyframe = &AeEffectCallbacks::InsertKey;
    key_suite_.AEGP_GetNewKeyframeValue = &AeEffectCallbacks::KeyValue;
    key_suite_.AEGP_SetKeyframeValue = &AeEffectCallbacks::SetKeyValue;
    mask_suite_.AEGP_GetLayerNumMasks = &AeEffectCallbacks::MaskCount;
    mask_suite_.AEGP_GetLayerMaskByIndex = &AeEffectCallbacks::MaskByIndex;
    mask_suite_.AEGP_DisposeMask = &AeEffectCallbacks::DisposeMask;
    mask_suite_.AEGP_GetMaskName = &AeEffectCallbacks::MaskName;
    mask_suite_.AEGP_SetMaskName = &AeEffectCallbacks::SetMaskName;
    mask_suite_.AEGP_SetMaskInvert = &AeEffectCallbacks::SetInvert;
    mask_suite_.AEGP_SetMaskMode = &AeEffectCallbacks::SetMode;
    mask_suite_.AEGP_SetMaskIsRotoBezier = &AeEffectCallbacks::SetRoto;
    mask_suite_.AEGP_CreateNewMask = &AeEffectCallbacks::CreateMask;
    mask_suite_.AEGP_DeleteMaskFromLayer = &AeEffectCallbacks::DeleteMask;
    outline_suite_.AEGP_CreateVertex = &AeEffectCallbacks::CreateVertex;
    outline_suite_.AEGP_SetMaskOutlineOpen = &AeEffectCallbacks::SetOpen;
    outline_suite_.AEGP_GetMaskOutlineVertexInfo = &AeEffectCallbacks::GetVertex;
    outline_suite_.AEGP_SetMaskOutlineVertexInfo = &AeEffectCallbacks::SetVertex;
    outline_suite_.AEGP_GetMaskOutlineNumSegments = &AeEffectCallbacks::SegmentCount;
    helper_suite_.AEGP_Reserved = &AeEffectCallbacks::Reserved;
    // All four reserved app-suite slots share the same failing function.
    app_suite_.PF_Reserved1 = app_suite_.PF_Reserved2 = app_suite_.PF_Reserved3 = app_suite_.PF_Reserved4 =
        &AeEffectCallbacks::Reserved;
    app_suite_.PF_SetCursor = &AeEffectCallbacks::SetCursor;
    host_.AddSuite(kPFAppSuite, kPFAppSuiteVersion6, &app_suite_);
    host_.InData().inter.progress = &AeEffectCallbacks::Progress;
    helper_suite_.AEGP_RequestRender = &AeEffectCallbacks::RequestRender;
    host_.AddSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pf_interface_);
    host_.AddSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &effect_suite_);
    host_.AddSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion7, &stream_suite_);
    host_.AddSuite(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2, &dyn_suite_);
    host_.AddSuite(kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion3, &key_suite_);
    host_.AddSuite(kAEGPLayerMaskSuite, kAEGPLayerMaskSuiteVersion5, &mask_suite_);
    host_.AddSuite(kAEGPMaskOutlineSuite, kAEGPMaskOutlineSuiteVersion3, &outline_suite_);
    host_.AddSuite(kAEPluginHelperSuite2, kAEPluginHelperSuite2Version2, &helper_suite_);
    // Made current only after every table is filled and added.
    g_effects = this;
}

// Removes every suite the constructor added and clears both input-data callbacks, so a plug-in
// cannot reach the destroyed tables.
AeEffectServices::~AeEffectServices() {
    host_.RemoveSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    host_.RemoveSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    host_.RemoveSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion7);
    host_.RemoveSuite(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2);
    host_.RemoveSuite(kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion3);
    host_.RemoveSuite(kAEGPLayerMaskSuite, kAEGPLayerMaskSuiteVersion5);
    host_.RemoveSuite(kAEGPMaskOutlineSuite, kAEGPMaskOutlineSuiteVersion3);
    host_.RemoveSuite(kAEPluginHelperSuite2, kAEPluginHelperSuite2Version2);
    host_.RemoveSuite(kPFAppSuite, kPFAppSuiteVersion6);
    host_.InData().inter.register_ui = nullptr;
    host_.InData().inter.progress = nullptr;
    // Restores the previous object only while this one is still current, so a newer object that
    // took over is not displaced.
    if (g_effects == this) g_effects = previous_;
}

// A parameter is hidden when the HIDDEN bit of its dynamic flags is set.
bool AeEffectServices::Hidden(A_long index) const { return DynamicFlags(index) & AEGP_DynStreamFlag_HIDDEN; }

// A parameter never given a flag through SetDynamicFlag reads 0.
AEGP_DynStreamFlags AeEffectServices::DynamicFlags(A_long index) const {
    auto it = dyn_flags_.find(index);
    return it == dyn_flags_.end() ? 0 : it->second;
}

// The counter for `op` restarts, so `n` counts from the next call: with n = 2 the first call
// succeeds, the second returns `code` and the third succeeds again, because Count matches n
// exactly.
void AeEffectServices::FailNth(Op op, int n, A_Err code) {
    calls_[op] = 0;
    fail_[op] = {n, code};
}

int AeEffectServices::Calls(Op op) const {
    auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
}

// Every counted call increments the counter; only the call whose number equals the armed n gets
// the error.
A_Err AeEffectServices::Count(Op op) {
    const int n = ++calls_[op];
    auto it = fail_.find(op);
    return it != fail_.end() && it->second.first == n ? it->second.second : 0;
}

// Equal when the cross products match in 64 bits: 1/2 and 600/1200 give 1*1200 == 600*2.
bool AeEffectServices::SameTime(const A_Time& a, const A_Time& b) {
    return int64_t{a.value} * b.scale == int64_t{b.value} * a.scale;
}

// Effects, streams, mask refs and outline values all draw from next_id_, so handles of different
// kinds never share a value while the counter does not wrap.
AEGP_StreamRefH AeEffectServices::NewStream(StreamTarget target) {
    auto h = reinterpret_cast<AEGP_StreamRefH>(next_id_++);
    streams_[h] = std::move(target);
    return h;
}

AEGP_MaskRefH AeEffectServices::NewMaskRef(std::shared_ptr<Mask> mask) {
    auto h = reinterpret_cast<AEGP_MaskRefH>(next_id_++);
    mask_refs_[h] = std::move(mask);
    return h;
}

AEGP_MaskOutlineValH AeEffectServices::NewOutline(const Outline& outline) {
    auto h = reinterpret_cast<AEGP_MaskOutlineValH>(next_id_++);
    outlines_[h] = outline;
    return h;
}

AeEffectServices::Mask* AeEffectServices::MaskOf(AEGP_StreamRefH stream) {
    auto it = streams_.find(stream);
    if (it != streams_.end() && it->second.mask) return it->second.mask.get();
    ++bad_handles_;
    return nullptr;
}

AeEffectServices::Outline* AeEffectServices::OutlineOf(AEGP_MaskOutlineValH h) {
    auto it = outlines_.find(h);
    if (it != outlines_.end()) return &it->second;
    ++bad_handles_;
    return nullptr;
}

// Reads a handle's bytes into a vector. A null lock gives an empty vector; if the handle suite
// cannot be acquired the size stays 0, so the result is also empty.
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
    // The bytes are copied before the unlock, while the pointer is still valid.
    std::vector<uint8_t> bytes(p, p + size);
    u->host_unlock_handle(h);
    return bytes;
}

// Makes a host handle the size of `bytes` and fills it; empty bytes give a zero-size handle. The
// handle is returned unlocked, owned by the caller, and null if the allocation failed.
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
