#include "SystemLanguage.h"

namespace qn_mortavine {
bool SystemLanguageIsJapanese() { return false; }
}  // namespace qn_mortavine
