/*
 * Records what an effect's custom user interface draws and builds the events that drive it. The
 * constructor fills six suite tables with the static functions of AeCustomUiCallbacks, registers
 * them with the host, and makes this object the thread's current one. The callbacks get only
 * opaque references, so they reach the object's records through g_ui. A window context serves as
 * drawing reference, supplier and surface at once, while a path reference is a heap vector of
 * points that stays tracked in paths_ until it is released. Render later replays the recorded
 * paints and strokes onto a canvas, and the event builders pass this object as refcon so the
 * coordinate callbacks use its offset, zoom and scroll.
 */
#include "AeCustomUi.h"

#include <algorithm>
#include <cmath>

namespace {
// The object whose suites are installed on this thread; nested objects chain through previous_,
// and the destructor puts the earlier one back.
thread_local AeCustomUi* g_ui = nullptr;
// Returned by the Drawbot callbacks when there is no current object, an argument is null or a path
// was not made here.
constexpr A_Err kDrawFailed = 1;
}  // namespace

// Plain functions for the suite tables, a friend of AeCustomUi so that they can reach its private
// records through g_ui or the refcon.
struct AeCustomUiCallbacks {
    using PathPoint = AeCustomUi::PathPoint;

    // One drawing reference per window; the supplier and surface are the window's too.
    static DRAWBOT_DrawRef DrawOf(PF_ContextH c) { return reinterpret_cast<DRAWBOT_DrawRef>(c); }
    // Null arguments are checked before the fault set by FailDrawingReference, and on either
    // failure *draw is left unwritten.
    static PF_Err GetDrawingReference(PF_ContextH context, DRAWBOT_DrawRef* draw) {
        if (!g_ui || !context || !draw) return PF_Err_BAD_CALLBACK_PARAM;
        if (g_ui->fail_reference_) return g_ui->fail_reference_;
        *draw = DrawOf(context);
        return 0;
    }
    static A_Err GetSupplier(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier) {
        if (!g_ui || !draw || !supplier) return kDrawFailed;
        *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(draw);
        return 0;
    }
    static A_Err GetSurface(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* surface) {
        if (!g_ui || !draw || !surface) return kDrawFailed;
        *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(draw);
        return 0;
    }
    // Only pointers still listed in paths_ are returned, so a released or foreign reference gives
    // null instead of being dereferenced; it reads g_ui unchecked, so every caller tests g_ui
    // first.
    static std::vector<PathPoint>* PathOf(DRAWBOT_PathRef path) {
        auto* p = reinterpret_cast<std::vector<PathPoint>*>(path);
        auto& live = g_ui->paths_;
        return std::find(live.begin(), live.end(), p) != live.end() ? p : nullptr;
    }
    // paths_ owns the new vector until ReleasePath or the destructor deletes it.
    static A_Err NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path) {
        if (!g_ui || !supplier || !path) return kDrawFailed;
        auto* p = new std::vector<PathPoint>;
        g_ui->paths_.push_back(p);
        *path = reinterpret_cast<DRAWBOT_PathRef>(p);
        return 0;
    }
    static A_Err ReleasePath(DRAWBOT_PathRef path) {
        if (!g_ui) return kDrawFailed;
        std::vector<PathPoint>* p = PathOf(path);
        if (!p) return kDrawFailed;
        // A copy of the points is kept before the delete, in release order, for Paths().
        g_ui->released_.push_back(*p);
        g_ui->paths_.erase(std::find(g_ui->paths_.begin(), g_ui->paths_.end(), p));
        delete p;
        return 0;
    }
    // The surface is checked only for being non-null; every surface records into the same list.
    static A_Err PaintRect(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA* colour, const DRAWBOT_RectF32* r) {
        if (!g_ui || !surface || !colour || !r) return kDrawFailed;
        g_ui->paints_.push_back({r->left, r->top, r->width, r->height, *colour});
        return 0;
    }
    static A_Err MoveTo(DRAWBOT_PathRef path, float x, float y) {
        std::vector<PathPoint>* p = g_ui ? PathOf(path) : nullptr;
        if (!p) return kDrawFailed;
        p->push_back({true, x, y});
        return 0;
    }
    // A line needs a point to start from, so LineTo on an empty path fails and MoveTo has to come
    // first.
    static A_Err LineTo(DRAWBOT_PathRef path, float x, float y) {
        std::vector<PathPoint>* p = g_ui ? PathOf(path) : nullptr;
        if (!p || p->empty()) return kDrawFailed;
        p->push_back({false, x, y});
        return 0;
    }
    // The stroke keeps a copy of the points as they are now, so later MoveTo or LineTo calls on
    // the same path do not change what was recorded.
    static PF_Err StrokePath(DRAWBOT_DrawRef draw, DRAWBOT_PathRef path, A_Boolean) {
        std::vector<PathPoint>* p = g_ui ? PathOf(path) : nullptr;
        if (!p || !draw) return PF_Err_BAD_CALLBACK_PARAM;
        if (g_ui->fail_stroke_) return g_ui->fail_stroke_;
        g_ui->strokes_.push_back(*p);
        return 0;
    }
    // 16.16 values moved and scaled, rounded to the nearest 1/65536.
    static A_long Fixed(double v) { return static_cast<A_long>(std::lround(v * 65536.0)); }
    // 16.16 fixed point is converted to double, shifted by the layer offset and rounded back, e.g.
    // x = 655360 (10.0) with layer_x_ 2.5 gives 12.5, stored as 819200.
    static PF_Err LayerToComp(void* refcon, PF_ContextH, A_long, A_long, PF_FixedPoint* pt) {
        auto* ui = static_cast<AeCustomUi*>(refcon);
        if (!ui || !pt) return PF_Err_BAD_CALLBACK_PARAM;
        pt->x = Fixed(pt->x / 65536.0 + ui->layer_x_);
        pt->y = Fixed(pt->y / 65536.0 + ui->layer_y_);
        return 0;
    }
    // Scales by the zoom and then adds the scroll, e.g. 4.0 at zoom 2 with scroll 1 gives 9.0,
    // stored as 589824.
    static PF_Err SourceToFrame(void* refcon, PF_ContextH, PF_FixedPoint* pt) {
        auto* ui = static_cast<AeCustomUi*>(refcon);
        if (!ui || !pt) return PF_Err_BAD_CALLBACK_PARAM;
        pt->x = Fixed(pt->x / 65536.0 * ui->zoom_ + ui->scroll_x_);
        pt->y = Fixed(pt->y / 65536.0 * ui->zoom_ + ui->scroll_y_);
        return 0;
    }
};

// previous_ takes the current g_ui before this object replaces it at the end. The host holds the
// addresses of the member tables, which is why the object cannot be copied.
AeCustomUi::AeCustomUi(AeHost& host) : host_(host), previous_(g_ui) {
    ui_suite_.PF_GetDrawingReference = &AeCustomUiCallbacks::GetDrawingReference;
    theme_suite_.PF_StrokePath = &AeCustomUiCallbacks::StrokePath;
    draw_suite_.GetSupplier = &AeCustomUiCallbacks::GetSupplier;
    draw_suite_.GetSurface = &AeCustomUiCallbacks::GetSurface;
    supplier_suite_.NewPath = &AeCustomUiCallbacks::NewPath;
    supplier_suite_.ReleasePath = &AeCustomUiCallbacks::ReleasePath;
    surface_suite_.PaintRect = &AeCustomUiCallbacks::PaintRect;
    path_suite_.MoveTo = &AeCustomUiCallbacks::MoveTo;
    path_suite_.LineTo = &AeCustomUiCallbacks::LineTo;
    host_.AddSuite(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, &ui_suite_);
    host_.AddSuite(kPFEffectCustomUIOverlayThemeSuite, kPFEffectCustomUIOverlayThemeSuiteVersion1, &theme_suite_);
    host_.AddSuite(kDRAWBOT_DrawSuite, kDRAWBOT_SuiteVersion1, &draw_suite_);
    host_.AddSuite(kDRAWBOT_SupplierSuite, kDRAWBOT_SuiteVersion1, &supplier_suite_);
    host_.AddSuite(kDRAWBOT_SurfaceSuite, kDRAWBOT_SuiteVersion1, &surface_suite_);
    host_.AddSuite(kDRAWBOT_PathSuite, kDRAWBOT_SuiteVersion1, &path_suite_);
    g_ui = this;
}

// Deletes any path that was never released, and restores g_ui only if this object is still the
// current one, so ending objects out of order does not undo a newer one.
AeCustomUi::~AeCustomUi() {
    for (auto* p : paths_) delete p;
    host_.RemoveSuite(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1);
    host_.RemoveSuite(kPFEffectCustomUIOverlayThemeSuite, kPFEffectCustomUIOverlayThemeSuiteVersion1);
    host_.RemoveSuite(kDRAWBOT_DrawSuite, kDRAWBOT_SuiteVersion1);
    host_.RemoveSuite(kDRAWBOT_SupplierSuite, kDRAWBOT_SuiteVersion1);
    host_.RemoveSuite(kDRAWBOT_SurfaceSuite, kDRAWBOT_SuiteVersion1);
    host_.RemoveSuite(kDRAWBOT_PathSuite, kDRAWBOT_SuiteVersion1);
    if (g_ui == this) g_ui = previous_;
}

// Paths that are still live are kept, so a plug-in holding a path reference across draws keeps
// working.
void AeCustomUi::ClearDrawing() {
    paints_.clear();
    strokes_.clear();
    released_.clear();
}

// Each channel is clamped to 0..1 and rounded to a byte, e.g. 0.5 gives 127.5, which rounds to
// 128. Rectangles are painted first and strokes are drawn over them. A segment joins each point to
// the one before it, unless the point starts a new figure.
void AeCustomUi::Render(RgbaCanvas& canvas, double pen) const {
    auto byte = [](float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    for (const Paint& p : paints_) {
        const uint8_t colour[4] = {byte(p.colour.red), byte(p.colour.green), byte(p.colour.blue), byte(p.colour.alpha)};
        canvas.FillRect(p.left, p.top, p.width, p.height, colour);
    }
    for (const auto& stroke : strokes_)
        for (size_t i = 1; i < stroke.size(); ++i)
            if (!stroke[i].move)
                canvas.StrokeSegment(stroke[i - 1].x, stroke[i - 1].y, stroke[i].x, stroke[i].y, pen, kStrokeColour);
}

// A draw event for the same window, retyped as a click.
PF_EventExtra AeCustomUi::Click(PF_WindowType window, A_long area, A_long index, PF_Rect frame, PF_Point point) {
    PF_EventExtra e = Draw(window, area, index, frame);
    e.e_type = PF_Event_DO_CLICK;
    e.u.do_click.screen_point = point;
    return e;
}

// Window, context and callbacks carry over from the click, but out flags the plug-in set on it are
// cleared.
PF_EventExtra AeCustomUi::Drag(const PF_EventExtra& click, PF_Point point, bool last) {
    PF_EventExtra e = click;
    e.e_type = PF_Event_DRAG;
    e.evt_out_flags = 0;
    e.u.do_click.screen_point = point;
    e.u.do_click.last_time = last;
    return e;
}

// The zero-initialised record leaves contextH null for any window type not listed.
PF_EventExtra AeCustomUi::Draw(PF_WindowType window, A_long area, A_long index, PF_Rect frame) {
    PF_EventExtra e{};
    e.e_type = PF_Event_DRAW;
    switch (window) {
    case PF_Window_COMP: e.contextH = &comp_; break;
    case PF_Window_LAYER: e.contextH = &layer_; break;
    case PF_Window_EFFECT: e.contextH = &effect_; break;
    case PF_Window_PREVIEW: e.contextH = &preview_; break;
    }
    e.effect_win = {index, area, frame};
    e.cbs.refcon = this;
    e.cbs.layer_to_comp = &AeCustomUiCallbacks::LayerToComp;
    e.cbs.source_to_frame = &AeCustomUiCallbacks::SourceToFrame;
    return e;
}

// An idle event reaches the composition window with a default area, index and frame.
PF_EventExtra AeCustomUi::Idle() {
    PF_EventExtra e = Draw(PF_Window_COMP);
    e.e_type = PF_Event_IDLE;
    return e;
}
