/*
 * Finds table texts by id: English by direct index, Japanese by a linear scan with English
 * fallback.
 */
#include "TableString.h"

const char* LookupEnglish(const TableString* english, int32_t id) { return english[id].text; }

const char* LookupJapanese(const TableString* japanese, const TableString* english, int32_t id) {
    // Green id 44 has no Japanese record, so the scan reaches -1 and returns "English|Japanese".
    for (const TableString* rec = japanese; rec->id != -1; ++rec) {
        if (rec->id == id) {
            if (rec->text[0] != '\0') return rec->text;
            break;  // the first record of the id decides
        }
    }
    return LookupEnglish(english, id);
}
