#include "temp_root.h"
#include "win_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

class FilesTest : public ::testing::Test {
protected:
    qnwin::testing::TempRoot root;
};

// A drive letter becomes an upper-case top folder, and both kinds of slash separate names. "." is
// dropped and ".." stops at the drive. Relative paths, UNC paths and names holding "*" or a second
// ":" have no host path.
TEST_F(FilesTest, WindowsPathsMapBelowTheRoot) {
    struct Case {
        const char* windows;
        const char* host;  // relative to the root; null: not a path here
    } cases[] = {
        {"C:\\Program Files\\A\\b.exe", "C/Program Files/A/b.exe"},
        {"d:/x/./y", "D/x/y"},
        {"C:\\a\\..\\..\\..\\b", "C/b"},  // never above the drive
        {"C:\\", "C"},
        {"relative\\x", nullptr},
        {"\\\\server\\share", nullptr},
        {"C:\\a*b", nullptr},
        {"C:\\a:b", nullptr},
    };
    for (const auto& c : cases) {
        auto host = qnwin::HostPath(c.windows);
        if (!c.host) {
            EXPECT_FALSE(host) << c.windows;
        } else {
            ASSERT_TRUE(host) << c.windows;
            EXPECT_EQ(*host, root.path() / c.host) << c.windows;
        }
    }
}

// Parts that exist are matched in any case and take their stored spelling; from the first missing
// part on, the spelling given is kept. In "C:\program files\ADOBE\New\plug-ins", New is missing,
// so plug-ins stays lower case. "C:\F\x" finds the file f and keeps x as given.
TEST_F(FilesTest, NamesAreFoundInAnyCaseUpToTheFirstMissingOne) {
    qnwin::MakeFile("C:\\Program Files\\Adobe\\Plug-ins\\a.aex", "a");
    qnwin::MakeFile("C:\\f", "f");
    const struct {
        const char* windows;
        const char* host;  // relative to the root
    } cases[] = {
        {"C:\\Program Files\\Adobe\\Plug-ins\\a.aex", "C/Program Files/Adobe/Plug-ins/a.aex"},
        {"C:\\PROGRAM FILES\\adobe\\PLUG-INS\\A.AEX", "C/Program Files/Adobe/Plug-ins/a.aex"},
        {"C:\\Program Files\\Adobe\\plug-ins", "C/Program Files/Adobe/Plug-ins"},
        {"C:\\program files\\ADOBE\\New\\plug-ins", "C/Program Files/Adobe/New/plug-ins"},
        {"C:\\Program Files\\Missing\\ADOBE\\a.aex", "C/Program Files/Missing/ADOBE/a.aex"},
        {"C:\\F\\x", "C/f/x"},
    };
    for (const auto& c : cases) {
        auto host = qnwin::HostPath(c.windows);
        ASSERT_TRUE(host) << c.windows;
        EXPECT_EQ(*host, root.path() / c.host) << c.windows;
    }
}

// Only an exact name is looked up: a file gives its size and name, a folder gives the directory
// attribute, and a trailing backslash or a "*" finds nothing.
TEST_F(FilesTest, FindFirstFileFindsExactFilesAndFoldersButNotTrailingBackslashes) {
    qnwin::MakeFile("C:\\d\\f.bin", std::string(5, 'x'));
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA("C:\\d\\f.bin", &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.nFileSizeLow, 5u);
    EXPECT_STREQ(found.cFileName, "f.bin");
    EXPECT_TRUE(FindClose(h));
    h = FindFirstFileA("C:\\d", &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    EXPECT_EQ(FindFirstFileA("C:\\d\\", &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("C:\\d\\*", &found), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, CopyKeepsBytesCarriesReadOnlyAndHonoursIt) {
    // The length is given so that the leading zero byte and the high bytes stay in the string.
    const std::string bytes("\0\x01\xfe\xff rest", 9);
    qnwin::MakeFile("C:\\src\\a.dll", bytes);
    qnwin::MakeFolder("C:\\dst");
    ASSERT_TRUE(CopyFileA("C:\\src\\a.dll", "C:\\dst\\a.dll", FALSE));
    EXPECT_EQ(qnwin::ReadFile("C:\\dst\\a.dll"), bytes);
    EXPECT_FALSE(CopyFileA("C:\\src\\a.dll", "C:\\dst\\a.dll", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_FALSE(CopyFileA("C:\\src\\a.dll", "C:\\nowhere\\a.dll", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // The read-only attribute goes with the copy, and the copy then refuses to be overwritten or
    // deleted until its attributes are set back to archive only.
    qnwin::SetReadOnly("C:\\src\\a.dll", true);
    ASSERT_TRUE(CopyFileA("C:\\src\\a.dll", "C:\\dst\\b.dll", FALSE));
    EXPECT_TRUE(GetFileAttributesA("C:\\dst\\b.dll") & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(CopyFileA("C:\\src\\a.dll", "C:\\dst\\b.dll", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA("C:\\dst\\b.dll"));
    ASSERT_TRUE(SetFileAttributesA("C:\\dst\\b.dll", FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(DeleteFileA("C:\\dst\\b.dll"));
    EXPECT_EQ(GetFileAttributesA("C:\\dst\\b.dll"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, ACopyTouchesNoOtherFileOfItsFolder) {
    qnwin::MakeFile("C:\\src\\a.dll", "new");
    // Names a copy might have used on its way.
    qnwin::MakeFile("C:\\dst\\a.dll.qncopy", "mine");
    qnwin::MakeFile("C:\\dst\\a.dll.tmp", "mine too");
    ASSERT_TRUE(CopyFileA("C:\\src\\a.dll", "C:\\dst\\a.dll", FALSE));
    EXPECT_EQ(qnwin::ReadFile("C:\\dst\\a.dll"), "new");
    EXPECT_EQ(qnwin::ReadFile("C:\\dst\\a.dll.qncopy"), "mine");
    EXPECT_EQ(qnwin::ReadFile("C:\\dst\\a.dll.tmp"), "mine too");
    std::set<std::string> names;
    // The folder is read from the host side so that any leftover file would show up in the set.
    for (const auto& entry : std::filesystem::directory_iterator(*qnwin::HostPath("C:\\dst")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.dll", "a.dll.qncopy", "a.dll.tmp"})) << "no temporary file is left";
}

TEST_F(FilesTest, ProtectedFoldersNeedAdministratorRights) {
    qnwin::MakeFile("C:\\src\\a", "a");
    qnwin::MakeFolder("C:\\Program Files\\X");
    qnwin::MakeFolder("C:\\Users\\me");
    qnwin::GetSettings().isAdministrator = false;
    // Program Files is protected even when written in a different case, while a folder under Users
    // is not.
    EXPECT_FALSE(CopyFileA("C:\\src\\a", "C:\\program files\\X\\a", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CopyFileA("C:\\src\\a", "C:\\Users\\me\\a", FALSE));
    qnwin::GetSettings().isAdministrator = true;
    EXPECT_TRUE(CopyFileA("C:\\src\\a", "C:\\Program Files\\X\\a", FALSE));
    EXPECT_EQ(qnwin::ReadFile("C:\\PROGRAM FILES\\x\\A"), "a");  // names found in any case
}

TEST_F(FilesTest, FaultsStopACopyWithoutLeavingAPart) {
    qnwin::MakeFile("C:\\src\\one", "1");
    qnwin::MakeFile("C:\\src\\two", "2");
    qnwin::MakeFolder("C:\\dst");
    // The match text "two" selects only the second copy, so the first one goes through.
    qnwin::InjectFault({qnwin::Call::CopyFile, "two"});
    EXPECT_TRUE(CopyFileA("C:\\src\\one", "C:\\dst\\one", FALSE));
    EXPECT_FALSE(CopyFileA("C:\\src\\two", "C:\\dst\\two", FALSE));
    EXPECT_EQ(GetFileAttributesA("C:\\dst\\two"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, ProcessSettingsAndTheirFailures) {
    qnwin::GetSettings().modulePath = "C:\\Tools\\Installer.exe";
    char path[32];
    // "C:\Tools\Installer.exe" has 22 characters, which fit in 32 with the terminator.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), 22u);
    EXPECT_STREQ(path, "C:\\Tools\\Installer.exe");
    char small[8];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);  // cut: the whole buffer
    EXPECT_STREQ(small, "C:\\Tool");
    // An empty match text hits every call to GetWindowsDirectory.
    qnwin::InjectFault({qnwin::Call::GetWindowsDirectory, ""});
    EXPECT_EQ(GetWindowsDirectoryA(path, sizeof path), 0u);
}

TEST_F(FilesTest, MessageBoxesAreRecordedAndAnsweredAsScripted) {
    qnwin::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Cap", MB_OKCANCEL), IDCANCEL);
    // The queued IDNO is used up by this OK-only box and replaced by its one button.
    qnwin::QueueMessageBoxAnswer(IDNO);  // not offered: the first button
    EXPECT_EQ(MessageBoxA(nullptr, "Note", "Cap", MB_OK | MB_ICONERROR), IDOK);
    qnwin::SetMessageBoxHandler([](const qnwin::MessageBoxRecord& box) { return box.text == "Ask" ? IDCANCEL : IDOK; });
    EXPECT_EQ(MessageBoxA(nullptr, "Ask", "Cap", MB_OKCANCEL), IDCANCEL);
    const auto& boxes = qnwin::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].caption, "Cap");
    EXPECT_EQ(boxes[1].text, "Note");
    // The record keeps the full type, icon flag included, even though only the button bits chose
    // the answer.
    EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(boxes[1].answer, IDOK);
}

TEST_F(FilesTest, AdministratorsMembershipFollowsTheSettingAndCanFail) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &sid));
    BOOL member = FALSE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, sid, &member));
    EXPECT_TRUE(member);
    qnwin::GetSettings().isAdministrator = false;
    ASSERT_TRUE(CheckTokenMembership(nullptr, sid, &member));
    EXPECT_FALSE(member);
    qnwin::InjectFault({qnwin::Call::CheckTokenMembership, ""});
    EXPECT_FALSE(CheckTokenMembership(nullptr, sid, &member));
    FreeSid(sid);
    // Another group is not the Administrators group.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, 545, 0, 0, 0, 0, 0, 0, &sid));
    qnwin::ClearFaults();
    qnwin::GetSettings().isAdministrator = true;
    ASSERT_TRUE(CheckTokenMembership(nullptr, sid, &member));
    EXPECT_FALSE(member);
    FreeSid(sid);
}

}  // namespace
