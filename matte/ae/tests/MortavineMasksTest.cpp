// The mask maker: masks and outline keyframes written into the layer.
#include "AeMaskExport.h"
#include "MatteParams.h"
#include "MortavineFixture.h"
#include "win_api.h"
#include "win_input.h"
#include "win_input_standin.h"
#include "win_standin.h"

#include <limits>
#include <string>
#include <vector>

namespace {

using Mask = AeEffectServices::Mask;

constexpr int kW = 64, kH = 48;
// A warm object over blocks 2..4 x 2..3 (8-pixel blocks) of a green sheet.
void Paint(AeWorld& w) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool object = x >= 16 && x < 40 && y >= 16 && y < 32;
            const PF_Pixel p = object ? PF_Pixel{255, 200, 100, 50} : PF_Pixel{255, 0, 255, 0};
            if (w.GetFormat() == AeWorld::Format::Argb64)
                w.P16(x, y) = {32768, static_cast<A_u_short>(p.red << 7), static_cast<A_u_short>(p.green << 7),
                               static_cast<A_u_short>(p.blue << 7)};
            else if (w.GetFormat() == AeWorld::Format::Argb128)
                w.PFloat(x, y) = {1.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
            else
                w.P8(x, y) = p;
        }
}

// An instance in Mask Maker mode on a layer of 10 frames (time step 10), the
// layer world given as its input parameter.
struct MaskRun {
    explicit MaskRun(AeWorld::Format format = AeWorld::Format::Argb32) : layer(format, kW, kH, 8) {
        Paint(layer);
        m.In().time_step = 10;
        m.In().total_time = 100;
        m.SetTime(30);
        m.SetPopup(kParamSelect, kSelectMaskMaker);
        m.SetColor(kParamMmKeyColor, {255, 0, 255, 0});
        m.SetSlider(kParamMmBlockSize, 8);
        m.SetSlider(kParamMmKeyingThreshold, 127);
        m.SetSlider(kParamMmScreenArea, 50);
        m.SetSlider(kParamMmFgObjectCount, 1);
        m.SetSlider(kParamMmExpandMask, 0);
        m.SetSlider(kParamVertexCount, 8);
        m.SetSlider(kParamStart, 0);
        m.SetSlider(kParamStop, 50);
        m.SetSlider(kParamFrameStep, 2);
        m.effect.Params().At(kParamLayer).u.ld = layer.World();
    }
    // Presses a Make Mask checkbox: 25 Current Frame, 31 Auto Keyframes.
    PF_Err Press(A_long index) {
        m.SetCheckbox(index, 1);
        return m.ChangeParam(index);
    }
    const Mask* Find(const std::string& name) const {
        for (const auto& mask : m.services.Masks())
            if (mask->name == name) return mask.get();
        return nullptr;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& b : qnwin::MessageBoxes()) texts.push_back(b.text);
        return texts;
    }

    MortavineInstance m;
    AeWorld layer;
};

const std::string kBg = "Mortavine - BG Mask", kObject1 = "Mortavine - Object Mask 1";
const std::string kCreated = "Mortavine Masks were created.";

TEST(MortavineMasks, CurrentFrameWritesTheSheetAndTheObject) {
    MaskRun r;
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{kCreated});
    EXPECT_EQ(qnwin::MessageBoxes()[0].caption, "After Effects");
    ASSERT_EQ(r.m.services.Masks().size(), 2u);
    const Mask* bg = r.Find(kBg);
    const Mask* obj = r.Find(kObject1);
    ASSERT_TRUE(bg && obj);
    EXPECT_EQ(bg->mode, AEGP_MaskMode_NONE);
    EXPECT_EQ(obj->mode, AEGP_MaskMode_ADD);
    ASSERT_EQ(bg->keys.size(), 1u);
    EXPECT_EQ(bg->keys[0].time.value, 30);
    EXPECT_FALSE(bg->keys[0].outline.open);
    // The whole frame is the sheet; grown by one pixel: -1 .. 64, -1 .. 48.
    const auto& v = bg->keys[0].outline.vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, -1);
    EXPECT_EQ(v[0].y, -1);
    EXPECT_EQ(v[2].x, 64);
    EXPECT_EQ(v[2].y, 48);
    ASSERT_EQ(obj->keys.size(), 1u);
    EXPECT_EQ(obj->keys[0].outline.vertices.size(), 8u);
    for (const AEGP_MaskVertex& p : obj->keys[0].outline.vertices) {
        EXPECT_GE(p.x, 16);
        EXPECT_LE(p.x, 40);
        EXPECT_GE(p.y, 16);
        EXPECT_LE(p.y, 32);
    }
    EXPECT_EQ(r.m.services.Cursor(), 4);
}

TEST(MortavineMasks, AutoKeyframesOverTheRange) {
    MaskRun r;
    ASSERT_EQ(r.Press(31), 0);
    EXPECT_EQ(r.Boxes().front().substr(0, 37), "Making Keyframes may take long time. ");
    EXPECT_EQ(r.Boxes().back(), kCreated);
    const Mask* bg = r.Find(kBg);
    ASSERT_TRUE(bg);
    std::vector<A_long> times;
    for (const auto& k : bg->keys) times.push_back(k.time.value);
    EXPECT_EQ(times, (std::vector<A_long>{0, 20, 40}));  // 0 % to 50 % of 100, every 2 frames of 10
    EXPECT_EQ(r.m.services.Progress(), (std::vector<std::pair<A_long, A_long>>{{0, 3}, {1, 3}, {2, 3}}));

    r.m.SetSlider(kParamStart, 60);  // after Stop: one message, nothing made
    qnwin::ClearMessageBoxes();
    ASSERT_EQ(r.Press(31), 0);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{"The \"Stop\" frame is earlier then the \"Start\" frame."});
    EXPECT_EQ(r.Find(kBg)->keys.size(), 3u);
}

TEST(MortavineMasks, QuestionsBeforeOverwritingOrReplacing) {
    MaskRun r;
    ASSERT_EQ(r.Press(25), 0);
    qnwin::ClearMessageBoxes();
    qnwin::QueueMessageBoxAnswer(IDCANCEL);
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{"Mortavine Mask already exists. Are you sure to overwrite Keyframe(s)?"});
    EXPECT_EQ(qnwin::MessageBoxes()[0].type & 0xFFF, MB_OKCANCEL | MB_DEFBUTTON2);
    qnwin::QueueMessageBoxAnswer(IDOK);
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Find(kBg)->keys.size(), 1u);  // the keyframe at the same time, written again

    r.m.SetSlider(kParamVertexCount, 12);
    r.m.services.AddMask(Mask{kObject1, AEGP_MaskMode_ADD, false, false, {}, {}});  // a second copy of a name
    qnwin::ClearMessageBoxes();
    qnwin::QueueMessageBoxAnswer(IDCANCEL);
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Boxes().at(0), "Mask Vertex Count was changed. Are you sure to delete existing Mortavine Masks?");
    EXPECT_EQ(r.m.services.Masks().size(), 3u);
    qnwin::QueueMessageBoxAnswer(IDOK);
    ASSERT_EQ(r.Press(25), 0);
    ASSERT_EQ(r.m.services.Masks().size(), 2u);  // every copy deleted, both made anew
    EXPECT_EQ(r.Find(kObject1)->keys.at(0).outline.vertices.size(), 12u);
}

// Keyframe times of another scale are the same instants when value / scale agree.
TEST(MortavineMasks, KeyframesAreComparedAcrossTimeScales) {
    MaskRun r;
    r.m.In().time_scale = 30;  // the layer's time: 30 units a second; 30 is one second
    Mask existing{kBg, AEGP_MaskMode_NONE, false, false, {}, {}};
    AeEffectServices::Outline four;
    four.vertices.resize(4);
    four.open = false;
    existing.keys.push_back({A_Time{60, 60}, four});  // one second at another scale
    r.m.services.AddMask(existing);
    qnwin::QueueMessageBoxAnswer(IDCANCEL);
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Boxes().at(0), "Mortavine Mask already exists. Are you sure to overwrite Keyframe(s)?");
}

TEST(MortavineMasks, HalfResolutionPointsAreScaledBack) {
    MaskRun r;
    r.m.effect.SetDownsample({1, 2}, {1, 2});
    r.m.SetSlider(kParamMmBlockSize, 16);  // 8-pixel blocks at half resolution
    ASSERT_EQ(r.Press(25), 0);
    const auto& v = r.Find(kBg)->keys.at(0).outline.vertices;
    EXPECT_EQ(v[0].x, -2);
    EXPECT_EQ(v[2].x, 128);
    EXPECT_EQ(v[2].y, 96);
}

TEST(MortavineMasks, AKeyReleasedDuringTheRunAborts) {
    MaskRun r;
    qnwin::SetKeyDown(0x41, true);
    r.m.services.SetProgressHook([] { qnwin::SetKeyDown(0x41, false); });
    ASSERT_EQ(r.Press(31), 0);
    EXPECT_EQ(r.Boxes().back(), "Making mask was aborted.");
    EXPECT_EQ(r.Find(kBg)->keys.size(), 1u);  // the first frame stays
    qnwin::ReleaseAllKeys();

    MaskRun old;  // a 13.8 host cannot be stopped this way
    old.m.SetVersion(13, 8);
    qnwin::SetKeyDown(0x41, true);
    old.m.services.SetProgressHook([] { qnwin::SetKeyDown(0x41, false); });
    AeWorld out(AeWorld::Format::Argb32, kW, kH);
    ASSERT_EQ(old.Press(31), 0);
    ASSERT_EQ(old.m.effect.Render(old.layer, out, 40), 0);  // a render of another frame runs the request
    EXPECT_EQ(old.Find(kBg)->keys.size(), 3u);
    qnwin::ReleaseAllKeys();
}

TEST(MortavineMasks, AProgressErrorStopsTheRunWithIt) {
    MaskRun r;
    r.m.SetVersion(13, 8);
    r.m.services.FailNth(AeEffectServices::Op::Progress, 2, 77);
    AeWorld out(AeWorld::Format::Argb32, kW, kH);
    ASSERT_EQ(r.Press(31), 0);
    EXPECT_EQ(r.m.effect.Render(r.layer, out, 40), 77);
    EXPECT_EQ(r.Boxes().back(), "Making mask was aborted.");
}

// Every failing host call of the masks stops the run with its code; nothing
// claims the masks were made and no handle is left (the fixture audits).
TEST(MortavineMasks, EveryFailingMaskCallStopsTheRun) {
    using Op = AeEffectServices::Op;
    for (Op op : {Op::EffectLayer, Op::MaskCount, Op::MaskByIndex, Op::MaskName, Op::CreateMask, Op::SetMaskName,
                  Op::SetMaskMode, Op::MaskStream, Op::StreamValue, Op::CreateVertex, Op::SetStreamValue,
                  Op::InsertKey, Op::KeyValue, Op::GetVertex, Op::SetVertex, Op::SetKeyValue}) {
        MaskRun r;
        r.m.SetVersion(13, 8);
        // Fail the last call of the kind in a clean run, so that every step before it works.
        {
            MaskRun probe;
            probe.Press(25);
            const int calls = probe.m.services.Calls(op);
            ASSERT_GT(calls, 0) << static_cast<int>(op);
            r.m.services.FailNth(op, calls, 66);
        }
        qnwin::ClearMessageBoxes();
        AeWorld out(AeWorld::Format::Argb32, kW, kH);
        ASSERT_EQ(r.Press(25), 0);
        const PF_Err err = r.m.effect.Render(r.layer, out, 40);  // another frame runs the parked request
        EXPECT_EQ(err, 66) << static_cast<int>(op);
        for (const std::string& text : r.Boxes()) EXPECT_NE(text, kCreated) << static_cast<int>(op);
    }
}

// A disposal the host reports as failed fails the run wherever it falls: in
// the questions asked of existing masks, in the search for a mask by name or
// after a keyframe is written. The run stops with the code, never claims the
// masks were made, and no handle is left (the host takes back a handle whose
// disposal failed; the fixture audits).
TEST(MortavineMasks, AFailedDisposalFailsTheRun) {
    using Op = AeEffectServices::Op;
    // A second run over masks of the first and one of the user's, at another
    // frame, its n-th call of `op` failing.
    auto secondRun = [](MaskRun& r, Op op, int n) {
        r.m.SetVersion(13, 8);
        r.m.services.AddMask(Mask{"user", AEGP_MaskMode_ADD, false, false, {}, {}});
        AeWorld out(AeWorld::Format::Argb32, kW, kH);
        EXPECT_EQ(r.Press(25), 0);
        EXPECT_EQ(r.m.effect.Render(r.layer, out, 40), 0);  // a render of another frame runs the request
        qnwin::ClearMessageBoxes();
        r.m.services.FailNth(op, n ? n : 1 << 30, 66);  // n 0: only counts the calls
        r.m.SetTime(10);
        EXPECT_EQ(r.Press(25), 0);
        return r.m.effect.Render(r.layer, out, 20);
    };
    for (Op op : {Op::DisposeStream, Op::DisposeMask, Op::DisposeValue}) {
        int calls = 0;
        {
            MaskRun probe;
            ASSERT_EQ(secondRun(probe, op, 0), 0);
            EXPECT_EQ(probe.Boxes(), std::vector<std::string>{kCreated});
            calls = probe.m.services.Calls(op);
        }
        ASSERT_GT(calls, 2) << static_cast<int>(op);
        for (int n = 1; n <= calls; ++n) {
            MaskRun r;
            EXPECT_EQ(secondRun(r, op, n), 66) << static_cast<int>(op) << " call " << n;
            for (const std::string& text : r.Boxes()) EXPECT_NE(text, kCreated) << static_cast<int>(op);
        }
    }
}

TEST(MortavineMasks, ErrorsACurrentHostWouldNotShowAreShown) {
    MaskRun r(AeWorld::Format::Argb32);
    AeWorld bgra(AeWorld::Format::Bgra32, kW, kH);
    r.m.effect.Params().At(kParamLayer).u.ld = bgra.World();
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{"An error occurred."});
    EXPECT_TRUE(r.m.services.Masks().empty());

    MaskRun noStep;
    noStep.m.In().time_step = 0;  // a step of no time would loop forever
    ASSERT_EQ(noStep.Press(31), 0);
    EXPECT_EQ(noStep.Boxes().back(), "An error occurred.");
    EXPECT_TRUE(noStep.m.services.Masks().empty());

    MaskRun noSettings;  // a first checkout that fails gives no step of 0: it ends the run
    noSettings.m.effect.Params().FailCheckout(kParamStop, PF_Err_OUT_OF_MEMORY);
    ASSERT_EQ(noSettings.Press(31), 0);
    EXPECT_EQ(noSettings.Boxes().back(), "An error occurred.");
    EXPECT_TRUE(noSettings.m.services.Masks().empty());
}

TEST(MortavineMasks, MasksReadBackAsJsonAndAsOutlines) {
    MaskRun r;
    ASSERT_EQ(r.Press(25), 0);
    const std::string json = MasksAsJson(r.m.services);
    EXPECT_NE(json.find("{\"name\":\"Mortavine - BG Mask\",\"mode\":\"none\",\"inverted\":false,\"keyframes\":["
                        "\n    {\"time\":30,\"scale\":1,\"closed\":true,\"vertices\":[[-1,-1],[64,-1],[64,48],[-1,48]]}]}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"name\":\"Mortavine - Object Mask 1\",\"mode\":\"add\""), std::string::npos);
    std::vector<uint8_t> rgba(kW * kH * 4, 0);
    DrawMaskOutlines(r.m.services, {30, 1}, rgba, kW, kH);
    auto at = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * kW + x) * 4 + 1]; };
    EXPECT_EQ(at(10, 0), 0);       // the sheet's edge lies just outside the picture
    EXPECT_EQ(at(20, 20), 0);      // inside the object, no line
    int object = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) object += rgba[(static_cast<size_t>(y) * kW + x) * 4] == 255;
    EXPECT_GT(object, 40);  // the object's outline
}

TEST(MortavineMasks, SixteenBitLayers) {
    MaskRun r(AeWorld::Format::Argb64);
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{kCreated});
    EXPECT_TRUE(r.Find(kObject1));
}

// Deep and float layers are judged through their 8-bit copy: the same picture
// at any depth makes the same masks, vertex for vertex.
TEST(MortavineMasks, DeepAndFloatLayersMakeTheMasksOfTheirEightBitCopy) {
    MaskRun eight;
    ASSERT_EQ(eight.Press(25), 0);
    const std::string expected = MasksAsJson(eight.m.services);
    ASSERT_NE(expected.find(kObject1), std::string::npos);
    for (AeWorld::Format format : {AeWorld::Format::Argb64, AeWorld::Format::Argb128}) {
        MaskRun r(format);
        ASSERT_EQ(r.Press(25), 0) << static_cast<int>(format);
        EXPECT_EQ(r.Boxes(), std::vector<std::string>{kCreated}) << static_cast<int>(format);
        EXPECT_EQ(MasksAsJson(r.m.services), expected) << static_cast<int>(format);
    }
}

// Settings from a project or a script beyond the sliders: the run makes the
// outline of the largest count the slider offers, and no more objects than it.
TEST(MortavineMasks, CountsBeyondTheSlidersAreBounded) {
    MaskRun r;
    r.m.SetSlider(kParamVertexCount, 2000000);
    r.m.SetSlider(kParamMmFgObjectCount, 1e6);
    ASSERT_EQ(r.Press(25), 0);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{kCreated});
    ASSERT_TRUE(r.Find(kObject1));
    EXPECT_EQ(r.Find(kObject1)->keys.at(0).outline.vertices.size(), 100u);
}

// A layer of 100 with frames every 10 ends with the frame at 90: no time is
// rounded past it, whether the time indicator stands beyond the layer or the
// Auto Keyframes range reaches past its end.
TEST(MortavineMasks, TimesPastTheLayersEndRoundToItsLastFrame) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        A_long button, now, total;
        double start, stop;  // percent
        std::vector<A_long> times;
    };
    const Case cases[] = {
        {"current frame at 125", 25, 125, 100, 0, 50, {90}},
        {"current frame at 96", 25, 96, 100, 0, 50, {90}},
        {"current frame at 125, layer of 95", 25, 125, 95, 0, 50, {90}},
        {"current frame at 84", 25, 84, 100, 0, 50, {80}},
        {"stop 300 %", 31, 30, 100, 0, 300, {0, 20, 40, 60, 80}},
        {"start and stop past the end", 31, 30, 100, 250, 300, {90}},
        {"stop inf", 31, 30, 100, 0, inf, {0, 20, 40, 60, 80}},
    };
    for (const Case& c : cases) {
        MaskRun r;
        r.m.In().total_time = c.total;
        r.m.SetTime(c.now);
        r.m.SetSlider(kParamStart, c.start);
        r.m.SetSlider(kParamStop, c.stop);
        ASSERT_EQ(r.Press(c.button), 0) << c.what;
        EXPECT_EQ(r.Boxes().back(), kCreated) << c.what;
        const Mask* bg = r.Find(kBg);
        ASSERT_TRUE(bg) << c.what;
        std::vector<A_long> times;
        for (const auto& k : bg->keys) times.push_back(k.time.value);
        EXPECT_EQ(times, c.times) << c.what;
    }
}

// A mask of the sheet's name that the user made without keyframes: its static
// outline is what the run's keyframe starts from, so it is checked like a
// keyframe. Only a closed outline of 4 vertices passes; any other asks before
// anything is replaced, and no keyframe ever keeps vertices of the old outline.
TEST(MortavineMasks, AStaticOutlineOfTheRunsNamesIsChecked) {
    struct Case {
        const char* what;
        size_t vertices;
        bool open, asks;
    };
    const Case cases[] = {
        {"ten vertices", 10, false, true},
        {"three vertices", 3, false, true},
        {"four vertices, open", 4, true, true},
        {"five vertices, open (four segments)", 5, true, true},
        {"four vertices, closed", 4, false, false},
    };
    const std::string changed = "Mask Vertex Count was changed. Are you sure to delete existing Mortavine Masks?";
    for (const Case& c : cases) {
        for (int answer : {IDCANCEL, IDOK}) {
            if (!c.asks && answer == IDCANCEL) continue;
            MaskRun r;
            Mask user{kBg, AEGP_MaskMode_NONE, false, false, {}, {}};
            user.value.vertices.resize(c.vertices);
            user.value.open = c.open;
            r.m.services.AddMask(user);
            if (c.asks) qnwin::QueueMessageBoxAnswer(answer);
            ASSERT_EQ(r.Press(25), 0) << c.what;
            ASSERT_FALSE(r.Boxes().empty()) << c.what;
            EXPECT_EQ(r.Boxes().front() == changed, c.asks) << c.what;
            const Mask* bg = r.Find(kBg);
            ASSERT_TRUE(bg) << c.what;
            if (answer == IDCANCEL) {  // nothing written, the user's mask as it was
                EXPECT_EQ(r.Boxes(), std::vector<std::string>{changed}) << c.what;
                EXPECT_EQ(r.m.services.Masks().size(), 1u) << c.what;
                EXPECT_TRUE(bg->keys.empty()) << c.what;
                EXPECT_EQ(bg->value.vertices.size(), c.vertices) << c.what;
                continue;
            }
            EXPECT_EQ(r.Boxes().back(), kCreated) << c.what;
            EXPECT_EQ(r.m.services.Masks().size(), 2u) << c.what;
            ASSERT_EQ(bg->keys.size(), 1u) << c.what;
            const auto& key = bg->keys[0].outline;
            EXPECT_FALSE(key.open) << c.what;
            ASSERT_EQ(key.vertices.size(), 4u) << c.what;
            EXPECT_EQ(key.vertices[0].x, -1) << c.what;
            EXPECT_EQ(key.vertices[2].x, 64) << c.what;
            EXPECT_EQ(key.vertices[2].y, 48) << c.what;
        }
    }
}

// The outline a keyframe starts from changes under a running Auto Keyframes
// run (the project's sheet mask given 10 vertices after the first frame): the
// run stops at the next frame rather than write a keyframe of 4 vertices set
// and 6 left from the other outline.
TEST(MortavineMasks, NoKeyframeIsWrittenOverAnOutlineOfAnotherCount) {
    MaskRun r;
    int reports = 0;
    r.m.services.SetProgressHook([&] {
        if (++reports == 2) r.m.services.Masks().at(0)->keys.at(0).outline.vertices.resize(10);
    });
    ASSERT_EQ(r.Press(31), 0);
    EXPECT_EQ(r.Boxes().back(), "An error occurred.");
    const Mask* bg = r.Find(kBg);
    ASSERT_TRUE(bg);
    ASSERT_EQ(bg->keys.size(), 1u);  // the frame at 0 only
    EXPECT_EQ(bg->keys[0].time.value, 0);
}

// Any mouse button that was down when the run began and comes up during it
// aborts an Auto Keyframes run at the next frame. The buttons are read as they
// are now, not from the keyboard state, which a thread busy with the run does
// not see change.
TEST(MortavineMasks, AMouseButtonReleasedDuringTheRunAborts) {
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) {
        MaskRun r;
        qnwin::SetAsyncKeyDown(button, true);
        r.m.services.SetProgressHook([button] { qnwin::SetAsyncKeyDown(button, false); });
        ASSERT_EQ(r.Press(31), 0);
        EXPECT_EQ(r.Boxes().back(), "Making mask was aborted.") << button;
        EXPECT_EQ(r.Find(kBg)->keys.size(), 1u) << button;  // the first frame stays
        qnwin::ReleaseAllKeys();
    }
    MaskRun held;  // a button held through the run is no abort
    qnwin::SetAsyncKeyDown(VK_LBUTTON, true);
    ASSERT_EQ(held.Press(31), 0);
    EXPECT_EQ(held.Boxes().back(), kCreated);
    EXPECT_EQ(held.Find(kBg)->keys.size(), 3u);
    qnwin::ReleaseAllKeys();
}

// With Language Japanese every message of a run is its Japanese text in
// Shift-JIS; messages show an OK button, questions OK and Cancel with Cancel
// the default, all topmost and task-modal.
TEST(MortavineMasks, JapaneseMessagesAndTheirBoxes) {
    constexpr UINT kMessage = 0x40000 | 0x2000;                // MB_TOPMOST | MB_TASKMODAL
    constexpr UINT kQuestion = 0x1 | 0x100 | 0x40000 | 0x2000;  // MB_OKCANCEL | MB_DEFBUTTON2 | ...
    // Mortavine Maskは既に存在します。キーフレームを上書きしますか？
    const std::string overwrite =
        "Mortavine Mask\202\315\212\371\202\311\221\266\215\335\202\265\202\334\202\267\201B\203L\201[\203t\203\214"
        "\201[\203\200\202\360\217\343\217\221\202\253\202\265\202\334\202\267\202\251\201H";
    // Mask頂点数が変更されました。既存Mortavine Maskを削除して続行しますか？
    const std::string changed =
        "Mask\222\270\223_\220\224\202\252\225\317\215X\202\263\202\352\202\334\202\265\202\275\201B\212\371\221\266"
        "Mortavine Mask\202\360\215\355\217\234\202\265\202\304\221\261\215s\202\265\202\334\202\267\202\251\201H";
    // Mask作成を中止しました
    const std::string missing = "Mask\215\354\220\254\202\360\222\206\216~\202\265\202\334\202\265\202\275";
    // Mask作成を中止しました。
    const std::string aborted = "Mask\215\354\220\254\202\360\222\206\216~\202\265\202\334\202\265\202\275\201B";
    // 複数キーフレームの作成には時間がかかります。キーフレーム作成中にキーボードのキーかマウスボタンを押すと作成を中止します。
    const std::string mayTakeLong =
        "\225\241\220\224\203L\201[\203t\203\214\201[\203\200\202\314\215\354\220\254\202\311\202\315\216\236\212\324"
        "\202\252\202\251\202\251\202\350\202\334\202\267\201B\203L\201[\203t\203\214\201[\203\200\215\354\220\254"
        "\222\206\202\311\203L\201[\203{\201[\203h\202\314\203L\201[\202\251\203}\203E\203X\203{\203^\203\223\202\360"
        "\211\237\202\267\202\306\215\354\220\254\202\360\222\206\216~\202\265\202\334\202\267\201B";
    // 「終了」フレームを「開始」以上の値に設定してください。
    const std::string stopBeforeStart =
        "\201u\217I\227\271\201v\203t\203\214\201[\203\200\202\360\201u\212J\216n\201v\210\310\217\343\202\314\222l"
        "\202\311\220\335\222\350\202\265\202\304\202\255\202\276\202\263\202\242\201B";
    // Mortavine Maskを作成しました。
    const std::string created = "Mortavine Mask\202\360\215\354\220\254\202\265\202\334\202\265\202\275\201B";

    struct Box {
        std::string text;
        UINT type;
        bool operator==(const Box& o) const { return text == o.text && type == o.type; }
    };
    auto boxes = [] {
        std::vector<Box> all;
        for (const auto& b : qnwin::MessageBoxes()) {
            EXPECT_EQ(b.caption, "After Effects");
            all.push_back({b.text, b.type});
        }
        return all;
    };
    auto japanese = [](MaskRun& r) { r.m.SetPopup(kParamLanguage, 2); };

    {
        MaskRun r;
        japanese(r);
        ASSERT_EQ(r.Press(31), 0);
        EXPECT_EQ(boxes(), (std::vector<Box>{{mayTakeLong, kMessage}, {created, kMessage}}));
    }
    {
        MaskRun r;
        japanese(r);
        r.m.SetSlider(kParamStart, 60);
        ASSERT_EQ(r.Press(31), 0);
        EXPECT_EQ(boxes(), (std::vector<Box>{{stopBeforeStart, kMessage}}));
    }
    {
        MaskRun r;
        japanese(r);
        ASSERT_EQ(r.Press(25), 0);
        qnwin::ClearMessageBoxes();
        qnwin::QueueMessageBoxAnswer(IDOK);
        ASSERT_EQ(r.Press(25), 0);
        EXPECT_EQ(boxes(), (std::vector<Box>{{overwrite, kQuestion}, {created, kMessage}}));
        r.m.SetSlider(kParamVertexCount, 12);
        qnwin::ClearMessageBoxes();
        qnwin::QueueMessageBoxAnswer(IDCANCEL);
        ASSERT_EQ(r.Press(25), 0);
        EXPECT_EQ(boxes(), (std::vector<Box>{{changed, kQuestion}}));
    }
    {
        MaskRun r;
        japanese(r);
        r.m.effect.Params().At(kParamLayer).u.ld.data = nullptr;  // no pixels at the frame
        ASSERT_EQ(r.Press(25), 0);
        EXPECT_EQ(boxes(), (std::vector<Box>{{missing, kMessage}}));
    }
    {
        MaskRun r;
        japanese(r);
        qnwin::SetKeyDown(0x41, true);
        r.m.services.SetProgressHook([] { qnwin::SetKeyDown(0x41, false); });
        ASSERT_EQ(r.Press(31), 0);
        EXPECT_EQ(boxes(), (std::vector<Box>{{mayTakeLong, kMessage}, {aborted, kMessage}}));
        qnwin::ReleaseAllKeys();
    }
}

// On a host before 13.9 the request is parked and a render asked for; when
// the host reported a failure while the effect was looked up, no render is
// asked for (the next render still runs the parked request).
TEST(MortavineMasks, ARenderIsRequestedOnlyAfterASuccessfulEffectQuery) {
    for (bool fails : {false, true}) {
        MaskRun r;
        r.m.SetVersion(13, 8);
        if (fails) r.m.services.FailNth(AeEffectServices::Op::DisposeEffect, 1, 66);
        ASSERT_EQ(r.Press(25), 0);
        EXPECT_EQ(r.m.Seq().nRequestType, 2) << fails;
        EXPECT_EQ(r.m.Seq().bRequestPending, 1) << fails;
        EXPECT_EQ(r.m.services.RenderRequests(), fails ? 0 : 1);
    }
}

}  // namespace
