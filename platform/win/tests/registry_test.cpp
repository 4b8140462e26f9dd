#include "temp_root.h"
#include "win_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using qnwin::View;

class RegistryTest : public ::testing::Test {
protected:
    qnwin::testing::TempRoot root;

    static std::string Query(HKEY key, const char* name, DWORD* typeOut = nullptr) {
        BYTE data[64] = {};
        DWORD size = sizeof data, type = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS) return "<none>";
        if (typeOut) *typeOut = type;
        return std::string(reinterpret_cast<char*>(data), size);
    }
};

// The reads use other letter case ("software\\a", "V") to check that lookup ignores case. The
// flagless third pair sees the 32-bit tree because Settings::processIs64Bit is false after Reset.
TEST_F(RegistryTest, TheTwoViewsAreSeparateTreesAndUnflaggedCallsSeeThe32BitOne) {
    qnwin::SetString(View::Bits32, "SOFTWARE\\A", "v", "thirty-two");
    qnwin::SetString(View::Bits64, "SOFTWARE\\A", "v", "sixty-four");
    for (auto [sam, expected] : {std::pair{KEY_READ | KEY_WOW64_32KEY, "thirty-two"},
                                 std::pair{KEY_READ | KEY_WOW64_64KEY, "sixty-four"},
                                 std::pair{KEY_READ, "thirty-two"}}) {
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\a", 0, sam, &key), ERROR_SUCCESS);
        EXPECT_EQ(Query(key, "V"), std::string(expected) + '\0');
        RegCloseKey(key);
    }
    // Every key opened in the loop was closed there, so none may still count as open.
    EXPECT_EQ(qnwin::OpenKeyCount(), 0u);
}

TEST_F(RegistryTest, ValuesSurviveARestartByteForByte) {
    // Nine bytes with an embedded zero, a 0xff byte, and '%' and '=', which the file form uses for
    // escapes and fields. The length is given because the literal's zero would otherwise end the
    // string.
    const std::string odd("a b%c\0\xff\x01=", 9);
    HKEY key;
    DWORD disposition = 0;
    // The path holds a space, a '%' and a trailing backslash. GetValue below names it without that
    // backslash, so the test expects no empty last segment.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Odd Name\\x%y\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(RegSetValueExA(key, "we ird%", 0, REG_BINARY, reinterpret_cast<const BYTE*>(odd.data()), 9), ERROR_SUCCESS);
    // A zero-length REG_SZ: no terminating zero is added, so it reads back as "".
    ASSERT_EQ(RegSetValueExA(key, "empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0), ERROR_SUCCESS);
    RegCloseKey(key);

    // Reloads from the file, so the checks below pass only if the save kept each byte and the
    // type.
    qnwin::RestartRegistry();
    auto v = qnwin::GetValue(View::Bits64, "SOFTWARE\\Odd Name\\x%y", "we ird%");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, REG_BINARY);
    EXPECT_EQ(v->data, odd);
    auto e = qnwin::GetValue(View::Bits64, "SOFTWARE\\Odd Name\\x%y", "empty");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, REG_SZ);
    EXPECT_EQ(e->data, "");
    // The key was made with KEY_WOW64_64KEY only, so the 32-bit tree has no such value.
    EXPECT_FALSE(qnwin::GetValue(View::Bits32, "SOFTWARE\\Odd Name\\x%y", "empty"));
}

// "beta" is made before "Alpha", so index 0 being "Alpha" shows name order rather than creation
// order.
TEST_F(RegistryTest, SizesAndEndOfEnumerationAreReportedAsWindowsDoes) {
    qnwin::SetString(View::Bits64, "K\\beta", "long name", "0123456789");
    qnwin::MakeKey(View::Bits64, "K\\Alpha");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ | KEY_WOW64_64KEY, &key), ERROR_SUCCESS);
    char name[8];
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Alpha");  // name order, without regard to case
    // The size comes back without the zero: "Alpha" gives 5.
    EXPECT_EQ(size, 5u);
    size = 4;  // "beta" needs 5 with its zero
    EXPECT_EQ(RegEnumKeyExA(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    size = sizeof name;
    // Index 2 is past K's two subkeys.
    EXPECT_EQ(RegEnumKeyExA(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K\\beta", 0, KEY_READ | KEY_WOW64_64KEY, &key), ERROR_SUCCESS);
    BYTE data[4];
    DWORD dataSize = sizeof data, type = 0;
    // "0123456789" is stored with its zero as 11 bytes, so the 4-byte buffer gives ERROR_MORE_DATA
    // and dataSize becomes 11.
    EXPECT_EQ(RegQueryValueExA(key, "long name", nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 11u);
    // A missing name gives ERROR_FILE_NOT_FOUND no matter what dataSize holds.
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, &type, data, &dataSize), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_SZ, data, 1), ERROR_ACCESS_DENIED);  // opened for reading
    RegCloseKey(key);
}

// The key is seeded by the helper, which bypasses rights, before administrator rights are dropped.
// Both RegCreateKeyExA calls with write access must fail, for a new key and for an existing one; a
// read-only open still works.
TEST_F(RegistryTest, WithoutAdministratorRightsTheMachineKeysCanOnlyBeRead) {
    qnwin::SetString(View::Bits64, "SOFTWARE\\Known", "v", "x");
    qnwin::GetSettings().isAdministrator = false;
    HKEY key;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Known", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Known", 0, KEY_READ | KEY_WOW64_64KEY, &key), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "v"), std::string("x\0", 2));
    RegCloseKey(key);
}

TEST_F(RegistryTest, InjectedFaultsHitOnlyTheirSubjectAndCount) {
    // Subject "Second", skip 1, times 1. "First" does not contain that text and is untouched. The
    // first matching call passes, the second fails, and the third succeeds because the one failure
    // is spent.
    qnwin::InjectFault({qnwin::Call::RegSetValue, "Second", 1, 1, ERROR_WRITE_FAULT});
    HKEY key;
    // No view flag, so this uses the process's view, which is 32-bit by default.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "F", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const BYTE z = 0;
    EXPECT_EQ(RegSetValueExA(key, "First", 0, REG_SZ, &z, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Second", 0, REG_SZ, &z, 1), ERROR_SUCCESS);      // skipped once
    EXPECT_EQ(RegSetValueExA(key, "Second", 0, REG_SZ, &z, 1), ERROR_WRITE_FAULT);  // fails once
    EXPECT_EQ(RegSetValueExA(key, "Second", 0, REG_SZ, &z, 1), ERROR_SUCCESS);
    RegCloseKey(key);
    // After the first close the handle is gone, so a second close reports ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

}  // namespace

namespace {

// A folder at the temporary file's path makes each save fail. A set that cannot be saved must
// return ERROR_WRITE_FAULT and leave "old" in memory.
TEST_F(RegistryTest, AFailedWriteOfTheRegistryFileChangesNothing) {
    qnwin::SetString(View::Bits64, "SOFTWARE\\A", "v", "old");
    // A folder where the temporary file must go: the file cannot be written.
    std::filesystem::create_directory(root.path() / "registry.hklm.tmp");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("new"), 4), ERROR_WRITE_FAULT);
    EXPECT_EQ(Query(key, "v"), std::string("old") + '\0');
    // The handle still stands for its key, reloaded from the file.
    HKEY again;
    // A null subkey on an open handle gives a second handle to the same key.
    ASSERT_EQ(RegOpenKeyExA(key, nullptr, 0, KEY_READ, &again), ERROR_SUCCESS);
    EXPECT_EQ(Query(again, "v"), std::string("old") + '\0');
    RegCloseKey(again);
    RegCloseKey(key);
    HKEY created;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\B", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &created, nullptr),
              ERROR_WRITE_FAULT);
    // The failed create must not leave SOFTWARE\B behind in memory.
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\B", 0, KEY_READ | KEY_WOW64_64KEY, &created), ERROR_SUCCESS);

    std::filesystem::remove(root.path() / "registry.hklm.tmp");
    // With the folder gone, the reload shows the file still holds "old".
    qnwin::RestartRegistry();
    auto v = qnwin::GetValue(View::Bits64, "SOFTWARE\\A", "v");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data, std::string("old") + '\0');
}

// A registry file written by hand: either loaded as it stands or refused whole.
class RegistryFileTest : public RegistryTest {
protected:
    // Replaces registry.hklm under the root with the raw text; RestartRegistry must follow to load
    // it.
    void WriteFile(const std::string& text) {
        std::ofstream(root.path() / "registry.hklm", std::ios::binary) << text;
    }
    // %5C is the file's escaped key separator, so DeepKey(3) is "K%5Cx%5Cx", a key three levels
    // deep.
    static std::string DeepKey(int levels) {
        std::string path = "K";
        for (int i = 1; i < levels; ++i) path += "%5Cx";
        return path;
    }
};

TEST_F(RegistryFileTest, HandEditedLineEndsAndBlankLinesAreAccepted) {
    for (const std::string& text : {
             // The same content with CRLF line ends, then with LF ends and a blank last line, then
             // with blank and whitespace-only lines. %00 is an escaped zero byte and type 1 is
             // REG_SZ, so each must load "x" with its zero.
             std::string("QNREG 1\r\nkey 64 =SOFTWARE%5CA\r\nvalue =v 1 =x%00\r\n"),
             std::string("QNREG 1\nkey 64 =SOFTWARE%5CA\nvalue =v 1 =x%00\n\n"),
             std::string("QNREG 1\r\n\r\nkey 64 =SOFTWARE%5CA\r\n  \r\nvalue =v 1 =x%00\r\n\r\n"),
         }) {
        WriteFile(text);
        ASSERT_NO_THROW(qnwin::RestartRegistry()) << text;
        const auto v = qnwin::GetValue(View::Bits64, "SOFTWARE\\A", "v");
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(v->data, std::string("x") + '\0') << text;
    }
}

// A value line goes to the most recent key line. "A%5C%5CB%5CD" must load as A\B\D, so an empty
// segment between doubled separators is dropped. A appears twice and gains w on its second line.
TEST_F(RegistryFileTest, EachValueLandsOnTheKeyItsLineFollows) {
    // Keys in any order and either view, some sharing the start of their names.
    WriteFile("QNREG 1\nkey 64 =A\nvalue =v 1 =a\nkey 64 =AB\nvalue =v 1 =AB\nkey 64 =A%5CB\nvalue =v 1 =ab\n"
              "key 32 =A%5CB%5CC\nvalue =v 1 =abc32\nkey 64 =A%5CB%5CC\nvalue =v 1 =abc\n"
              "key 64 =A%5C%5CB%5CD\nvalue =v 1 =abd\nkey 64 =A\nvalue =w 1 =a2\n");
    ASSERT_NO_THROW(qnwin::RestartRegistry());
    const struct {
        View view;
        const char* key;
        const char* name;
        const char* data;
    } cases[] = {
        {View::Bits64, "A", "v", "a"},         {View::Bits64, "A", "w", "a2"},
        {View::Bits64, "A\\B", "v", "ab"},     {View::Bits64, "AB", "v", "AB"},
        {View::Bits32, "A\\B\\C", "v", "abc32"}, {View::Bits64, "A\\B\\C", "v", "abc"},
        {View::Bits64, "A\\B\\D", "v", "abd"},
    };
    for (const auto& c : cases) {
        const auto v = qnwin::GetValue(c.view, c.key, c.name);
        ASSERT_TRUE(v) << c.key;
        EXPECT_EQ(v->data, c.data) << c.key;
    }
    // The file gives A\B a value v only in the 64-bit view.
    EXPECT_FALSE(qnwin::GetValue(View::Bits32, "A\\B", "v"));
}

TEST_F(RegistryFileTest, ValuesOnTheRootAndKeysTooDeepAreRefusedWhole) {
    for (const std::string& body : {
             std::string("key 64 =\nvalue =v 1 =x\n"),      // the root, named by an empty path
             std::string("key 32 =%5C%5C\nvalue =v 1 =x\n"),  // the root, named by separators alone
             "key 64 =" + DeepKey(513) + "\n",
         }) {
        // Each bad body follows a valid key and value. The whole load must throw, and not even
        // SOFTWARE\A's value may stay loaded.
        WriteFile("QNREG 1\nkey 64 =SOFTWARE%5CA\nvalue =a 1 =y\n" + body);
        // substr keeps the message short for the 513-level path.
        EXPECT_THROW(qnwin::RestartRegistry(), std::runtime_error) << body.substr(0, 40);
        EXPECT_FALSE(qnwin::GetValue(View::Bits64, "SOFTWARE\\A", "a")) << "nothing of a refused file is loaded";
    }
}

TEST_F(RegistryFileTest, TheDeepestKeyWindowsAllowsSurvivesASaveAndALoad) {
    // 512 levels load while 513 are refused. Type 4 is REG_DWORD, here with the four escaped bytes
    // of 1.
    WriteFile("QNREG 1\nkey 64 =" + DeepKey(512) + "\nvalue =v 4 =%01%00%00%00\n");
    ASSERT_NO_THROW(qnwin::RestartRegistry());
    qnwin::SetString(View::Bits32, "Other", "w", "z");  // saves the whole registry
    qnwin::RestartRegistry();
    std::string path = "K";
    for (int i = 1; i < 512; ++i) path += "\\x";
    const auto v = qnwin::GetValue(View::Bits64, path, "v");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data, std::string("\1\0\0\0", 4));
}

}  // namespace
