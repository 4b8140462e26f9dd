/*
 * Exercises HostDetection against the fake registry and file system of qnwin. SetUp fills the host
 * version table before each test. Each test then seeds values in the 32- or 64-bit view and "MZ"
 * executables, runs DetectAfterEffects or DetectPremierePro, and compares whole per-generation
 * arrays, so every row a test does not name must stay empty. The last test calls the two
 * executable checks directly, each rejected path differing from a valid one in a single trait.
 */
#include "installer_fixture.h"

namespace {

using qnwin::View;

// Version subkeys are this prefix plus a version string such as "24.0"; the table row whose key
// equals that string receives the derived path.
constexpr const char* kAeKey = "SOFTWARE\\Adobe\\After Effects\\";
// Whether this key exists at all decides which sources DetectPremierePro tries, as the two plain
// tests below it show.
constexpr const char* kAppPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Adobe Premiere Pro.exe";

class DetectionTest : public InstallerTest {
protected:
    HostDetection detection;
    // The table is filled before any test body runs, so every Detect call below can map version
    // keys and folders onto generation rows.
    void SetUp() override {
        InstallerTest::SetUp();
        detection.FillHostVersionTable();
    }
};

// Version 24.0 is set in both views with different folders, and row 16 gets the 64-bit one.
// Version 23.0 exists only in the 32-bit view and still fills row 15. The executable is the value
// with AfterFX.exe appended directly, which is why the seeded folders end in a backslash.
TEST_F(DetectionTest, AfterEffectsFromBothViewsTheSixtyFourBitOneWinning) {
    qnwin::SetString(View::Bits32, std::string(kAeKey) + "24.0", "InstallPath", "C:\\x86\\AE\\");
    qnwin::SetString(View::Bits64, std::string(kAeKey) + "24.0", "InstallPath", "C:\\x64\\AE\\");
    qnwin::SetString(View::Bits32, std::string(kAeKey) + "23.0", "InstallPath", "C:\\Only32\\");
    detection.DetectAfterEffects();
    EXPECT_EQ(detection.m_aeExePath[16], "C:\\x64\\AE\\AfterFX.exe");
    EXPECT_EQ(detection.m_aeExePath[15], "C:\\Only32\\AfterFX.exe");
    EXPECT_EQ(detection.m_aeExePath[17], "");
}

// Keys must equal a table entry as whole strings: "11.0" reaches no row while "11" reaches row 4.
// The value name must be exactly InstallPath, so the 25.0 key, holding only "installpath" and
// "Other", leaves its row empty.
TEST_F(DetectionTest, IrregularVersionKeysMatchExactly) {
    struct Case {
        const char* key;
        int generation;  // -1: matches no row
    } cases[] = {{"11.0", -1}, {"11", 4}, {"12", 5}, {"13", 6}, {"13.5", 7}, {"13.8", 8}, {"8.0", 0}, {"22.0", 14}};
    for (const auto& c : cases)
        qnwin::SetString(View::Bits64, std::string(kAeKey) + c.key, "InstallPath", std::string("C:\\v") + c.key + "\\");
    qnwin::SetString(View::Bits64, std::string(kAeKey) + "25.0", "installpath", "C:\\wrong case\\");
    qnwin::SetString(View::Bits64, std::string(kAeKey) + "25.0", "Other", "C:\\other\\");
    detection.DetectAfterEffects();
    // Default-constructed, every row is an empty string; only rows of matching cases are filled
    // in.
    std::array<std::string, kAfterEffectsGenerations> expected;
    for (const auto& c : cases)
        if (c.generation >= 0) expected[c.generation] = std::string("C:\\v") + c.key + "\\AfterFX.exe";
    EXPECT_EQ(detection.m_aeExePath, expected);
}

TEST_F(DetectionTest, AValueThatIsNoStringIsNotTakenAsAPath) {
    // 0x005C3A43 reads as "C:\" when taken as a string.
    qnwin::SetValue(View::Bits64, std::string(kAeKey) + "24.0", "InstallPath", REG_DWORD, std::string("C:\\\0", 4));
    // Data without its zero, enumerated after a longer value, is bounded by its length.
    qnwin::SetString(View::Bits64, std::string(kAeKey) + "23.0", "Before", std::string(100, 'x'));
    // These six bytes carry no terminating zero, yet row 15 must come out as exactly
    // "C:\AE\AfterFX.exe".
    qnwin::SetValue(View::Bits64, std::string(kAeKey) + "23.0", "InstallPath", REG_SZ, "C:\\AE\\");
    detection.DetectAfterEffects();
    EXPECT_EQ(detection.m_aeExePath[16], "");
    EXPECT_EQ(detection.m_aeExePath[15], "C:\\AE\\AfterFX.exe");
}

// One parameterised run: an optional Path value, the executables to create, and each (row,
// executable path) pair expected in m_prExePath.
struct PremiereCase {
    const char* name;
    const char* appPath;                 // null: no application-path key
    std::vector<std::string> exes;       // executables that exist
    std::vector<std::pair<int, std::string>> expected;  // rows detected
};

class PremiereDetectionTest : public DetectionTest, public ::testing::WithParamInterface<PremiereCase> {};

// The cases show the derivation: the Path value is cut back to its second-to-last backslash, and
// each row's candidate is that parent plus the row's folder and the executable name. With the 2024
// folder and its trailing backslash, the parent is "C:\Program Files\Adobe\", so rows 13 and 14
// land on the 2023 and 2024 folders beside each other. An x86 Path yields candidates under plain
// "C:\Program Files\", except that row 0 keeps the x86 folder when the Path names it.
TEST_P(PremiereDetectionTest, CandidatesAreEachRowsFolderBesideThePrevious) {
    const auto& c = GetParam();
    if (c.appPath) qnwin::SetString(View::Bits64, kAppPath, "Path", c.appPath);
    for (const auto& exe : c.exes) qnwin::MakeFile(exe, "MZ");
    detection.DetectPremierePro();
    std::array<std::string, kPremiereProGenerations> expected;
    for (const auto& [k, path] : c.expected) expected[k] = path;
    EXPECT_EQ(detection.m_prExePath, expected);
}

// The parent folder that the well-formed cases share.
const std::string kPf = "C:\\Program Files\\Adobe\\";
// The generator turns each case's name field into its test-name suffix, so a failure reports
// TrailingBackslash and the like.
INSTANTIATE_TEST_SUITE_P(
    Cases, PremiereDetectionTest,
    ::testing::Values(
        PremiereCase{"TrailingBackslash", "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2024\\",
                     {kPf + "Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe",
                      kPf + "Adobe Premiere Pro 2023\\Adobe Premiere Pro.exe"},
                     {{13, kPf + "Adobe Premiere Pro 2023\\Adobe Premiere Pro.exe"},
                      {14, kPf + "Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe"}}},
        // Without the backslash every candidate lies one folder too high.
        PremiereCase{"NoTrailingBackslash", "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2024",
                     {kPf + "Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe",
                      "C:\\Program Files\\Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe"},
                     {{14, "C:\\Program Files\\Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe"}}},
        PremiereCase{"X86ReplacedAfterTheCut", "C:\\Program Files (x86)\\Adobe\\Adobe Premiere Pro 2024\\",
                     {kPf + "Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe",
                      "C:\\Program Files (x86)\\Adobe\\Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe"},
                     {{14, kPf + "Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe"}}},
        PremiereCase{"X86KeptWhenRowZeroIsTheValue", "C:\\Program Files (x86)\\Adobe\\Adobe Premiere Pro CS5\\",
                     {"C:\\Program Files (x86)\\Adobe\\Adobe Premiere Pro CS5\\Adobe Premiere Pro.exe",
                      kPf + "Adobe Premiere Pro CS5.5\\Adobe Premiere Pro.exe"},
                     {{0, "C:\\Program Files (x86)\\Adobe\\Adobe Premiere Pro CS5\\Adobe Premiere Pro.exe"},
                      {1, kPf + "Adobe Premiere Pro CS5.5\\Adobe Premiere Pro.exe"}}},
        PremiereCase{"FileFoundInAnyCase", "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2024\\",
                     {kPf + "Adobe Premiere Pro 2024\\adobe premiere pro.exe"},
                     // The file system finds it in any case; the name asked for is the table's.
                     {{14, kPf + "Adobe Premiere Pro 2024\\Adobe Premiere Pro.exe"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A present application-path key without its Path value stops detection outright. Neither the
// version key nor the default 2023 folder is consulted, although both point at existing
// executables.
TEST_F(DetectionTest, AnApplicationPathWithoutPathValueDetectsNothing) {
    qnwin::SetString(View::Bits64, kAppPath, "Other", "C:\\x\\");
    qnwin::SetString(View::Bits64, "SOFTWARE\\Adobe\\Premiere Pro\\24.0", "PluginInstallPath", "C:\\P\\Q\\Plug-ins\\");
    qnwin::MakeFile("C:\\P\\Q\\Adobe Premiere Pro.exe", "MZ");
    qnwin::MakeFile("C:\\Program Files\\Adobe\\Adobe Premiere Pro 2023\\Adobe Premiere Pro.exe", "MZ");
    detection.DetectPremierePro();
    EXPECT_EQ(detection.m_prExePath, HostDetection::PrStrings{});
}

// With no application-path key, PluginInstallPath "D:\Apps\PR24\Plug-ins\" yields the executable
// one folder up, in "D:\Apps\PR24\", for row 14.
TEST_F(DetectionTest, WithoutTheApplicationPathTheVersionKeysAndDefaultFoldersAreTried) {
    qnwin::SetString(View::Bits64, "SOFTWARE\\Adobe\\Premiere Pro\\24.0", "PluginInstallPath", "D:\\Apps\\PR24\\Plug-ins\\");
    qnwin::MakeFile("D:\\Apps\\PR24\\Adobe Premiere Pro.exe", "MZ");
    // A key without the value skips its row, even when the default folder holds the program.
    qnwin::SetString(View::Bits64, "SOFTWARE\\Adobe\\Premiere Pro\\25.0", "Other", "x");
    qnwin::MakeFile("C:\\Program Files\\Adobe\\Adobe Premiere Pro 2025\\Adobe Premiere Pro.exe", "MZ");
    // No key: the default folder.
    qnwin::MakeFile("C:\\Program Files\\Adobe\\Adobe Premiere Pro 2023\\Adobe Premiere Pro.exe", "MZ");
    detection.DetectPremierePro();
    // PrStrings is m_prExePath's array type, so the comparison covers every row.
    HostDetection::PrStrings expected;
    expected[13] = "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2023\\Adobe Premiere Pro.exe";
    expected[14] = "D:\\Apps\\PR24\\Adobe Premiere Pro.exe";
    EXPECT_EQ(detection.m_prExePath, expected);
}

// The Windows directory "D:\WINNT" puts the search on drive D:, so the C: CS5 folder is ignored.
// Row 2 finds the CS6 folder, every row from 3 up finds the shared 7.0 folder, and rows 0 and 1
// find nothing. m_mediaCoreFolder is each found folder with a backslash appended, or empty.
TEST_F(DetectionTest, TheGenerationsFromCcOnShareOneMediaCoreFolderOnTheWindowsDrive) {
    qnwin::MakeFolder("D:\\Program Files\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore");
    qnwin::MakeFolder("D:\\Program Files\\Adobe\\Common\\Plug-ins\\CS6\\MediaCore");
    qnwin::MakeFolder("C:\\Program Files\\Adobe\\Common\\Plug-ins\\CS5\\MediaCore");
    qnwin::GetSettings().windowsDirectory = "D:\\WINNT";
    detection.DetectPremierePro();
    for (int k = 0; k < kPremiereProGenerations; ++k) {
        const std::string found = k == 2    ? "D:\\Program Files\\Adobe\\Common\\Plug-ins\\CS6\\MediaCore"
                                  : k >= 3 ? "D:\\Program Files\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore"
                                           : "";
        EXPECT_EQ(detection.m_mediaCoreFound[k], found) << k;
        EXPECT_EQ(detection.m_mediaCoreFolder[k], found.empty() ? "" : found + "\\") << k;
    }
    // Without the Windows folder the drive is C:.
    qnwin::InjectFault({qnwin::Call::GetWindowsDirectory, ""});
    // Row 0 now finds the C: CS5 folder and row 3 turns empty, so a second DetectPremierePro call
    // replaces the earlier results instead of adding to them.
    detection.DetectPremierePro();
    EXPECT_EQ(detection.m_mediaCoreFound[0], "C:\\Program Files\\Adobe\\Common\\Plug-ins\\CS5\\MediaCore");
    EXPECT_EQ(detection.m_mediaCoreFound[3], "");
}

// A valid executable needs its exact file name, an existing file, a Plug-ins\Effects folder beside
// it and a recognised host folder. The Elsewhere copy has the same files, and the 2022 copy lacks
// only the Effects folder, so each rejection isolates one trait.
TEST_F(DetectionTest, ExecutableChecks) {
    const std::string ae = "C:\\Program Files\\Adobe\\Adobe After Effects CC 2014\\Support Files\\";
    qnwin::MakeFile(ae + "AfterFX.exe", "MZ");
    qnwin::MakeFolder(ae + "Plug-ins\\Effects");
    qnwin::MakeFile("C:\\Elsewhere\\Support Files\\AfterFX.exe", "MZ");
    qnwin::MakeFolder("C:\\Elsewhere\\Support Files\\Plug-ins\\Effects");
    const std::string noEffects = "C:\\Program Files\\Adobe\\Adobe After Effects 2022\\Support Files\\";
    qnwin::MakeFile(noEffects + "AfterFX.exe", "MZ");
    qnwin::MakeFolder(noEffects + "Plug-ins");
    struct Case {
        std::string path;
        bool valid;
    } cases[] = {
        {ae + "AfterFX.exe", true},
        {"", false},
        {"C:\\Elsewhere\\Support Files\\AfterFX.exe", false},  // not a host folder
        {noEffects + "AfterFX.exe", false},                    // no effects folder
        {ae + "afterfx.exe", false},                           // exact bytes
        // Only exactly "<host folder>\Support Files\AfterFX.exe" is a host's executable.
        {ae + "AfterFX.exe\\AfterFX.exe", false},
        {"C:\\Program Files\\Adobe\\Adobe After Effects CC 2014\\..\\..\\..\\Elsewhere\\Support Files\\AfterFX.exe",
         false},
    };
    // Streaming the path names the failing case.
    for (const auto& c : cases) EXPECT_EQ(detection.IsValidAfterEffectsExe(c.path), c.valid) << c.path;

    // The second host's check also demands the exact file name, and it refuses paths whose
    // executable was never created.
    const std::string pr = "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2024\\";
    qnwin::MakeFile(pr + "Adobe Premiere Pro.exe", "MZ");
    EXPECT_TRUE(detection.IsValidPremiereProExe(pr + "Adobe Premiere Pro.exe"));
    EXPECT_FALSE(detection.IsValidPremiereProExe(pr + "adobe premiere pro.exe"));
    EXPECT_FALSE(detection.IsValidPremiereProExe("C:\\Program Files\\Adobe\\Adobe Premiere Pro 2025\\Adobe Premiere Pro.exe"));
    EXPECT_FALSE(detection.IsValidPremiereProExe("C:\\Other\\Adobe Premiere Pro.exe"));
}

}  // namespace
