/*
 * Reads string-typed registry data as 8-bit text, refusing other types and, when asked, data that
 * lacks its terminator.
 */
#include "registry_text.h"

#include "win_registry.h"

#include <algorithm>

std::optional<std::string> RegistryString(DWORD type, const BYTE* data, DWORD size, bool requireTerminator) {
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;
    if (size == 0) return std::string();
    if (requireTerminator) {
        // A one-byte REG_MULTI_SZ fails the size check here and is refused.
        const bool terminated = type == REG_MULTI_SZ ? size >= 2 && data[size - 1] == 0 && data[size - 2] == 0
                                                     : data[size - 1] == 0;
        if (!terminated) return std::nullopt;
    }
    // With no zero inside the data, find returns data + size, so the text ends at the size the
    // registry returned.
    const BYTE* end = std::find(data, data + size, BYTE{0});
    return std::string(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(end));
}
