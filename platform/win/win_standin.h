// The host side of the Windows stand-in: what a test or a front end sets up and looks
// at. Programs written against the Windows calls never include this.
//
// - A root folder holds the machine: drive C: is <root>/C, and the registry is kept in
//   <root>/registry.hklm, rewritten (temporary file and rename) after every change, so
//   that a later process or a restart of the stand-in sees it.
// - Settings: the program's own path, the Windows folder, administrator membership.
//   A process without administrator rights can read everything but cannot write
//   HKEY_LOCAL_MACHINE nor the protected folders ("Program Files", "Program Files (x86)",
//   "Windows" on any drive).
// - Faults: any call of a kind can be made to fail, by the subject it works on.
// - Message boxes are recorded and answered from a queue or by a handler.
#pragma once

#include "win_types.h"
#include "win_window.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qnwin {

struct Settings {
    std::string modulePath = "C:\\QuendrelManager\\QuendrelManager.exe";
    std::string windowsDirectory = "C:\\Windows";
    bool isAdministrator = true;
    bool processIs64Bit = false;  // picks the registry view of calls that name none
    DWORD systemLocale = 0x0409;  // GetSystemDefaultLCID: English (United States)
    WORD uiLanguage = 0x0409;     // GetUserDefaultUILanguage
};
Settings& GetSettings();

// Points the machine at a root folder (created if missing) and loads its registry.
void SetRoot(const std::filesystem::path& root);
const std::filesystem::path& Root();
// Forgets everything in memory (registry, open handles, faults, boxes, settings);
// the root folder is left alone.
void Reset();
// Drops the in-memory registry and reads it back from its file, as a new process would.
void RestartRegistry();
std::size_t OpenKeyCount();

// The host path of a Windows path, or nothing when the path is not drive-absolute or
// holds a character no Windows name may hold. "." and ".." segments are resolved, never
// above the drive.
std::optional<std::filesystem::path> HostPath(const std::string& windowsPath);

// Seeding helpers for tests and front ends; they bypass faults and rights.
void MakeFolder(const std::string& windowsPath);
void MakeFile(const std::string& windowsPath, const std::string& contents);
std::optional<std::string> ReadFile(const std::string& windowsPath);
void SetReadOnly(const std::string& windowsPath, bool readOnly);
bool IsReadOnly(const std::string& windowsPath);
enum class View { Bits32, Bits64 };
void SetValue(View view, const std::string& keyPath, const std::string& name, DWORD type, const std::string& data);
void SetString(View view, const std::string& keyPath, const std::string& name, const std::string& text);  // REG_SZ with its zero
void MakeKey(View view, const std::string& keyPath);
struct StoredValue {
    DWORD type;
    std::string data;
};
std::optional<StoredValue> GetValue(View view, const std::string& keyPath, const std::string& name);

// Faults.
enum class Call {
    RegOpenKey, RegCreateKey, RegQueryValue, RegSetValue, RegEnumKey, RegEnumValue,
    FindFirstFile, CopyFile, DeleteFile, GetFileAttributes, SetFileAttributes, CreateDirectory,
    GetModuleFileName, GetWindowsDirectory, AllocateSid, CheckTokenMembership, MessageBox,
    CreateWindow,  // subject: the window class ("#32770" for a dialog)
    HeapAlloc,     // subject: the byte count in decimal
};
struct Fault {
    Call call;
    // The call fails when its subject contains this text (empty: every subject). The
    // subject is the key path for opening, creating and enumerating, the value name for
    // reading and setting, the (destination) path for file calls.
    std::string match;
    int skip = 0;    // matching calls let through first
    int times = -1;  // failures to give, -1 for ever
    DWORD error = ERROR_ACCESS_DENIED;
};
void InjectFault(Fault fault);
void ClearFaults();
// For the stand-in's own calls: whether this call fails, and with which error.
std::optional<DWORD> CheckFault(Call call, const std::string& subject);

// Message boxes.
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type;
    int answer = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();
// Answers the next box; an answer the box does not offer gives its first button.
void QueueMessageBoxAnswer(int answer);
// Asked for boxes with nothing queued; without a handler a box takes its first button.
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler);
// The buttons a box of this type offers, first button first.
std::vector<int> MessageBoxButtons(UINT type);

// Critical sections initialised and not yet deleted, in the whole process.
long LiveCriticalSections();
// Times any critical section was entered (a recursive entry counts too).
long CriticalSectionEntries();

// Windows (win_window.h), as the user and the system see them.
std::vector<HWND> TopLevelWindows();  // in creation order
std::vector<HWND> ChildWindows(HWND window);
std::size_t LiveWindows();
struct WindowFacts {
    std::string className;
    DWORD style = 0;
    int id = 0;
    HWND parent = nullptr, owner = nullptr;
    RECT rect{};  // screen pixels
    bool themeOff = false;  // SetWindowTheme switched its visual theme off
    QnWindowState state;  // as its maker reports it
};
std::optional<WindowFacts> DescribeWindow(HWND window);

// The user's mouse, at screen pixels: the event goes to the window with the capture,
// else to the window under the point (a button under it is clicked, an edit takes
// the focus). Each returns the window that got it.
HWND MoveMouse(POINT screen);
HWND ClickMouse(POINT screen);
// One wheel step of `delta` (120 away from the user, -120 toward), to the dialog
// holding the keyboard focus.
void TurnWheel(int delta, POINT screen);
// The system takes the mouse capture away (another application, a task switch).
void LoseCapture();
// The user-interface thread takes a message from its queue: the thread's message
// hooks see it first (PM_REMOVE); unless they turned it into WM_NULL or the idle
// message, it is dispatched. Returns whether it was dispatched.
bool DeliverMessage(MSG& msg);
std::size_t HookCount();

// System cursors: the one that replaces a system cursor (null: the system's own),
// what was done to them, and cursors loaded or copied and not yet handed over or
// destroyed.
HCURSOR SystemCursor(DWORD id);
std::vector<std::string> CursorLog();
std::size_t LiveCursors();

// The screen's pixels, row after row (width x height COLORREFs); a size that does not
// match the pixels gives an empty screen. Pixels outside it read CLR_INVALID.
struct Screen {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};
void SetScreen(Screen screen);
// Forgets capture, focus, activation, hooks, cursors and the screen; windows stay
// with the objects that own them.
void ResetDesktop();

}  // namespace qnwin
