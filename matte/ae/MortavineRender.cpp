// Smart pre-render and smart render: the frame's parameters through
// CMortavineParams, the input layer and the output world, the matte by RenderCore.
#include "Mortavine.h"
#include "RenderCore.h"

#include <algorithm>

namespace qn_mortavine {
namespace {

// Right and bottom exclusive; an empty destination becomes the source, an
// empty source changes nothing.
void UnionRectInto(const PF_LRect& src, PF_LRect& dst) {
    const auto empty = [](const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; };
    if (empty(dst)) {
        dst = src;
    } else if (!empty(src)) {
        dst.left = std::min(dst.left, src.left);
        dst.top = std::min(dst.top, src.top);
        dst.right = std::max(dst.right, src.right);
        dst.bottom = std::max(dst.bottom, src.bottom);
    }
}

// The input layer's pixels, checked out for one render and checked in exactly
// once, also when the render throws.
class LayerPixels {
public:
    LayerPixels(PF_InData* in, PF_SmartRenderCallbacks* cb) : in_(in), cb_(cb) {}
    ~LayerPixels() { Checkin(); }
    LayerPixels(const LayerPixels&) = delete;
    LayerPixels& operator=(const LayerPixels&) = delete;

    PF_Err Checkout(PF_EffectWorld*& world) {
        world = nullptr;
        PF_Err err = cb_->checkout_layer_pixels(in_->effect_ref, 0, &world);
        held_ = err == PF_Err_NONE;
        if (err == PF_Err_NONE && !world) err = PF_Err_INTERNAL_STRUCT_DAMAGED;  // success without a world
        return err;
    }
    PF_Err Checkin() {
        if (!held_) return PF_Err_NONE;
        held_ = false;
        return cb_->checkin_layer_pixels(in_->effect_ref, 0);
    }

private:
    PF_InData* in_;
    PF_SmartRenderCallbacks* cb_;
    bool held_ = false;
};

// A request parked by the interface on hosts before 13.9: a render at the
// request's own frame before the next idle event is skipped; otherwise the
// request runs before the frame is rendered. `skip` is set for the skipped render.
PF_Err RunParkedRequest(PF_InData* in, PF_OutData* out, SuiteHandler& suites, bool& skip) {
    skip = false;
    if (RunsMasksAtOnce(in) || !out->sequence_data) return PF_Err_NONE;
    int32_t type = kRequestNone;
    {
        SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2),
                          out->sequence_data);
        MatteSequenceData* seq = lock.Get();
        if (!seq) return PF_Err_NONE;
        if (seq->bRequestPending && seq->nRequestTime == in->current_time) {
            skip = true;
            return PF_Err_NONE;
        }
        seq->nRequestTime = -1;
        seq->bRequestPending = 0;
        type = seq->nRequestType;
        seq->nRequestType = kRequestNone;
        if (type != kRequestNone) seq->nRequestTime = in->current_time;
    }
    return type != kRequestNone ? MakeLayerMasks(type, in, out) : PF_Err_NONE;
}
}  // namespace

PF_Err SmartPreRender(PF_InData* in, PF_OutData*, PF_PreRenderExtra* extra) {
    if (!extra || !extra->input || !extra->output || !extra->cb) return PF_Err_BAD_CALLBACK_PARAM;
    PF_PreRenderOutput& result = *extra->output;
    result.pre_render_data = nullptr;
    result.delete_pre_render_data_func = nullptr;
    PF_RenderRequest request = extra->input->output_request;
    request.channel_mask |= PF_ChannelMask_ALPHA;  // the matte is judged on alpha, whatever the host asked
    request.preserve_rgb_of_zero_alpha = 0;

    SuiteAccess(in);
    {
        CMortavineParams params(in);
        bool layerMissing = false;
        if (PF_Err err = params.Checkout(layerMissing, in->current_time, false)) return err;
        // The Mask Maker preview shows the source, colours of transparent pixels included.
        if (params.values.select == kSelectMaskMaker && params.values.mmView == 1)
            request.preserve_rgb_of_zero_alpha = 1;
        params.Checkin();
    }

    PF_CheckoutResult layer{};
    if (PF_Err err = extra->cb->checkout_layer(in->effect_ref, 0, 0, &request, in->current_time, in->time_step,
                                               in->time_scale, &layer))
        return err;  // no rectangles came
    UnionRectInto(layer.result_rect, result.result_rect);
    UnionRectInto(layer.max_result_rect, result.max_result_rect);
    return PF_Err_NONE;
}

PF_Err SmartRender(PF_InData* in, PF_OutData* out, PF_SmartRenderExtra* extra) {
    SuiteHandler suites(SuiteAccess(in));
    if (!extra || !extra->cb) return PF_Err_BAD_CALLBACK_PARAM;

    bool skip = false;
    if (PF_Err err = RunParkedRequest(in, out, suites, skip)) return err;
    if (skip) return PF_Err_NONE;  // the output stays as the host gave it

    CMortavineParams params(in);
    bool layerMissing = false;
    // Values that did not all come would render some other matte (a Matting of
    // 0 matches no branch): the frame fails with the host's code instead.
    if (PF_Err err = params.Checkout(layerMissing, in->current_time, false)) return err;

    LayerPixels layer(in, extra->cb);
    PF_EffectWorld* input = nullptr;
    PF_Err err = layer.Checkout(input);
    if (err == PF_Err_NONE) {
        PF_EffectWorld* output = nullptr;
        err = extra->cb->checkout_output(in->effect_ref, &output);
        if (err == PF_Err_NONE && !output) err = PF_Err_INTERNAL_STRUCT_DAMAGED;
        if (err == PF_Err_NONE) err = RenderCore(in, input, params, out, output);
    }
    const PF_Err checkin = layer.Checkin();
    return err != PF_Err_NONE ? err : checkin;
}

}  // namespace qn_mortavine
