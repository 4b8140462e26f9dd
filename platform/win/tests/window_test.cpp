// The window manager of the Windows stand-in: messages, the capture and what its
// loss tells, hook chains per thread, system cursors and the screen.
#include "win_standin.h"
#include "win_system.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Messages that Proc records, in arrival order; SetUp clears it.
std::vector<std::string> g_log;

LRESULT Proc(HWND w, UINT message, WPARAM, LPARAM lParam) {
    // lParam is the window taking the capture, so "1" means another window took it and "0" means
    // none did.
    if (message == WM_CAPTURECHANGED) g_log.push_back("lost capture to " + std::to_string(lParam != 0));
    if (message == WM_DESTROY) g_log.push_back("destroy " + std::to_string(GetDlgCtrlID(w)));
    // Answers the describe request by marking the window's reported state visible.
    if (message == WM_QN_DESCRIBE) reinterpret_cast<QnWindowState*>(lParam)->visible = true;
    return 0;
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        qnwin::ResetDesktop();
        g_log.clear();
    }
    // The rect is relative to the parent: a child at {10, 20, 40, 30} inside a parent at {100, 50,
    // ...} lands at screen {110, 70, 140, 80}.
    HWND Make(HWND parent, int id, RECT r) { return QnCreateWindow({"Static", parent, nullptr, id, r, &Proc, nullptr}); }
};

}  // namespace

TEST_F(Windows, ChildrenArePlacedInTheirParentAndEndWithIt) {
    HWND top = Make(nullptr, 0, {100, 50, 300, 250});
    HWND child = Make(top, 7, {10, 20, 40, 30});
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({110, 70, 140, 80}));
    POINT p{115, 72};
    // Screen (115, 72) minus the child's origin (110, 70) gives (5, 2).
    ScreenToClient(child, &p);
    EXPECT_EQ(std::vector<LONG>({p.x, p.y}), std::vector<LONG>({5, 2}));
    EXPECT_EQ(GetDlgItem(top, 7), child);
    EXPECT_EQ(GetParent(child), top);

    SetCapture(child);
    ASSERT_TRUE(DestroyWindow(top));
    // The capture goes first, then the window and its children.
    EXPECT_EQ(g_log, (std::vector<std::string>{"lost capture to 0", "destroy 0", "destroy 7"}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Windows, TakingTheCaptureTellsTheWindowThatHadIt) {
    HWND a = Make(nullptr, 1, {0, 0, 10, 10});
    HWND b = Make(nullptr, 2, {0, 0, 10, 10});
    SetCapture(a);
    // SetCapture returns the previous holder. a is told "1" because b took the capture, and
    // LoseCapture then tells b "0".
    EXPECT_EQ(SetCapture(b), a);
    qnwin::LoseCapture();
    EXPECT_EQ(g_log, (std::vector<std::string>{"lost capture to 1", "lost capture to 0"}));
    DestroyWindow(a);
    DestroyWindow(b);
}

namespace {
std::vector<std::string> g_hooks;
// Each hook needs its own handle to pass the message down the chain.
HHOOK g_first = nullptr, g_second = nullptr;
LRESULT First(int code, WPARAM flag, LPARAM lParam) {
    g_hooks.push_back("first");
    return CallNextHookEx(g_first, code, flag, lParam);
}
LRESULT Second(int code, WPARAM flag, LPARAM lParam) {
    g_hooks.push_back("second");
    // Turning the message into WM_NULL makes DeliverMessage skip dispatch and return false. Second
    // was set last, so it runs first and then passes to First.
    reinterpret_cast<MSG*>(lParam)->message = WM_NULL;
    return CallNextHookEx(g_second, code, flag, lParam);
}
}  // namespace

TEST_F(Windows, HooksOfTheThreadSeeMessagesNewestFirst) {
    g_hooks.clear();
    g_first = SetWindowsHookExA(WH_GETMESSAGE, &First, nullptr, GetCurrentThreadId());
    g_second = SetWindowsHookExA(WH_GETMESSAGE, &Second, nullptr, GetCurrentThreadId());
    MSG msg{nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_FALSE(qnwin::DeliverMessage(msg));
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"second", "first"}));
    // Another thread's queue passes none of them.
    std::thread([] {
        MSG other{nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
        qnwin::DeliverMessage(other);
    }).join();
    // Both hooks belong to the test thread, so the other thread's message calls neither.
    EXPECT_EQ(g_hooks.size(), 2u);
    EXPECT_TRUE(UnhookWindowsHookEx(g_second));
    // A handle already removed cannot be removed again.
    EXPECT_FALSE(UnhookWindowsHookEx(g_second));
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    EXPECT_EQ(qnwin::HookCount(), 0u);
}

TEST_F(Windows, ASystemCursorTakesOverItsCopyUntilTheCursorsAreRestored) {
    HCURSOR pick = LoadCursorA(nullptr, 13102);
    // A loaded cursor is shared; only a copy can become a system cursor.
    EXPECT_FALSE(SetSystemCursor(pick, OCR_NORMAL)) << "a shared resource cursor cannot be handed over";
    HCURSOR copy = CopyCursor(pick);
    EXPECT_EQ(qnwin::LiveCursors(), 1u);
    ASSERT_TRUE(SetSystemCursor(copy, OCR_NORMAL));
    EXPECT_EQ(qnwin::SystemCursor(OCR_NORMAL), copy);
    // Handing the copy over takes it off the live count.
    EXPECT_EQ(qnwin::LiveCursors(), 0u);
    // Restoring the cursors gives back the system's own, which reads as null.
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETCURSORS, 0, nullptr, 0));
    EXPECT_EQ(qnwin::SystemCursor(OCR_NORMAL), nullptr);
}

TEST_F(Windows, TheScreenReadsItsPixelsAndNothingOutside) {
    // Pixels go row after row, so (1, 1) is index 3 and (0, 1) is index 2.
    qnwin::SetScreen({2, 2, {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)}});
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 1, 1), RGB(10, 11, 12));
    EXPECT_EQ(GetPixel(screen, 0, 1), RGB(7, 8, 9));
    EXPECT_EQ(GetPixel(screen, 2, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(screen, -1, 0), CLR_INVALID);
    ReleaseDC(nullptr, screen);
    // A 3×3 screen needs nine pixels. One pixel does not match, so the screen is empty.
    qnwin::SetScreen({3, 3, {RGB(1, 2, 3)}});  // pixels that do not fill it: no screen
    EXPECT_EQ(GetPixel(GetDC(nullptr), 0, 0), CLR_INVALID);
}
