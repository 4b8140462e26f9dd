// Mortavine's texts: one English and one Japanese table (Shift-JIS), looked up by id.
#pragma once
#include "TableString.h"

namespace qn_mortavine {
constexpr int32_t kStringCount = 48;  // ids 0 to 47
extern const TableString EnglishStringTable[];
extern const TableString JapaneseStringTable[];  // ids 9 to 45 but 38, ended by id -1

// The English text of an id of the table.
const char* GetString(int32_t id);
// Language 2: the Japanese text, English where it has none; any other language: English.
const char* GetLocalizedString(int32_t id, int32_t language);

// Ids the code names.
enum StringId : int32_t {
    kStrObjectMaskName = 0,
    kStrBgMaskName = 1,
    kStrProductName = 2,
    kStrNotice = 3,
    kStrCouldntLoadSuite = 5,
    kStrCouldntReleaseSuite = 6,
    kStrErrorOccurred = 7,
    kStrNotEnoughMemory = 8,
    kStrLanguage = 46,
    kStrLanguageChoices = 47,
};
}  // namespace qn_mortavine
