// Events of the custom user interface: the Make Mask buttons in the effect
// controls, the sheet rectangle and object outlines over the composition and
// layer windows, and the idle event that forces a parked request's render.
#include "JudgeBGArea.h"
#include "Mortavine.h"
#include "MortavineStrings.h"

#include <cmath>
#include <mutex>

namespace qn_mortavine {
namespace {

// Prefers the input's sequence handle and falls back to the output's, so each handler finds the
// record whichever side the host filled in.
PF_Handle SequenceHandle(PF_InData* in, PF_OutData* out) {
    return in->sequence_data ? in->sequence_data : out->sequence_data;
}

// The effect's on/off flag; `err` keeps the first failure of getting or
// giving back the effect handle.
bool EffectActive(PF_InData* in, SuiteHandler& suites, A_Err& err) {
    // PluginIdOf throws when there is no global data; an effect handle once obtained is always
    // disposed below.
    const AEGP_PluginID id = PluginIdOf(in, suites);
    auto* pfi = suites.Acquire<AEGP_PFInterfaceSuite1>(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    auto* effects = suites.Acquire<AEGP_EffectSuite2>(kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    AEGP_EffectRefH effect = nullptr;
    AEGP_EffectFlags flags = 0;
    err = pfi->AEGP_GetNewEffectForEffect(id, in->effect_ref, &effect);
    if (!err) {
        // A failed flag query reads as an inactive effect and is not put into err.
        if (effects->AEGP_GetEffectFlags(effect, &flags)) flags = 0;
        err = effects->AEGP_DisposeEffect(effect);
    }
    return (flags & AEGP_EffectFlags_ACTIVE) != 0;
}

// Hits only a shown button, in the effect controls window, in the control area of that button's
// own parameter; the box is the normal image's size from the control frame's top-left corner, both
// edges included.
bool HitTestButton(int i, const MakeMaskButtonTable& table, const PF_EventExtra* e) {
    if (table.bHidden[i] || !e->contextH || e->contextH->w_type != PF_Window_EFFECT ||
        e->effect_win.area != PF_EA_CONTROL || e->effect_win.index != table.nParamIndex[i])
        return false;
    const PF_Rect& frame = e->effect_win.current_frame;
    // The image's first two bytes are its width and height, so a button is at most 255 pixels on a
    // side; with left 10 and width 100, h from 10 to 109 hits.
    const A_long w = table.pNormalImage[i][0], h = table.pNormalImage[i][1];
    const PF_Point p = e->u.do_click.screen_point;
    return p.h >= frame.left && p.h <= frame.left + w - 1 && p.v >= frame.top && p.v <= frame.top + h - 1;
}

// A click on an inactive effect stays unhandled. Otherwise the first button under the point
// becomes the pressed one, pointer inside, and the host is asked for drag events so OnButtonDrag
// can follow the press to its release.
PF_Err OnButtonClick(PF_InData* in, PF_OutData* out, PF_EventExtra* e) {
    SuiteHandler suites(SuiteAccess(in));
    A_Err err = 0;
    if (!EffectActive(in, suites, err)) return PF_Err_NONE;  // left to the host
    SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), SequenceHandle(in, out));
    MatteSequenceData* seq = lock.Get();
    if (!seq) return err;
    MakeMaskButtonTable& b = seq->buttons;
    // Both bounds keep a damaged count from reading past the table's arrays.
    for (int i = 0; i < b.nCount && i < MakeMaskButtonTable::kCapacity; ++i)
        if (HitTestButton(i, b, e)) {
            b.nPressedIndex = i;
            b.bInside = 1;
            b.bPressed = 1;
            e->u.do_click.send_drag = 1;
            e->evt_out_flags |= PF_EO_HANDLED_EVENT;
            break;
        }
    return err;
}

// Follows a press: `released` when the button went up inside the button.
void TrackButtonPress(bool& released, A_long& paramIndex, MakeMaskButtonTable& b, const PF_EventExtra* e) {
    // Both outputs start cleared so every early return reports no release.
    released = false;
    paramIndex = 0;
    if (!b.bPressed) return;
    // The last drag event ends the press; the button fires only if the event before left the
    // pointer inside, so letting go after dragging out cancels the run.
    if (e->u.do_click.last_time) {
        b.bPressed = 0;
        if (b.bInside) {
            released = true;
            paramIndex = b.nParamIndex[b.nPressedIndex];
        }
        return;
    }
    // Between press and release bInside follows the pointer for DrawButton's choice of image; a
    // button hidden meanwhile counts as outside.
    b.bInside = HitTestButton(b.nPressedIndex, b, e);
}

void OnButtonDrag(PF_InData* in, PF_OutData* out, PF_EventExtra* e) {
    SuiteHandler suites(SuiteAccess(in));
    bool released = false;
    A_long index = 0;
    {
        // The lock lives only in this block, so the record is no longer locked when
        // RequestMakeLayerMasks runs below.
        SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2),
                          SequenceHandle(in, out));
        MatteSequenceData* seq = lock.Get();
        if (!seq) return;
        // A pressed index outside the table cancels the press before TrackButtonPress uses it to
        // index nParamIndex.
        if (seq->buttons.nPressedIndex < 0 || seq->buttons.nPressedIndex >= seq->buttons.nCount) seq->buttons.bPressed = 0;
        TrackButtonPress(released, index, seq->buttons, e);
    }
    // Parameter 31 is the Auto Keyframes button; a release on the other, 25, asks for the current
    // frame.
    if (released) RequestMakeLayerMasks(index == 31 ? kRequestAutoKeyframes : kRequestCurrentFrame, in, out);
}

struct DrawbotSuites {
    const DRAWBOT_DrawbotSuite1* draw = nullptr;
    const DRAWBOT_SupplierSuite1* supplier = nullptr;
    const DRAWBOT_SurfaceSuite1* surface = nullptr;
    const DRAWBOT_PathSuite1* path = nullptr;
};

// Each suite is tried only after the one before it came, so a non-null path means all four are
// there; on any gap the error flag and message are set.
PF_Err AcquireDrawbotSuites(PF_InData* in, PF_OutData* out, SuiteHandler& suites, DrawbotSuites& d) {
    d.draw = static_cast<const DRAWBOT_DrawbotSuite1*>(suites.TryAcquire(kDRAWBOT_DrawSuite, kDRAWBOT_SuiteVersion1));
    if (d.draw)
        d.supplier = static_cast<const DRAWBOT_SupplierSuite1*>(
            suites.TryAcquire(kDRAWBOT_SupplierSuite, kDRAWBOT_SuiteVersion1));
    if (d.supplier)
        d.surface =
            static_cast<const DRAWBOT_SurfaceSuite1*>(suites.TryAcquire(kDRAWBOT_SurfaceSuite, kDRAWBOT_SuiteVersion1));
    if (d.surface)
        d.path = static_cast<const DRAWBOT_PathSuite1*>(suites.TryAcquire(kDRAWBOT_PathSuite, kDRAWBOT_SuiteVersion1));
    if (d.path) return PF_Err_NONE;
    out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    if (in->utils && in->utils->ansi.sprintf) in->utils->ansi.sprintf(out->return_msg, "Not able to acquire AEFX Suite.");
    return PF_Err_BAD_CALLBACK_PARAM;
}

// The handled flag is cleared first, so every early return leaves the event to the host; only a
// completed paint marks it handled.
PF_Err DrawButton(PF_InData* in, PF_OutData* out, PF_EventExtra* e) {
    e->evt_out_flags &= ~PF_EO_HANDLED_EVENT;
    if ((e->evt_in_flags & PF_EI_DONT_DRAW) || e->effect_win.area != PF_EA_CONTROL) return PF_Err_NONE;
    SuiteHandler suites(SuiteAccess(in));
    SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), SequenceHandle(in, out));
    MatteSequenceData* seq = lock.Get();
    if (!seq) return PF_Err_NONE;
    const MakeMaskButtonTable& b = seq->buttons;
    // Finds the button whose parameter is the control being drawn; a control of no button, or a
    // hidden one, is not drawn here.
    int i = 0;
    while (i < b.nCount && i < MakeMaskButtonTable::kCapacity && b.nParamIndex[i] != e->effect_win.index) ++i;
    if (i >= b.nCount || i >= MakeMaskButtonTable::kCapacity || b.bHidden[i]) return PF_Err_NONE;
    // The pressed image shows only while this very button is held with the pointer over it.
    const uint8_t* image = b.bPressed && b.nPressedIndex == i && b.bInside ? b.pPressedImage[i] : b.pNormalImage[i];

    auto* ui = suites.Acquire<PF_EffectCustomUISuite1>(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1);
    DrawbotSuites d;
    if (PF_Err err = AcquireDrawbotSuites(in, out, suites, d)) return err;
    DRAWBOT_DrawRef draw = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    if (PF_Err err = ui->PF_GetDrawingReference(e->contextH, &draw)) return err;
    if (A_Err err = d.draw->GetSurface(draw, &surface)) return err;
    // After the two size bytes come width times height RGB triples row by row, each painted as an
    // opaque one-pixel rectangle at the frame corner plus (x, y); for width 100, pixel (2, 1)
    // starts at byte 2 + (1·100 + 2)·3 = 308.
    const int w = image[0], h = image[1];
    const float left = static_cast<float>(e->effect_win.current_frame.left),
                top = static_cast<float>(e->effect_win.current_frame.top);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = image + 2 + (static_cast<size_t>(y) * w + x) * 3;
            const DRAWBOT_ColorRGBA colour{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1.0f};
            const DRAWBOT_RectF32 rect{left + x, top + y, 1, 1};
            if (A_Err err = d.surface->PaintRect(surface, &colour, &rect)) return err;
        }
    e->evt_out_flags |= PF_EO_HANDLED_EVENT;
    return PF_Err_NONE;
}

// A layer pixel in the window: 16.16 through the host's transforms, rounded
// to the nearest window pixel on both sides of zero.
PF_Err LayerToFramePoint(float& fx, float& fy, double x, double y, PF_InData* in, const PF_EventExtra* e) {
    // Into 16.16 fixed point with rounding, so 10.25 becomes 671744; then layer to composition at
    // the current time, then source to window. A failing transform returns and leaves fx and fy as
    // they were.
    PF_FixedPoint p{static_cast<A_long>(std::lround(x * 65536.0)), static_cast<A_long>(std::lround(y * 65536.0))};
    if (PF_Err err = e->cbs.layer_to_comp(e->cbs.refcon, e->contextH, in->current_time, in->time_scale, &p)) return err;
    if (PF_Err err = e->cbs.source_to_frame(e->cbs.refcon, e->contextH, &p)) return err;
    // An arithmetic shift floors, so a point at -0.5 goes to 0 and -1.5 to -1, as on the positive side.
    fx = static_cast<float>((int64_t{p.x} + 32768) >> 16);
    fy = static_cast<float>((int64_t{p.y} + 32768) >> 16);
    return PF_Err_NONE;
}

// The sheet rectangle and the object outlines of the current frame with the
// settings checked out with the layer; scaled to full-resolution layer pixels.
void ComputePreviewOutlines(MatteRect& rect, ContourList& list, const CMortavineParams& p, PF_InData* in,
                            PF_OutData* out) {
    // Starts with right below left, which EntryFor treats as no preview, and with an empty list.
    rect = {0, 0, -1, -1};
    list.clear();
    uint8_t key[4];
    KeyColorBytes(p.values.mmKeyColor, key);
    const PF_LayerDef& layer = p.values.inputLayer;
    // The layer's area in its own coordinates, both ends included: origin (0, 0) with width 1920
    // gives right 1919.
    const PF_LRect area{layer.origin.h, layer.origin.v, layer.origin.h + layer.width - 1,
                        layer.origin.v + layer.height - 1};
    CAEMemBYTE image(in);
    image.Alloc32bit(area);
    image.CopyFromWorld(layer, layer.origin.h, layer.origin.v, in, out);
    image.SetKeyColorAlpha(key);

    // Judged on a copy whose Select is forced to Mask Maker, whatever the checked-out Select
    // holds; p is left as it was.
    MatteParamValues judged = p.values;
    judged.select = kSelectMaskMaker;
    CJudgeBGAreaForPicWithBGSheet judge;
    CDividedLayer expanded(in), labels(in);
    SheetRect sheet{};
    LabelCountList counts;
    judge.JudgeBackground(expanded, sheet, labels, counts, image, judged, in);

    // Values judged at reduced resolution are scaled by den/num and rounded half up: at a
    // downsample of 1/2, 101 becomes 202. A zero part in either ratio leaves them unscaled.
    const PF_RationalScale dx = in->downsample_x, dy = in->downsample_y;
    const bool scaled = dx.num && dx.den && dy.num && dy.den;
    auto sx = [&](int32_t v) { return scaled ? TruncToInt32(std::floor(double(v) * dx.den / dx.num + 0.5)) : v; };
    auto sy = [&](int32_t v) { return scaled ? TruncToInt32(std::floor(double(v) * dy.den / dy.num + 0.5)) : v; };
    const MatteRect px = SheetRectInPixels(expanded, sheet);
    rect = {sx(px.left), sy(px.top), sx(px.right), sy(px.bottom)};

    // At most mmFgObjectCount objects, a negative count meaning none. Each side gets half the
    // vertices rounded down, so 9 gives 4 per side with the odd flag set for the merge; an object
    // with a side that fails to trace is left out.
    const int32_t vertices = p.values.vertexCount;
    for (size_t i = 0; i < counts.size() && i < static_cast<size_t>(std::max(p.values.mmFgObjectCount, 0)); ++i) {
        bool failed = false;
        Contour left, right, outline;
        judge.TraceObjectSide(failed, left, kSideDirLeft, vertices / 2, labels, counts[i].first);
        if (!failed) judge.TraceObjectSide(failed, right, kSideDirRight, vertices / 2, labels, counts[i].first);
        if (failed) continue;
        MergeOutlineSides(outline, left, right, vertices % 2 != 0);
        for (MattePoint& pt : outline) pt = {sx(pt.x), sy(pt.y)};
        list.push_back(std::move(outline));
    }
}

bool EntryFor(const PreviewCacheEntry& e, A_long time) { return e.time != -1 && e.right >= e.left && e.time == time; }

// The effect controls window draws only the buttons and drops their error. Elsewhere, failures in
// getting the drawing reference or supplier are kept in result and skip the drawing, yet the
// preview cache is still dropped or updated below.
PF_Err DrawControlsAndPreview(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* e) {
    if (!e->contextH) return PF_Err_BAD_CALLBACK_PARAM;
    if (e->contextH->w_type == PF_Window_EFFECT) {
        DrawButton(in, out, e);
        return PF_Err_NONE;
    }
    SuiteHandler suites(SuiteAccess(in));
    DrawbotSuites d;
    PF_Err result = AcquireDrawbotSuites(in, out, suites, d);
    if (result) return result;
    auto* ui = suites.Acquire<PF_EffectCustomUISuite1>(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1);
    DRAWBOT_DrawRef draw = nullptr;
    DRAWBOT_SupplierRef supplier = nullptr;
    result = ui->PF_GetDrawingReference(e->contextH, &draw);
    if (!result && draw) result = d.draw->GetSupplier(draw, &supplier);
    A_Err effectErr = 0;
    const bool active = EffectActive(in, suites, effectErr);
    if (!result) result = effectErr;

    SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), SequenceHandle(in, out));
    MatteSequenceData* seq = lock.Get();
    if (!seq) return result;
    // An inactive effect, or a host at 13.11 or later, draws no preview: the record's entries go
    // through DropPreviews and the event stays unhandled.
    if (!active || DrawsNoPreview(in)) {
        DropPreviews(*seq);
        return PF_Err_NONE;
    }
    CMortavineParams values(in);
    values.ReadFromParams(params);
    const PF_WindowType window = e->contextH->w_type;
    if (window != PF_Window_COMP && window != PF_Window_LAYER) return result;

    // The preview entries stay locked while they are read and drawn: a render on
    // another thread replaces them only after this draw.
    std::unique_lock<std::mutex> guard(PreviewMutex());
    // Entry A is checked before B. On a miss only Mask Maker with View 1 judges a new entry;
    // anything else draws nothing.
    const bool maskMaker = values.values.select == kSelectMaskMaker;
    const PreviewCacheEntry* entry = nullptr;
    if (EntryFor(seq->previewA, in->current_time))
        entry = &seq->previewA;
    else if (EntryFor(seq->previewB, in->current_time))
        entry = &seq->previewB;
    else if (maskMaker && values.values.mmView == 1) {
        guard.unlock();  // the judging takes its time; the entries are replaced under the lock again
        CMortavineParams frame(in);
        bool missing = false;
        // A failed checkout or a missing input draws nothing and reports no error.
        if (frame.Checkout(missing, in->current_time, true) || missing) return PF_Err_NONE;
        MatteRect rect{};
        // The list is owned by the entry it goes into; if judging throws it is deleted here before
        // the throw goes on.
        auto* list = new ContourList;
        try {
            ComputePreviewOutlines(rect, *list, frame, in, out);
        } catch (...) {
            delete list;
            throw;
        }
        frame.Checkin();
        guard.lock();
        // Two entries: B's outlines are freed, A moves to B and the new frame takes A, so the two
        // most recently judged frames stay.
        delete seq->previewB.outlines;
        seq->previewB = seq->previewA;
        seq->previewA = {in->current_time, rect.left, rect.top, rect.right, rect.bottom, list};
        entry = &seq->previewA;
    } else {
        return PF_Err_NONE;
    }

    // Premiere gets no theme suite, so paths are built but never stroked there.
    const bool premiere = in->appl_id == PF_APPL_ID_PREMIERE;
    auto* theme = premiere ? nullptr
                           : suites.Acquire<PF_EffectCustomUIOverlayThemeSuite1>(
                                 kPFEffectCustomUIOverlayThemeSuite, kPFEffectCustomUIOverlayThemeSuiteVersion1);
    // In Mask Maker right and bottom grow by one to enclose the last pixel, so columns 10 to 19
    // span 10 to 20; after the transform the top-left corner moves by -1 and the bottom-right by
    // +1 window pixel.
    double right = entry->right, bottom = entry->bottom;
    if (maskMaker) right += 1, bottom += 1;
    const double cx[4] = {double(entry->left), right, right, double(entry->left)};
    const double cy[4] = {double(entry->top), double(entry->top), bottom, bottom};
    float fx[4] = {}, fy[4] = {};
    // The transforms stop at the first failure, and any failure skips the drawing below.
    for (int k = 0; k < 4 && !result; ++k) result = LayerToFramePoint(fx[k], fy[k], cx[k], cy[k], in, e);
    if (maskMaker) {
        const float ox[4] = {-1, 1, 1, -1}, oy[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) fx[k] += ox[k], fy[k] += oy[k];
    }
    if (supplier && !result) {
        DRAWBOT_PathRef path = nullptr;
        result = d.supplier->NewPath(supplier, &path);
        if (!result) {
            result = d.path->MoveTo(path, fx[0], fy[0]);
            for (int k : {1, 2, 3, 0})
                if (!result) result = d.path->LineTo(path, fx[k], fy[k]);
            if (!result && theme) result = theme->PF_StrokePath(draw, path, 0);
            d.supplier->ReleasePath(path);
        }
    }
    if (maskMaker && params[kParamMmView]->u.pd.value == 1 && entry->outlines && supplier && !result) {
        DRAWBOT_PathRef path = nullptr;
        result = d.supplier->NewPath(supplier, &path);
        if (!result) {
            for (const Contour& c : *entry->outlines) {
                // Contours under two points are skipped, and after a failure so is every later
                // one; all contours share one path.
                if (c.size() < 2 || result) continue;
                float x = 0, y = 0;
                result = LayerToFramePoint(x, y, c[0].x, c[0].y, in, e);
                if (!result) result = d.path->MoveTo(path, x, y);
                // k runs up to the size and k modulo the size wraps the last segment to point 0,
                // so three points draw lines to 1, 2 and 0.
                for (size_t k = 1; k <= c.size() && !result; ++k) {
                    const MattePoint& pt = c[k % c.size()];  // back to the first point at the end
                    result = LayerToFramePoint(x, y, pt.x, pt.y, in, e);
                    if (!result) result = d.path->LineTo(path, x, y);
                    if (!result && theme) result = theme->PF_StrokePath(draw, path, 0);
                }
            }
            d.supplier->ReleasePath(path);
        }
    }
    // Marked handled even when drawing failed; the error still goes back.
    e->evt_out_flags |= PF_EO_HANDLED_EVENT;
    return result;
}

// Hosts before 13.9 run a parked mask request in a render; the idle event
// forces the render of the request's frame.
void OnIdle(PF_InData* in, PF_OutData* out, PF_EventExtra* extra) {
    // From 13.9 on requests run at once, so idle only marks the event handled. Earlier hosts take
    // the parked request out of the record on each idle; only one parked for the current time
    // forces a rerender, and one for any other time is cleared without one.
    if (RunsMasksAtOnce(in)) {
        extra->evt_out_flags |= PF_EO_HANDLED_EVENT;
        return;
    }
    SuiteHandler suites(SuiteAccess(in));
    SequenceLock lock(suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2), SequenceHandle(in, out));
    MatteSequenceData* seq = lock.Get();
    if (!seq) return;
    const int32_t time = seq->nRequestTime;
    seq->bRequestPending = 0;
    seq->nRequestTime = -1;
    if (time == in->current_time) {
        out->out_flags |= PF_OutFlag_FORCE_RERENDER;
        extra->evt_out_flags |= PF_EO_HANDLED_EVENT;
    }
}
}  // namespace

// Clicks and drags drive the Make Mask buttons, draws need the parameter array and idle serves
// parked requests; other events are ignored, and drag and idle report no error of their own.
PF_Err HandleEvent(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef*, PF_EventExtra* extra) {
    if (!extra) return PF_Err_BAD_CALLBACK_PARAM;
    switch (extra->e_type) {
    case PF_Event_DO_CLICK: return OnButtonClick(in, out, extra);
    case PF_Event_DRAG: OnButtonDrag(in, out, extra); return PF_Err_NONE;
    case PF_Event_DRAW: return params ? DrawControlsAndPreview(in, out, params, extra) : PF_Err_BAD_CALLBACK_PARAM;
    case PF_Event_IDLE: OnIdle(in, out, extra); return PF_Err_NONE;
    default: return PF_Err_NONE;
    }
}

}  // namespace qn_mortavine
