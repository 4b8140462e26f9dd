// Faults an earlier installer had, each pinned by a test that fails on the old behaviour.
#include "installer_fixture.h"
#include "resource.h"

namespace {

using namespace InstallerText;

constexpr int kRadio2024 = 1050;
const std::string kEffects = demo::kEffects2024;
const std::string kMediaCore = demo::kMediaCore;

class MendsTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        demo::SeedDemonstrationMachine();
    }
    static void Install(CQuendrelManagerDlg& dialog, const std::string& afterEffects = "") {
        ASSERT_TRUE(dialog.Click(kRadio2024));
        if (!afterEffects.empty()) {
            qnmfc::QueueFileDialogAnswer(afterEffects);
            ASSERT_TRUE(dialog.Click(IDC_BROWSE_AFTER_EFFECTS));
        }
        ASSERT_TRUE(dialog.Click(IDC_INSTALL));
    }
};

TEST_F(MendsTest, ACopyStoppedPartWayIsRecordedSoUninstallFindsIt) {
    qnwin::InjectFault({qnwin::Call::CopyFile, "QuendrelMovieBlueGPU.aex"});
    auto dialog = OpenDialog();
    Install(*dialog);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kCopyFailed});
    ASSERT_TRUE(Exists(kMediaCore + "QuendrelMovieGreenGPU.aex"));
    EXPECT_EQ(StoredRecord("PremiereProCS18_Path"), kMediaCore + '\0');
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kInstalled);
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kUninstalled}));
    EXPECT_FALSE(Exists(kMediaCore + "QuendrelMovieGreenGPU.aex"));
}

// A read-only plug-in cannot be deleted; its record must outlive the failure.
TEST_F(MendsTest, ARecordStaysWhileItsFilesRemain) {
    auto dialog = OpenDialog();
    Install(*dialog);
    qnwin::SetReadOnly(kEffects + "Mortavine.aex", true);
    qnwin::ClearMessageBoxes();
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kRemoveFailed}));
    EXPECT_TRUE(Exists(kEffects + "Mortavine.aex"));
    EXPECT_EQ(StoredRecord("AfterEffectsCS18_Path"), kEffects + '\0');
    EXPECT_EQ(StoredRecord("PremiereProCS18_Path"), "");  // its files went
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kInstalled);
    qnwin::SetReadOnly(kEffects + "Mortavine.aex", false);
}

// A file whose attributes cannot be read may still be there: no more "deleted" than a read-only one.
TEST_F(MendsTest, APluginThatCannotBeLookedAtKeepsItsRecord) {
    auto dialog = OpenDialog();
    Install(*dialog);
    qnwin::ClearMessageBoxes();
    qnwin::InjectFault({qnwin::Call::GetFileAttributes, kEffects + "Mortavine.aex", 0, 1});
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kRemoveFailed}));
    EXPECT_TRUE(Exists(kEffects + "Mortavine.aex"));
    EXPECT_EQ(StoredRecord("AfterEffectsCS18_Path"), kEffects + '\0');
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kInstalled);
}

TEST_F(MendsTest, ARecordThatCannotBeClearedIsAFailedUninstall) {
    auto dialog = OpenDialog();
    Install(*dialog);
    qnwin::ClearMessageBoxes();
    qnwin::InjectFault({qnwin::Call::RegSetValue, "AfterEffectsCS18_Path", 0, 1});
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kRemoveFailed}));
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kInstalled);  // the record is still there
    qnwin::ClearFaults();
    ClearInstallPathRecord({24, ""});
}

TEST_F(MendsTest, AnUncertaintyRecordDoesNotTurnAFailureIntoSuccess) {
    qnwin::MakeFile(kMediaCore + "QuendrelMovieGreenGPU.aex", "g");
    qnwin::SetReadOnly(kMediaCore + "QuendrelMovieGreenGPU.aex", true);
    ASSERT_TRUE(WriteInstallPathRecord({36, kMediaCore}));     // 2022: its deletion fails
    ASSERT_TRUE(WriteInstallPathRecord({37, "Uncertainty"}));  // 2023, processed after it
    auto dialog = OpenDialog();
    ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kPremiereUnknown,
                                                     kRemoveFailed}));
    EXPECT_EQ(StoredRecord("PremiereProCS17_Path"), "");
    EXPECT_EQ(StoredRecord("PremiereProCS16_Path"), kMediaCore + '\0');  // its file remains
    qnwin::SetReadOnly(kMediaCore + "QuendrelMovieGreenGPU.aex", false);
}

TEST_F(MendsTest, OnlyAHostsOwnExecutableIsAccepted) {
    // "Support Files\AfterFX.exe" in the middle of the path, the four checked entries all
    // present: the folders would be derived from the end of the path.
    const std::string middle = std::string(demo::kAe2024Folder) + "AfterFX.exe.old\\AfterFX.exe";
    qnwin::MakeFile(middle, "MZ");
    // A ".." leading out of the host folder into one that looks like it.
    const std::string escape = "C:\\Program Files\\Adobe\\Adobe After Effects 2024\\..\\..\\..\\Temp\\Support Files\\AfterFX.exe";
    qnwin::MakeFile("C:\\Temp\\Support Files\\AfterFX.exe", "MZ");
    qnwin::MakeFolder("C:\\Temp\\Support Files\\Plug-ins\\Effects");
    for (const auto& path : {middle, escape}) {
        SCOPED_TRACE(path);
        auto dialog = OpenDialog();
        ASSERT_TRUE(dialog->Click(kRadio2024));
        EXPECT_FALSE(dialog->IsValidAfterEffectsExe(path));
    }
    auto escapeDialog = OpenDialog();
    Install(*escapeDialog, escape);
    EXPECT_FALSE(Exists("C:\\Temp\\Support Files\\Plug-ins\\Effects\\Mortavine.aex"));
    qnwin::ClearMessageBoxes();
    auto dialog = OpenDialog();
    Install(*dialog, middle);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kInvalidAfterEffects, kInstalledOk}));
    EXPECT_FALSE(Exists(std::string(demo::kAe2024Folder) + "AfterFX.exe.old\\Plug-ins"));
}

TEST_F(MendsTest, ADestinationTooLongToRecordIsRefusedBeforeCopying) {
    // A host folder whose effects folder has 999 characters or more.
    std::string base = "C:\\Long";
    while (base.size() < 960) base += "\\" + std::string(200, 'd');
    base += "\\Adobe After Effects 2024";
    const std::string exe = base + "\\Support Files\\AfterFX.exe";
    const std::string effects = base + "\\Support Files\\Plug-ins\\Effects\\";
    ASSERT_GE(effects.size(), 999u);
    qnwin::MakeFile(exe, "MZ");
    qnwin::MakeFolder(effects);
    std::filesystem::remove_all(*qnwin::HostPath(kMediaCore));  // After Effects alone

    auto dialog = OpenDialog();
    Install(*dialog, exe);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kInvalidDestination});
    EXPECT_FALSE(Exists(effects + "Mortavine.aex"));
}

}  // namespace
