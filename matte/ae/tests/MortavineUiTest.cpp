// The custom user interface: Make Mask buttons, the outline preview, idle.
#include "AeCustomUi.h"
#include "MatteParams.h"
#include "MortavineFixture.h"

#include <algorithm>
#include <vector>

namespace {

constexpr PF_Rect kFrame{10, 20, 200, 45};  // the control area of a button parameter

struct Ui {
    Ui() : ui(m.effect.Host()) {
        m.SetVersion(13, 8);  // requests park: what a release starts stays visible
        m.SetPopup(kParamSelect, kSelectMaskMaker);
        m.SetPopup(kParamMakeKeyframe, 1);  // the Current Frame button shows, the other hides
        EXPECT_EQ(m.effect.UpdateParamsUI(), 0);
    }
    PF_Err Send(PF_EventExtra& e) {
        PF_ParamDef** array = m.effect.Params().Array(m.In().current_time);
        return m.effect.Command(PF_Cmd_EVENT, array, nullptr, &e);
    }
    PF_EventExtra Click(A_long index, PF_Point p) { return ui.Click(PF_Window_EFFECT, PF_EA_CONTROL, index, kFrame, p); }

    MortavineInstance m;
    AeCustomUi ui;
};

TEST(MortavineUi, PressDragReleaseStartsARun) {
    struct Case {
        const char* what;
        A_long index;
        PF_Point press;
        std::vector<PF_Point> drags;  // the last one is the release
        bool taken;
        int32_t parked;
    };
    const PF_Point in{10 + 114, 20 + 19}, out{10 + 115, 20 + 5};
    const Case cases[] = {
        {"press and release inside", 25, in, {in}, true, 2},
        {"released outside", 25, in, {out, out}, true, 0},
        {"dragged back inside", 25, in, {out, in, in}, true, 2},
        {"frame but not image", 25, out, {out}, false, 0},
        {"hidden button", 31, in, {in}, false, 0},
    };
    for (const Case& c : cases) {
        Ui u;
        PF_EventExtra click = u.Click(c.index, c.press);
        ASSERT_EQ(u.Send(click), 0);
        EXPECT_EQ((click.evt_out_flags & PF_EO_HANDLED_EVENT) != 0, c.taken) << c.what;
        EXPECT_EQ(click.u.do_click.send_drag != 0, c.taken) << c.what;
        for (size_t i = 0; i < c.drags.size(); ++i) {
            PF_EventExtra drag = u.ui.Drag(click, c.drags[i], i + 1 == c.drags.size());
            ASSERT_EQ(u.Send(drag), 0);
        }
        EXPECT_EQ(u.m.Seq().nRequestType, c.parked) << c.what;
        EXPECT_EQ(u.m.Seq().buttons.bPressed, 0) << c.what;
    }
    Ui off;
    off.m.services.SetActive(false);
    PF_EventExtra click = off.Click(25, in);
    ASSERT_EQ(off.Send(click), 0);
    EXPECT_EQ(click.evt_out_flags & PF_EO_HANDLED_EVENT, 0);
}

TEST(MortavineUi, ButtonsAreDrawnPixelByPixel) {
    Ui u;
    PF_EventExtra draw = u.ui.Draw(PF_Window_EFFECT, PF_EA_CONTROL, 25, kFrame);
    ASSERT_EQ(u.Send(draw), 0);
    EXPECT_EQ(draw.evt_out_flags & PF_EO_HANDLED_EVENT, PF_EO_HANDLED_EVENT);
    const auto& paints = u.ui.Paints();
    ASSERT_EQ(paints.size(), 115u * 20u);
    const uint8_t* normal = u.m.Seq().buttons.pNormalImage[0];
    for (size_t k : {size_t{0}, size_t{3}, size_t{115 * 10 + 57}}) {
        const size_t x = k % 115, y = k / 115;
        EXPECT_EQ(paints[k].left, 10.0f + x);
        EXPECT_EQ(paints[k].top, 20.0f + y);
        EXPECT_FLOAT_EQ(paints[k].colour.red, normal[2 + k * 3] / 255.0f);
        EXPECT_EQ(paints[k].width, 1.0f);
    }
    // While pressed and inside, the pressed image.
    PF_EventExtra click = u.Click(25, {15, 25});
    ASSERT_EQ(u.Send(click), 0);
    u.ui.ClearDrawing();
    draw = u.ui.Draw(PF_Window_EFFECT, PF_EA_CONTROL, 25, kFrame);
    ASSERT_EQ(u.Send(draw), 0);
    const size_t mid = 115 * 10 + 3;  // the face, not the label
    const uint8_t* pressed = u.m.Seq().buttons.pPressedImage[0];
    EXPECT_FLOAT_EQ(u.ui.Paints().at(mid).colour.red, pressed[2 + mid * 3] / 255.0f);
    EXPECT_NE(pressed[2 + mid * 3], normal[2 + mid * 3]);
    // A hidden button is not drawn.
    u.ui.ClearDrawing();
    draw = u.ui.Draw(PF_Window_EFFECT, PF_EA_CONTROL, 31, kFrame);
    ASSERT_EQ(u.Send(draw), 0);
    EXPECT_TRUE(u.ui.Paints().empty());
}

// The host draws the control itself: the effect paints nothing and leaves
// the event unhandled.
TEST(MortavineUi, NoButtonIsDrawnWhenTheHostSaysNotTo) {
    Ui u;
    PF_EventExtra draw = u.ui.Draw(PF_Window_EFFECT, PF_EA_CONTROL, 25, kFrame);
    draw.evt_in_flags = PF_EI_DONT_DRAW;
    draw.evt_out_flags = PF_EO_HANDLED_EVENT;
    ASSERT_EQ(u.Send(draw), 0);
    EXPECT_TRUE(u.ui.Paints().empty());
    EXPECT_EQ(draw.evt_out_flags & PF_EO_HANDLED_EVENT, 0);
}

// 64 x 48, green sheet and a warm object over blocks 2..4 x 2..3 (8-pixel blocks).
void Paint(AeWorld& w) {
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool object = x >= 16 && x < 40 && y >= 16 && y < 32;
            w.P8(x, y) = object ? PF_Pixel{255, 200, 100, 50} : PF_Pixel{255, 0, 255, 0};
        }
}
void Settings(MortavineInstance& m, A_long select) {
    m.SetPopup(kParamSelect, select);
    for (A_long key : {kParamKeyColor, kParamMmKeyColor}) m.SetColor(key, {255, 0, 255, 0});
    for (A_long b : {kParamBlockSize, kParamMmBlockSize}) m.SetSlider(b, 8);
    for (A_long a : {kParamScreenArea, kParamMmScreenArea}) m.SetSlider(a, 50);
    m.SetSlider(kParamVertexCount, 8);
}

TEST(MortavineUi, AutoClipPreviewIsTheLastRendersSheetAtItsCorners) {
    Ui u;
    Settings(u.m, kSelectAutoClip);
    AeWorld in(AeWorld::Format::Argb32, 64, 48, 0, {5, 3}), out(AeWorld::Format::Argb32, 64, 48, 0, {5, 3});
    Paint(in);
    ASSERT_EQ(u.m.effect.Render(in, out, 0), 0);
    u.ui.SetLayerOffset(100, 50);
    u.ui.SetZoom(0.5);
    PF_EventExtra draw = u.ui.Draw(PF_Window_COMP);
    ASSERT_EQ(u.Send(draw), 0);
    ASSERT_EQ(u.ui.Strokes().size(), 1u);
    const auto& s = u.ui.Strokes()[0];
    ASSERT_EQ(s.size(), 5u);
    // Sheet (5, 3)..(68, 50) in the layer; +100, +50 in the composition; half size in the window.
    EXPECT_EQ(s[0].x, 53);  // 52.5 rounds up
    EXPECT_EQ(s[0].y, 27);  // 26.5
    EXPECT_EQ(s[2].x, 84);
    EXPECT_EQ(s[2].y, 50);
    EXPECT_EQ(u.ui.LivePaths(), 0);
}

TEST(MortavineUi, NegativeWindowPositionsRoundToTheNearestPixel) {
    Ui u;
    Settings(u.m, kSelectAutoClip);
    AeWorld in(AeWorld::Format::Argb32, 64, 48), out(AeWorld::Format::Argb32, 64, 48);
    Paint(in);
    ASSERT_EQ(u.m.effect.Render(in, out, 0), 0);
    u.ui.SetLayerOffset(-3.75, -0.25);
    PF_EventExtra draw = u.ui.Draw(PF_Window_LAYER);
    ASSERT_EQ(u.Send(draw), 0);
    ASSERT_EQ(u.ui.Strokes().size(), 1u);
    EXPECT_EQ(u.ui.Strokes()[0][0].x, -4);  // -3.75
    EXPECT_EQ(u.ui.Strokes()[0][0].y, 0);   // -0.25
}

TEST(MortavineUi, MaskMakerPreviewIsJudgedOnceAndShowsTheOutlines) {
    Ui u;
    u.m.SetVersion(13, 9);
    Settings(u.m, kSelectMaskMaker);
    u.m.SetPopup(kParamMmView, 1);
    AeWorld layer(AeWorld::Format::Argb32, 64, 48, 4, {5, 3});
    Paint(layer);
    u.m.effect.Params().At(kParamLayer).u.ld = layer.World();
    PF_EventExtra draw = u.ui.Draw(PF_Window_COMP);
    ASSERT_EQ(u.Send(draw), 0);
    const PreviewCacheEntry& a = u.m.Seq().previewA;
    EXPECT_EQ(a.time, 0);
    EXPECT_EQ((MatteRect{a.left, a.top, a.right, a.bottom}), (MatteRect{5, 3, 68, 50}));  // read from the world's origin
    ASSERT_TRUE(a.outlines);
    EXPECT_EQ(a.outlines->size(), 1u);
    const auto& rect = u.ui.Strokes().at(0);
    EXPECT_EQ(rect[0].x, 4);   // one window pixel out
    EXPECT_EQ(rect[2].x, 70);  // right + 1, then one more
    EXPECT_EQ(rect[2].y, 52);
    EXPECT_EQ(u.ui.Strokes().size(), 1u + 8u);  // the rectangle, then the outline after each line
    // The next draw of the frame uses the cached entry.
    const size_t made = u.m.effect.Host().HandlesMade();
    ASSERT_EQ(u.Send(draw), 0);
    EXPECT_EQ(u.m.effect.Host().HandlesMade(), made);
}

// What the host recorded, drawn for people: the button's pixels where the
// control frame puts them, the preview's outlines in the host's stroke colour.
TEST(MortavineUi, TheRecordedDrawingRendersAsAPicture) {
    Ui u;
    u.m.SetVersion(13, 9);
    Settings(u.m, kSelectMaskMaker);
    u.m.SetPopup(kParamMmView, 1);
    PF_EventExtra button = u.ui.Draw(PF_Window_EFFECT, PF_EA_CONTROL, 25, kFrame);
    ASSERT_EQ(u.Send(button), 0);
    std::vector<uint8_t> panel(130 * 45 * 4, 0);
    RgbaCanvas strip{panel, 130, 45};
    u.ui.Render(strip);
    const uint8_t* normal = u.m.Seq().buttons.pNormalImage[0];
    for (int k : {0, 115 * 10 + 57, 115 * 20 - 1}) {
        const int x = k % 115, y = k / 115;
        const uint8_t* p = &panel[((20 + y) * 130 + 10 + x) * 4];
        EXPECT_EQ(p[0], normal[2 + k * 3]) << k;
        EXPECT_EQ(p[2], normal[2 + k * 3 + 2]) << k;
    }
    EXPECT_EQ(panel[(19 * 130 + 9) * 4], 0);  // outside the frame

    AeWorld layer(AeWorld::Format::Argb32, 64, 48);
    Paint(layer);
    u.m.effect.Params().At(kParamLayer).u.ld = layer.World();
    u.ui.ClearDrawing();
    PF_EventExtra draw = u.ui.Draw(PF_Window_COMP);
    ASSERT_EQ(u.Send(draw), 0);
    std::vector<uint8_t> window(64 * 48 * 4, 0);
    RgbaCanvas comp{window, 64, 48};
    u.ui.Render(comp);
    auto stroked = [&](int x, int y) {
        return std::equal(AeCustomUi::kStrokeColour, AeCustomUi::kStrokeColour + 4, &window[(y * 64 + x) * 4]);
    };
    int outline = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) outline += stroked(x, y);
    EXPECT_GT(outline, 40);          // round the object
    EXPECT_FALSE(stroked(28, 24));  // not inside it
    EXPECT_FALSE(stroked(2, 40));   // nor on the sheet (its rectangle lies just outside the window)
}

TEST(MortavineUi, NoPreviewOnNewHostsOrWithTheEffectOffAndNoStrokesInPremiere) {
    for (int c = 0; c < 2; ++c) {
        Ui u;
        Settings(u.m, kSelectAutoClip);
        AeWorld in(AeWorld::Format::Argb32, 64, 48), out(AeWorld::Format::Argb32, 64, 48);
        Paint(in);
        ASSERT_EQ(u.m.effect.Render(in, out, 0), 0);
        if (c == 0)
            u.m.SetVersion(13, 11);
        else
            u.m.services.SetActive(false);
        PF_EventExtra draw = u.ui.Draw(PF_Window_COMP);
        ASSERT_EQ(u.Send(draw), 0);
        EXPECT_TRUE(u.ui.Paths().empty());
        EXPECT_EQ(u.m.Seq().previewA.time, -1);  // dropped
    }
    MortavineInstance m(AeHost::App::Premiere);
    m.SetVersion(13, 8);
    AeCustomUi ui(m.effect.Host());
    Settings(m, kSelectAutoClip);
    AeWorld in(AeWorld::Format::Argb32, 64, 48), out(AeWorld::Format::Argb32, 64, 48);
    Paint(in);
    m.SetTime(0);
    // Premiere renders through RENDER, which this effect leaves alone: the entry comes from the render core.
    m.Seq().previewA = {0, 1, 1, 9, 9, nullptr};
    PF_EventExtra draw = ui.Draw(PF_Window_COMP);
    ASSERT_EQ(m.effect.Command(PF_Cmd_EVENT, m.effect.Params().Array(0), nullptr, &draw), 0);
    EXPECT_EQ(ui.Paths().size(), 1u);
    EXPECT_TRUE(ui.Strokes().empty());
}

// A Mask Maker preview on a 13.9 host (drawn, requests run at once) of a
// 64 x 48 layer at the origin (5, 3), its sheet and object as `Paint` makes them.
struct MaskMakerPreview {
    MaskMakerPreview() : layer(AeWorld::Format::Argb32, 64, 48, 4, {5, 3}) {
        u.m.SetVersion(13, 9);
        Settings(u.m, kSelectMaskMaker);
        u.m.SetPopup(kParamMmView, 1);
        u.m.SetSlider(kParamMmExpandMask, 0);
        Paint(layer);
        u.m.effect.Params().At(kParamLayer).u.ld = layer.World();
    }
    PF_Err DrawAt(A_long time) {
        u.m.SetTime(time);
        u.ui.ClearDrawing();
        PF_EventExtra draw = u.ui.Draw(PF_Window_COMP);
        return u.Send(draw);
    }
    const PreviewCacheEntry& A() { return u.m.Seq().previewA; }
    const PreviewCacheEntry& B() { return u.m.Seq().previewB; }

    Ui u;
    AeWorld layer;
};

// Two frames are cached: going back to the older one draws it from its entry,
// judges nothing and leaves both entries where they are.
TEST(MortavineUi, TheOlderCachedFrameIsDrawnWithoutJudgingAgain) {
    MaskMakerPreview p;
    ASSERT_EQ(p.DrawAt(0), 0);
    const auto first = p.u.ui.Strokes();
    ASSERT_EQ(first.size(), 1u + 8u);
    ASSERT_EQ(p.DrawAt(10), 0);
    EXPECT_EQ(p.A().time, 10);
    EXPECT_EQ(p.B().time, 0);
    const size_t made = p.u.m.effect.Host().HandlesMade();
    ASSERT_EQ(p.DrawAt(0), 0);
    EXPECT_EQ(p.u.m.effect.Host().HandlesMade(), made);
    EXPECT_EQ(p.A().time, 10);
    EXPECT_EQ(p.B().time, 0);
    const auto& again = p.u.ui.Strokes();
    ASSERT_EQ(again.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k) {
        ASSERT_EQ(again[k].size(), first[k].size()) << k;
        for (size_t i = 0; i < first[k].size(); ++i) {
            EXPECT_EQ(again[k][i].x, first[k][i].x) << k << " " << i;
            EXPECT_EQ(again[k][i].y, first[k][i].y) << k << " " << i;
        }
    }
}

// At half resolution the layer's pixels are judged as they come (16-pixel
// blocks are 8 of them) and the entry keeps full-resolution layer pixels: the
// rectangle and every outline point twice the full-resolution judging of the
// same pixels with 8-pixel blocks.
TEST(MortavineUi, AReducedResolutionPreviewIsKeptInFullResolutionPixels) {
    MaskMakerPreview full;
    ASSERT_EQ(full.DrawAt(0), 0);
    ASSERT_TRUE(full.A().outlines);
    ASSERT_EQ(full.A().outlines->size(), 1u);
    const Contour outline = full.A().outlines->at(0);
    ASSERT_EQ(outline.size(), 8u);

    MaskMakerPreview half;
    half.u.m.effect.SetDownsample({1, 2}, {1, 2});
    half.u.m.SetSlider(kParamMmBlockSize, 16);
    ASSERT_EQ(half.DrawAt(0), 0);
    const PreviewCacheEntry& a = half.A();
    EXPECT_EQ((MatteRect{a.left, a.top, a.right, a.bottom}), (MatteRect{10, 6, 136, 100}));  // (5, 3)..(68, 50) twice
    ASSERT_TRUE(a.outlines);
    ASSERT_EQ(a.outlines->size(), 1u);
    const Contour& scaled = a.outlines->at(0);
    ASSERT_EQ(scaled.size(), outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        EXPECT_EQ(scaled[i].x, 2 * outline[i].x) << i;
        EXPECT_EQ(scaled[i].y, 2 * outline[i].y) << i;
    }
}

// An odd Vertex Count: each side gets the count's half and one more vertex
// joins the two sides' first points, so 9 gives the 8 of the even count after
// a vertex between the outline's first and last.
TEST(MortavineUi, AnOddVertexCountAddsTheJoiningVertex) {
    MaskMakerPreview even;
    ASSERT_EQ(even.DrawAt(0), 0);
    ASSERT_TRUE(even.A().outlines);
    const Contour eight = even.A().outlines->at(0);
    ASSERT_EQ(eight.size(), 8u);

    MaskMakerPreview odd;
    odd.u.m.SetSlider(kParamVertexCount, 9);
    ASSERT_EQ(odd.DrawAt(0), 0);
    ASSERT_TRUE(odd.A().outlines);
    const Contour& nine = odd.A().outlines->at(0);
    ASSERT_EQ(nine.size(), 9u);
    EXPECT_EQ(odd.u.ui.Strokes().size(), 1u + 9u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(nine[i + 1].x, eight[i].x) << i;
        EXPECT_EQ(nine[i + 1].y, eight[i].y) << i;
    }
    EXPECT_GT(nine[0].x, eight.front().x);
    EXPECT_LT(nine[0].x, eight.back().x);
}

}  // namespace
