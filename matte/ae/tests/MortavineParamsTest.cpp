// The parameter list, its language, the hidden groups and parameter changes.
#include "MortavineFixture.h"
#include "win_standin.h"

#include <set>
#include <string>

namespace {

// Returns the Shift JIS bytes unchanged, so the expected shown names compare byte for byte with
// what the effect sets; no conversion is done.
std::string Japanese(const char* shiftJis) { return shiftJis; }

TEST(MortavineParams, TheListAsDeclared) {
    MortavineInstance m;
    AeEffectHost& e = m.effect;
    EXPECT_EQ(e.ReportedCount(), 35);
    // ASSERT rather than EXPECT: every Declared(index) call below relies on 35 entries having been
    // declared.
    ASSERT_EQ(e.DeclaredCount(), 35);
    struct Expect {
        A_long index;
        PF_ParamType type;
        const char* name;
        A_long flags;
    };
    // A sample by index, not the whole list; indices such as 8 to 10, 17 to 21 and 27 to 29 are
    // left out here. The flag words are compared exactly, so a single added or removed flag bit
    // fails the entry.
    const Expect list[] = {
        {1, PF_Param_POPUP, "Language", 0x42},          {2, PF_Param_POPUP, "Select", 0x42},
        {3, PF_Param_GROUP_START, "Auto Clip", 0},      {4, PF_Param_POPUP, "View", 0x42},
        {5, PF_Param_POPUP, "Matting", 0x42},           {6, PF_Param_COLOR, "Key Color", 0x40},
        {7, PF_Param_FLOAT_SLIDER, "Screen Area", 0x60}, {11, PF_Param_FLOAT_SLIDER, "Block Size (pixel)", 0x60},
        {12, PF_Param_GROUP_END, "", 0},                {13, PF_Param_GROUP_START, "Mask Maker", 0},
        {14, PF_Param_POPUP, "View", 0x42},             {15, PF_Param_COLOR, "Key Color", 0x42},
        {16, PF_Param_FLOAT_SLIDER, "Screen Area", 0x62}, {22, PF_Param_FLOAT_SLIDER, "Vertex Count", 0x62},
        {23, PF_Param_POPUP, "Make Keyframe", 0x42},    {25, PF_Param_CHECKBOX, "Make Mask", 0x42},
        {26, PF_Param_GROUP_END, "", 0},                {30, PF_Param_FLOAT_SLIDER, "Frame Step", 0x62},
        {31, PF_Param_CHECKBOX, "Make Mask", 0x42},     {34, PF_Param_GROUP_END, "", 0},
    };
    for (const Expect& x : list) {
        const PF_ParamDef& d = e.Declared(x.index);
        EXPECT_EQ(d.param_type, x.type) << x.index;
        EXPECT_STREQ(d.name, x.name) << x.index;
        EXPECT_EQ(d.flags, x.flags) << x.index;
        EXPECT_EQ(d.uu_id, 0) << x.index;
    }
    // The Select popup has two '|'-separated choices, in the order that values 1 and 2 of
    // kParamSelect use in the later tests.
    EXPECT_STREQ(e.Declared(2).u.pd.names, "Auto Clip|Mask Maker");
    EXPECT_EQ(e.Declared(4).u.pd.num_choices, 3);
    EXPECT_EQ(e.Declared(4).u.pd.dephault, 3);
    // Depends on the system locale at construction; the Japanese test below changes it before
    // building its instance.
    EXPECT_EQ(e.Declared(1).u.pd.value, 1);  // an English system
    const PF_FloatSliderDef& area = e.Declared(7).u.fs_d;
    EXPECT_EQ(area.valid_max, 100);
    EXPECT_EQ(area.dephault, 90);
    EXPECT_EQ(area.display_flags, 1);  // percent
    EXPECT_EQ(e.Declared(8).u.fs_d.display_flags, 0);
    EXPECT_EQ(e.Declared(30).u.fs_d.slider_max, 1000);
    EXPECT_EQ(e.Declared(6).u.cd.dephault.alpha, 255);
    // Both Make Mask checkboxes, the one inside the Mask Maker group and the one after it, are
    // drawn as 115 by 20 custom controls with the same label.
    for (A_long b : {25, 31}) {
        const PF_ParamDef& d = e.Declared(b);
        EXPECT_EQ(d.ui_flags, PF_PUI_CONTROL);
        EXPECT_EQ(d.ui_width, 115);
        EXPECT_EQ(d.ui_height, 20);
        EXPECT_STREQ(d.u.bd.label, "Make Mask");
    }
    // One UI registration for the whole effect, not one per control.
    EXPECT_EQ(m.services.UiRegistrations(), 1);
    EXPECT_EQ(m.services.Ui().events, 0xF);
    EXPECT_EQ(m.services.Ui().comp_ui_width, 0);
}

// Every slider's range (valid and slider range alike), default and starting
// value; a new instance of the effect starts from these.
TEST(MortavineParams, SliderRangesAndDefaults) {
    MortavineInstance m;
    struct Expect {
        A_long index;
        double min, max, dflt;
        bool percent;
    };
    // For example, index 30 runs from 1 to 1000, starts at 60 and is not shown as a percentage;
    // index 22 is the only slider whose minimum is 6.
    const Expect sliders[] = {
        {7, 0, 100, 90, true},   {8, 0, 255, 127, false}, {9, 0, 200, 50, false},  {10, 1, 10, 1, false},
        {11, 1, 64, 16, false},  {16, 0, 100, 90, true},  {17, 0, 255, 127, false}, {18, 0, 200, 50, false},
        {19, 1, 10, 1, false},   {20, 1, 64, 16, false},  {22, 6, 100, 20, false}, {28, 0, 100, 0, true},
        {29, 0, 100, 100, true}, {30, 1, 1000, 60, false},
    };
    for (const Expect& x : sliders) {
        const PF_FloatSliderDef& f = m.effect.Declared(x.index).u.fs_d;
        // The same bounds are used for the valid range and the slider range, so the slider can be
        // dragged over every valid value.
        EXPECT_EQ(f.valid_min, x.min) << x.index;
        EXPECT_EQ(f.slider_min, x.min) << x.index;
        EXPECT_EQ(f.valid_max, x.max) << x.index;
        EXPECT_EQ(f.slider_max, x.max) << x.index;
        EXPECT_EQ(f.dephault, x.dflt) << x.index;
        EXPECT_EQ(f.value, x.dflt) << x.index;
        EXPECT_EQ(f.precision, 0) << x.index;
        EXPECT_EQ(f.display_flags, x.percent ? 1 : 0) << x.index;
    }
}

TEST(MortavineParams, JapaneseSystemStartsInJapaneseWithEnglishNames) {
    // The locale setting is global and is read when the instance is built, so it is set just
    // before construction and put back right after for the tests that follow.
    qnwin::GetSettings().systemLocale = 0x0411;
    MortavineInstance m;
    qnwin::GetSettings().systemLocale = 0x0409;
    // Value 2 of the Language popup is Japanese (1 is English, as the first test shows).
    EXPECT_EQ(m.effect.Declared(1).u.pd.value, 2);
    EXPECT_STREQ(m.effect.Declared(2).name, "Select");  // Japanese names come with the first update
    ASSERT_EQ(m.effect.UpdateParamsUI(), 0);
    EXPECT_EQ(m.effect.ShownName(2), Japanese("\216\350\226@"));  // 手法
}

TEST(MortavineParams, AFailedAddStopsTheList) {
    // The test runs GlobalSetup and ParamsSetup itself so that a failure can be armed between
    // them.
    MortavineInstance m(AeHost::App::AfterEffects, false);
    ASSERT_EQ(m.effect.GlobalSetup(), 0);
    // The add for parameter 9 fails; no parameter after it is added.
    m.effect.FailAddParam(9, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(m.effect.ParamsSetup(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(m.effect.DeclaredCount(), 9);  // the layer and parameters 1 to 8
    // The count reported to the host stays at the full 35 even though fewer parameters were
    // declared.
    EXPECT_EQ(m.effect.ReportedCount(), 35);
    // Setup stopped before the UI was registered, so the registration comes after the last
    // parameter is added.
    EXPECT_EQ(m.services.UiRegistrations(), 0);
}

TEST(MortavineParams, LanguageRenamesTwentyEightParameters) {
    MortavineInstance m;
    m.SetPopup(kParamLanguage, 2);
    ASSERT_EQ(m.effect.UpdateParamsUI(), 0);
    EXPECT_EQ(m.effect.ShownName(4), Japanese("\225\\\216\246"));                                // 表示
    EXPECT_EQ(m.effect.ShownName(10), Japanese("\221\316\217\333\203I\203u\203W\203F\203N\203g\220\224"));  // 対象オブジェクト数
    EXPECT_EQ(m.effect.ShownName(25), "Make Mask");
    EXPECT_EQ(m.effect.ShownName(30), Japanese("\203L\201[\203t\203\214\201[\203\200\212\324\212u"));  // キーフレーム間隔
    int renamed = 0;
    // Counts the indices 1 to 34 that got any UI update: 34 minus the six untouched ones listed
    // below gives 28.
    for (A_long i = 1; i < 35; ++i) renamed += m.effect.Ui(i).updates ? 1 : 0;
    EXPECT_EQ(renamed, 28);
    // The Language popup, the group ends and every popup's choices stay as declared.
    for (A_long i : {1, 12, 26, 32, 33, 34}) EXPECT_EQ(m.effect.Ui(i).updates, 0) << i;
    EXPECT_STREQ(m.effect.Declared(2).u.pd.names, "Auto Clip|Mask Maker");

    // Switching back to English and updating again restores the declared names.
    m.SetPopup(kParamLanguage, 1);
    ASSERT_EQ(m.effect.UpdateParamsUI(), 0);
    EXPECT_EQ(m.effect.ShownName(4), "View");
    EXPECT_EQ(m.effect.ShownName(9), "Expand Mask (pixel)");
}

TEST(MortavineParams, HiddenGroupsFollowSelectMattingAndMakeKeyframe) {
    struct Case {
        A_long select, matting, keyframe;
        std::set<A_long> shown;  // of 3..11, 13..25, 27..31
        bool hiddenCurrent, hiddenAuto;
    };
    const std::set<A_long> autoClip{3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::set<A_long> maskMaker{13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    // Takes the set by value, so adding entries never changes autoClip or maskMaker themselves.
    auto plus = [](std::set<A_long> a, std::initializer_list<A_long> b) {
        a.insert(b);
        return a;
    };
    // Select 1 shows the Auto Clip group, and Matting 2 also hides Key Color (6). Select 2 shows
    // Mask Maker plus 24 and 25 when Make Keyframe is 1, or plus 27 to 31 when it is 2. The two
    // button flags follow the same keyframe choice.
    const Case cases[] = {
        {1, 1, 1, autoClip, true, true},
        {1, 2, 2, {3, 4, 5, 7, 8, 9, 10, 11}, true, true},  // from Alpha: no key colour
        {2, 1, 1, plus(maskMaker, {24, 25}), false, true},
        {2, 2, 2, plus(maskMaker, {27, 28, 29, 30, 31}), true, false},
    };
    for (const Case& c : cases) {
        MortavineInstance m;
        m.SetPopup(kParamSelect, c.select);
        m.SetPopup(kParamMatting, c.matting);
        m.SetPopup(kParamMakeKeyframe, c.keyframe);
        ASSERT_EQ(m.effect.UpdateParamsUI(), 0);
        for (A_long i = 1; i < 35; ++i) {
            // Language, Select, the group ends and 32 to 34 are never given dynamic flags; every
            // other index is hidden or shown according to the case.
            const bool managed = !(i <= 2 || i == 12 || i == 26 || i >= 32);
            if (!managed)
                EXPECT_EQ(m.services.DynamicFlags(i), 0) << i;
            else
                EXPECT_EQ(m.services.Hidden(i), !c.shown.count(i)) << c.select << c.matting << c.keyframe << " " << i;
        }
        EXPECT_EQ(m.Seq().buttons.bHidden[0], c.hiddenCurrent);
        EXPECT_EQ(m.Seq().buttons.bHidden[1], c.hiddenAuto);
        // The dynamic-stream calls are made with the plug-in ID that the effect registered.
        EXPECT_EQ(m.services.LastPluginId(), m.effect.RegisteredId());
    }
}

TEST(MortavineParams, AFailingStreamCallSkipsTheRestOfItsRange) {
    using Op = AeEffectServices::Op;
    for (Op op : {Op::NewStream, Op::SetDynamicFlag}) {
        MortavineInstance m;
        m.SetPopup(kParamSelect, kSelectMaskMaker);
        // Parameter 3 was handled before the failing call and is hidden, while 5 is never reached
        // and keeps its default state.
        m.services.FailNth(op, 2, 9);  // at parameter 4 of the range 3..5
        ASSERT_EQ(m.effect.UpdateParamsUI(), 0);  // never reported
        EXPECT_TRUE(m.services.Hidden(3));
        EXPECT_FALSE(m.services.Hidden(5));
        EXPECT_TRUE(m.services.Hidden(7));  // the next range is hidden again
    }
    MortavineInstance m;
    // Without the dynamic stream suite, UpdateParamsUI still succeeds but hides nothing.
    m.effect.Host().RemoveSuite(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2);
    m.SetPopup(kParamSelect, kSelectMaskMaker);
    EXPECT_EQ(m.effect.UpdateParamsUI(), 0);
    EXPECT_FALSE(m.services.Hidden(3));
}

TEST(MortavineParams, UpdateWithoutSuiteAccessIsAnError) {
    MortavineInstance m;
    SPBasicSuite* basic = m.In().pica_basicP;
    m.effect.Host().RemoveSuiteAccess();
    // Both the update and a parameter change return 516 with the generic message when the suites
    // cannot be reached.
    EXPECT_EQ(m.effect.UpdateParamsUI(), 516);
    EXPECT_STREQ(m.Out().return_msg, "An error occurred.");
    EXPECT_EQ(m.ChangeParam(4), 516);
    // Puts back the basic-suite pointer saved before the removal, for whatever runs after the
    // test.
    m.In().pica_basicP = basic;
}

// The entries' outlines belong to the plug-in's record; the test frees what it put there.
void DropPreviewsForTest(MatteSequenceData& seq) {
    ClearPreview(seq.previewA);
    ClearPreview(seq.previewB);
}

void FillPreviews(MatteSequenceData& seq) {
    // Frees any outline list left from the previous fill before overwriting it.
    DropPreviewsForTest(seq);
    // previewA is stamped with time 3 and carries one outline list; previewB has time 2 and no
    // outlines.
    seq.previewA = {3, 1, 1, 9, 9, new ContourList{{{1, 1}, {5, 5}}}};
    seq.previewB = {2, 1, 1, 9, 9, nullptr};
}

TEST(MortavineParams, ChangesDropThePreviewButNotTheMaskRangeSettings) {
    MortavineInstance m;
    // Every index is tried on a freshly filled preview. Only Make Keyframe (23) and sliders 28 to
    // 30 keep it; any other change resets both times to -1 and frees the outlines.
    for (A_long i = 1; i < 35; ++i) {
        FillPreviews(m.Seq());
        EXPECT_EQ(m.ChangeParam(i), 0);
        const bool kept = i == 23 || i == 28 || i == 29 || i == 30;
        EXPECT_EQ(m.Seq().previewA.time, kept ? 3 : -1) << i;
        EXPECT_EQ(m.Seq().previewB.time, kept ? 2 : -1) << i;
        EXPECT_EQ(m.Seq().previewA.outlines != nullptr, kept) << i;
    }
    // Frees the outlines the last kept change left in place.
    DropPreviewsForTest(m.Seq());
}

TEST(MortavineParams, MakeMaskCheckboxesSpringBackAndRequestMasks) {
    struct Case {
        A_long index, value;
        bool active;
        int32_t parked;  // request type parked on a 13.8 host
    };
    // Checkbox 25 parks request type 2 and checkbox 31 parks type 1. Checkbox 31 with value 0
    // parks nothing, and neither does 25 when the services report not active.
    const Case cases[] = {
        {25, 1, true, 2}, {31, 1, true, 1}, {31, 0, true, 0}, {25, 1, false, 0},
    };
    for (const Case& c : cases) {
        MortavineInstance m;
        m.SetVersion(13, 8);
        m.SetTime(40);
        m.services.SetActive(c.active);
        m.SetCheckbox(c.index, c.value);
        EXPECT_EQ(m.ChangeParam(c.index), 0);
        // In every case the checkbox reads 0 again after the change.
        EXPECT_EQ(m.effect.Params().At(c.index).u.bd.value, 0) << c.index;
        EXPECT_EQ(m.Seq().nRequestType, c.parked) << c.index;
        EXPECT_EQ(m.Seq().bRequestPending, c.parked ? 1 : 0);
        // 40 is the time given by SetTime; with nothing parked, the time stays at -1.
        EXPECT_EQ(m.Seq().nRequestTime, c.parked ? 40 : -1);
        EXPECT_EQ(m.services.RenderRequests(), c.parked ? 1 : 0);
    }
    // A current host runs the request at once: nothing is parked.
    MortavineInstance m;
    m.SetCheckbox(25, 1);
    EXPECT_EQ(m.ChangeParam(25), 0);
    EXPECT_EQ(m.effect.Params().At(25).u.bd.value, 0);
    EXPECT_EQ(m.Seq().nRequestType, 0);
    EXPECT_EQ(m.Seq().bRequestPending, 0);
    EXPECT_EQ(m.services.RenderRequests(), 0);
}

}  // namespace
