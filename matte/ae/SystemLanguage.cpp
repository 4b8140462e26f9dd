/*
 * Takes the system locale id's primary language and compares it with Japanese.
 */
#include "SystemLanguage.h"

#include "win_locale.h"

namespace qn_mortavine {
bool SystemLanguageIsJapanese() {
    return PRIMARYLANGID(LANGIDFROMLCID(GetSystemDefaultLCID())) == LANG_JAPANESE;
}
}  // namespace qn_mortavine
