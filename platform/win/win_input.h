// Keyboard and mouse state.
#pragma once

#include "win_types.h"

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;

// The 256 key states (bit 0x80: down). FALSE when the state cannot be read.
BOOL GetKeyboardState(BYTE* keyState);
// Bit 0x8000: the key or button is down now.
std::int16_t GetAsyncKeyState(int key);
