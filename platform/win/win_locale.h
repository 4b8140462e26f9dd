// The system's default locale, as the stand-in's settings hold it.
#pragma once

#include "win_types.h"

using LCID = DWORD;
using LANGID = WORD;

inline constexpr LANGID LANG_ENGLISH = 0x09;
inline constexpr LANGID LANG_JAPANESE = 0x11;
inline constexpr LCID LOCALE_EN_US = 0x0409;
inline constexpr LCID LOCALE_JA_JP = 0x0411;

// The primary language is the low 10 bits of a language id.
constexpr LANGID PRIMARYLANGID(LANGID lang) { return static_cast<LANGID>(lang & 0x3FF); }
constexpr LANGID LANGIDFROMLCID(LCID lcid) { return static_cast<LANGID>(lcid & 0xFFFF); }

LCID GetSystemDefaultLCID();

// The language of the user interface, as the stand-in's settings hold it.
LANGID GetUserDefaultUILanguage();
