// Text tables of the After Effects plug-ins: one English and one Japanese table
// each, looked up by id. English texts are ASCII, Japanese ones Shift-JIS.
#pragma once
#include <cstddef>
#include <cstdint>

struct TableString {
    int32_t id;
    char text[256];  // NUL-terminated, 8-bit
};
static_assert(sizeof(TableString) == 260 && offsetof(TableString, text) == 4);

// The English table holds entry i at index i and has no end mark: callers pass
// only ids of the table.
const char* LookupEnglish(const TableString* english, int32_t id);

// Scans the Japanese table up to its id -1 record; a missing id or an empty
// text falls back to the English text of the id.
const char* LookupJapanese(const TableString* japanese, const TableString* english, int32_t id);
