// The window manager of the Windows stand-in: windows with handles, a parent or an
// owner, a control id and a window procedure; messages sent synchronously; the
// mouse capture, the keyboard focus and the active window; per-thread message hooks;
// the system cursors; the screen's pixels; visual themes.
//
// A window's own state (text, check, slider position) lives with whoever made it
// (the dialog framework); the stand-in asks for it with WM_QN_DESCRIBE. Nothing is
// drawn: the screen is a picture the host sets (win_standin.h).
#pragma once

#include "win_types.h"

#include <cstdint>
#include <string>
#include <vector>

using COLORREF = DWORD;  // 0x00BBGGRR
using HRESULT = std::int32_t;
struct HHOOK__;
struct HBRUSH__;
using HHOOK = HHOOK__*;
using HBRUSH = HBRUSH__*;

struct POINT {
    LONG x, y;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16); }
// Mouse positions travel as two signed 16-bit halves.
constexpr LPARAM MAKELPARAM(int x, int y) {
    return static_cast<LPARAM>(static_cast<std::uint32_t>(static_cast<WORD>(x)) |
                               (static_cast<std::uint32_t>(static_cast<WORD>(y)) << 16));
}
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }

// --- messages ---------------------------------------------------------------------------------

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_KICKIDLE = 0x036A;  // the framework's idle message
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_ENDTRACK = 8;
// The stand-in's own: fills the QnWindowState that lParam points at.
inline constexpr UINT WM_QN_DESCRIBE = 0x7F00;

inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr int WHEEL_DELTA = 120;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_ESCAPE = 0x1B;

// --- windows ----------------------------------------------------------------------------------

// What the maker of a window gives the stand-in. Top-level windows are placed in
// screen pixels, child windows in their parent's client pixels.
struct QnWindowDesc {
    std::string className;  // "#32770" for dialogs, "Button", "Edit", "Static", "msctls_trackbar32"
    HWND parent = nullptr;  // a child's parent
    HWND owner = nullptr;   // a top-level window's owner
    int id = 0;
    RECT rect{};
    WNDPROC proc = nullptr;
    void* userData = nullptr;
    DWORD style = 0;  // WS_VISIBLE and the like are the maker's; the stand-in keeps the rest for describing
};
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_TYPEMASK = 0xF;
HWND QnCreateWindow(const QnWindowDesc& desc);
// The maker's data of a window whose procedure is `proc`; null for any other window.
void* QnGetWindowUserData(HWND window, WNDPROC proc);

// The state a window's maker reports for WM_QN_DESCRIBE.
struct QnWindowState {
    std::string text;
    bool visible = false;
    bool enabled = true;
    bool checked = false;
    int rangeMin = 0, rangeMax = 0, position = 0;  // sliders
    std::vector<std::string> paint;                // what the last painting drew
};

// Destroys the window and its children: a window holding the capture loses it
// first (WM_CAPTURECHANGED), then WM_DESTROY reaches the window and its children.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
// A child's parent, a top-level window's owner.
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
int GetClassNameA(HWND window, LPSTR name, int size);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL GetWindowRect(HWND window, RECT* rect);  // screen pixels
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
inline const HWND HWND_TOP = nullptr;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// A window's client area starts at its top-left corner (no frame is modelled).
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);

// Capture, focus, activation. Setting the capture sends WM_CAPTURECHANGED to the
// window that had it.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();

// --- hooks -----------------------------------------------------------------------------------

inline constexpr int WH_GETMESSAGE = 3;
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
DWORD GetCurrentThreadId();
// Only WH_GETMESSAGE hooks of one thread are supported.
HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// --- cursors, the screen, themes --------------------------------------------------------------

inline constexpr DWORD OCR_NORMAL = 32512;
inline constexpr UINT SPI_SETCURSORS = 0x0057;
HCURSOR LoadCursorA(HINSTANCE module, UINT resourceId);
HCURSOR CopyCursor(HCURSOR cursor);
BOOL DestroyCursor(HCURSOR cursor);
// Replaces a system cursor with `cursor`, which the system then owns (and destroys).
BOOL SetSystemCursor(HCURSOR cursor, DWORD id);
// SPI_SETCURSORS puts every system cursor back; other actions are not supported.
BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni);

// GetDC(nullptr) is the whole screen.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
COLORREF GetPixel(HDC dc, int x, int y);

HRESULT SetWindowTheme(HWND window, const char16_t* subApp, const char16_t* idList);
