// Windows, messages, capture and focus, hooks, cursors and the screen of the Windows
// stand-in.
#include "win_locale.h"
#include "win_standin.h"
#include "win_state.h"
#include "win_window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace qnwin::detail {

// A window's record: the maker's description as given at creation (its rect later changed by
// MoveWindow), its child handles in creation order, and whether SetWindowTheme has been called on
// it, which DescribeWindow reports as themeOff.
struct Window {
    QnWindowDesc desc;
    std::vector<HWND> children;
    bool themeOff = false;
};

// One installed message hook; thread is the id given to SetWindowsHookExA, and CallNextHookEx and
// DeliverMessage only consider hooks whose thread equals the caller's GetCurrentThreadId.
struct Hook {
    HHOOK handle;
    HOOKPROC proc;
    DWORD thread;
};

struct Desktop {
    std::recursive_mutex lock;
    std::map<HWND, Window> windows;
    std::vector<HWND> topLevel;  // in creation order
    // Windows, hooks and cursors draw from this one counter, and ResetDesktop leaves it alone, so
    // no handle value is given out twice.
    std::uintptr_t nextHandle = 0x1000;
    HWND capture = nullptr, focus = nullptr, active = nullptr;
    // SetWindowsHookExA inserts at the front, so walking forward goes from newest to oldest.
    std::vector<Hook> hooks;  // the most recently installed first
    // Only LoadCursorA adds here; DestroyCursor looks only in cursors, so a loaded cursor is never
    // destroyed.
    std::set<HCURSOR> loaded;   // resource cursors: shared, never destroyed
    std::set<HCURSOR> cursors;  // made by CopyCursor, not yet destroyed or handed over
    // Keyed by the system cursor id; SetSystemCursor fills it,
    // SystemParametersInfoA(SPI_SETCURSORS) and ResetDesktop empty it.
    std::map<DWORD, HCURSOR> systemCursors;  // replaced system cursors
    std::vector<std::string> cursorLog;
    // Pixels row by row; SetScreen only keeps a screen whose pixel count is width times height.
    Screen screen;
};

// A function-local static, built on first use.
Desktop& TheDesktop() {
    static Desktop desktop;
    return desktop;
}

}  // namespace qnwin::detail

using qnwin::detail::Desktop;
using qnwin::detail::TheDesktop;
using qnwin::detail::Window;

namespace {

// Steps before use, so the first handle is 0x1010, the next 0x1020, and so on.
template <class H>
H NewHandle(Desktop& d) {
    d.nextHandle += 0x10;
    return reinterpret_cast<H>(d.nextHandle);
}

// The pointer stays valid until that window is erased from the map; callers use it only while
// holding the lock.
Window* Find(Desktop& d, HWND w) {
    auto it = d.windows.find(w);
    return it == d.windows.end() ? nullptr : &it->second;
}

// The origin of a window's client area in screen pixels.
POINT Origin(Desktop& d, HWND w) {
    POINT p{0, 0};
    // Adds the rect corners of the window and each parent up to the top level: a dialog at
    // (100,50) with a button at (10,20) gives the button a client origin of (110,70). Owners are
    // not followed.
    for (Window* win = Find(d, w); win; win = win->desc.parent ? Find(d, win->desc.parent) : nullptr) {
        p.x += win->desc.rect.left;
        p.y += win->desc.rect.top;
    }
    return p;
}

// The pointer's value as std::to_string prints it, for the cursor log.
std::string Hex(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// A matching fault sets the last error and returns null before anything changes; an unknown parent
// returns null without touching the last error. The owner is stored but not checked.
HWND QnCreateWindow(const QnWindowDesc& desc) {
    if (auto error = qnwin::CheckFault(qnwin::Call::CreateWindow, desc.className)) {
        SetLastError(*error);
        return nullptr;
    }
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (desc.parent && !Find(d, desc.parent)) return nullptr;
    HWND w = NewHandle<HWND>(d);
    d.windows[w] = Window{desc, {}, false};
    if (desc.parent)
        Find(d, desc.parent)->children.push_back(w);
    else
        d.topLevel.push_back(w);
    return w;
}

// The proc must match, so one maker never receives another maker's data.
void* QnGetWindowUserData(HWND window, WNDPROC proc) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    return w && w->desc.proc == proc ? w->desc.userData : nullptr;
}

// The procedure is read under the lock but called after it is released, so it may send messages,
// create or destroy windows. An unknown window or one with no procedure yields 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        auto& d = TheDesktop();
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        if (Window* w = Find(d, window)) proc = w->desc.proc;
    }
    return proc ? proc(window, message, wParam, lParam) : 0;
}

namespace {
// Children first, so that the list can be erased bottom-up after WM_DESTROY.
void Collect(Desktop& d, HWND w, std::vector<HWND>& out) {
    // Post-order: for a dialog D with buttons B1 and B2 the list is B1, B2, D, which DestroyWindow
    // walks backwards to send WM_DESTROY to D, B2, B1.
    if (Window* win = Find(d, w))
        for (HWND c : win->children) Collect(d, c, out);
    out.push_back(w);
}
bool IsSelfOrDescendant(Desktop& d, HWND ancestor, HWND w) {
    // Follows parents only, not owners, so an owned top-level window holding the capture does not
    // count.
    for (Window* win = Find(d, w); win; w = win->desc.parent, win = Find(d, w))
        if (w == ancestor) return true;
    return false;
}
}  // namespace

BOOL DestroyWindow(HWND window) {
    auto& d = TheDesktop();
    std::vector<HWND> all;
    bool holdsCapture;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        if (!Find(d, window)) return FALSE;
        Collect(d, window, all);
        holdsCapture = d.capture && IsSelfOrDescendant(d, window, d.capture);
    }
    // The capture goes before any WM_DESTROY, so the holder sees WM_CAPTURECHANGED while it still
    // exists.
    if (holdsCapture) ReleaseCapture();
    // The window first, then its children, as the system sends it.
    for (auto it = all.rbegin(); it != all.rend(); ++it) SendMessageA(*it, WM_DESTROY, 0, 0);
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // Children come first in the list, so each child is unlinked while its parent is still in the
    // map. A window the procedures already destroyed during WM_DESTROY is skipped.
    for (HWND w : all) {
        Window* win = Find(d, w);
        if (!win) continue;
        if (win->desc.parent) {
            if (Window* parent = Find(d, win->desc.parent)) std::erase(parent->children, w);
        } else {
            std::erase(d.topLevel, w);
        }
        d.windows.erase(w);
        // Focus and activation pointing at a dead handle are cleared; no message tells anyone.
        if (d.focus == w) d.focus = nullptr;
        if (d.active == w) d.active = nullptr;
    }
    return TRUE;
}

BOOL IsWindow(HWND window) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return Find(d, window) ? TRUE : FALSE;
}

// The answer comes from the maker; a procedure that leaves the record untouched makes the window
// count as hidden.
BOOL IsWindowVisible(HWND window) {
    if (!IsWindow(window)) return FALSE;
    QnWindowState state;
    SendMessageA(window, WM_QN_DESCRIBE, 0, reinterpret_cast<LPARAM>(&state));
    return state.visible ? TRUE : FALSE;
}

HWND GetParent(HWND window) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    return !w ? nullptr : w->desc.parent ? w->desc.parent : w->desc.owner;
}

// Only direct children are searched, in creation order; the first with the id wins. DestroyWindow
// unlinks each destroyed child from its parent, so every entry is found.
HWND GetDlgItem(HWND dialog, int id) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (Window* w = Find(d, dialog))
        for (HWND c : w->children)
            if (Find(d, c)->desc.id == id) return c;
    return nullptr;
}

// A top-level window has no control id here and gives 0.
int GetDlgCtrlID(HWND window) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    return w && w->desc.parent ? w->desc.id : 0;
}

// Copies at most size - 1 characters and always terminates: "Button" with size 4 gives "But" and
// returns 3.
int GetClassNameA(HWND window, LPSTR name, int size) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    if (!w || !name || size <= 0) return 0;
    const std::string& cls = w->desc.className;
    const int n = std::min(static_cast<int>(cls.size()), size - 1);
    std::memcpy(name, cls.data(), static_cast<std::size_t>(n));
    name[n] = '\0';
    return n;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    if (!w || !rect) return FALSE;
    // A top-level rect is already in screen pixels; a child's is shifted by its parent's client
    // origin.
    const POINT o = w->desc.parent ? Origin(d, w->desc.parent) : POINT{0, 0};
    *rect = w->desc.rect;
    rect->left += o.x;
    rect->right += o.x;
    rect->top += o.y;
    rect->bottom += o.y;
    return TRUE;
}

// Stores the rect as given (client pixels of the parent for a child); repaint is ignored and no
// message is sent.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    if (!w) return FALSE;
    w->desc.rect = RECT{x, y, x + width, y + height};
    return TRUE;
}

// The flags pull the kept position or size from the current rectangle. insertAfter is ignored, and
// SWP_SHOWWINDOW only makes the window active; visibility stays with the maker.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
    RECT r;
    if (!GetWindowRect(window, &r)) return FALSE;
    if (flags & SWP_NOMOVE) x = r.left, y = r.top;
    if (flags & SWP_NOSIZE) cx = r.right - r.left, cy = r.bottom - r.top;
    MoveWindow(window, x, y, cx, cy, TRUE);
    if (flags & SWP_SHOWWINDOW) SetActiveWindow(window);
    return TRUE;
}

// With the dialog at (100,50), the point (5,5) in the dialog's client area becomes (105,55) on the
// screen.
BOOL ClientToScreen(HWND window, POINT* point) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!Find(d, window) || !point) return FALSE;
    const POINT o = Origin(d, window);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!Find(d, window) || !point) return FALSE;
    const POINT o = Origin(d, window);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// An unknown window leaves the capture as it was and returns null. The old holder hears
// WM_CAPTURECHANGED with the new holder in lParam, after the lock is released; capturing again
// with the same window sends nothing.
HWND SetCapture(HWND window) {
    auto& d = TheDesktop();
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        if (!Find(d, window)) return nullptr;
        previous = d.capture;
        d.capture = window;
    }
    if (previous && previous != window) SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

// Always TRUE, even with no capture; the former holder gets WM_CAPTURECHANGED with lParam 0.
BOOL ReleaseCapture() {
    auto& d = TheDesktop();
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        previous = d.capture;
        d.capture = nullptr;
    }
    if (previous) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.capture;
}

// Null clears the focus; an unknown window changes nothing and returns null. No focus messages are
// sent.
HWND SetFocus(HWND window) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    HWND previous = d.focus;
    if (window && !Find(d, window)) return nullptr;
    d.focus = window;
    return previous;
}
HWND GetFocus() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.focus;
}

// Same rules as SetFocus: null clears, an unknown window is refused, no activation messages.
HWND SetActiveWindow(HWND window) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    HWND previous = d.active;
    if (window && !Find(d, window)) return nullptr;
    d.active = window;
    return previous;
}
HWND GetActiveWindow() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.active;
}

// --- hooks ---------------------------------------------------------------------------------------

DWORD GetCurrentThreadId() {
    // Hashes the std::thread::id, keeps 31 bits and sets the lowest, so the id is never 0, the
    // value SetWindowsHookExA refuses.
    return static_cast<DWORD>(std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0x7FFFFFFF) | 1;
}

// Any other hook type, a null procedure or thread 0 fails with ERROR_INVALID_PARAMETER. The thread
// id is taken as given, not checked against the caller.
HHOOK SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (type != WH_GETMESSAGE || !proc || threadId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    HHOOK h = NewHandle<HHOOK>(d);
    d.hooks.insert(d.hooks.begin(), qnwin::detail::Hook{h, proc, threadId});
    return h;
}

// FALSE when no hook has that handle.
BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    const auto n = std::erase_if(d.hooks, [&](const qnwin::detail::Hook& h) { return h.handle == hook; });
    return n ? TRUE : FALSE;
}

// Among the calling thread's hooks, finds hook and calls the next older one. Installing A then B
// gives [B, A]: CallNextHookEx(B) calls A, while CallNextHookEx(A) or an unknown handle returns 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto& d = TheDesktop();
    HOOKPROC next = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        const DWORD thread = GetCurrentThreadId();
        bool after = false;
        for (const auto& h : d.hooks) {
            if (h.thread != thread) continue;
            if (after) {
                next = h.proc;
                break;
            }
            after = h.handle == hook;
        }
    }
    return next ? next(code, wParam, lParam) : 0;
}

// --- cursors ---------------------------------------------------------------------------------------

HCURSOR LoadCursorA(HINSTANCE, UINT resourceId) {
    // Each call makes a new handle, even for a resource id already loaded.
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    auto c = NewHandle<HCURSOR>(d);
    d.loaded.insert(c);
    d.cursorLog.push_back("load " + std::to_string(resourceId) + " as " + Hex(c));
    return c;
}

// Any non-null handle may be copied, known or not; the copy is live until destroyed or handed to
// SetSystemCursor.
HCURSOR CopyCursor(HCURSOR cursor) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!cursor) return nullptr;
    auto c = NewHandle<HCURSOR>(d);
    d.cursors.insert(c);
    d.cursorLog.push_back("copy " + Hex(cursor) + " as " + Hex(c));
    return c;
}

// Only a live copy can be destroyed; loaded and handed-over cursors give FALSE.
BOOL DestroyCursor(HCURSOR cursor) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.cursors.erase(cursor) ? TRUE : FALSE;
}

BOOL SetSystemCursor(HCURSOR cursor, DWORD id) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (!cursor || !d.cursors.count(cursor)) return FALSE;  // only a copy of its own may be handed over
    // The system takes the handle over: the cursor it replaces is destroyed.
    if (auto old = d.systemCursors.find(id); old != d.systemCursors.end()) d.cursors.erase(old->second);
    // Once handed over, the cursor leaves the live set, so LiveCursors stops counting it and
    // DestroyCursor refuses it.
    d.cursors.erase(cursor);
    d.systemCursors[id] = cursor;
    d.cursorLog.push_back("system " + std::to_string(id) + " = " + Hex(cursor));
    return TRUE;
}

// Any other action returns FALSE without setting the last error.
BOOL SystemParametersInfoA(UINT action, UINT, void*, UINT) {
    if (action != SPI_SETCURSORS) return FALSE;
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    d.systemCursors.clear();
    d.cursorLog.push_back("system cursors restored");
    return TRUE;
}

// --- the screen ------------------------------------------------------------------------------------

namespace {
// The single device context; GetDC gives it only for null, so any window gets no DC.
const HDC kScreenDc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x5C5C));
}

HDC GetDC(HWND window) { return window ? nullptr : kScreenDc; }
int ReleaseDC(HWND, HDC dc) { return dc == kScreenDc ? 1 : 0; }

COLORREF GetPixel(HDC dc, int x, int y) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    const auto& s = d.screen;
    // Outside the screen, or with another DC, the answer is CLR_INVALID. Inside, rows are width
    // pixels long: on a 640-wide screen, (3,2) is pixel 2 × 640 + 3 = 1283.
    if (dc != kScreenDc || x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
    return s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)];
}

// Whatever subApp and idList say, a known window is marked themeOff.
HRESULT SetWindowTheme(HWND window, const char16_t*, const char16_t*) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    if (!w) return static_cast<HRESULT>(0x80070006u);  // invalid handle
    w->themeOff = true;
    return 0;
}

LANGID GetUserDefaultUILanguage() { return qnwin::detail::TheState().settings.uiLanguage; }

// --- host side -----------------------------------------------------------------------------------

namespace qnwin {

// A copy, so the caller may walk it while windows come and go.
std::vector<HWND> TopLevelWindows() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.topLevel;
}

std::vector<HWND> ChildWindows(HWND window) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    Window* w = Find(d, window);
    return w ? w->children : std::vector<HWND>{};
}

std::size_t LiveWindows() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.windows.size();
}

std::optional<WindowFacts> DescribeWindow(HWND window) {
    WindowFacts facts;
    {
        auto& d = TheDesktop();
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        Window* w = Find(d, window);
        if (!w) return std::nullopt;
        facts.className = w->desc.className;
        facts.style = w->desc.style;
        facts.id = w->desc.id;
        facts.parent = w->desc.parent;
        facts.owner = w->desc.owner;
        facts.themeOff = w->themeOff;
    }
    GetWindowRect(window, &facts.rect);
    SendMessageA(window, WM_QN_DESCRIBE, 0, reinterpret_cast<LPARAM>(&facts.state));
    return facts;
}

namespace {
// The window a mouse event at a screen point goes to: the capture, else the deepest
// visible, enabled window under the point; static texts let the mouse through.
HWND WindowAt(POINT p) {
    // The capture takes every event wherever the point is. Otherwise top-level windows are tried
    // newest first and, within the first visible one that contains the point, only its direct
    // children in creation order.
    if (HWND c = GetCapture()) return c;
    auto top = TopLevelWindows();
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        auto f = DescribeWindow(*it);
        if (!f || !f->state.visible) continue;
        const RECT& r = f->rect;
        if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
        for (HWND child : ChildWindows(*it)) {
            auto cf = DescribeWindow(child);
            if (!cf || !cf->state.visible || !cf->state.enabled || cf->className == "Static") continue;
            const RECT& cr = cf->rect;
            if (p.x >= cr.left && p.x < cr.right && p.y >= cr.top && p.y < cr.bottom) return child;
        }
        return *it;
    }
    return nullptr;
}

// Converts to the window's client pixels and packs the point into two 16-bit halves.
LPARAM ClientPoint(HWND w, POINT p) {
    ScreenToClient(w, &p);
    return MAKELPARAM(p.x, p.y);
}
}  // namespace

// No button state goes with the move: wParam is 0.
HWND MoveMouse(POINT screen) {
    HWND w = WindowAt(screen);
    if (w) SendMessageA(w, WM_MOUSEMOVE, 0, ClientPoint(w, screen));
    return w;
}

// A Button gets BM_CLICK alone, with no button down or up. An Edit takes the focus first. The
// button-up is skipped if the button-down destroyed the window.
HWND ClickMouse(POINT screen) {
    HWND w = WindowAt(screen);
    if (!w) return nullptr;
    auto facts = DescribeWindow(w);
    if (facts && facts->className == "Button") {
        SendMessageA(w, BM_CLICK, 0, 0);
        return w;
    }
    if (facts && facts->className == "Edit") SetFocus(w);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(w, screen));
    if (IsWindow(w)) SendMessageA(w, WM_LBUTTONUP, 0, ClientPoint(w, screen));
    return w;
}

void TurnWheel(int delta, POINT screen) {
    // The wheel goes to the focus window, whose default handling passes it up to
    // the dialog.
    HWND w = GetFocus();
    {
        auto& d = TheDesktop();
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        // Climbs from the focus window to its top-level window; owners are not followed.
        for (Window* win = Find(d, w); win && win->desc.parent; win = Find(d, w)) w = win->desc.parent;
    }
    // With no focus the window under the point takes the wheel. The delta sits in wParam's high
    // word (-120 becomes 0xFF88), and lParam holds screen, not client, pixels.
    if (!w) w = WindowAt(screen);
    if (w) SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                        MAKELPARAM(screen.x, screen.y));
}

void LoseCapture() { ReleaseCapture(); }

// Only the calling thread's newest hook is called, with PM_REMOVE and a pointer to msg; it reaches
// older hooks through CallNextHookEx. It may rewrite msg, and WM_NULL or WM_KICKIDLE afterwards
// means nothing is dispatched and false is returned.
bool DeliverMessage(MSG& msg) {
    auto& d = TheDesktop();
    HOOKPROC first = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(d.lock);
        const DWORD thread = GetCurrentThreadId();
        for (const auto& h : d.hooks)
            if (h.thread == thread) {
                first = h.proc;
                break;
            }
    }
    if (first) first(0, PM_REMOVE, reinterpret_cast<LPARAM>(&msg));
    if (msg.message == WM_NULL || msg.message == WM_KICKIDLE) return false;
    SendMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return true;
}

std::size_t HookCount() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.hooks.size();
}

HCURSOR SystemCursor(DWORD id) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    auto it = d.systemCursors.find(id);
    return it == d.systemCursors.end() ? nullptr : it->second;
}

std::vector<std::string> CursorLog() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.cursorLog;
}

std::size_t LiveCursors() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    return d.cursors.size();
}

// A pixel count that does not match is replaced by an empty screen: a 4 by 3 screen needs 12
// pixels, otherwise every GetPixel gives CLR_INVALID.
void SetScreen(Screen screen) {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (screen.pixels.size() != static_cast<std::size_t>(std::max(0, screen.width) * std::max(0, screen.height)))
        screen = Screen{};
    d.screen = std::move(screen);
}

// Windows, the top-level list and the handle counter survive; capture, focus, activation, hooks,
// cursors, the log and the screen are cleared without sending any messages.
void ResetDesktop() {
    auto& d = TheDesktop();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    d.capture = d.focus = d.active = nullptr;
    d.hooks.clear();
    d.cursors.clear();
    d.loaded.clear();
    d.systemCursors.clear();
    d.cursorLog.clear();
    d.screen = Screen{};
}

}  // namespace qnwin
