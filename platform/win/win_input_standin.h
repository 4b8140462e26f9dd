// The host side of the keyboard and mouse state: what a test or a front end
// presses and releases, and a keyboard that cannot be read.
#pragma once

#include "win_types.h"

namespace qnwin {
// Key or mouse button `key` (a virtual-key code) down or up from now on.
void SetKeyDown(int key, bool down);
// Only the physical state that GetAsyncKeyState reads: the thread's keyboard
// state (GetKeyboardState) follows the input messages it has processed, and a
// thread busy with a long job processes none.
void SetAsyncKeyDown(int key, bool down);
void ReleaseAllKeys();
// GetKeyboardState fails while set.
void FailKeyboardState(bool fail);
}  // namespace qnwin
