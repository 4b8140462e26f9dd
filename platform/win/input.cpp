/*
 * Keeps a simulated keyboard in two 256-entry tables under one mutex: the thread state that
 * GetKeyboardState reports and the physical state that GetAsyncKeyState reports. SetKeyDown sets
 * both tables, while SetAsyncKeyDown sets only the physical one, so a test can make them differ.
 * Keys outside 0 to 255 are ignored and read as up.
 */
#include "win_input.h"
#include "win_input_standin.h"

#include <array>
#include <mutex>

namespace {
struct InputState {
    std::mutex lock;
    std::array<bool, 256> down{};   // the thread's keyboard state
    std::array<bool, 256> async{};  // the physical state
    bool failKeyboard = false;
};
InputState& Input() {
    static InputState s;
    return s;
}
}  // namespace

namespace qnwin {
void SetKeyDown(int key, bool down) {
    std::lock_guard<std::mutex> g(Input().lock);
    if (key < 0 || key >= 256) return;
    Input().down[static_cast<size_t>(key)] = down;
    Input().async[static_cast<size_t>(key)] = down;
}
void SetAsyncKeyDown(int key, bool down) {
    std::lock_guard<std::mutex> g(Input().lock);
    if (key >= 0 && key < 256) Input().async[static_cast<size_t>(key)] = down;
}
void ReleaseAllKeys() {
    std::lock_guard<std::mutex> g(Input().lock);
    Input().down.fill(false);
    Input().async.fill(false);
}
void FailKeyboardState(bool fail) {
    std::lock_guard<std::mutex> g(Input().lock);
    Input().failKeyboard = fail;
}
}  // namespace qnwin

BOOL GetKeyboardState(BYTE* keyState) {
    std::lock_guard<std::mutex> g(Input().lock);
    if (!keyState || Input().failKeyboard) return FALSE;
    // The caller's buffer must hold 256 bytes, and a down key is reported as 0x80.
    for (size_t i = 0; i < 256; ++i) keyState[i] = Input().down[i] ? 0x80 : 0;
    return TRUE;
}

std::int16_t GetAsyncKeyState(int key) {
    std::lock_guard<std::mutex> g(Input().lock);
    // Only the top bit, 0x8000, is ever set, and it marks a key as down.
    return key >= 0 && key < 256 && Input().async[static_cast<size_t>(key)] ? static_cast<std::int16_t>(0x8000) : 0;
}
