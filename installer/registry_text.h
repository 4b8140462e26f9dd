// Registry data taken as an 8-bit string.
#pragma once

#include "win_types.h"

#include <optional>
#include <string>

// The text of a string-typed value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, whose first
// string is taken), bounded by the returned size and cut at its first zero. Other types
// give nothing. With requireTerminator, string data that does not end in its zero (two
// zeros for REG_MULTI_SZ) gives nothing too; zero-length data is always the empty string.
std::optional<std::string> RegistryString(DWORD type, const BYTE* data, DWORD size, bool requireTerminator);
