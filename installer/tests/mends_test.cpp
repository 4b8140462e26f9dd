// The faults of the installer's first release, each shown mended and, with its mend
// turned off, shown as it was.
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

TEST_F(MendsTest, FirstRelease_ACopyStoppedPartWayLeftAFileNoRecordNames) {
    Mends().recordOnFirstFile = false;
    qnwin::InjectFault({qnwin::Call::CopyFile, "QuendrelMovieBlueGPU.aex"});
    auto dialog = OpenDialog();
    Install(*dialog);
    EXPECT_TRUE(Exists(kMediaCore + "QuendrelMovieGreenGPU.aex"));
    EXPECT_FALSE(StoredRecord("PremiereProCS18_Path"));
    EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kNotInstalled);
}

// A read-only plug-in cannot be deleted; its record must outlive the failure.
TEST_F(MendsTest, ARecordStaysWhileItsFilesRemain) {
    for (bool mended : {true, false}) {
        SCOPED_TRACE(mended ? "mended" : "first release");
        Mends().keepRecordsOverFiles = mended;
        auto dialog = OpenDialog();
        Install(*dialog);
        qnwin::SetReadOnly(kEffects + "Mortavine.aex", true);
        qnwin::ClearMessageBoxes();
        ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kRemoveFailed}));
        EXPECT_TRUE(Exists(kEffects + "Mortavine.aex"));
        EXPECT_EQ(StoredRecord("AfterEffectsCS18_Path"), mended ? kEffects + '\0' : "");
        EXPECT_EQ(StoredRecord("PremiereProCS18_Path"), "");  // its files went
        EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), mended ? kInstalled : kNotInstalled);
        qnwin::SetReadOnly(kEffects + "Mortavine.aex", false);
    }
}

TEST_F(MendsTest, ARecordThatCannotBeClearedIsAFailedUninstall) {
    for (bool mended : {true, false}) {
        SCOPED_TRACE(mended ? "mended" : "first release");
        Mends().keepRecordsOverFiles = mended;
        auto dialog = OpenDialog();
        Install(*dialog);
        qnwin::ClearMessageBoxes();
        qnwin::InjectFault({qnwin::Call::RegSetValue, "AfterEffectsCS18_Path", 0, 1});
        ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, mended ? kRemoveFailed : kUninstalled}));
        EXPECT_EQ(Text(*dialog, IDC_STATUS_TEXT), kInstalled);  // the record is still there
        qnwin::ClearFaults();
        ClearInstallPathRecord({24, ""});
    }
}

TEST_F(MendsTest, AnUncertaintyRecordDoesNotTurnAFailureIntoSuccess) {
    for (bool mended : {true, false}) {
        SCOPED_TRACE(mended ? "mended" : "first release");
        Mends().uncertaintyKeepsResult = mended;
        qnwin::MakeFile(kMediaCore + "QuendrelMovieGreenGPU.aex", "g");
        qnwin::SetReadOnly(kMediaCore + "QuendrelMovieGreenGPU.aex", true);
        ASSERT_TRUE(WriteInstallPathRecord({36, kMediaCore}));     // 2022: its deletion fails
        ASSERT_TRUE(WriteInstallPathRecord({37, "Uncertainty"}));  // 2023, processed after it
        auto dialog = OpenDialog();
        ASSERT_TRUE(dialog->Click(IDC_UNINSTALL));
        EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kConfirmUninstall, kPremiereUnknown,
                                                         mended ? kRemoveFailed : kUninstalled}));
        EXPECT_EQ(StoredRecord("PremiereProCS17_Path"), "");
        qnwin::SetReadOnly(kMediaCore + "QuendrelMovieGreenGPU.aex", false);
    }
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
        for (bool mended : {true, false}) {
            Mends().strictAfterEffectsExe = mended;
            auto dialog = OpenDialog();
            ASSERT_TRUE(dialog->Click(kRadio2024));
            EXPECT_EQ(dialog->IsValidAfterEffectsExe(path), !mended);
        }
    }
    // What the first release then did with the escaping path: plug-ins copied outside
    // any host.
    Mends().strictAfterEffectsExe = false;
    auto dialog = OpenDialog();
    Install(*dialog, escape);
    EXPECT_TRUE(Exists("C:\\Temp\\Support Files\\Plug-ins\\Effects\\Mortavine.aex"));
    Mends().strictAfterEffectsExe = true;
    qnwin::ClearMessageBoxes();
    auto mendedDialog = OpenDialog();
    Install(*mendedDialog, middle);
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

    Mends().refuseLongDestination = false;  // the first release: copied, recorded unreadably
    auto old = OpenDialog();
    Install(*old, exe);
    EXPECT_TRUE(Exists(effects + "Mortavine.aex"));
    EXPECT_EQ(ReadInstallPathRecord(24), "");
    EXPECT_EQ(Text(*old, IDC_STATUS_TEXT), kNotInstalled);
}

}  // namespace
