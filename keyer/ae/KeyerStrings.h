// The string tables of the green and the blue keyer, each in a source file of
// its own, so that a plug-in links only the pair of its own build.
#pragma once
#include "TableString.h"

namespace qn_green {
constexpr int32_t kStringCount = 52;  // ids 0 to 51
extern const TableString EnglishStringTable[];
extern const TableString JapaneseStringTable[];  // ids 2 to 51, ended by id -1
const char* GetString(int32_t id);
const char* GetJapaneseString(int32_t id);
}  // namespace qn_green

namespace qn_blue {
constexpr int32_t kStringCount = 50;  // ids 0 to 49
extern const TableString EnglishStringTable[];
extern const TableString JapaneseStringTable[];  // ids 2 to 49, ended by id -1
const char* GetString(int32_t id);
const char* GetJapaneseString(int32_t id);
}  // namespace qn_blue
