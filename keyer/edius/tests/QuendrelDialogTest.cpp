// QuendrelVideoFilter's settings dialog, worked through its windows inside the host:
// its rows, the check boxes that switch them, Reset, Cancel, the keyboard hook that
// follows the active window, and the Japanese texts. (What both filters' dialogs
// share, the key colour and the wheel among it, is worked in the alpha matte's tests.)
#include "EdiusDialogFixture.h"
#include "QuendrelParameter.h"
#include "win_system.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class QuendrelDialog : public EdiusDialogFixture<CVideoFilterParameter> {
protected:
    QuendrelDialog() : EdiusDialogFixture(QUENDREL_FILTER_PATH) {}
};

}  // namespace

TEST_F(QuendrelDialog, EditTextsAreClampedRoundedForTheSliderAndTruncatedForTheRecord) {
    struct Case {
        int edit, slider;
        const char* text;
        int position;
        std::int32_t CVideoFilterParameter::*field;
        std::int32_t stored;
    };
    const Case cases[] = {
        {14055, 14010, "2.7", 3, &CVideoFilterParameter::nShadow, 2},
        {14065, 14011, "-3", 1, &CVideoFilterParameter::nDeBlockValue, 1},
        {14065, 14011, "abc", 1, &CVideoFilterParameter::nDeBlockValue, 1},
        {14055, 14010, "abc", 0, &CVideoFilterParameter::nShadow, 0},
        {14082, 14016, "-2.5", -3, &CVideoFilterParameter::nHueSkin, -2},  // half away from zero; toward zero
        {14085, 14017, "nan", 0, &CVideoFilterParameter::nHueBlue, 0},
        {14072, 14013, "77", 50, &CVideoFilterParameter::nContractThreshold, 50},
    };
    for (const Case& c : cases) {
        driver->Type(c.edit, c.text);
        EXPECT_EQ(State(c.slider).position, c.position) << c.text;
        EXPECT_EQ(Working().*c.field, c.stored) << c.text;
    }
}

TEST_F(QuendrelDialog, CheckBoxesSetTheirSwitchAndEnableTheirRows) {
    // The defaults: de-blocking, contraction and blur off, their rows disabled.
    for (int id : {14011, 14065, 14012, 14069, 14013, 14072, 14014, 14076, 14015, 14079}) EXPECT_FALSE(State(id).enabled) << id;
    EXPECT_TRUE(State(14052).checked);
    EXPECT_TRUE(State(14106).checked);
    driver->Click(14066);  // Edge Contract
    EXPECT_EQ(Working().bEdgeContract, 1);
    for (int id : {14012, 14069, 14013, 14072}) EXPECT_TRUE(State(id).enabled) << id;
    EXPECT_FALSE(State(14011).enabled);
    driver->Click(14106);  // GPU On
    EXPECT_EQ(Working().bGpuOn, 0);
    driver->Click(14066);
    EXPECT_EQ(Working().bEdgeContract, 0);
    EXPECT_FALSE(State(14012).enabled);
}

TEST_F(QuendrelDialog, ResetGivesTheDefaultsAndCancelTheRecordTheDialogStartedWith) {
    driver->Type(14055, "12");
    driver->Click(14062);
    driver->Click(14007);
    const CVideoFilterParameter edited = Working();
    EXPECT_EQ(edited.nShadow, 12);
    EXPECT_EQ(edited.nView, 2);
    driver->Click(14004);
    CVideoFilterParameter defaults{};
    defaults.nVersion = kQuendrelVersion;
    std::memcpy(&defaults.bSmoothBG, kQuendrelDefaults, sizeof kQuendrelDefaults);
    EXPECT_EQ(BytesOf(Working()), BytesOf(defaults));
    EXPECT_EQ(State(14055).text, "100");
    EXPECT_TRUE(State(14005).checked);

    driver->Type(14097, "5");
    host.ClearEvents();
    driver->Click(IDCANCEL);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"notify 24301", "closed 0"}));
    EXPECT_EQ(Working().nScreenGain, 33);
    EXPECT_EQ(Working().nShadow, 100);
}

TEST_F(QuendrelDialog, KeysAreTranslatedForTheActiveDialogOnly) {
    EXPECT_EQ(qnwin::HookCount(), 1u);
    ::SetActiveWindow(nullptr);
    MSG passed{driver->Window(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_TRUE(qnwin::DeliverMessage(passed));
    EXPECT_EQ(instance->IsDialogHidden(), 0);

    ::SetActiveWindow(driver->Window());
    MSG escape{driver->Window(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_FALSE(qnwin::DeliverMessage(escape));
    EXPECT_EQ(instance->IsDialogHidden(), 1);

    // While a window holds the mouse capture, keys pass untouched.
    instance->ShowSettingsDialog(1);
    driver->Click(14001);
    MSG during{driver->Window(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(qnwin::DeliverMessage(during));
    EXPECT_EQ(instance->IsDialogHidden(), 0);
    instance->CloseSettingsDialog();
    EXPECT_EQ(qnwin::HookCount(), 0u);
    EXPECT_EQ(qnwin::SystemCursor(OCR_NORMAL), nullptr);
}

TEST_F(QuendrelDialog, JapaneseTexts) {
    instance->CloseSettingsDialog();
    qnwin::GetSettings().uiLanguage = 0x0411;
    ASSERT_EQ(driver->Open(), S_OK);
    EXPECT_EQ(State(14098).text, "基本メニュー");
    EXPECT_EQ(State(14052).text, "背景ムラ除去");
    EXPECT_EQ(State(14106).text, "GPUを使用(使用可能な場合)");
    EXPECT_EQ(State(14005).text, "Result");
}
