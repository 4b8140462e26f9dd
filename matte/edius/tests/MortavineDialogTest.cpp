// MortavineVideoFilter's settings dialog, worked through its windows as a user in
// the host works it: the rows, the wheel, Matting and the key colour, Cancel and OK
// with what the host hears, the keyboard hook, and everything given back.
#include "EdiusDialogFixture.h"

#include <sstream>

namespace {

// This mirrors the instance's parameter record field for field. It is four 32-bit words, four
// colour bytes and five 32-bit settings, 36 bytes in all, which the static_assert checks.
struct Record {
    std::uint32_t nVersion;
    std::int32_t nView, nMatting;
    std::uint8_t r, g, b, reserved;
    std::int32_t nScreenArea, nKeyingThreshold, nExpandMask, nFGObjectCount, nBlockSize;
};
static_assert(sizeof(Record) == 36);

// These are the control ids of dialog 13000 that the tests touch, the same ones listed in the
// resource test.
enum : int {
    kScreenAreaEdit = 14108, kThresholdSlider = 14101, kThresholdEdit = 14119, kExpandEdit = 14120,
    kCountEdit = 14121, kBlockEdit = 14122, kFromRgb = 14105, kFromAlpha = 14106, kPick = 14001, kHint = 14002,
    kSwatch = 14107, kMatte = 14125, kReset = 14123,
};

class MortavineDialog : public EdiusDialogFixture<Record> {
protected:
    MortavineDialog() : EdiusDialogFixture(MORTAVINE_FILTER_PATH) {}
    std::string Text(int id) { return State(id).text; }
    // This reads the drawing log of the dialog window. The tests check the swatch's fill and frame
    // entries in it.
    std::vector<std::string> Paint() { return qnwin::DescribeWindow(driver->Window())->state.paint; }
    // This fills a 64 by 64 pixel screen with a single colour, for picks to read.
    static void FillScreen(COLORREF c) { qnwin::SetScreen({64, 64, std::vector<COLORREF>(64 * 64, c)}); }
};

}  // namespace

// Opening again returns S_FALSE and keeps the existing dialog. IsDialogHidden reads 0 until
// ShowSettingsDialog(0) and 1 after it, and the dialog becomes the active window.
TEST_F(MortavineDialog, OpensHiddenWithTheInstanceValuesAndShowsOnRequest) {
    EXPECT_EQ(instance->OpenSettingsDialog(nullptr), S_FALSE);  // the first dialog stays
    EXPECT_EQ(Text(kThresholdEdit), "127");
    EXPECT_EQ(State(kThresholdSlider).position, 127);
    EXPECT_EQ(Text(14111), "0");
    EXPECT_EQ(Text(14115), "255");
    EXPECT_TRUE(State(kFromRgb).checked);
    EXPECT_EQ(instance->IsDialogHidden(), 0);
    instance->ShowSettingsDialog(0);
    EXPECT_EQ(instance->IsDialogHidden(), 1);
    EXPECT_EQ(::GetActiveWindow(), driver->Window());
}

// The slider rounds half away from zero while the record truncates, so "2.7" and "2.5" both give
// slider 3 and record 2. Out-of-range values clamp: 300 becomes 255 and -3 becomes 1. Non-numbers,
// including "nan", read as 0 before clamping. "1e999" clamps to 200, and "12px" reads its leading
// 12.
TEST_F(MortavineDialog, EditTextsAreClampedRoundedForTheSliderAndTruncatedForTheRecord) {
    struct Case {
        int edit;
        const char* text;
        int sliderId, slider;
        std::int32_t Record::*field;
        std::int32_t stored;
    };
    const Case cases[] = {
        {kThresholdEdit, "300", 14101, 255, &Record::nKeyingThreshold, 255},
        {kScreenAreaEdit, "2.7", 14100, 3, &Record::nScreenArea, 2},
        {kScreenAreaEdit, "2.5", 14100, 3, &Record::nScreenArea, 2},  // half away from zero
        {kCountEdit, "-3", 14103, 1, &Record::nFGObjectCount, 1},
        {kBlockEdit, "abc", 14104, 1, &Record::nBlockSize, 1},         // no number reads 0
        {kScreenAreaEdit, "nan", 14100, 0, &Record::nScreenArea, 0},   // nor does "nan"
        {kBlockEdit, "NAN", 14104, 1, &Record::nBlockSize, 1},
        {kExpandEdit, "1e999", 14102, 200, &Record::nExpandMask, 200},
        {kExpandEdit, "12px", 14102, 12, &Record::nExpandMask, 12},
    };
    for (const Case& c : cases) {
        driver->Type(c.edit, c.text);
        EXPECT_EQ(State(c.sliderId).position, c.slider) << c.text;
        EXPECT_EQ(Working().*c.field, c.stored) << c.text;
        // The typed text is never rewritten, even when the stored value differs.
        EXPECT_EQ(Text(c.edit), c.text) << "the edit keeps what was typed";
    }
}

TEST_F(MortavineDialog, TheWheelStepsOnlyTowardTheRange) {
    struct Case {
        const char* text;
        int steps;
        const char* after;
    };
    // Outside the range, a step is taken only toward it: 300 goes down to 299 but not up. "nan"
    // reads 0 and steps to 1. The huge number reads as 2147483647, one step below that is
    // 2147483646.
    const Case cases[] = {
        {"10", 1, "11"}, {"10", -1, "9"}, {"255", 1, "255"}, {"0", -1, "0"},
        {"300", 1, "300"}, {"300", -1, "299"}, {"-7", 1, "-6"}, {"-7", -1, "-7"},
        {"nan", 1, "1"}, {"99999999999999", -1, "2147483646"},
    };
    for (const Case& c : cases) {
        driver->Type(kThresholdEdit, c.text);
        driver->Wheel(kThresholdEdit, c.steps);
        EXPECT_EQ(Text(kThresholdEdit), c.after) << c.text << " " << c.steps;
    }
    // Without the focus in one of its edits the wheel changes nothing.
    driver->Type(kThresholdEdit, "50");
    ::SetFocus(nullptr);
    // The wheel is turned at the edit's centre while no control has the focus.
    qnwin::TurnWheel(WHEEL_DELTA, driver->CentreOf(kThresholdEdit));
    EXPECT_EQ(Text(kThresholdEdit), "50");
}

// Cancel is heard as a notification followed by close code 0, and it restores the starting values
// 127, 0 and 90.
TEST_F(MortavineDialog, CancelRestoresTheInitialRecordThenReportsTheClose) {
    driver->Type(kThresholdEdit, "30");
    driver->Click(kMatte);
    driver->Slide(14100, 40);
    EXPECT_EQ(Working().nKeyingThreshold, 30);
    EXPECT_EQ(Working().nView, 1);
    EXPECT_EQ(Working().nScreenArea, 40);
    host.ClearEvents();
    driver->Click(IDCANCEL);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"notify 24301", "closed 0"}));
    const Record r = Working();
    EXPECT_EQ(r.nKeyingThreshold, 127);
    EXPECT_EQ(r.nView, 0);
    EXPECT_EQ(r.nScreenArea, 90);
    EXPECT_EQ(instance->IsDialogHidden(), 1);
}

// The View click gives one notification and the slide gives two. OK adds one more before close
// code 1, for four in all.
TEST_F(MortavineDialog, EveryChangeIsToldAndOkReportsTheCloseWithOne) {
    driver->Click(kMatte);
    driver->Slide(kThresholdSlider, 64);  // the edit's change and the slider's own
    driver->Click(IDOK);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"notify 24301", "notify 24301", "notify 24301", "notify 24301",
                                                 "closed 1"}));
    EXPECT_EQ(Working().nKeyingThreshold, 64);
    EXPECT_EQ(Working().nView, 1);
}

// The defaults are block size 16, Matting from RGB (0) and screen area 90. The edit texts and
// radio buttons follow them.
TEST_F(MortavineDialog, ResetGivesTheDefaults) {
    driver->Type(kBlockEdit, "40");
    driver->Click(kFromAlpha);
    driver->Click(kReset);
    const Record r = Working();
    EXPECT_EQ(r.nBlockSize, 16);
    EXPECT_EQ(r.nMatting, 0);
    EXPECT_EQ(r.nScreenArea, 90);
    EXPECT_EQ(Text(kBlockEdit), "16");
    EXPECT_TRUE(State(kFromRgb).checked);
}

// From Alpha fills the swatch grey without a frame, and running the swatch raises no pick event.
// Back on RGB, the stored colour returns with a white frame as the second paint entry.
TEST_F(MortavineDialog, FromAlphaDisablesTheKeyColourAndItsPicker) {
    host.ScriptPicker({RGB(1, 2, 3)});
    driver->Click(kFromAlpha);
    EXPECT_FALSE(State(kPick).enabled);
    EXPECT_EQ(Paint().front(), "fill 135,123,198,168 #404040");
    EXPECT_EQ(Paint().size(), 2u) << "no frame, then the dialog";
    host.ClearEvents();
    // The output stream is discarded; only the host's events matter here.
    driver->Run("swatch", *std::make_unique<std::ostringstream>());
    for (const auto& e : host.Events()) EXPECT_NE(e.what, "pick");
    // Back to RGB: the stored key colour shows again, framed.
    driver->Click(kFromRgb);
    EXPECT_TRUE(State(kPick).enabled);
    EXPECT_EQ(Paint()[1], "frame 135,123,198,168 white");
}

// During both picker runs the working record holds black. A chosen colour is kept, and a cancelled
// pick (nullopt) leaves the previous colour, 10, 200, 30, which the swatch fills as #0AC81E.
TEST_F(MortavineDialog, TheHostPickerRunsWithBlackAsKeyAndEndsWithThePickOrTheColourBefore) {
    std::vector<Record> during;
    host.WhilePicking([&] { during.push_back(Working()); });
    std::ostringstream out;
    host.ScriptPicker({RGB(10, 200, 30)});
    driver->Run("swatch", out);
    EXPECT_EQ(Working().g, 200);
    host.ScriptPicker({std::nullopt});
    driver->Run("swatch", out);
    ASSERT_EQ(during.size(), 2u);
    for (const Record& r : during) EXPECT_EQ(r.r + r.g + r.b, 0);
    const Record after = Working();
    EXPECT_EQ(std::vector<int>({after.r, after.g, after.b}), std::vector<int>({10, 200, 30}));
    EXPECT_EQ(Paint().front(), "fill 135,123,198,168 #0AC81E");
}

// A pick captures the mouse, replaces the system arrow cursor, disables the button and shows the
// hint. Moving updates the swatch live, and the press takes the pixel under the cursor and undoes
// all of these.
TEST_F(MortavineDialog, AScreenPickSwapsTheCursorAndTakesThePixelUnderTheClick) {
    FillScreen(RGB(5, 6, 7));
    driver->Click(kPick);
    EXPECT_EQ(::GetCapture(), driver->Window());
    EXPECT_NE(qnwin::SystemCursor(OCR_NORMAL), nullptr);
    EXPECT_FALSE(State(kPick).enabled);
    EXPECT_TRUE(State(kHint).visible);
    EXPECT_EQ(Working().r + Working().g + Working().b, 0);
    qnwin::SetScreen({64, 64, std::vector<COLORREF>(64 * 64, RGB(9, 8, 7))});
    driver->MoveTo({3, 3});
    EXPECT_EQ(Paint().front(), "fill 135,123,198,168 #090807");
    driver->PressAt({4, 4});
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(qnwin::SystemCursor(OCR_NORMAL), nullptr);
    EXPECT_TRUE(State(kPick).enabled);
    EXPECT_FALSE(State(kHint).visible);
    const Record r = Working();
    EXPECT_EQ(std::vector<int>({r.r, r.g, r.b}), std::vector<int>({9, 8, 7}));
}

// A pick that ends without a left click gives the cursor and the key colour back.
TEST_F(MortavineDialog, APickEndedOtherwiseRestoresCursorAndKeyColour) {
    // Each ending starts from key colour 40, 50, 60. Every ending except close shows the dialog
    // again for the next round, and close ends the loop because the dialog is gone.
    const std::vector<std::string> ends = {"lose-capture", "cancel", "close"};
    for (const std::string& end : ends) {
        host.ScriptPicker({RGB(40, 50, 60)});
        driver->Run("swatch", *std::make_unique<std::ostringstream>());  // a key colour of 40, 50, 60
        driver->Click(kPick);
        ASSERT_NE(qnwin::SystemCursor(OCR_NORMAL), nullptr);
        if (end == "lose-capture") {
            qnwin::LoseCapture();
            const Record r = Working();
            EXPECT_EQ(std::vector<int>({r.r, r.g, r.b}), std::vector<int>({40, 50, 60}));
            EXPECT_TRUE(State(kPick).enabled);
        } else if (end == "cancel") {
            driver->Click(IDCANCEL);
            EXPECT_EQ(::GetCapture(), nullptr);
        } else {
            EXPECT_EQ(instance->CloseSettingsDialog(), S_OK);
            EXPECT_EQ(::GetCapture(), nullptr);
        }
        EXPECT_EQ(qnwin::SystemCursor(OCR_NORMAL), nullptr) << end;
        if (end == "close") break;
        instance->ShowSettingsDialog(1);
    }
}

TEST_F(MortavineDialog, KeysAreTranslatedForTheDialogFoundFromTheFocus) {
    // Every open dialog shares one hook, which stays installed until the last dialog closes.
    EXPECT_EQ(qnwin::HookCount(), 1u);
    // A second instance's dialog shares the hook.
    FilterInstance second(host, nullptr);
    EdiusDialogDriver other(host, second.Get());
    ASSERT_EQ(other.Open(), S_OK);
    EXPECT_EQ(qnwin::HookCount(), 1u);
    host.ClearEvents();

    // Focus in an edit of the first dialog, the second one active: Escape cancels the first.
    ::SetFocus(driver->Control(kThresholdEdit));
    MSG escape{driver->Control(kThresholdEdit), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    // A handled key is turned into WM_NULL, and DeliverMessage returns false.
    EXPECT_FALSE(qnwin::DeliverMessage(escape)) << "handled: the queue gets nothing to dispatch";
    EXPECT_EQ(escape.message, WM_NULL);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"notify 24301", "closed 0"}));
    // Typed characters reach the edit through the translation.
    driver->Key(WM_CHAR, '7');
    // The caret is at the end of "127", so '7' makes "1277".
    EXPECT_EQ(Text(kThresholdEdit), "1277");

    // No dialog under the focus: the message goes on as it came.
    ::SetFocus(nullptr);
    MSG key{driver->Window(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    // With no dialog found from the focus, the message passes through unchanged.
    EXPECT_TRUE(qnwin::DeliverMessage(key));
    EXPECT_EQ(key.message, WM_KEYDOWN);

    second->CloseSettingsDialog();
    EXPECT_EQ(qnwin::HookCount(), 1u);
    instance->CloseSettingsDialog();
    EXPECT_EQ(qnwin::HookCount(), 0u);
}

TEST_F(MortavineDialog, JapaneseTextsAndThemesOff) {
    instance->CloseSettingsDialog();
    // With the UI language set to Japanese, the labels switch text but the radio buttons keep
    // English. Themes are turned off only for the radio button, not for the static label.
    qnwin::GetSettings().uiLanguage = 0x0411;
    ASSERT_EQ(driver->Open(), S_OK);
    EXPECT_EQ(Text(14128), "マッティング");
    EXPECT_EQ(Text(14002), "キーカラーをクリックして下さい。");
    EXPECT_EQ(Text(14123), "パラメータをリセット");
    EXPECT_EQ(Text(kFromRgb), "from RGB");
    EXPECT_TRUE(qnwin::DescribeWindow(driver->Control(kFromRgb))->themeOff);
    EXPECT_FALSE(qnwin::DescribeWindow(driver->Control(14128))->themeOff);
}

TEST_F(MortavineDialog, TheNextDialogOpensWhereTheLastOneClosed) {
    // The window is moved to 300, 200 with size 621 by 523. Reopening gives back right 300+621 =
    // 921 and bottom 200+523 = 723.
    MoveWindow(driver->Window(), 300, 200, 621, 523, TRUE);
    instance->CloseSettingsDialog();
    ASSERT_EQ(driver->Open(), S_OK);
    RECT r{};
    GetWindowRect(driver->Window(), &r);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({300, 200, 921, 723}));
}

// The dialog does not hold its instance: releasing the instance with the dialog open
// ends both (the fixture checks that every window, hook and object is gone).
TEST_F(MortavineDialog, ReleasingTheInstanceWithItsDialogOpenFreesBoth) {
    // The release happens mid-pick, so both the capture and the replaced cursor must be cleaned up
    // by the instance's release.
    driver->Click(kPick);
    instance.Reset();
    EXPECT_EQ(qnwin::LiveWindows(), 0u);
    EXPECT_EQ(qnwin::SystemCursor(OCR_NORMAL), nullptr);
}
