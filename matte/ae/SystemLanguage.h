// The language of the system's default locale, for the Language popup's default.
#pragma once

namespace qn_mortavine {
// True when the primary language of the system default locale is Japanese.
bool SystemLanguageIsJapanese();
}  // namespace qn_mortavine
