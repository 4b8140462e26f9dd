/*
 * Tests the dialog layer against a dialog template registered in memory. Each test builds a
 * TestDialog or a CFileDialog, drives it through Create, Click, SetDlgItemText or DoModal, and
 * then checks the handler trail in `events`, the button states, the scripted file-dialog answers
 * or the text rendering. SetUp and TearDown both reset the framework and Windows state, so no test
 * sees another's leftovers. During DoModal, the callback given to qnmfc::SetModalDriver acts in
 * place of the user.
 */
#include "afx_dialogs.h"
#include "afx_driver.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// TestDialog passes this id to CDialog, so it must be the id that RegisterTemplate registers.
constexpr UINT kTemplate = 9001;
// The ids 20 through 23 are contiguous because ON_CONTROL_RANGE sends BN_CLICKED from every id in
// that span to a single handler.
constexpr int kEdit = 10, kButton = 11, kRadioA = 20, kRadioB = 21, kRadioC = 22, kOther = 23;

void RegisterTemplate() {
    using K = ControlKind;
    DialogTemplate t{kTemplate, "Test", "MS Shell Dlg", 9, 200, 100, {}};
    // The controls are listed in layout order. WS_GROUP on A starts the first radio group and
    // WS_GROUP on "Other group" starts a second one. C has no WS_VISIBLE, so it is hidden and will
    // not take clicks.
    t.controls = {
        {IDC_STATIC, K::GroupBox, "Box", 5, 5, 190, 60, WS_VISIBLE},
        {kEdit, K::Edit, "", 10, 20, 100, 12, WS_VISIBLE | ES_READONLY},
        {kButton, K::PushButton, "Go", 120, 21, 40, 12, WS_VISIBLE | WS_DISABLED},
        {kRadioA, K::AutoRadioButton, "A", 10, 40, 30, 10, WS_VISIBLE | WS_GROUP},
        {kRadioB, K::AutoRadioButton, "B", 50, 40, 30, 10, WS_VISIBLE},
        {kRadioC, K::AutoRadioButton, "C", 90, 40, 30, 10, 0},
        {kOther, K::AutoRadioButton, "Other group", 10, 52, 60, 10, WS_VISIBLE | WS_GROUP},
        {IDCANCEL, K::PushButton, "Close", 150, 80, 40, 12, WS_VISIBLE},
    };
    AfxRegisterDialogTemplate(t);
}

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(kTemplate) {}
    std::vector<std::string> events;
    CEdit edit;
    CButton button;

    BOOL OnInitDialog() override {
        // The base setup runs first, because `edit` is only attached by DDX_Control in
        // DoDataExchange and is used on the next lines.
        CDialog::OnInitDialog();
        events.push_back("init");
        // The change handler runs inside this call, so `events` becomes {"init", "change:during
        // init"} before Create returns.
        edit.SetWindowText("during init");
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kEdit, edit);
        DDX_Control(pDX, kButton, button);
    }
    void OnEditChange() {
        std::string text;
        edit.GetWindowText(text);
        events.push_back("change:" + text);
    }
    void OnGo() { events.push_back("go"); }
    void OnRadio(UINT id) { events.push_back("radio:" + std::to_string(id)); }
    // The third test reads this value back through SendMessage(WM_QUERYDRAGICON).
    HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(77)); }

    DECLARE_MESSAGE_MAP()
};

// OnRadio receives the clicked id, so a click on kOther logs "radio:23".
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_EN_CHANGE(kEdit, &TestDialog::OnEditChange)
    ON_BN_CLICKED(kButton, &TestDialog::OnGo)
    ON_CONTROL_RANGE(BN_CLICKED, kRadioA, kOther, &TestDialog::OnRadio)
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTemplate();
        qnmfc::ResetFramework();
        qnwin::Reset();
    }
    void TearDown() override {
        qnmfc::ResetFramework();
        qnwin::Reset();
    }
};

// The change handler runs synchronously, both during OnInitDialog and on a later SetDlgItemText.
TEST_F(DialogsTest, SettingAnEditsTextRunsItsChangeHandlerBeforeReturning) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "change:during init"}));
    dialog.SetDlgItemText(kEdit, "later");
    EXPECT_EQ(dialog.events.back(), "change:later");
}

TEST_F(DialogsTest, OnlyVisibleEnabledControlsTakeClicksAndRadiosKeepToTheirGroup) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // The button starts with WS_DISABLED, so Click refuses it until EnableWindow(TRUE) is called.
    EXPECT_FALSE(dialog.Click(kButton));  // disabled
    dialog.button.EnableWindow(TRUE);
    EXPECT_TRUE(dialog.Click(kButton));
    EXPECT_FALSE(dialog.Click(kRadioC));  // hidden
    ASSERT_TRUE(dialog.Click(kOther));
    ASSERT_TRUE(dialog.Click(kRadioA));
    // Clicking B unchecks A because both are in A's group. Other stays checked because its
    // WS_GROUP puts it in a separate group.
    ASSERT_TRUE(dialog.Click(kRadioB));
    EXPECT_EQ(dialog.IsDlgButtonChecked(kRadioA), BST_UNCHECKED);
    EXPECT_EQ(dialog.IsDlgButtonChecked(kRadioB), BST_CHECKED);
    EXPECT_EQ(dialog.IsDlgButtonChecked(kOther), BST_CHECKED);  // another group
    // The events are {"init", "change:during init", "go", "radio:23", "radio:20", "radio:21"}. The
    // refused clicks add nothing, so the last four entries are compared.
    EXPECT_EQ(std::vector<std::string>(dialog.events.end() - 4, dialog.events.end()),
              (std::vector<std::string>{"go", "radio:23", "radio:20", "radio:21"}));
}

TEST_F(DialogsTest, EscapeAndTheCancelButtonEndTheModalDialog) {
    TestDialog dialog;
    qnmfc::SetModalDriver([](CDialog& d) {
        d.PressEscape();
        // Escape ends the dialog right away, and DoModal then returns IDCANCEL.
        EXPECT_TRUE(d.HasEnded());
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    TestDialog second;
    qnmfc::SetModalDriver([](CDialog& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    // The dialog has already ended, yet the message still reaches OnQueryDragIcon through the
    // message map.
    EXPECT_EQ(second.SendMessage(WM_QUERYDRAGICON), 77);
}

TEST_F(DialogsTest, FileDialogAnswersAreScriptedAndMustExistWhenAsked) {
    // The process id makes the root folder unique per process, and the folder is removed at the
    // end of the test.
    const auto root = std::filesystem::temp_directory_path() / ("qn-mfc-" + std::to_string(getpid()));
    qnwin::SetRoot(root);
    qnwin::MakeFile("C:\\x\\real.exe", "MZ");
    qnmfc::QueueFileDialogAnswer("C:\\x\\real.exe");
    qnmfc::QueueFileDialogAnswer("C:\\x\\missing.exe");
    qnmfc::QueueFileDialogAnswer(std::nullopt);
    // The answers are consumed in queue order. The existing file gives IDOK. The missing file is
    // refused under OFN_FILEMUSTEXIST, so the result is IDCANCEL with an empty path. The nullopt
    // answer also ends as IDCANCEL with an empty path.
    for (const char* expected : {"C:\\x\\real.exe", "", ""}) {
        CFileDialog dialog(TRUE, ".exe", nullptr, OFN_FILEMUSTEXIST, "Programs|*.exe|All|*.*||");
        dialog.m_ofn.lpstrTitle = "Pick";
        const INT_PTR result = dialog.DoModal();
        EXPECT_EQ(result, *expected ? IDOK : IDCANCEL);
        EXPECT_EQ(dialog.GetPathName(), expected);
    }
    const auto& requests = qnmfc::FileDialogRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].title, "Pick");
    // The filter string is split at '|' into (label, pattern) pairs, and the trailing "||" ends
    // the list.
    EXPECT_EQ(requests[0].filters,
              (std::vector<std::pair<std::string, std::string>>{{"Programs", "*.exe"}, {"All", "*.*"}}));
    // The second request is marked refused because its path did not exist.
    EXPECT_TRUE(requests[1].refused);
    std::filesystem::remove_all(root);
}

TEST_F(DialogsTest, ANameTypedWithoutExtensionGetsTheDefaultOne) {
    const auto root = std::filesystem::temp_directory_path() / ("qn-mfc-ext-" + std::to_string(getpid()));
    qnwin::SetRoot(root);
    qnwin::MakeFile("C:\\x\\real.exe", "MZ");
    const struct {
        const char* typed;
        const char* defaultExtension;
        const char* path;
    } cases[] = {
        {"C:\\x\\real", ".exe", "C:\\x\\real.exe"},      // found once the extension is added
        {"C:\\x\\real", "exe", "C:\\x\\real.exe"},       // given without its dot
        {"C:\\x\\real.exe", ".exe", "C:\\x\\real.exe"},  // already has one
        {"C:\\x.d\\notes", ".txt", "C:\\x.d\\notes.txt"},  // a dot in a folder name is no extension
        {"C:\\x\\real.bin", ".exe", "C:\\x\\real.bin"},  // another extension is kept
        {"C:\\x\\real", nullptr, "C:\\x\\real"},
    };
    // Each case is a save dialog, which has no existence check. The default extension, with a dot
    // added when needed, is appended only when the last name has no extension.
    for (const auto& c : cases) {
        qnmfc::QueueFileDialogAnswer(c.typed);
        CFileDialog dialog(FALSE, c.defaultExtension);
        EXPECT_EQ(dialog.DoModal(), IDOK) << c.typed;
        EXPECT_EQ(dialog.GetPathName(), c.path) << c.typed;
    }
    // "C:\\x\\real" does not exist, but once the default extension is added it names the seeded
    // file, so OFN_FILEMUSTEXIST accepts it.
    qnmfc::QueueFileDialogAnswer("C:\\x\\real");
    CFileDialog mustExist(TRUE, ".exe", nullptr, OFN_FILEMUSTEXIST);
    EXPECT_EQ(mustExist.DoModal(), IDOK);
    EXPECT_EQ(mustExist.GetPathName(), "C:\\x\\real.exe");
    std::filesystem::remove_all(root);
}

TEST_F(DialogsTest, TheDialogReadsAsTextInLayoutOrder) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // After this click, B shows as "(*)". C is left out of the rendering because it is hidden.
    dialog.Click(kRadioB);
    // The expected lines are the title, the group box heading, then rows inside the box indented
    // by two spaces. Controls sharing a row are separated by two spaces. The edit text appears in
    // brackets and the button in angle brackets, with "(disabled)" after it. Close sits below the
    // box and is not indented.
    EXPECT_EQ(qnmfc::DescribeDialog(dialog), (std::vector<std::string>{
                                                 "=== Test ===",
                                                 "== Box ==",
                                                 "  [during init]  <Go> (disabled)",
                                                 "  ( ) A  (*) B",
                                                 "  ( ) Other group",
                                                 "<Close>",
                                             }));
}

}  // namespace
