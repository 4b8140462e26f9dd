#include "installer_fixture.h"

namespace {

using qnwin::View;

// Named indexes come in runs with gaps: 24 gives AfterEffectsCS18_Path and 38 gives
// PremiereProCS18_Path, while each index in the second loop has no name and gives nullptr.
TEST_F(InstallerTest, RecordValueNamesFollowTheCsNumbering) {
    const std::pair<std::int32_t, const char*> named[] = {
        {2, "PremierePro_Path"},       {3, "PremiereProCS5_5_Path"},  {7, "PremiereProCS9_Path"},
        {8, "AfterEffectsCS3_Path"},   {11, "AfterEffectsCS5_5_Path"}, {13, "AfterEffectsCS7_Path"},
        {24, "AfterEffectsCS18_Path"}, {25, "AfterEffectsCS19_Path"},  {30, "PremiereProCS10_Path"},
        {38, "PremiereProCS18_Path"},  {39, "PremiereProCS19_Path"},
    };
    for (auto [index, name] : named) EXPECT_STREQ(InstallPathValueName(index), name) << index;
    for (std::int32_t index : {-1, 0, 1, 26, 27, 28, 29, 40, 1000}) EXPECT_EQ(InstallPathValueName(index), nullptr) << index;
}

TEST_F(InstallerTest, RecordsRoundTripAcrossARestartInTheSixtyFourBitView) {
    ASSERT_TRUE(WriteInstallPathRecord({24, "C:\\AE\\Plug-ins\\Effects\\"}));
    ASSERT_TRUE(WriteInstallPathRecord({38, "C:\\MediaCore\\"}));
    // Clearing goes by index alone, so the folder given with it does not matter.
    ASSERT_TRUE(ClearInstallPathRecord({38, "ignored"}));
    // A restart makes the reads below come from what was stored, not from state held in memory.
    qnwin::RestartRegistry();
    EXPECT_EQ(ReadInstallPathRecord(24), "C:\\AE\\Plug-ins\\Effects\\");
    EXPECT_EQ(ReadInstallPathRecord(38), "");
    // The stored data keeps its terminating zero: the folder's 23 characters plus one zero make
    // the 24 bytes compared here.
    EXPECT_EQ(StoredRecord("AfterEffectsCS18_Path"), std::string("C:\\AE\\Plug-ins\\Effects\\\0", 24));
    EXPECT_EQ(StoredRecord("PremiereProCS18_Path"), "");  // cleared: present, no data
    // Records go only to the 64-bit view; the 32-bit view has no such value.
    EXPECT_FALSE(qnwin::GetValue(View::Bits32, kInstallPathKey, "AfterEffectsCS18_Path"));
}

// Index 26 has no value name, so the write fails, yet the key has been opened or created by then,
// as the open below shows.
TEST_F(InstallerTest, AnIndexWithoutANameCreatesTheKeyAndFails) {
    EXPECT_FALSE(WriteInstallPathRecord({26, "C:\\x\\"}));
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallPathKey, 0, KEY_READ | KEY_WOW64_64KEY, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadInstallPathRecord(26), "");
}

TEST_F(InstallerTest, OnlyTerminatedStringDataReadsBack) {
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
        std::string read;
    } cases[] = {
        {"AfterEffectsCS3_Path", REG_SZ, std::string("C:\\a\\\0", 6), "C:\\a\\"},
        {"AfterEffectsCS4_Path", REG_EXPAND_SZ, std::string("C:\\b\\\0", 6), "C:\\b\\"},
        {"AfterEffectsCS5_Path", REG_MULTI_SZ, std::string("C:\\c\\\0D:\\d\\\0\0", 13), "C:\\c\\"},
        {"AfterEffectsCS6_Path", REG_SZ, "C:\\no zero\\", ""},
        {"AfterEffectsCS7_Path", REG_DWORD, std::string("\x43\x3a\x5c\0", 4), ""},
        {"AfterEffectsCS8_Path", REG_BINARY, std::string("C:\\e\\\0", 6), ""},
        {"AfterEffectsCS9_Path", REG_MULTI_SZ, std::string("C:\\f\\\0", 6), ""},
    };
    for (const auto& c : cases) qnwin::SetValue(View::Bits64, kInstallPathKey, c.name, c.type, c.data);
    // Index 8 + i names the i-th case, from AfterEffectsCS3_Path at 8 on; only string types ending
    // in their zero read back, and a multi-string gives its first string only when it ends in the
    // double zero.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ReadInstallPathRecord(8 + i), cases[i].read) << cases[i].name;
    // Nothing was stored under index 17, and a missing value reads as empty.
    EXPECT_EQ(ReadInstallPathRecord(10 + 7), "");  // missing
}

TEST_F(InstallerTest, AFolderTooLongToReadBackIsNotWritten) {
    // A folder of kLongestRecordableFolder characters is the longest accepted; one of 999 is
    // refused and leaves the earlier record as it was.
    const std::string longest(kLongestRecordableFolder, 'a');
    ASSERT_TRUE(WriteInstallPathRecord({24, longest}));
    EXPECT_EQ(ReadInstallPathRecord(24), longest);
    const std::string tooLong(999, 'b');
    EXPECT_FALSE(WriteInstallPathRecord({24, tooLong}));
    EXPECT_EQ(ReadInstallPathRecord(24), longest);
}

TEST_F(InstallerTest, RecordsCannotBeWrittenWithoutAdministratorRights) {
    qnwin::GetSettings().isAdministrator = false;
    EXPECT_FALSE(WriteInstallPathRecord({24, "C:\\x\\"}));
    EXPECT_FALSE(ClearInstallPathRecord({24, ""}));
}

}  // namespace
