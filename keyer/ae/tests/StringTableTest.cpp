/*
 * Tests the green and blue string tables. Japanese entries are checked against Shift-JIS bytes
 * made at run time by the C library's iconv from UTF-8 text. The tests also check that English
 * entries sit at their own ids and that empty or absent Japanese records fall back to the English
 * text. A small hand-built pair of tables shows that the Japanese lookup stops at the -1 end
 * record.
 */
#include "KeyerStrings.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

// The Shift-JIS bytes of a UTF-8 text, through the C library's converter.
std::string ToCp932(const std::string& utf8) {
    // CP932 is the Windows form of Shift-JIS that the tables are compared against.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Japanese characters take 3 bytes in UTF-8 and 2 in CP932, so twice the input length plus 4
    // leaves ample room.
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
    iconv_close(cd);
    // ol counts the bytes left unused, so the string is trimmed to exactly what iconv wrote.
    out.resize(out.size() - ol);
    return out;
}

struct JaCase { int32_t id; const char* utf8; };

TEST(StringTables, GreenJapaneseTextsAreStoredAsShiftJis) {
    const JaCase cases[] = {
        {2, "表示"},  // its second byte is a backslash in Shift-JIS
        {3, "入力|マット|合成結果"},
        {4, "GPU を使用 (使用可能な場合)"},
        {24, "暖色 (肌・髪)"},
        {35, "キーカラー範囲"},
    };
    // Each failure is tagged with its string id.
    for (const JaCase& c : cases) EXPECT_EQ(qn_green::GetJapaneseString(c.id), ToCp932(c.utf8)) << c.id;
}

TEST(StringTables, BlueTablesFromTheirOwnIds) {
    EXPECT_STREQ(qn_blue::GetString(22), "Shadow");  // shared with green up to 22
    EXPECT_STREQ(qn_blue::GetString(25), "white");
    EXPECT_STREQ(qn_blue::GetString(33), "Transparency");
    EXPECT_STREQ(qn_blue::GetString(38), "QUENDREL(R) Blue GPU v1.2");
    EXPECT_STREQ(qn_blue::GetString(34), "Couldn't acquire Suite.");  // green 36
    EXPECT_EQ(qn_blue::GetJapaneseString(33), ToCp932("透明度"));
    EXPECT_EQ(qn_blue::GetJapaneseString(26), ToCp932("黒"));
    EXPECT_STREQ(qn_green::GetString(40), "QUENDREL(R) Green GPU v1.2");
}

TEST(StringTables, EnglishEntriesSitAtTheirIds) {
    for (int32_t id = 0; id < qn_green::kStringCount; ++id) EXPECT_EQ(qn_green::EnglishStringTable[id].id, id);
    for (int32_t id = 0; id < qn_blue::kStringCount; ++id) EXPECT_EQ(qn_blue::EnglishStringTable[id].id, id);
}

TEST(StringTables, JapaneseFallsBackToEnglish) {
    // Empty Japanese records (36 to 43, the maker's notice lines among them),
    // ids without a record (0, 1, 44).
    for (int32_t id : {36, 37, 38, 39, 40, 41, 42, 43, 0, 1, 44})
        EXPECT_EQ(qn_green::GetJapaneseString(id), qn_green::GetString(id)) << id;
    for (int32_t id = 34; id <= 42; ++id) EXPECT_EQ(qn_blue::GetJapaneseString(id), qn_blue::GetString(id)) << id;
    EXPECT_STREQ(qn_green::GetJapaneseString(38), "An error occurred.");
    EXPECT_STREQ(qn_green::GetJapaneseString(44), "English|Japanese");
    // Empty in both languages: the English empty text.
    EXPECT_STREQ(qn_green::GetJapaneseString(5), "");
}

TEST(StringTables, JapaneseScanStopsAtTheEndMark) {
    const TableString english[] = {{0, "zero"}, {1, "one"}, {2, "two"}};
    // The -1 record ends the scan. The later id 2 record is never reached, so id 2 falls back to
    // the English "two".
    const TableString japanese[] = {{1, "ichi"}, {-1, ""}, {2, "beyond the end"}};
    EXPECT_STREQ(LookupJapanese(japanese, english, 1), "ichi");
    EXPECT_STREQ(LookupJapanese(japanese, english, 2), "two");
    EXPECT_STREQ(LookupJapanese(japanese, english, 0), "zero");
}

}  // namespace
