/*
 * Drives the installer dialog end to end on the fake Windows and MFC layers, qnwin and qnmfc.
 * SetUp seeds a demonstration machine on which the 2024 generation of both hosts is detected.
 * Tests click radio buttons and buttons, queue answers for file dialogs and message boxes, and
 * inject faults into chosen calls. Outcomes are read back in four ways: message-box texts drained
 * by TakeBoxes, control text and enabled state, installed files compared byte for byte with the
 * Shipped sources, and raw install-path records through StoredRecord.
 */
#include "QuendrelManager.h"
#include "installer_fixture.h"
#include "resource.h"

#include <iconv.h>

namespace {

using namespace InstallerText;

// Radio-button ids of the 2018, 2024 and 2025 generations; on the seeded machine 2025 has nothing
// detected.
constexpr int kRadio2018 = 1044, kRadio2024 = 1050, kRadio2025 = 1051;
const std::string kAe2024Folder = demo::kAe2024Folder;
// kEffects is the plug-in folder of the 2024 executable and kMediaCore the folder that receives
// the GPU plug-ins. Both end in a backslash, as the file paths built from them show.
const std::string kEffects = demo::kEffects2024;
const std::string kMediaCore = demo::kMediaCore;
const std::string kPr2024Folder = demo::kPr2024Folder;

// The Shift-JIS bytes of a UTF-8 text, by the C library's converter.
std::string ShiftJis(const std::string& utf8) {
    // CP932 is the Windows code page for Shift-JIS. When iconv lacks it, the returned marker
    // cannot equal the registry key, so the last test fails visibly.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<no CP932 converter>";
    // Twice the input size is enough, because no character takes more Shift-JIS bytes than twice
    // its UTF-8 bytes; three-byte Japanese sequences take two.
    std::string in = utf8, out(utf8.size() * 2, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // outLeft counts the unused output bytes, so subtracting it leaves what iconv wrote; for
    // example, 9 input bytes of three Japanese characters give 6.
    out.resize(out.size() - outLeft);
    return out;
}

class DialogTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        // Every test starts from the seeded machine, including the detected 2024 hosts and their
        // folders.
        demo::SeedDemonstrationMachine();
    }

    // Picks 2024 and installs; the success box is expected.
    void Install2024() {
        // The ASSERT macros in this void helper only return from it, so a caller carries on after
        // a failed step; the final check also drains the success box for the caller.
        auto dialog = OpenDialog();
        ASSERT_TRUE(dialog->Click(kRadio2024));
        ASSERT_TRUE(dialog->Click(IDC_INSTALL));
        ASSERT_EQ(TakeBoxes(), std::vector<std::string>{kInstalledOk});
    }

    // Lists the records of every generation of both hosts, with "<missing>" for absent values.
    // Comparing this against 34 empty strings therefore demands that each record exists and is
    // empty; 34 is the two generation counts together.
    static std::vector<std::string> AllRecordValues() {
        std::vector<std::string> values;
        for (int g = 0; g < kAfterEffectsGenerations; ++g)
            values.push_back(StoredRecord(InstallPathValueName(AfterEffectsRecordIndex(g))).value_or("<missing>"));
        for (int k = 0; k < kPremiereProGenerations; ++k)
            values.push_back(StoredRecord(InstallPathValueName(PremiereProRecordIndex(k))).value_or("<missing>"));
        return values;
    }
};

// A fresh dialog shows no message box, disables every action button, leaves both path fields
// empty, and shows each radio exactly as its table row's shown flag says. Click returns false for
// a disabled control.
TEST_F(DialogTest, OpensNotInstalledWithNothingChosen) {
    auto dialog = OpenDialog();
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kNotInstalled);
    for (int id : {IDC_INSTALL, IDC_UNINSTALL, IDC_UNINSTALL_TEXT, IDC_BROWSE_AFTER_EFFECTS, IDC_BROWSE_PREMIERE_PRO})
        EXPECT_FALSE(Enabled(*dialog, id)) << id;
    EXPECT_EQ(Text(*dialog, IDC_AFTER_EFFECTS_PATH), "");
    EXPECT_EQ(Text(*dialog, IDC_PREMIERE_PRO_PATH), "");
    for (const auto& g : HostVersionTable) {
        EXPECT_EQ(dialog->FindControl(g.radioId)->visible, g.shown) << g.caption;
        EXPECT_EQ(dialog->IsDlgButtonChecked(g.radioId), BST_UNCHECKED);
    }
    EXPECT_FALSE(dialog->HostChosen());
    // Browsing before a generation is chosen is impossible.
    EXPECT_FALSE(dialog->Click(IDC_BROWSE_AFTER_EFFECTS));
}

// Choosing a generation copies its detected executables into both fields and enables Install and
// both Browse buttons. Choosing one with nothing detected clears the fields and disables only
// Install.
TEST_F(DialogTest, PickingAGenerationFillsThePathsAndEnablesInstall) {
    auto dialog = OpenDialog();
    ASSERT_TRUE(dialog->Click(kRadio2024));
    EXPECT_EQ(Text(*dialog, IDC_AFTER_EFFECTS_PATH), demo::kAe2024Exe);
    EXPECT_EQ(Text(*dialog, IDC_PREMIERE_PRO_PATH), demo::kPr2024Exe);
    for (int id : {IDC_INSTALL, IDC_BROWSE_AFTER_EFFECTS, IDC_BROWSE_PREMIERE_PRO}) EXPECT_TRUE(Enabled(*dialog, id)) << id;
    // A generation with nothing detected empties both fields and Install goes off.
    ASSERT_TRUE(dialog->Click(kRadio2025));
    EXPECT_EQ(dialog->IsDlgButtonChecked(kRadio2024), BST_UNCHECKED);
    EXPECT_EQ(Text(*dialog, IDC_AFTER_EFFECTS_PATH), "");
    EXPECT_EQ(Text(*dialog, IDC_PREMIERE_PRO_PATH), "");
    EXPECT_FALSE(Enabled(*dialog, IDC_INSTALL));
    EXPECT_TRUE(Enabled(*dialog, IDC_BROWSE_AFTER_EFFECTS));
    // Until a Browse fills a field.
    qnmfc::QueueFileDialogAnswer(std::string(demo::kAe2024Exe));
    ASSERT_TRUE(dialog->Click(IDC_BROWSE_AFTER_EFFECTS));
    EXPECT_EQ(Text(*dialog, IDC_AFTER_EFFECTS_PATH), demo::kAe2024Exe);
    EXPECT_TRUE(Enabled(*dialog, IDC_INSTALL));
    const auto& request = qnmfc::FileDialogRequests().back();
    EXPECT_EQ(request.title, kBrowseAfterEffects);
    EXPECT_EQ(request.initialFolder, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    EXPECT_EQ(request.defaultExtension, ".exe");
    EXPECT_EQ(request.filters, (std::vector<std::pair<std::string, std::string>>{{"*.exe", "*.exe"}}));
    EXPECT_EQ(request.flags, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NONETWORKBUTTON);
    EXPECT_EQ(request.owner, dialog->GetSafeHwnd());
    // A cancelled file dialog changes nothing.
    ASSERT_TRUE(dialog->Click(IDC_BROWSE_PREMIERE_PRO));
    EXPECT_EQ(Text(*dialog, IDC_PREMIERE_PRO_PATH), "");
}

// Adding the 15.0 host gives the 2018 generation an executable for the first host only, yet
// Install and both Browse buttons are still enabled.
TEST_F(DialogTest, OnlyAfterEffectsDetectedForTheChosenGenerationEmptiesThePremiereField) {
    demo::AddAfterEffects("15.0", "Adobe After Effects CC 2018");
    auto dialog = OpenDialog();
    ASSERT_TRUE(dialog->Click(kRadio2018));
    EXPECT_EQ(Text(*dialog, IDC_AFTER_EFFECTS_PATH),
              "C:\\Program Files\\Adobe\\Adobe After Effects CC 2018\\Support Files\\AfterFX.exe");
    EXPECT_EQ(Text(*dialog, IDC_PREMIERE_PRO_PATH), "");
    for (int id : {IDC_INSTALL, IDC_BROWSE_AFTER_EFFECTS, IDC_BROWSE_PREMIERE_PRO}) EXPECT_TRUE(Enabled(*dialog, id)) << id;
}

TEST_F(DialogTest, InstallThenANewDialogThenUninstall) {
    Install2024();
    // Files byte for byte, the runtime beside both executables, both hosts recorded.
    EXPECT_EQ(qnwin::ReadFile(kMediaCore + "QuendrelMovieGreenGPU.aex"), Shipped("AE_CS5\\bin", "QuendrelMovieGreenGPU.aex"));
    EXPECT_EQ(qnwin::ReadFile(kMediaCore + "QuendrelMovieBlueGPU.aex"), Shipped("AE_CS5\\bin", "QuendrelMovieBlueGPU.aex"));
    EXPECT_EQ(qnwin::ReadFile(kEffects + "Mortavine.aex"), Shipped("AE_CS5\\bin", "Mortavine.aex"));
    EXPECT_EQ(qnwin::ReadFile(kAe2024Folder + "cudart64_40_17.dll"), Shipped("AE_CS5\\lib", "cudart64_40_17.dll"));
    EXPECT_EQ(qnwin::ReadFile(kPr2024Folder + "cudart64_40_17.dll"), Shipped("AE_CS5\\lib", "cudart64_40_17.dll"));
    // The GPU plug-ins go only to the MediaCore folder, never to the effects folder.
    EXPECT_FALSE(Exists(kEffects + "QuendrelMovieGreenGPU.aex"));
    // Records are compared as raw bytes, so each stored value is its folder plus one terminating
    // zero.
    EXPECT_EQ(StoredRecord("AfterEffectsCS18_Path"), kEffects + '\0');
    EXPECT_EQ(StoredRecord("PremiereProCS18_Path"), kMediaCore + '\0');
    // TakeBoxes inside Install2024 drained the success box, so none remain.
    ASSERT_EQ(qnwin::MessageBoxes().size(), 0u);

    // A later run of the installer finds the records.
    qnwin::RestartRegistry();
    auto dialog = OpenDialog();
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kInstalled);
    EXPECT_TRUE(Enabled(*dialog, IDC_UNINSTALL));
    EXPECT_TRUE(Enabled(*dialog, IDC_UNINSTALL_TEXT));

    // Cancel changes nothing.
    qnwin::QueueMessageBoxAnswer(IDCANCEL);
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    ASSERT_EQ(qnwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(qnwin::MessageBoxes()[0].caption, kCaption);
    EXPECT_EQ(qnwin::MessageBoxes()[0].type, MB_OKCANCEL);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kConfirmUninstall});
    EXPECT_TRUE(Exists(kEffects + "Mortavine.aex"));
    EXPECT_EQ(StoredRecord("AfterEffectsCS18_Path"), kEffects + '\0');
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kInstalled);

    // OK removes the plug-ins, keeps the runtime and clears every record.
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kUninstalled}));
    for (const auto& path : {kMediaCore + "QuendrelMovieGreenGPU.aex", kMediaCore + "QuendrelMovieBlueGPU.aex",
                             kEffects + "Mortavine.aex"})
        EXPECT_FALSE(Exists(path)) << path;
    EXPECT_TRUE(Exists(kAe2024Folder + "cudart64_40_17.dll"));
    EXPECT_TRUE(Exists(kPr2024Folder + "cudart64_40_17.dll"));
    // Every record, not only the two written by the install, now exists and is empty.
    EXPECT_EQ(AllRecordValues(), std::vector<std::string>(34, ""));
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kNotInstalled);
    EXPECT_FALSE(Enabled(*dialog, IDC_UNINSTALL));
}

// Without administrator rights, the error box appears as the dialog opens. The dialog still opens
// in the not-installed state, and an install attempt ends in the copy-failure box.
TEST_F(DialogTest, WithoutAdministratorRightsTheMessageComesFirstAndTheDialogWorks) {
    qnwin::GetSettings().isAdministrator = false;
    auto dialog = OpenDialog();
    ASSERT_EQ(qnwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(qnwin::MessageBoxes()[0].caption, kCaption);
    EXPECT_EQ(qnwin::MessageBoxes()[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kNotAdministrator});
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kNotInstalled);
    ASSERT_TRUE(dialog->Click(kRadio2024));
    ASSERT_TRUE(dialog->Click(IDC_INSTALL));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kCopyFailed});
    // The membership query failing counts as not a member.
    qnwin::GetSettings().isAdministrator = true;
    qnwin::InjectFault({qnwin::Call::CheckTokenMembership, ""});
    // The dialog itself is discarded; only the box shown while it opens is checked.
    OpenDialog();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kNotAdministrator});
}

// With the MediaCore folder removed, the second host's part becomes an error box. The first host's
// files and record are still written, and the success box follows.
TEST_F(DialogTest, WithoutAMediaCoreFolderOnlyAfterEffectsIsInstalled) {
    std::filesystem::remove_all(*qnwin::HostPath(kMediaCore));
    auto dialog = OpenDialog();
    ASSERT_TRUE(dialog->Click(kRadio2024));
    ASSERT_TRUE(dialog->Click(IDC_INSTALL));
    const auto& boxes = qnwin::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, kNoMediaCore);  // the success box still follows
    EXPECT_EQ(boxes[0].caption, kErrorCaption);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(boxes[1].text, kInstalledOk);
    EXPECT_EQ(boxes[1].type, MB_OK);
    EXPECT_TRUE(Exists(kEffects + "Mortavine.aex"));
    EXPECT_EQ(StoredRecord("AfterEffectsCS18_Path"), kEffects + '\0');
    // An empty optional means the value was never created, not merely left empty.
    EXPECT_FALSE(StoredRecord("PremiereProCS18_Path"));
}

// Each case reseeds the machine, clears every named record and picks 2025, so no field is
// prefilled. It then fills only the non-empty fields through Browse. An invalid field gives its
// own error box without stopping the other host, while neither field valid stops at
// kInvalidDestination with no record written.
TEST_F(DialogTest, InstallOutcomesByPathFields) {
    struct Case {
        const char* name;
        std::string afterEffects;
        std::string premierePro;
        std::vector<std::string> boxes;
        bool aeRecord, prRecord;
    } cases[] = {
        {"PremiereOnly", "", demo::kPr2024Exe, {kInstalledOk}, false, true},
        {"InvalidAfterEffects", "C:\\Windows\\notepad.exe", demo::kPr2024Exe, {kInvalidAfterEffects, kInstalledOk}, false, true},
        {"InvalidPremiere", demo::kAe2024Exe, "C:\\Windows\\notepad.exe", {kInvalidPremierePro, kInstalledOk}, true, true},
        {"NeitherValid", "C:\\Windows\\notepad.exe", "", {kInvalidDestination}, false, false},
    };
    qnwin::MakeFile("C:\\Windows\\notepad.exe", "MZ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No detected paths: the fields come from the file dialog.
        demo::SeedDemonstrationMachine();
        // Indices without a value name are skipped; clearing removes what earlier cases recorded.
        for (int i = 8; i < 40; ++i)
            if (InstallPathValueName(i)) ClearInstallPathRecord({i, ""});
        auto dialog = OpenDialog();
        // Nothing is detected for 2025, so both fields start empty.
        ASSERT_TRUE(dialog->Click(kRadio2025));
        for (auto [button, path] : {std::pair{IDC_BROWSE_AFTER_EFFECTS, c.afterEffects}, std::pair{IDC_BROWSE_PREMIERE_PRO, c.premierePro}}) {
            if (path.empty()) continue;
            qnmfc::QueueFileDialogAnswer(path);
            ASSERT_TRUE(dialog->Click(button));
        }
        ASSERT_TRUE(dialog->Click(IDC_INSTALL));
        EXPECT_EQ(TakeBoxes(), c.boxes);
        // The MediaCore folder follows the chosen generation, the files the given paths.
        EXPECT_EQ(StoredRecord("AfterEffectsCS19_Path").value_or("") != "", c.aeRecord);
        // In InvalidPremiere this record is written although the second field was refused.
        EXPECT_EQ(StoredRecord("PremiereProCS19_Path").value_or("") != "", c.prRecord);
        if (c.aeRecord) {
            // The record named for 2025 holds the 2024 effects folder, which comes from the
            // browsed executable.
            EXPECT_EQ(StoredRecord("AfterEffectsCS19_Path"), kEffects + '\0');
        }
    }
}

// The two oldest generations are not offered by the dialog; install and uninstall still
// know their file sets.
TEST_F(DialogTest, TheOldestGenerationsInstallAndUninstallTheirOwnFileSets) {
    // The dialog does not offer radios 1021 and 1022, so each case checks its radio, fills the
    // field directly and calls the Install handler instead of clicking. Both sets go into the
    // effects folder of the given 2024 executable, and only the second adds the 32-bit runtime.
    // Uninstall removes the plug-ins and leaves that runtime in place.
    struct Case {
        int radio;
        const char* set;
        std::vector<std::string> plugins;
        const char* record;
        bool runtime;  // cudart32_30_14.dll beside the executable
    } cases[] = {
        {1021, "AE_CS3", {"QuendrelMovieGreen.aex", "QuendrelMovieBlue.aex", "Mortavine.aex"}, "AfterEffectsCS3_Path", false},
        {1022, "AE_CS4", {"QuendrelMovieGreenGPU.aex", "QuendrelMovieBlueGPU.aex", "Mortavine.aex"}, "AfterEffectsCS4_Path", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        auto dialog = OpenDialog();
        dialog->CheckDlgButton(c.radio, BST_CHECKED);
        dialog->GetDlgItem(IDC_AFTER_EFFECTS_PATH)->SetWindowText(demo::kAe2024Exe);
        dialog->OnBnClickedInstall();
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kInstalledOk});
        for (const auto& file : c.plugins)
            EXPECT_EQ(qnwin::ReadFile(kEffects + file), Shipped(std::string(c.set) + "\\bin", file)) << file;
        // ReadFile gives an empty optional for a missing file, so the first case demands that the
        // runtime is absent.
        EXPECT_EQ(qnwin::ReadFile(kAe2024Folder + "cudart32_30_14.dll"),
                  c.runtime ? std::optional(Shipped("AE_CS4\\lib", "cudart32_30_14.dll")) : std::nullopt);
        EXPECT_FALSE(Exists(kMediaCore + "QuendrelMovieGreenGPU.aex"));
        EXPECT_EQ(StoredRecord(c.record), kEffects + '\0');

        ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kUninstalled}));
        for (const auto& file : c.plugins) EXPECT_FALSE(Exists(kEffects + file)) << file;
        EXPECT_EQ(Exists(kAe2024Folder + "cudart32_30_14.dll"), c.runtime);
        EXPECT_EQ(StoredRecord(c.record), "");
    }
}

// A zero-byte runtime counts as absent and gets the shipped copy, while the one holding "older
// runtime" is left as it is.
TEST_F(DialogTest, AnExistingRuntimeIsKeptAnEmptyOneReplacedAReadOnlyPluginReplaced) {
    qnwin::MakeFile(kAe2024Folder + "cudart64_40_17.dll", "older runtime");
    qnwin::MakeFile(kPr2024Folder + "cudart64_40_17.dll", "");
    qnwin::MakeFile(kEffects + "Mortavine.aex", "old build");
    qnwin::SetReadOnly(kEffects + "Mortavine.aex", true);
    Install2024();
    EXPECT_EQ(qnwin::ReadFile(kAe2024Folder + "cudart64_40_17.dll"), "older runtime");
    EXPECT_EQ(qnwin::ReadFile(kPr2024Folder + "cudart64_40_17.dll"), Shipped("AE_CS5\\lib", "cudart64_40_17.dll"));
    EXPECT_EQ(qnwin::ReadFile(kEffects + "Mortavine.aex"), Shipped("AE_CS5\\bin", "Mortavine.aex"));
    EXPECT_FALSE(qnwin::IsReadOnly(kEffects + "Mortavine.aex"));
}

// The read-only flag is set on the shipped source itself, not on an earlier copy at the
// destination.
TEST_F(DialogTest, CopiedPluginsEndWritableEvenFromAReadOnlySource) {
    qnwin::SetReadOnly(std::string(demo::kInstallerFolder) + "plugin\\AE_CS5\\bin\\Mortavine.aex", true);
    Install2024();
    EXPECT_FALSE(qnwin::IsReadOnly(kEffects + "Mortavine.aex"));
}

// The copies run in a fixed order and a failure stops them there; each destination is
// recorded once its first file has landed.
TEST_F(DialogTest, FailuresThatStopTheInstall) {
    const std::string green = kMediaCore + "QuendrelMovieGreenGPU.aex", blue = kMediaCore + "QuendrelMovieBlueGPU.aex",
                      mortavine = kEffects + "Mortavine.aex", aeRuntime = kAe2024Folder + "cudart64_40_17.dll",
                      prRuntime = kPr2024Folder + "cudart64_40_17.dll";
    // The cases trace the copy order: both GPU plug-ins, Mortavine.aex, the runtime in the first
    // host's folder, then the one in the second's. A failure on Mortavine.aex leaves record 38
    // written but not record 24. A failing record write stops the install before any runtime is
    // copied.
    struct Case {
        const char* name;
        qnwin::Fault fault;
        std::string box;
        std::vector<std::string> copied;
        bool aeRecord, prRecord;
    } cases[] = {
        {"OwnPath", {qnwin::Call::GetModuleFileName, ""}, kUnexpected, {}, false, false},
        {"Plugin", {qnwin::Call::CopyFile, "Mortavine.aex"}, kCopyFailed, {green, blue}, false, true},
        {"Record", {qnwin::Call::RegSetValue, "AfterEffectsCS18_Path"}, kUnexpected, {green, blue, mortavine}, false, true},
        {"AfterEffectsRuntime", {qnwin::Call::CopyFile, "Support Files\\cudart64"}, kCudaFailed, {green, blue, mortavine}, true, true},
        {"PremiereRuntime", {qnwin::Call::CopyFile, "Adobe Premiere Pro 2024\\cudart64"}, kCudaFailed,
         {green, blue, mortavine, aeRuntime}, true, true},
    };
    // Per case: clear faults, delete the five files and records 24 and 38, inject the fault,
    // install 2024, then compare which files exist and which records hold their folders.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qnwin::ClearFaults();
        for (const auto& path : {green, blue, mortavine, aeRuntime, prRuntime}) std::filesystem::remove(*qnwin::HostPath(path));
        ClearInstallPathRecord({24, ""});
        ClearInstallPathRecord({38, ""});
        qnwin::InjectFault(c.fault);
        auto dialog = OpenDialog();
        ASSERT_TRUE(dialog->Click(kRadio2024));
        ASSERT_TRUE(dialog->Click(IDC_INSTALL));
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.box});
        std::vector<std::string> copied;
        for (const auto& path : {green, blue, mortavine, aeRuntime, prRuntime})
            if (Exists(path)) copied.push_back(path);
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(ReadInstallPathRecord(24) == kEffects, c.aeRecord);
        EXPECT_EQ(ReadInstallPathRecord(38) == kMediaCore, c.prRecord);
    }
}

TEST_F(DialogTest, UninstallEdgeCases) {
    const std::string gone = "C:\\Program Files\\Adobe\\Gone\\Plug-ins\\Effects\\";
    qnwin::MakeFile(kEffects + "Mortavine.aex", "m");
    ASSERT_TRUE(WriteInstallPathRecord({18, kEffects}));
    ASSERT_TRUE(WriteInstallPathRecord({24, kEffects}));  // the same folder: deleted once
    ASSERT_TRUE(WriteInstallPathRecord({25, gone}));      // a folder that no longer exists
    ASSERT_TRUE(WriteInstallPathRecord({36, "Uncertainty"}));
    // A second look at the same file would fail.
    qnwin::InjectFault({qnwin::Call::GetFileAttributes, kEffects + "Mortavine.aex", 1, 1});
    // The missing folder causes no error box. The Uncertainty record puts kPremiereUnknown between
    // the confirmation and kUninstalled without turning the result into a failure.
    auto dialog = OpenDialog();
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    const auto& boxes = qnwin::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, kPremiereUnknown);
    EXPECT_EQ(boxes[1].caption, kErrorCaption);
    EXPECT_EQ(boxes[2].text, kUninstalled);
    EXPECT_FALSE(Exists(kEffects + "Mortavine.aex"));
    EXPECT_EQ(AllRecordValues(), std::vector<std::string>(34, ""));
}

// When not minimised, WM_PAINT only falls through to the default painting. When minimised, it
// erases the icon background and draws the icon at ((width - 32 + 1) / 2, (height - 32 + 1) / 2);
// a 100-by-60 client area gives 34,14. The drag icon and both window icons are one handle.
TEST_F(DialogTest, TheMinimisedDialogPaintsItsIconCentred) {
    auto dialog = OpenDialog();
    dialog->SendMessage(WM_PAINT);
    EXPECT_EQ(dialog->PaintLog(), std::vector<std::string>{"default paint"});
    dialog->ShowWindow(SW_MINIMIZE);
    dialog->SendMessage(WM_PAINT);
    RECT client;
    dialog->GetClientRect(&client);
    const int x = (client.right - 32 + 1) / 2, y = (client.bottom - 32 + 1) / 2;
    const std::string icon = std::to_string(reinterpret_cast<std::uintptr_t>(LoadIconA(nullptr, IDR_MAINFRAME)));
    EXPECT_EQ(dialog->PaintLog(), (std::vector<std::string>{"default paint", "erase icon background",
                                                            "draw icon " + std::to_string(x) + "," + std::to_string(y) + " #" + icon}));
    EXPECT_EQ(dialog->SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dialog->Icon()));
    EXPECT_EQ(dialog->GetIcon(TRUE), dialog->Icon());
    EXPECT_EQ(dialog->GetIcon(FALSE), dialog->Icon());
}

// The app's startup runs the dialog modally as the main window. The driver reads the status and
// presses Escape to end it, after which AfxWinMain returns 0. The app's registry key is compared
// with the Shift-JIS bytes of the text below.
TEST_F(DialogTest, TheProgramRunsTheDialogModallyAndEnds) {
    CQuendrelManagerApp app;
    std::string status;
    qnmfc::SetModalDriver([&](CDialog& dialog) {
        EXPECT_EQ(AfxGetApp()->m_pMainWnd, &dialog);
        status = dialog.FindControl(IDC_STATUS_TEXT)->text;
        dialog.PressEscape();
    });
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_EQ(status, kNotInstalled);
    EXPECT_EQ(app.m_registryKey, ShiftJis("アプリケーション ウィザードで生成されたローカル アプリケーション"));
}

}  // namespace
