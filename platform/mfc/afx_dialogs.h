// The dialog framework, headless: an application object, modal dialogs built from
// templates, controls by id, message maps, and the file-open dialog.
//
// Nothing is drawn. A dialog's controls keep their text, enabled, visible and checked
// state; user actions (a click, the Escape key) and programmatic changes reach the
// handlers through the message maps, synchronously, as they do on Windows: setting the
// text of an edit control sends its EN_CHANGE before the call returns.
// The host side (afx_driver.h) drives a modal dialog and answers file dialogs.
#pragma once

#include "afx_exceptions.h"
#include "win_api.h"

#include <memory>
#include <string>
#include <vector>

// --- messages, notifications, styles ---------------------------------------------------

inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_COMMAND = 0x0111;

inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT EN_CHANGE = 0x0300;

inline constexpr UINT ID_HELP = 57670;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;
inline constexpr DWORD BS_ICON = 0x0040;
inline constexpr DWORD TBS_NOTICKS = 0x0010;

inline constexpr int IDC_STATIC = -1;

// --- dialog templates (the dialog resources) -----------------------------------------------

enum class ControlKind { GroupBox, Static, Edit, PushButton, DefPushButton, AutoRadioButton, AutoCheckBox, Slider };

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string text;
    int x, y, cx, cy;  // dialog units
    DWORD style;       // WS_VISIBLE, WS_DISABLED, WS_GROUP, WS_TABSTOP, ES_...
};

struct DialogTemplate {
    UINT id;
    std::string caption;
    std::string font;
    int pointSize;
    int cx, cy;  // dialog units
    std::vector<ControlTemplate> controls;  // in tab order
};

// Makes a template known by its id, as a resource compiled into the program is.
void AfxRegisterDialogTemplate(const DialogTemplate& dialogTemplate);
const DialogTemplate* AfxFindDialogTemplate(UINT id);

// --- message maps ------------------------------------------------------------------------------

class CCmdTarget;
using AFX_PMSG = void (CCmdTarget::*)();
// The handler's signature: no arguments, the sender's id, or returning an icon.
// Window messages with arguments: a scroll, the wheel, a mouse button or move, a
// control's colours, the end of the capture.
class CWnd;
class CDC;
struct CPoint : POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(LONG x0, LONG y0) : POINT{x0, y0} {}
};
struct CRect : RECT {
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};
enum AfxSig { AfxSig_end = 0, AfxSig_vv, AfxSig_vw, AfxSig_hv, AfxSig_scroll, AfxSig_wheel, AfxSig_mouse,
              AfxSig_ctlcolor, AfxSig_capture };
union AfxHandler {
    void (CCmdTarget::*vv)();
    void (CCmdTarget::*vw)(UINT);
    HCURSOR (CCmdTarget::*hv)();
    void (CCmdTarget::*scroll)(UINT code, UINT position, CWnd* control);
    BOOL (CCmdTarget::*wheel)(UINT flags, short delta, CPoint point);
    void (CCmdTarget::*mouse)(UINT flags, CPoint point);
    HBRUSH (CCmdTarget::*ctlcolor)(CDC* dc, CWnd* control, UINT kind);
    void (CCmdTarget::*capture)(CWnd* newCapture);
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    int nSig;  // AfxSig: which member of pfn is set
    AfxHandler pfn;
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Sends a command (control id and notification code) to the first handler of the
    // message maps, the class's own first; false when none takes it.
    bool OnCmdMsg(UINT id, UINT code);
    // Other messages; false when none takes it.
    bool OnWndMsg(UINT message, LRESULT* result);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

#define DECLARE_MESSAGE_MAP()                       \
protected:                                          \
    static const AFX_MSGMAP* GetThisMessageMap();   \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
        using ThisClass [[maybe_unused]] = theClass;                                \
        using TheBaseClass = baseClass;                                             \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                            \
    {0, 0, 0, 0, AfxSig_end, {nullptr}}};                                            \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &messageMap;                                                              \
    }

#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, {.vv = static_cast<AFX_PMSG>(memberFxn)}},
#define ON_BN_CLICKED(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, {.vv = static_cast<AFX_PMSG>(memberFxn)}},
#define ON_EN_CHANGE(id, memberFxn) \
    {WM_COMMAND, EN_CHANGE, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, {.vv = static_cast<AFX_PMSG>(memberFxn)}},
// The handler takes the id of the control that sent the notification.
#define ON_CONTROL_RANGE(code, firstId, lastId, memberFxn)                                   \
    {WM_COMMAND, code, static_cast<UINT>(firstId), static_cast<UINT>(lastId), AfxSig_vw,       \
     {.vw = static_cast<void (CCmdTarget::*)(UINT)>(memberFxn)}},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, {.vv = static_cast<AFX_PMSG>(&ThisClass::OnPaint)}},
// WM_CTLCOLORDLG and WM_CTLCOLORSTATIC reach the one colour handler.
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_STATIC = 6;
#define ON_WM_HSCROLL() \
    {WM_HSCROLL, 0, 0, 0, AfxSig_scroll, {.scroll = static_cast<void (CCmdTarget::*)(UINT, UINT, CWnd*)>(&ThisClass::OnHScroll)}},
#define ON_WM_MOUSEWHEEL() \
    {WM_MOUSEWHEEL, 0, 0, 0, AfxSig_wheel, {.wheel = static_cast<BOOL (CCmdTarget::*)(UINT, short, CPoint)>(&ThisClass::OnMouseWheel)}},
#define ON_WM_LBUTTONDOWN() \
    {WM_LBUTTONDOWN, 0, 0, 0, AfxSig_mouse, {.mouse = static_cast<void (CCmdTarget::*)(UINT, CPoint)>(&ThisClass::OnLButtonDown)}},
#define ON_WM_MOUSEMOVE() \
    {WM_MOUSEMOVE, 0, 0, 0, AfxSig_mouse, {.mouse = static_cast<void (CCmdTarget::*)(UINT, CPoint)>(&ThisClass::OnMouseMove)}},
#define ON_WM_CTLCOLOR() \
    {WM_CTLCOLOR, 0, 0, 0, AfxSig_ctlcolor, {.ctlcolor = static_cast<HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT)>(&ThisClass::OnCtlColor)}},
#define ON_WM_CAPTURECHANGED() \
    {WM_CAPTURECHANGED, 0, 0, 0, AfxSig_capture, {.capture = static_cast<void (CCmdTarget::*)(CWnd*)>(&ThisClass::OnCaptureChanged)}},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, {.vv = static_cast<AFX_PMSG>(&ThisClass::OnDestroy)}},
#define ON_WM_QUERYDRAGICON()                          \
    {WM_QUERYDRAGICON, 0, 0, 0, AfxSig_hv,             \
     {.hv = static_cast<HCURSOR (CCmdTarget::*)()>(&ThisClass::OnQueryDragIcon)}},

// --- windows and controls ---------------------------------------------------------------------

class CDialog;
struct ControlState;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // For an edit control the parent dialog's EN_CHANGE handler runs before this returns.
    void SetWindowText(const std::string& text);
    void GetWindowText(std::string& text) const;
    int GetWindowTextLength() const;
    // Returns whether the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    // Returns whether the window was visible before.
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    int GetDlgCtrlID() const;

    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    UINT IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, UINT check);

    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

    // The window in the system's window manager (win_window.h): made by Create, ended
    // by DestroyWindow or with the object.
    static CWnd* FromHandlePermanent(HWND window);  // null for windows not made here
    BOOL DestroyWindow();
    void GetWindowRect(RECT* rect) const;  // screen pixels
    BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    CWnd* SetCapture();
    static CWnd* GetFocus();
    // Repaints at once: nothing waits for a message loop here.
    void Invalidate(BOOL erase = TRUE);
    // Every message the window gets; the message maps see those not handled here.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Keyboard messages before they are dispatched; TRUE when handled.
    virtual BOOL PreTranslateMessage(MSG* msg);
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    void GetClientRect(RECT* rect) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // What painting did, in order ("erase icon background", "draw icon 16,16 #65664",
    // "default paint").
    const std::vector<std::string>& PaintLog() const { return m_paintLog; }
    void RecordPaint(std::string entry) { m_paintLog.push_back(std::move(entry)); }

protected:
    // The system's painting, for windows whose message map takes WM_PAINT but hands
    // the normal case back.
    void OnPaint() { RecordPaint("default paint"); }
    // The default handling of the messages with arguments.
    void OnHScroll(UINT, UINT, CWnd*) {}
    BOOL OnMouseWheel(UINT, short, CPoint) { return FALSE; }
    void OnLButtonDown(UINT, CPoint) {}
    void OnMouseMove(UINT, CPoint) {}
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return nullptr; }
    void OnCaptureChanged(CWnd*) {}
    void OnDestroy() {}
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    using CCmdTarget::OnWndMsg;
    void Register(const QnWindowDesc& desc);
    std::size_t m_paintStart = 0;  // where the last WM_PAINT began in the paint log

    friend class CDialog;
    friend void DDX_Control(class CDataExchange*, int, CWnd&);
    ControlState* m_control = nullptr;  // set for a control
    CDialog* m_dialog = nullptr;        // the dialog the control belongs to

private:
    ControlState* Control() const;
    std::string m_text;  // caption of a top-level window
    bool m_enabled = true;
    bool m_visible = true;
    bool m_iconic = false;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    std::vector<std::string> m_paintLog;
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    // The image of a BS_ICON button.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};
class CSliderCtrl : public CWnd {
public:
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    // Kept within the range.
    void SetPos(int position);
    int GetPos() const;
    void SetTicFreq(int frequency);
};
class CEdit : public CWnd {};
class CStatic : public CWnd {};

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};
// Binds a control member to the dialog's control of that id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

struct ControlState {
    ControlTemplate source;
    std::string text;
    bool enabled;
    bool visible;
    bool checked = false;
    int group;  // index of the control that starts its group
    int rangeMin = 0, rangeMax = 100, position = 0, ticFrequency = 1;  // sliders
    HICON icon = nullptr;                                               // icon buttons
    std::unique_ptr<CWnd> window;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Opens the dialog, lets the host side (afx_driver.h) drive it until it ends, and
    // returns the value given to EndDialog.
    virtual INT_PTR DoModal();
    // Opens the dialog without running it: builds its controls, binds the members
    // and runs OnInitDialog. Tests drive such a dialog directly.
    BOOL Create();
    // A modeless dialog: its window owned by `owner` (none when that is no window),
    // hidden until shown.
    BOOL CreateModeless(HWND owner);
    void EndDialog(int result);
    bool HasEnded() const { return m_ended; }
    INT_PTR Result() const { return m_result; }
    UINT TemplateId() const { return m_templateId; }

    // User actions. A click reaches only a visible, enabled control; clicking an auto
    // radio button checks it and unchecks the others of its group. Returns whether the
    // click happened.
    bool Click(int id);
    void PressEscape();

    const ControlState* FindControl(int id) const;
    const std::vector<std::unique_ptr<ControlState>>& Controls() const { return m_controls; }
    const DialogTemplate* Template() const { return m_template; }
    // Tab, Return and Escape, and the characters typed into an edit; TRUE for
    // every keyboard message meant for the dialog or its controls.
    BOOL IsDialogMessage(MSG* msg);
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    DECLARE_MESSAGE_MAP()

private:
    friend class CWnd;
    friend void DDX_Control(CDataExchange*, int, CWnd&);
    ControlState* FindState(int id) const;
    void Notify(int id, UINT code);
    BOOL CreateWindows(HWND owner, bool visible);

    UINT m_templateId;
    const DialogTemplate* m_template = nullptr;
    std::vector<std::unique_ptr<ControlState>> m_controls;
    bool m_ended = false;
    bool m_modeless = false;
    INT_PTR m_result = 0;
};

// Painting: a device context records what is drawn into its window's paint log.
inline constexpr int TRANSPARENT = 1;
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int DKGRAY_BRUSH = 3;
// The stock brushes; a stock brush is never deleted.
inline HBRUSH GetStockObject(int index) { return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(0xB000 + index)); }
class CDC {
public:
    explicit CDC(CWnd* window) : m_window(window) {}
    virtual ~CDC() = default;
    HDC GetSafeHdc() const { return reinterpret_cast<HDC>(m_window); }
    void DrawIcon(int x, int y, HICON icon);
    void FillSolidRect(const RECT& rect, COLORREF colour);
    void FrameRect(const RECT& rect, HBRUSH brush);
    COLORREF SetTextColor(COLORREF colour);
    int SetBkMode(int mode);
    COLORREF SetBkColor(COLORREF colour);
    COLORREF TextColor() const { return m_text; }
    COLORREF BkColor() const { return m_back; }
    int BkMode() const { return m_mode; }

protected:
    CWnd* m_window;
    COLORREF m_text = 0, m_back = 0xFFFFFF;
    int m_mode = 2;  // opaque
};
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
};

// --- the application -------------------------------------------------------------------------

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Offers a keyboard message to the window it is meant for and that window's
    // ancestors made by the framework; TRUE when one of them handled it.
    virtual BOOL PreTranslateMessage(MSG* msg);

    void SetRegistryKey(LPCSTR key);
    HICON LoadIcon(UINT resourceId) const;
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    std::string m_registryKey;  // as SetRegistryKey received it

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
// The program's start: the application's InitInstance (a dialog program runs its
// dialog there), then ExitInstance. Returns the exit code.
int AfxWinMain();

// --- the file-open dialog -------------------------------------------------------------------

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;

struct OPENFILENAMEA {
    HWND hwndOwner;
    LPCSTR lpstrFilter;  // pairs of display text and pattern, each ending in a zero
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    LPCSTR lpstrDefExt;
    DWORD Flags;
};

class CFileDialog : public CCmdTarget {
public:
    // The filter is given as "text|pattern|...||".
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    INT_PTR DoModal();
    std::string GetPathName() const { return m_path; }

    OPENFILENAMEA m_ofn{};

private:
    bool m_open;
    bool m_vistaStyle;
    std::string m_fileName;
    std::string m_filter;
    std::string m_defaultExtension;
    std::string m_path;
};
