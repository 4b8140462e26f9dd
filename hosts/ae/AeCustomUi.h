// The windows of the host as an effect's custom user interface sees them: the
// composition, layer and effect-controls windows with their drawing, and the
// events the host sends into them. Installs "PF Effect Custom UI Suite" 1,
// "PF Effect Custom UI Overlay Theme Suite" 1 and the four Drawbot suites;
// every rectangle painted, path built and stroke drawn is recorded, and the
// coordinate callbacks map layer pixels to
// the window: the layer sits at an offset in the composition, which the window
// shows at a zoom.
#pragma once
#include "AEGP_Suites.h"
#include "AeHost.h"
#include "AeRaster.h"

#include <cstdint>
#include <vector>

class AeCustomUi {
public:
    explicit AeCustomUi(AeHost& host);
    ~AeCustomUi();
    AeCustomUi(const AeCustomUi&) = delete;
    AeCustomUi& operator=(const AeCustomUi&) = delete;

    // ---- coordinates ----
    // The layer's top-left pixel in the composition, and the window's zoom
    // (window pixels per composition pixel) and scroll.
    void SetLayerOffset(double x, double y) { layer_x_ = x, layer_y_ = y; }
    void SetZoom(double zoom, double scroll_x = 0, double scroll_y = 0) { zoom_ = zoom, scroll_x_ = scroll_x, scroll_y_ = scroll_y; }

    // ---- events ----
    PF_EventExtra Click(PF_WindowType window, A_long area, A_long index, PF_Rect frame, PF_Point point);
    // A drag of the click in `click`: the pointer at `point`, `last` when the button goes up.
    PF_EventExtra Drag(const PF_EventExtra& click, PF_Point point, bool last);
    PF_EventExtra Draw(PF_WindowType window, A_long area = 0, A_long index = 0, PF_Rect frame = {});
    PF_EventExtra Idle();

    // ---- what was drawn ----
    struct Paint {
        float left, top, width, height;
        DRAWBOT_ColorRGBA colour;
    };
    struct PathPoint {
        bool move;  // starts a new figure
        float x, y;
    };
    const std::vector<Paint>& Paints() const { return paints_; }
    // Each stroke: the points of its path at the time.
    const std::vector<std::vector<PathPoint>>& Strokes() const { return strokes_; }
    // Every path made, as it was when released, in order.
    const std::vector<std::vector<PathPoint>>& Paths() const { return released_; }
    int LivePaths() const { return static_cast<int>(paths_.size()); }
    void ClearDrawing();
    // The host's colour for the paths an effect strokes over its windows.
    static constexpr uint8_t kStrokeColour[4] = {255, 230, 60, 255};
    // What was drawn, over a picture of the window: every painted rectangle in
    // its colour, then every stroked path in the stroke colour with a pen
    // `pen` window pixels wide.
    void Render(RgbaCanvas& canvas, double pen = 1) const;

    // ---- faults ----
    void FailDrawingReference(PF_Err code) { fail_reference_ = code; }
    void FailStroke(PF_Err code) { fail_stroke_ = code; }

private:
    friend struct AeCustomUiCallbacks;

    AeHost& host_;
    PF_ContextRecord comp_{PF_Window_COMP}, layer_{PF_Window_LAYER}, effect_{PF_Window_EFFECT},
        preview_{PF_Window_PREVIEW};
    double layer_x_ = 0, layer_y_ = 0, zoom_ = 1, scroll_x_ = 0, scroll_y_ = 0;
    std::vector<Paint> paints_;
    std::vector<std::vector<PathPoint>> strokes_, released_;
    std::vector<std::vector<PathPoint>*> paths_;
    PF_Err fail_reference_ = 0, fail_stroke_ = 0;

    PF_EffectCustomUISuite1 ui_suite_{};
    PF_EffectCustomUIOverlayThemeSuite1 theme_suite_{};
    DRAWBOT_DrawbotSuite1 draw_suite_{};
    DRAWBOT_SupplierSuite1 supplier_suite_{};
    DRAWBOT_SurfaceSuite1 surface_suite_{};
    DRAWBOT_PathSuite1 path_suite_{};
    AeCustomUi* previous_;
};
