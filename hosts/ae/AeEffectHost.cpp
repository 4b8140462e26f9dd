/*
 * Plays the host side of an effect plug-in, sending it each command in turn and answering the
 * callbacks it makes. The constructor makes this object the thread's current effect host, installs
 * the parameter-utility, cache-on-load and AEGP utility suites, wires the pre-render and
 * smart-render callbacks, and adds the layer parameter first. Every command passes through
 * Command, which carries the global and sequence handles from one command's output into the next
 * command's input. Render sends a single render command for Premiere. Otherwise it runs a
 * pre-render, clears the output outside what the effect will produce, and runs a smart render
 * whose checkout callbacks serve the parts of the input and output computed there. Fault fields
 * make chosen callbacks fail, and the counters feed TakeAudit.
 */
#include "AeEffectHost.h"

#include "qn_cuda_device.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// The effect host current on this thread; the callbacks find it here, and each destructor restores
// the one before it.
thread_local AeEffectHost* g_effect = nullptr;

// Zero and negative widths or heights both count as empty.
bool Empty(const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Right and bottom exclusive; an empty intersection is all zero.
PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b) {
    // E.g. {0,0,10,10} and {5,-3,20,4} give {5,0,10,4}; disjoint rectangles give the all-zero
    // rectangle.
    const PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    return Empty(r) ? PF_LRect{} : r;
}

// A world's area in layer coordinates.
PF_LRect Area(const PF_EffectWorld& w) {
    // The origin is the world's top-left in layer coordinates, so this is that corner plus width
    // and height, exclusive.
    return {w.origin.h, w.origin.v, w.origin.h + w.width, w.origin.v + w.height};
}

// The part of `w` inside `rect` (layer coordinates) as a world of its own on
// the same pixels; an empty part has no pixels.
PF_EffectWorld Part(AeWorld& w, const PF_LRect& rect) {
    // The result shares the whole world's pixels and rowbytes; only size, origin and data move.
    // E.g. origin (10,20), rowbytes 400 and 4 bytes a pixel, with a rect starting at (12,25),
    // start 5*400 + 2*4 = 2008 bytes in.
    const PF_EffectWorld& whole = w.World();
    const PF_LRect r = Intersect(Area(whole), rect);
    PF_EffectWorld part = whole;
    part.width = r.right - r.left;
    part.height = r.bottom - r.top;
    part.origin = {r.left, r.top};
    part.extent_hint = {0, 0, part.width, part.height};
    part.data = Empty(r) ? nullptr
                         : static_cast<uint8_t*>(whole.data) +
                               static_cast<std::ptrdiff_t>(r.top - whole.origin.v) * whole.rowbytes +
                               static_cast<std::ptrdiff_t>(r.left - whole.origin.h) * w.BytesPerPixel();
    return part;
}

// Every pixel of `w` outside `keep` (layer coordinates) becomes transparent black.
void ClearOutside(AeWorld& w, const PF_LRect& keep) {
    // Rows outside the kept band are zeroed whole, and other rows are zeroed left and right of it.
    // Bytes past width*bpp in a row are never touched, and if nothing is kept, every row is
    // zeroed.
    const PF_EffectWorld& world = w.World();
    const PF_LRect k = Intersect(Area(world), keep);
    const A_long bpp = w.BytesPerPixel();
    for (A_long y = 0; y < world.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(world.data) + static_cast<std::ptrdiff_t>(y) * world.rowbytes;
        const A_long v = world.origin.v + y;
        if (Empty(k) || v < k.top || v >= k.bottom) {
            std::memset(row, 0, static_cast<std::size_t>(world.width * bpp));
            continue;
        }
        std::memset(row, 0, static_cast<std::size_t>((k.left - world.origin.h) * bpp));
        const A_long right = k.right - world.origin.h;
        std::memset(row + right * bpp, 0, static_cast<std::size_t>((world.width - right) * bpp));
    }
}
}  // namespace

// The API's callbacks are plain functions; they forward to the thread's effect host.
struct AeEffectCallbacks {
    // Forwards to AeEffectHost::AddParam, which does the checking.
    static PF_Err AddParam(PF_ProgPtr, A_long index, PF_ParamDef* def) {
        return g_effect ? g_effect->AddParam(index, def) : PF_Err_BAD_CALLBACK_PARAM;
    }
    // The index must name an added parameter. The name is read at most to the array's size, and
    // the update count is what lets ShownName prefer this name over the registered one.
    static PF_Err UpdateParamUI(PF_ProgPtr, A_long index, const PF_ParamDef* def) {
        if (!g_effect || !def) return PF_Err_BAD_CALLBACK_PARAM;
        if (index < 0 || index >= g_effect->params_.Count()) return PF_Err_INVALID_INDEX;
        if (g_effect->fail_update_ui_) return g_effect->fail_update_ui_;
        AeEffectHost::ParamUi& ui = g_effect->UiSlot(index);
        ui.name.assign(def->name, strnlen(def->name, sizeof(def->name)));
        ui.ui_flags = def->ui_flags;
        ++ui.updates;
        return PF_Err_NONE;
    }
    // The call is counted before the fault is checked, so failed calls are counted too; the value
    // is stored only on success.
    static PF_Err SetNoCacheOnLoad(PF_ProgPtr, A_long available) {
        if (!g_effect) return PF_Err_BAD_CALLBACK_PARAM;
        ++g_effect->no_cache_calls_;
        if (g_effect->fail_no_cache_) return g_effect->fail_no_cache_;
        g_effect->no_cache_value_ = available;
        return PF_Err_NONE;
    }
    // Each successful call takes the next id after the last one given, and the name is stored only
    // on success.
    static A_Err Register(void*, const A_char* name, AEGP_PluginID* id) {
        if (!g_effect || !name || !id) return PF_Err_BAD_CALLBACK_PARAM;
        if (g_effect->fail_register_) return g_effect->fail_register_;
        g_effect->registered_name_ = name;
        *id = ++g_effect->registered_id_;
        return PF_Err_NONE;
    }
    // The layer is the input world: what it gives is the part inside the
    // request; at most it has the whole world.
    static PF_Err CheckoutLayer(PF_ProgPtr, A_long index, A_long, const PF_RenderRequest* request, A_long, A_long,
                                A_u_long, PF_CheckoutResult* result) {
        // Only layer 0 exists. The result is the request clipped to the input world, with the
        // whole world as the maximum, and it is remembered for CheckoutLayerPixels; the checkout
        // is counted before the fault is applied.
        if (!g_effect || !result || !request || !g_effect->render_input_) return PF_Err_BAD_CALLBACK_PARAM;
        if (index != 0) return PF_Err_INVALID_INDEX;
        ++g_effect->pre_render_checkouts_;
        if (g_effect->fail_layer_checkout_) return g_effect->fail_layer_checkout_;
        const PF_LRect whole = Area(g_effect->render_input_->World());
        result->result_rect = Intersect(whole, request->rect);
        result->max_result_rect = whole;
        g_effect->layer_result_ = result->result_rect;
        g_effect->layer_checked_out_ = true;
        return PF_Err_NONE;
    }
    // The pixels of what the pre-render's checkout promised; a layer the
    // pre-render did not check out has none to give.
    static PF_Err CheckoutLayerPixels(PF_ProgPtr, A_long checkout_id, PF_EffectWorld** pixels) {
        // Only works after a CheckoutLayer in this render. layer_part_ is rebuilt from the
        // remembered result on each call, and when layer_without_pixels_ is set the empty layer is
        // given instead.
        if (!g_effect || !pixels || !g_effect->render_input_) return PF_Err_BAD_CALLBACK_PARAM;
        if (checkout_id != 0 || !g_effect->layer_checked_out_) return PF_Err_INVALID_INDEX;
        if (g_effect->fail_layer_pixels_) return g_effect->fail_layer_pixels_;
        ++g_effect->layer_pixel_checkouts_;
        g_effect->layer_part_ = Part(*g_effect->render_input_, g_effect->layer_result_);
        *pixels = g_effect->layer_without_pixels_ ? &g_effect->empty_layer_ : &g_effect->layer_part_;
        return PF_Err_NONE;
    }
    // Counted even when it fails; the return value is the configured fault, which is zero when
    // none is set.
    static PF_Err CheckinLayerPixels(PF_ProgPtr, A_long checkout_id) {
        if (!g_effect || checkout_id != 0) return PF_Err_BAD_CALLBACK_PARAM;
        ++g_effect->layer_pixel_checkins_;
        return g_effect->fail_layer_checkin_;
    }
    // Hands out output_part_, which Render sets after the pre-render.
    static PF_Err CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output) {
        if (!g_effect || !output || !g_effect->render_output_) return PF_Err_BAD_CALLBACK_PARAM;
        if (g_effect->fail_output_) return g_effect->fail_output_;
        *output = &g_effect->output_part_;
        return PF_Err_NONE;
    }
};

// previous_ takes the current g_ui before this object replaces it, and effect_ref lets the plug-in
// hand this object back.
AeEffectHost::AeEffectHost(std::unique_ptr<AePlugin> plugin, AeHost::App app)
    : plugin_(std::move(plugin)), app_(app), host_(app), worlds_(host_), params_(host_), previous_(g_effect) {
    g_effect = this;
    host_.InData().effect_ref = reinterpret_cast<PF_ProgPtr>(this);
    host_.InData().inter.add_param = &AeEffectCallbacks::AddParam;

    param_utils_.PF_UpdateParamUI = &AeEffectCallbacks::UpdateParamUI;
    host_.AddSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2, &param_utils_);
    cache_on_load_.PF_SetNoCacheOnLoad = &AeEffectCallbacks::SetNoCacheOnLoad;
    host_.AddSuite(kPFCacheOnLoadSuite, kPFCacheOnLoadSuiteVersion1, &cache_on_load_);
    aegp_utility_.AEGP_RegisterWithAEGP = &AeEffectCallbacks::Register;
    host_.AddSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, &aegp_utility_);

    pre_render_cb_.checkout_layer = &AeEffectCallbacks::CheckoutLayer;
    smart_render_cb_.checkout_layer_pixels = &AeEffectCallbacks::CheckoutLayerPixels;
    smart_render_cb_.checkin_layer_pixels = &AeEffectCallbacks::CheckinLayerPixels;
    smart_render_cb_.checkout_output = &AeEffectCallbacks::CheckoutOutput;
    // The layer parameter goes in at index 0, ahead of any the plug-in adds during parameter
    // setup.
    AddLayerParam();
}

// Restores g_ui only if this object is still the current one.
AeEffectHost::~AeEffectHost() {
    if (g_effect == this) g_effect = previous_;
}

void AeEffectHost::AddLayerParam() {
    PF_ParamDef layer{};
    layer.param_type = PF_Param_LAYER;
    std::strcpy(layer.name, "Layer");
    params_.Add(layer);
}

// Only index -1 (append) is accepted. A set fault fails the add that would land at fail_add_index_
// and then clears itself.
PF_Err AeEffectHost::AddParam(A_long index, const PF_ParamDef* def) {
    if (!def) return PF_Err_BAD_CALLBACK_PARAM;
    if (index != -1) return PF_Err_INVALID_INDEX;  // the effects only append
    if (fail_add_code_ && params_.Count() == fail_add_index_) {
        const PF_Err err = fail_add_code_;
        fail_add_code_ = 0;  // only that one add fails
        return err;
    }
    // The host keeps its own copy: the record and every string it points to.
    PF_ParamDef copy = *def;
    // The last byte is forced to a terminator, so a name that fills the array still reads as a C
    // string.
    copy.name[sizeof(copy.name) - 1] = '\0';
    // Each string is copied into strings_ and the record is pointed at the copy, so the plug-in's
    // own buffers need not outlive the call.
    auto keep = [&](const char*& text) {
        if (!text) return;
        strings_.emplace_back(text);
        text = strings_.back().c_str();
    };
    keep(copy.u.pd.names);
    keep(copy.u.bd.label);
    keep(copy.u.button_d.label);
    params_.Add(copy);
    return PF_Err_NONE;
}

// Grows ui_ to index+1 on demand, so a record exists for any index asked; a negative index must
// not reach here.
AeEffectHost::ParamUi& AeEffectHost::UiSlot(A_long index) {
    if (static_cast<size_t>(index) >= ui_.size()) ui_.resize(static_cast<size_t>(index) + 1);
    return ui_[static_cast<size_t>(index)];
}

// A negative index gets one shared empty record instead of growing ui_.
const AeEffectHost::ParamUi& AeEffectHost::Ui(A_long index) {
    static const ParamUi none;
    return index < 0 ? none : UiSlot(index);
}

// Gives the name from the last UpdateParamUI, or if there was none, the name the parameter was
// added with.
std::string AeEffectHost::ShownName(A_long index) {
    const ParamUi& ui = Ui(index);
    if (ui.updates) return ui.name;
    const PF_ParamDef& d = params_.At(index);
    return std::string(d.name, strnlen(d.name, sizeof(d.name)));
}

void AeEffectHost::SetDownsample(PF_RationalScale x, PF_RationalScale y) {
    host_.InData().downsample_x = x;
    host_.InData().downsample_y = y;
}

// Out data is reset for each command except the two handles, so flags and messages never leak from
// one command into the next. commands_ logs every command in order, and a message is kept only
// when the plug-in sets the display flag.
PF_Err AeEffectHost::Command(PF_Cmd cmd, PF_ParamDef** params, PF_LayerDef* output, void* extra) {
    PF_OutData& out = host_.OutData();
    const PF_Handle global = out.global_data, sequence = out.sequence_data;
    out = PF_OutData{};
    out.global_data = global;
    out.sequence_data = sequence;
    commands_.push_back(cmd);
    const PF_Err err = plugin_->Entry()(cmd, &host_.InData(), &out, params, output, extra);
    // What the plug-in handed over becomes the input of the later commands.
    host_.InData().global_data = out.global_data;
    host_.InData().sequence_data = out.sequence_data;
    if (out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
        messages_.push_back({cmd, err, std::string(out.return_msg, strnlen(out.return_msg, sizeof(out.return_msg)))});
    return err;
}

PF_Err AeEffectHost::About() { return Command(PF_Cmd_ABOUT); }

// The plug-in starts global setup with no global data.
PF_Err AeEffectHost::GlobalSetup() {
    host_.OutData().global_data = nullptr;
    return Command(PF_Cmd_GLOBAL_SETUP);
}

// num_params as the plug-in reported it, kept so it can be compared with what was actually added.
PF_Err AeEffectHost::ParamsSetup() {
    const PF_Err err = Command(PF_Cmd_PARAMS_SETUP);
    reported_params_ = host_.OutData().num_params;
    return err;
}

PF_Err AeEffectHost::SequenceSetup() { return Command(PF_Cmd_SEQUENCE_SETUP); }

// Parameter values are taken at the current time.
PF_Err AeEffectHost::UpdateParamsUI() { return Command(PF_Cmd_UPDATE_PARAMS_UI, params_.Array(host_.InData().current_time)); }

// For Premiere, parameter 0 carries the input world and the output goes straight to the render
// command. Otherwise the request is the output world's whole area, at 16 bits when the deep flag
// is set and 8 otherwise.
PF_Err AeEffectHost::Render(AeWorld& input, AeWorld& output, A_long time) {
    host_.InData().current_time = time;
    render_input_ = &input;
    render_output_ = &output;
    PF_Err err;
    if (IsPremiere()) {
        PF_ParamDef** array = params_.Array(time);
        array[0]->u.ld = input.World();
        err = Command(PF_Cmd_RENDER, array, &output.World());
    } else {
        PF_PreRenderInput pre_in{};
        pre_in.output_request.rect = Area(output.World());
        pre_in.bitdepth = (output.World().world_flags & PF_WorldFlag_DEEP) ? 16 : 8;
        PF_PreRenderOutput pre_out{};
        PF_PreRenderExtra pre{&pre_in, &pre_out, &pre_render_cb_};
        // Reset so that pixels cannot be checked out on a layer from an earlier render.
        layer_checked_out_ = false;
        layer_result_ = PF_LRect{};
        err = Command(PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, &pre);
        if (pre_out.pre_render_data) ++pre_render_data_held_;
        last_result_rect_ = pre_out.result_rect;
        last_max_result_rect_ = pre_out.max_result_rect;
        // The host renders only what the effect says it produces of the request.
        const PF_LRect rendered = Intersect(pre_out.result_rect, pre_in.output_request.rect);
        last_frame_empty_ = !err && Empty(rendered);
        if (!err) {
            ClearOutside(output, rendered);
            output_part_ = Part(output, rendered);
        }
        if (!err && !last_frame_empty_) {
            PF_SmartRenderInput in{};
            in.output_request = pre_in.output_request;
            in.bitdepth = pre_in.bitdepth;
            in.pre_render_data = pre_out.pre_render_data;
            PF_SmartRenderExtra smart{&in, &smart_render_cb_};
            err = Command(PF_Cmd_SMART_RENDER, nullptr, nullptr, &smart);
        }
        // The host gives the pre-render data back through the plug-in's function.
        if (pre_out.pre_render_data && pre_out.delete_pre_render_data_func) {
            // Data with no delete function is never given back and stays counted in
            // pre_render_data_held_.
            pre_out.delete_pre_render_data_func(pre_out.pre_render_data);
            --pre_render_data_held_;
        }
    }
    // Cleared so that any checkout callback after Render returns BAD_CALLBACK_PARAM.
    render_input_ = render_output_ = nullptr;
    layer_checked_out_ = false;
    return err;
}

PF_Err AeEffectHost::SequenceSetdown() { return Command(PF_Cmd_SEQUENCE_SETDOWN); }

// Both handles are dropped so that no later command receives global data the plug-in has already
// set down.
PF_Err AeEffectHost::GlobalSetdown() {
    const PF_Err err = Command(PF_Cmd_GLOBAL_SETDOWN);
    host_.InData().global_data = nullptr;
    host_.OutData().global_data = nullptr;
    return err;
}

// layerCheckouts is pixel checkouts minus checkins, so it counts pixels still held.
AeEffectHost::Audit AeEffectHost::TakeAudit() const {
    Audit a;
    a.liveHandles = host_.LiveHandles();
    a.deviceBytes = qn_cuda::LiveDeviceBytes();
    a.paramCheckouts = params_.Outstanding();
    a.layerCheckouts = layer_pixel_checkouts_ - layer_pixel_checkins_;
    a.suitesHeld = host_.SuitesHeld();
    return a;
}
