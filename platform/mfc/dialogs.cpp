// The headless dialog framework.
#include "afx_dialogs.h"
#include "afx_driver.h"

#include <algorithm>
#include <deque>
#include <map>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

// Registered dialog templates keyed by id. A function-local static is built on first use, so
// registrations made during static initialisation still find it.
std::map<UINT, DialogTemplate>& Templates() {
    static std::map<UINT, DialogTemplate> templates;
    return templates;
}

// Everything the host side installs: the modal driver, queued file-dialog answers (used front
// first), the fallback handler and a record of every file dialog shown. ResetFramework replaces
// the whole struct with a default one.
struct Host {
    std::function<void(CDialog&)> driver;
    std::deque<qnmfc::FileDialogAnswer> fileAnswers;
    std::function<qnmfc::FileDialogAnswer(const qnmfc::FileDialogRequest&)> fileHandler;
    std::vector<qnmfc::FileDialogRequest> fileRequests;
};
Host& TheHost() {
    static Host host;
    return host;
}

// The single application object. The CWinApp constructor sets it, so the most recently constructed
// app wins; its destructor clears it only while it still points at that object.
CWinApp*& TheApp() {
    static CWinApp* app = nullptr;
    return app;
}

// Dialog units to pixels for a 9-point dialog font at 96 dots per inch.
RECT Pixels(int x, int y, int cx, int cy) { return RECT{x * 3 / 2, y * 15 / 8, (x + cx) * 3 / 2, (y + cy) * 15 / 8}; }

// Button style bits for each button kind. Any kind not listed falls back to BS_PUSHBUTTON, but
// CreateWindows applies this only to controls whose class is "Button".
DWORD ButtonStyle(ControlKind kind) {
    switch (kind) {
    case ControlKind::GroupBox: return BS_GROUPBOX;
    case ControlKind::DefPushButton: return BS_DEFPUSHBUTTON;
    case ControlKind::AutoRadioButton: return BS_AUTORADIOBUTTON;
    case ControlKind::AutoCheckBox: return BS_AUTOCHECKBOX;
    default: return BS_PUSHBUTTON;
    }
}

// Window class name per control kind. Group boxes, check boxes, radio buttons and push buttons all
// share the "Button" class.
const char* ClassName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static: return "Static";
    case ControlKind::Edit: return "Edit";
    case ControlKind::Slider: return "msctls_trackbar32";
    default: return "Button";
    }
}

// The window procedure installed on every window Register creates. It routes each message to the
// CWnd stored as that window's user data, and returns 0 when the handle carries no such object.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(window);
    return w ? w->WindowProc(message, wParam, lParam) : 0;
}

}  // namespace

// Stores a copy keyed by id. Registering the same id again overwrites the contents of the existing
// map node, so pointers already returned for that id now see the new template.
void AfxRegisterDialogTemplate(const DialogTemplate& dialogTemplate) { Templates()[dialogTemplate.id] = dialogTemplate; }

// Returns a pointer into the registry, or nullptr for an unknown id. Nothing here erases entries,
// so the pointer stays valid.
const DialogTemplate* AfxFindDialogTemplate(UINT id) {
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

// --- message maps ------------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root of every message-map chain: only the end marker and no base map, so FindEntry's
    // walk always stops here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, {nullptr}}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks the map from GetMessageMap first, then each base map through pfnGetBaseMap, and returns
// the first matching entry, so an entry nearer the start of the chain hides one further back. For
// WM_COMMAND the notification code must match and the id must lie in nID..nLastID; for example, a
// range entry for ids 100..105 matches id 103 but not 106.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != message) continue;
            if (message == WM_COMMAND && (e->nCode != code || id < e->nID || id > e->nLastID)) continue;
            return e;
        }
    }
    return nullptr;
}

// AfxSig_vw handlers receive the command id, and every other signature is called with no
// arguments. Returns false when no entry matched, so the caller knows the command went unhandled.
bool CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const auto* e = FindEntry(WM_COMMAND, code, id);
    if (!e) return false;
    if (e->nSig == AfxSig_vw)
        (this->*e->pfn.vw)(id);
    else
        (this->*e->pfn.vv)();
    return true;
}

// Decodes the message parameters for the signatures that need them; any other signature goes to
// the parameterless CCmdTarget::OnWndMsg. Returns false when no entry exists, which lets
// WindowProc fall back to default behaviour.
bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Both colour messages are looked up under the single key WM_CTLCOLOR, so one map entry
    // answers both. The original message still chooses the CTLCOLOR kind passed to the handler.
    const UINT key = message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC ? WM_CTLCOLOR : message;
    const auto* e = FindEntry(key, 0, 0);
    if (!e) return false;
    LRESULT r = 0;
    // The point is decoded from lParam for every message, but only wheel and mouse handlers use
    // it.
    const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (e->nSig) {
    // Scroll handlers get the code and position from the low and high words of wParam, and the
    // sending control from the handle in lParam.
    case AfxSig_scroll:
        (this->*e->pfn.scroll)(LOWORD(wParam), HIWORD(wParam), FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
        break;
    case AfxSig_wheel:
        r = (this->*e->pfn.wheel)(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), point);
        break;
    case AfxSig_mouse: (this->*e->pfn.mouse)(static_cast<UINT>(wParam), point); break;
    // The handler draws into a fresh CDC for this window, and the brush it returns becomes the
    // message result.
    case AfxSig_ctlcolor: {
        CDC dc(this);
        const UINT kind = message == WM_CTLCOLORDLG ? CTLCOLOR_DLG : CTLCOLOR_STATIC;
        r = reinterpret_cast<LRESULT>(
            (this->*e->pfn.ctlcolor)(&dc, FromHandlePermanent(reinterpret_cast<HWND>(lParam)), kind));
        // What the handler set on the device context travels back with the brush.
        if (auto* out = reinterpret_cast<CDC*>(wParam)) {
            // Here wParam carries a CDC pointer rather than a device-context handle; a zero wParam
            // skips the copy.
            out->SetTextColor(dc.TextColor());
            out->SetBkColor(dc.BkColor());
            out->SetBkMode(dc.BkMode());
        }
        break;
    }
    case AfxSig_capture: (this->*e->pfn.capture)(FromHandlePermanent(reinterpret_cast<HWND>(lParam))); break;
    // Any other signature, such as AfxSig_vv or AfxSig_hv, is looked up again by the base version
    // and called without parameters.
    default: return OnWndMsg(message, result);
    }
    // result may be null when the caller only wants to know whether the message was handled.
    if (result) *result = r;
    return true;
}

// An AfxSig_hv entry returns a handle that becomes the result. Every other entry is called as a
// void function, and the result is 0.
bool CCmdTarget::OnWndMsg(UINT message, LRESULT* result) {
    const auto* e = FindEntry(message, 0, 0);
    if (!e) return false;
    LRESULT r = 0;
    if (e->nSig == AfxSig_hv)
        r = reinterpret_cast<LRESULT>((this->*e->pfn.hv)());
    else
        (this->*e->pfn.vv)();
    if (result) *result = r;
    return true;
}

// --- windows -----------------------------------------------------------------------------------

ControlState* CWnd::Control() const { return m_control; }

// A window bound to a control writes the shared ControlState, so the dialog's own control window
// and any member attached by DDX_Control see the same text. Changing an edit's text sends
// EN_CHANGE to the dialog, even when the program set the text itself. A window with no control
// keeps its own text.
void CWnd::SetWindowText(const std::string& text) {
    if (auto* c = Control()) {
        c->text = text;
        if (c->source.kind == ControlKind::Edit && m_dialog) m_dialog->Notify(c->source.id, EN_CHANGE);
    } else {
        m_text = text;
    }
}

// Reads the same store that SetWindowText writes.
void CWnd::GetWindowText(std::string& text) const { text = Control() ? Control()->text : m_text; }

int CWnd::GetWindowTextLength() const {
    std::string text;
    GetWindowText(text);
    return static_cast<int>(text.size());
}

// Returns TRUE when the window was disabled before the call, that is, the previous state rather
// than the new one.
BOOL CWnd::EnableWindow(BOOL enable) {
    bool& flag = Control() ? Control()->enabled : m_enabled;
    const BOOL wasDisabled = flag ? FALSE : TRUE;
    flag = enable != FALSE;
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return (Control() ? Control()->enabled : m_enabled) ? TRUE : FALSE; }

// Returns the previous visibility. SW_MINIMIZE only marks a top-level window iconic and leaves
// visibility as it was; SW_RESTORE clears iconic and shows; every command other than SW_HIDE
// shows.
BOOL CWnd::ShowWindow(int command) {
    bool& flag = Control() ? Control()->visible : m_visible;
    const BOOL wasVisible = flag ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE: flag = false; break;
    case SW_MINIMIZE:
        if (!Control()) m_iconic = true;
        break;
    case SW_RESTORE:
        if (!Control()) m_iconic = false;
        flag = true;
        break;
    default: flag = true; break;
    }
    // A top-level window that is shown becomes the active one.
    if (!Control() && flag && !wasVisible && m_hWnd) ::SetActiveWindow(m_hWnd);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return (Control() ? Control()->visible : m_visible) ? TRUE : FALSE; }
// Only top-level windows can be iconic; a control always answers FALSE.
BOOL CWnd::IsIconic() const { return !Control() && m_iconic ? TRUE : FALSE; }
// Top-level windows have no control id and report 0.
int CWnd::GetDlgCtrlID() const { return Control() ? Control()->source.id : 0; }

// Only a CDialog has items. For any other window, or for an unknown id, the result is nullptr.
CWnd* CWnd::GetDlgItem(int id) const {
    const auto* dialog = dynamic_cast<const CDialog*>(this);
    auto* state = dialog ? dialog->FindState(id) : nullptr;
    return state ? state->window.get() : nullptr;
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (auto* item = GetDlgItem(id)) item->SetWindowText(text);
}

// An unknown id reads as unchecked. Every window GetDlgItem returns is bound to its ControlState,
// so Control() is non-null here.
UINT CWnd::IsDlgButtonChecked(int id) const {
    auto* item = GetDlgItem(id);
    return item && item->Control()->checked ? BST_CHECKED : BST_UNCHECKED;
}

// Any value other than BST_CHECKED clears the check; an unknown id is ignored.
void CWnd::CheckDlgButton(int id, UINT check) {
    if (auto* item = GetDlgItem(id)) item->Control()->checked = check == BST_CHECKED;
}

// Without a caption the box is titled "Error".
int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return ::MessageBoxA(GetSafeHwnd(), text, caption ? caption : "Error", type);
}

// Big and small icons are kept in separate slots, and the previous icon of the requested size is
// returned.
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    HICON& slot = bigIcon ? m_bigIcon : m_smallIcon;
    HICON old = slot;
    slot = icon;
    return old;
}

HICON CWnd::GetIcon(BOOL bigIcon) const { return bigIcon ? m_bigIcon : m_smallIcon; }

// The result is a zero rect when the window has neither a template nor a control. For example, a
// 200 by 100 dialog-unit template gives 0,0,300,187, because 100*15/8 truncates to 187.
void CWnd::GetClientRect(RECT* rect) const {
    if (!rect) return;
    *rect = RECT{0, 0, 0, 0};
    // An iconic window reports the icon box whatever its template size.
    if (IsIconic()) {
        // The box a minimised window paints its icon into.
        *rect = RECT{0, 0, 36, 36};
    } else if (const auto* dialog = dynamic_cast<const CDialog*>(this); dialog && dialog->Template()) {
        // Dialog units to pixels for a 9-point dialog font at 96 dots per inch.
        *rect = RECT{0, 0, dialog->Template()->cx * 3 / 2, dialog->Template()->cy * 15 / 8};
    } else if (Control()) {
        *rect = RECT{0, 0, Control()->source.cx * 3 / 2, Control()->source.cy * 15 / 8};
    }
}

// Messages go straight to WindowProc with no queue, so the call returns the handler's own result.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

// Messages the framework answers itself are handled first. WM_PAINT only marks where this paint's
// log begins and then continues to the message map. Anything unhandled by OnWndMsg gets the
// default behaviour, which for painting is an entry in the log.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    ControlState* c = Control();
    switch (message) {
    case WM_COMMAND: OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); return 0;
    // Fills a snapshot supplied by the caller; the check, range and position fields are set only
    // for controls. paint holds just the log entries since the last WM_PAINT began, and min keeps
    // a stale start from passing the log's end.
    case WM_QN_DESCRIBE: {
        auto* state = reinterpret_cast<QnWindowState*>(lParam);
        if (!state) return 0;
        GetWindowText(state->text);
        state->visible = IsWindowVisible() != FALSE;
        state->enabled = IsWindowEnabled() != FALSE;
        if (c) {
            state->checked = c->checked;
            state->rangeMin = c->rangeMin;
            state->rangeMax = c->rangeMax;
            state->position = c->position;
        }
        state->paint.assign(m_paintLog.begin() + static_cast<std::ptrdiff_t>(std::min(m_paintStart, m_paintLog.size())),
                            m_paintLog.end());
        return 1;
    }
    // A null lParam sets empty text.
    case WM_SETTEXT: SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : ""); return TRUE;
    case WM_GETTEXT: {
        std::string text;
        GetWindowText(text);
        auto* out = reinterpret_cast<char*>(lParam);
        // Copies at most wParam-1 characters plus a terminator and returns the count without the
        // terminator. For example, "Hello" into a 4-byte buffer copies "Hel" and returns 3. A null
        // or zero-size buffer gets nothing.
        if (!out || wParam == 0) return 0;
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(wParam) - 1);
        std::copy_n(text.data(), n, out);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    // The click goes through CDialog::Click, so visibility, enabled state and radio grouping all
    // apply.
    case BM_CLICK:
        if (c && m_dialog) m_dialog->Click(c->source.id);
        return 0;
    case BM_GETCHECK: return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
    // Only a slider takes a position, and SetPos clamps it into the slider's range.
    case TBM_SETPOS:
        if (c && c->source.kind == ControlKind::Slider) static_cast<CSliderCtrl*>(this)->SetPos(static_cast<int>(lParam));
        return 0;
    case TBM_GETPOS: return c ? c->position : 0;
    // The log start moves before any handler paints, so a later WM_QN_DESCRIBE shows this paint
    // alone.
    case WM_PAINT: m_paintStart = m_paintLog.size(); break;
    default: break;
    }
    LRESULT result = 0;
    // A handled message returns the handler's result and skips the default paint records below.
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    // What the system does for messages nobody handles.
    if (message == WM_PAINT) RecordPaint("default paint");
    if (message == WM_ICONERASEBKGND) RecordPaint("erase icon background");
    return 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

CWnd* CWnd::FromHandlePermanent(HWND window) {
    // Another module's windows carry their own data: only ours are trusted.
    return static_cast<CWnd*>(QnGetWindowUserData(window, &AfxWndProc));
}

// Every registered window gets AfxWndProc and this object as user data, whatever the caller
// passed, so FromHandlePermanent can find this object from its handle. If creation fails, m_hWnd
// is left null.
void CWnd::Register(const QnWindowDesc& desc) {
    QnWindowDesc s = desc;
    s.proc = &AfxWndProc;
    s.userData = this;
    m_hWnd = QnCreateWindow(s);
}

// m_hWnd is cleared whatever the system reports, so a second call returns FALSE.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND window = m_hWnd;
    const BOOL done = ::DestroyWindow(window);
    m_hWnd = nullptr;
    return done;
}

// A failed lookup gives an empty rect instead of leaving the caller's rect unchanged.
void CWnd::GetWindowRect(RECT* rect) const {
    if (rect && !::GetWindowRect(m_hWnd, rect)) *rect = RECT{0, 0, 0, 0};
}
// Converts the rect's corners into a position and a size.
BOOL CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
    return ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
// A null insertAfter means HWND_TOP. SWP_SHOWWINDOW also updates the framework's own visibility
// flag, so IsWindowVisible agrees with the system.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    const BOOL done = ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
    if (done && (flags & SWP_SHOWWINDOW)) ShowWindow(SW_SHOW);
    return done;
}
void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
// Each corner is converted separately, then the two are put back together as a rect.
void CWnd::ScreenToClient(RECT* rect) const {
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
// Returns the window that held capture before, or nullptr if that window isn't one of this
// framework's.
CWnd* CWnd::SetCapture() { return FromHandlePermanent(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandlePermanent(::GetFocus()); }
// Invalidating repaints at once by sending WM_PAINT, which also restarts the window's paint log.
void CWnd::Invalidate(BOOL) { SendMessage(WM_PAINT); }

// A button not bound to a control stores nothing, and SetIcon then returns nullptr.
HICON CButton::SetIcon(HICON icon) {
    if (!m_control) return nullptr;
    HICON old = m_control->icon;
    m_control->icon = icon;
    return old;
}
HICON CButton::GetIcon() const { return m_control ? m_control->icon : nullptr; }

// Keeps the position inside the new range. A maximum below the minimum clamps as if equal to the
// minimum: range 10..5 with position 7 gives 10.
void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
    if (!m_control) return;
    m_control->rangeMin = minimum;
    m_control->rangeMax = maximum;
    m_control->position = std::clamp(m_control->position, minimum, std::max(minimum, maximum));
}
int CSliderCtrl::GetRangeMin() const { return m_control ? m_control->rangeMin : 0; }
int CSliderCtrl::GetRangeMax() const { return m_control ? m_control->rangeMax : 0; }
// Example: with range 0..100, SetPos(150) stores 100 and SetPos(-3) stores 0.
void CSliderCtrl::SetPos(int position) {
    if (m_control)
        m_control->position = std::clamp(position, m_control->rangeMin, std::max(m_control->rangeMin, m_control->rangeMax));
}
int CSliderCtrl::GetPos() const { return m_control ? m_control->position : 0; }
void CSliderCtrl::SetTicFreq(int frequency) {
    if (m_control) m_control->ticFrequency = frequency;
}

int CButton::GetCheck() const { return m_control && m_control->checked ? BST_CHECKED : BST_UNCHECKED; }
void CButton::SetCheck(int check) {
    if (m_control) m_control->checked = check == static_cast<int>(BST_CHECKED);
}

// Binds a member window to the dialog's control with this id, sharing its state, dialog and
// handle. Throws std::logic_error when there is no dialog or no such control. CreateWindows
// rebuilds every ControlState, so bindings must be made again after each creation, as
// OnInitDialog's UpdateData does.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    auto* state = pDX && pDX->m_pDlgWnd ? pDX->m_pDlgWnd->FindState(id) : nullptr;
    if (!state) throw std::logic_error("DDX_Control: the dialog has no control " + std::to_string(id));
    control.m_control = state;
    control.m_dialog = pDX->m_pDlgWnd;
    control.m_hWnd = state->window->m_hWnd;
}

CPaintDC::CPaintDC(CWnd* window) : CDC(window) {}

namespace {
// A COLORREF (0x00BBGGRR) as RRGGBB.
std::string Colour(COLORREF c) {
    // Eight bytes hold six hex digits and the terminator.
    char text[8];
    // A COLORREF keeps red in its low byte, so the bytes are printed low to high: RGB(255,128,0),
    // stored as 0x000080FF, prints FF8000.
    std::snprintf(text, sizeof text, "%02X%02X%02X", c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu);
    return text;
}
// Printed as left,top,right,bottom.
std::string Box(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
}  // namespace

// Drawing is not rendered; it is appended to the window's paint log as text, for example "fill
// 0,0,10,10 #FF0000".
void CDC::FillSolidRect(const RECT& rect, COLORREF colour) {
    m_window->RecordPaint("fill " + Box(rect) + " #" + Colour(colour));
}
void CDC::FrameRect(const RECT& rect, HBRUSH brush) {
    // The stock white and dark grey brushes are named, and any other brush is logged as "brush".
    const char* name = brush == GetStockObject(WHITE_BRUSH) ? "white" : brush == GetStockObject(DKGRAY_BRUSH) ? "dark grey" : "brush";
    m_window->RecordPaint("frame " + Box(rect) + " " + name);
}
// Each setter returns the previous value; OnWndMsg reads these values back after a colour handler
// runs.
COLORREF CDC::SetTextColor(COLORREF colour) { return std::exchange(m_text, colour); }
int CDC::SetBkMode(int mode) { return std::exchange(m_mode, mode); }
COLORREF CDC::SetBkColor(COLORREF colour) { return std::exchange(m_back, colour); }

// The icon handle is logged as its number.
void CDC::DrawIcon(int x, int y, HICON icon) {
    m_window->RecordPaint("draw icon " + std::to_string(x) + "," + std::to_string(y) + " #" +
                          std::to_string(reinterpret_cast<std::uintptr_t>(icon)));
}

// --- dialogs -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd*) : m_templateId(templateId) {}
// A window still open ends with its object; the handlers of a derived class are
// gone by now, so whoever needs WM_DESTROY handled destroys the window first.
CDialog::~CDialog() {
    // The control windows are owned by m_controls; clearing their handles here leaves those
    // objects holding no handle when they are destroyed after this body.
    for (auto& c : m_controls) c->window->m_hWnd = nullptr;
    // m_hWnd is cleared before the system destroys the window.
    if (m_hWnd) ::DestroyWindow(std::exchange(m_hWnd, nullptr));
}

// A modal dialog is created visible and without an owner.
BOOL CDialog::Create() { return CreateWindows(nullptr, true); }

// A modeless dialog starts hidden, and an owner handle that is not a live window is dropped.
BOOL CDialog::CreateModeless(HWND owner) {
    m_modeless = true;
    return CreateWindows(::IsWindow(owner) ? owner : nullptr, false);
}

// Fails with FALSE when the id has no template or the window can't be created. Creating again
// destroys the previous window and rebuilds every control from the template, so control state from
// the earlier creation is gone.
BOOL CDialog::CreateWindows(HWND owner, bool visible) {
    m_template = AfxFindDialogTemplate(m_templateId);
    if (!m_template) return FALSE;
    if (m_hWnd) DestroyWindow();
    QnWindowDesc desc{"#32770", nullptr, owner, 0, Pixels(0, 0, m_template->cx, m_template->cy), nullptr, nullptr};
    Register(desc);
    if (!m_hWnd) return FALSE;
    // Showing a window that was not visible makes it the active one.
    ShowWindow(visible ? SW_SHOW : SW_HIDE);
    SetWindowText(m_template->caption);
    m_controls.clear();
    int group = 0;
    for (const auto& source : m_template->controls) {
        const int index = static_cast<int>(m_controls.size());
        // WS_GROUP starts a new radio group at this control's index, and the first control always
        // starts one. For example, five controls with WS_GROUP on the third get groups 0,0,2,2,2.
        if (source.style & WS_GROUP || index == 0) group = index;
        auto state = std::make_unique<ControlState>();
        state->source = source;
        state->text = source.text;
        // The enabled and visible states start from the template style; a control without
        // WS_VISIBLE starts hidden, and Click ignores it.
        state->enabled = !(source.style & WS_DISABLED);
        state->visible = (source.style & WS_VISIBLE) != 0;
        state->group = group;
        switch (source.kind) {
        case ControlKind::Edit: state->window = std::make_unique<CEdit>(); break;
        case ControlKind::GroupBox:
        case ControlKind::Static: state->window = std::make_unique<CStatic>(); break;
        case ControlKind::Slider: state->window = std::make_unique<CSliderCtrl>(); break;
        default: state->window = std::make_unique<CButton>(); break;
        }
        // The back-pointers are set before Register, so the control's window already knows its
        // state and dialog when it is created.
        state->window->m_control = state.get();
        state->window->m_dialog = this;
        // For the Button class the template's button-type bits are replaced by the kind's style;
        // other classes take the template style as it is.
        state->window->Register(QnWindowDesc{ClassName(source.kind), m_hWnd, nullptr, source.id,
                                             Pixels(source.x, source.y, source.cx, source.cy), nullptr, nullptr,
                                             std::string(ClassName(source.kind)) == "Button" ? (source.style & ~BS_TYPEMASK) | ButtonStyle(source.kind) : source.style});
        m_controls.push_back(std::move(state));
    }
    // Clearing the end state lets a reused dialog object run again; this happens before
    // OnInitDialog.
    m_ended = false;
    m_result = 0;
    OnInitDialog();
    return TRUE;
}

// Returns -1 when creation fails. Otherwise the driver runs the dialog synchronously, and the
// result stored by EndDialog is returned. The window itself stays until the object is destroyed.
INT_PTR CDialog::DoModal() {
    if (!Create()) return -1;
    if (auto& driver = TheHost().driver) driver(*this);
    if (!m_ended) EndDialog(IDCANCEL);
    return m_result;
}

// Stores the result. Only a modal dialog is marked ended, after which Click and PressEscape ignore
// input.
void CDialog::EndDialog(int result) {
    m_result = result;
    // A modeless dialog only hides: its owner destroys it.
    if (m_modeless) {
        ShowWindow(SW_HIDE);
        return;
    }
    m_ended = true;
}

// Loads the member data into the controls, through DoDataExchange in the loading direction.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// FALSE copies data into the controls and TRUE reads it back. The result is always TRUE, because
// no validation happens here.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

// The controls are read back before the dialog ends with IDOK.
void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Linear search in template order; with duplicate ids the first control wins.
ControlState* CDialog::FindState(int id) const {
    for (const auto& c : m_controls)
        if (c->source.id == id) return c.get();
    return nullptr;
}

const ControlState* CDialog::FindControl(int id) const { return FindState(id); }

// A notification runs through the command map as if the control had sent WM_COMMAND with this id
// and code.
void CDialog::Notify(int id, UINT code) { OnCmdMsg(static_cast<UINT>(id), code); }

// Does nothing and returns false once the dialog has ended, or for an unknown, hidden or disabled
// control, or for a kind that is not a button. Otherwise BN_CLICKED runs the mapped handler; IDOK,
// for example, reaches OnOK.
bool CDialog::Click(int id) {
    auto* c = FindState(id);
    if (m_ended || !c || !c->visible || !c->enabled) return false;
    switch (c->source.kind) {
    // A radio button unchecks every auto radio button in its group, then checks itself.
    case ControlKind::AutoRadioButton:
        for (auto& other : m_controls)
            if (other->group == c->group && other->source.kind == ControlKind::AutoRadioButton) other->checked = false;
        c->checked = true;
        break;
    case ControlKind::AutoCheckBox: c->checked = !c->checked; break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: break;
    default: return false;
    }
    Notify(id, BN_CLICKED);
    return true;
}

// Same effect as clicking Cancel, but without Click's visibility and enabled checks, so it works
// even when the dialog has no Cancel button.
void CDialog::PressEscape() {
    if (!m_ended) Notify(IDCANCEL, BN_CLICKED);
}

// Handles only keyboard messages aimed at this dialog or one of its descendants. Every such
// message returns TRUE, so PreTranslateMessage reports it consumed even when the key does nothing.
BOOL CDialog::IsDialogMessage(MSG* msg) {
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || !m_hWnd) return FALSE;
    // Meant for the dialog or one of its controls?
    bool ours = false;
    // Walks up the parent chain from the message's window.
    for (HWND w = msg->hwnd; w && !ours; w = ::GetParent(w)) ours = w == m_hWnd;
    if (!ours) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        // Escape and Enter send Cancel and OK directly, whichever control has focus.
        case VK_ESCAPE: Notify(IDCANCEL, BN_CLICKED); break;
        case VK_RETURN: Notify(IDOK, BN_CLICKED); break;
        case VK_TAB: {
            // The next visible, enabled edit or button after the focus, round the dialog.
            const int n = static_cast<int>(m_controls.size());
            // at stays -1 when the focus is outside the dialog, so the search starts at index 0.
            // With three controls and focus on index 2, the candidates are tried in the order 0,
            // 1, 2.
            int at = -1;
            for (int i = 0; i < n; ++i)
                if (m_controls[i]->window->m_hWnd == ::GetFocus()) at = i;
            for (int k = 1; k <= n; ++k) {
                const auto& c = m_controls[(at + k + n) % n];
                if (c->visible && c->enabled && c->source.kind != ControlKind::Static &&
                    c->source.kind != ControlKind::GroupBox) {
                    ::SetFocus(c->window->m_hWnd);
                    break;
                }
            }
            break;
        }
        default: break;
        }
    } else if (msg->message == WM_CHAR) {
        // Only an enabled, writable edit of this dialog that has focus receives typing. Backspace
        // drops the last character and printable ASCII is appended; any other character still
        // calls SetWindowText, which sends EN_CHANGE.
        CWnd* focus = GetFocus();
        if (focus && focus->m_dialog == this && focus->m_control && focus->m_control->source.kind == ControlKind::Edit &&
            focus->m_control->enabled && !(focus->m_control->source.style & ES_READONLY)) {
            std::string text = focus->m_control->text;
            // Backspace on empty text leaves it empty.
            if (msg->wParam == VK_BACK) {
                if (!text.empty()) text.pop_back();
            } else if (msg->wParam >= 0x20 && msg->wParam < 0x7F) {
                text += static_cast<char>(msg->wParam);
            }
            focus->SetWindowText(text);
        }
    }
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) { return IsDialogMessage(msg); }

// --- the application -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR) { TheApp() = this; }
// Clears the global only when it still points at this object, since a later app may have replaced
// it.
CWinApp::~CWinApp() {
    if (TheApp() == this) TheApp() = nullptr;
}
BOOL CWinApp::InitInstance() { return TRUE; }
// Offers the message to each of this framework's windows, from the target up through its parents,
// and stops at the first that consumes it. FromHandlePermanent returns null for other windows, so
// those are skipped.
BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    if (!msg) return FALSE;
    for (HWND w = msg->hwnd; w; w = ::GetParent(w))
        if (CWnd* wnd = CWnd::FromHandlePermanent(w); wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    return FALSE;
}
int CWinApp::ExitInstance() { return 0; }
// A null key stores an empty string.
void CWinApp::SetRegistryKey(LPCSTR key) { m_registryKey = key ? key : ""; }
HICON CWinApp::LoadIcon(UINT resourceId) const { return ::LoadIconA(nullptr, resourceId); }
// No help file is installed with the programs; the command is accepted and does nothing.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return TheApp(); }

// Returns -1 when no CWinApp object exists. InitInstance's result is ignored, and ExitInstance's
// becomes the exit code.
int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // A dialog program has run its dialog by the time InitInstance returns; with no
    // message loop to run either way, the program ends here.
    app->InitInstance();
    return app->ExitInstance();
}

// --- the file dialog ---------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent, DWORD, BOOL vistaStyle)
    : m_open(openFileDialog != FALSE),
      m_vistaStyle(vistaStyle != FALSE),
      m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : ""),
      m_defaultExtension(defaultExtension ? defaultExtension : "") {
    // The framework's filter form "a|b||" becomes the system's "a\0b\0\0".
    std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
    m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
    // m_ofn points into this object's own strings, so those pointers hold only while the object
    // lives and the strings are unchanged.
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
    m_ofn.Flags = flags;
}

namespace {
// A name typed without an extension gets the dialog's default one (given with
// or without its dot), as the system's file dialog does.
std::string WithDefaultExtension(std::string path, LPCSTR defaultExtension) {
    // Leading dots are stripped, so ".txt" and "txt" both give "txt".
    std::string extension = defaultExtension ? defaultExtension : "";
    extension.erase(0, extension.find_first_not_of('.'));
    // find_last_of returns npos without a separator, and npos+1 wraps to 0.
    const std::size_t nameStart = path.find_last_of("\\/") + 1;  // 0 when there is no folder
    // The path is left unchanged when there is no default extension, the name is empty (the path
    // ends in a separator), or the name already has a dot. Otherwise "out\\report" with "txt"
    // becomes "out\\report.txt", while "report.v2" stays as it is.
    if (extension.empty() || nameStart == path.size() || path.find('.', nameStart) != std::string::npos) return path;
    return path + '.' + extension;
}
}  // namespace

// The answer comes from the queue first, then from the handler, and otherwise the dialog is
// cancelled.
INT_PTR CFileDialog::DoModal() {
    auto& host = TheHost();
    qnmfc::FileDialogRequest request{m_open, m_ofn.hwndOwner,
                                     m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "",
                                     m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "",
                                     m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : "",
                                     m_fileName, {}, m_ofn.Flags, m_vistaStyle, std::nullopt, false};
    // Reads the NUL-separated pairs, text then pattern, and stops at an empty text. For example,
    // "Text|*.txt|All|*.*||" yields ("Text", "*.txt") and ("All", "*.*").
    for (std::size_t i = 0; i < m_filter.size();) {
        const std::string text = m_filter.c_str() + i;
        if (text.empty()) break;
        i += text.size() + 1;
        // A text with nothing after it pairs with an empty pattern.
        const std::string pattern = i < m_filter.size() ? m_filter.c_str() + i : "";
        i += pattern.size() + 1;
        request.filters.emplace_back(text, pattern);
    }
    qnmfc::FileDialogAnswer answer;
    if (!host.fileAnswers.empty()) {
        answer = host.fileAnswers.front();
        host.fileAnswers.pop_front();
    } else if (host.fileHandler) {
        answer = host.fileHandler(request);
    }
    // The request records the answer as given, before the default extension is added.
    request.answer = answer;
    if (answer) *answer = WithDefaultExtension(*answer, m_ofn.lpstrDefExt);
    // With OFN_FILEMUSTEXIST, a missing path or a folder is refused and the dialog returns
    // IDCANCEL.
    if (answer && (m_ofn.Flags & OFN_FILEMUSTEXIST)) {
        const DWORD attributes = ::GetFileAttributesA(answer->c_str());
        request.refused = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    // Every call is recorded, cancelled ones included.
    host.fileRequests.push_back(request);
    if (!answer || request.refused) return IDCANCEL;
    // Only an accepted answer updates m_path.
    m_path = *answer;
    return IDOK;
}

// --- host side ---------------------------------------------------------------------------------

namespace qnmfc {

void SetModalDriver(std::function<void(CDialog&)> driver) { TheHost().driver = std::move(driver); }
void QueueFileDialogAnswer(FileDialogAnswer answer) { TheHost().fileAnswers.push_back(std::move(answer)); }
void SetFileDialogHandler(std::function<FileDialogAnswer(const FileDialogRequest&)> handler) {
    TheHost().fileHandler = std::move(handler);
}
const std::vector<FileDialogRequest>& FileDialogRequests() { return TheHost().fileRequests; }
// Templates and the application pointer are kept; only the host state is replaced.
void ResetFramework() { TheHost() = Host{}; }

namespace {

// An etched horizontal static shows as a rule, and a slider as its range and position, for example
// "|0 .. 25 .. 100|".
std::string Token(const ControlState& c) {
    std::string t;
    switch (c.source.kind) {
    case ControlKind::GroupBox: t = "== " + c.text + " =="; break;
    case ControlKind::Static: t = c.source.style & SS_ETCHEDHORZ ? std::string("----------") : c.text; break;
    case ControlKind::Edit: t = "[" + c.text + "]"; break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: t = "<" + c.text + ">"; break;
    case ControlKind::AutoRadioButton: t = std::string(c.checked ? "(*) " : "( ) ") + c.text; break;
    case ControlKind::AutoCheckBox: t = std::string(c.checked ? "[x] " : "[ ] ") + c.text; break;
    case ControlKind::Slider:
        t = "|" + std::to_string(c.rangeMin) + " .. " + std::to_string(c.position) + " .. " + std::to_string(c.rangeMax) + "|";
        break;
    }
    if (!c.enabled) t += " (disabled)";
    return t;
}

// Compares strictly and tests only the control's top-left corner, so a control starting exactly on
// the box's edge counts as outside, and a box is never inside itself.
bool Inside(const ControlState& c, const ControlState& box) {
    const auto& b = box.source;
    return c.source.x > b.x && c.source.x < b.x + b.cx && c.source.y > b.y && c.source.y < b.y + b.cy;
}

}  // namespace

// Starts with a title line, then lists only visible controls, ordered by top and then by left.
std::vector<std::string> DescribeDialog(const CDialog& dialog) {
    std::vector<const ControlState*> shown;
    for (const auto& c : dialog.Controls())
        if (c->visible) shown.push_back(c.get());
    std::stable_sort(shown.begin(), shown.end(), [](const ControlState* a, const ControlState* b) {
        return a->source.y != b->source.y ? a->source.y < b->source.y : a->source.x < b->source.x;
    });
    std::string caption;
    dialog.GetWindowText(caption);
    std::vector<std::string> lines{"=== " + caption + " ==="};
    // Controls whose tops lie within a few dialog units share a line.
    constexpr int kSameLine = 4;
    for (std::size_t i = 0; i < shown.size();) {
        // A row takes every control whose top is within kSameLine of the row's first control: tops
        // 10, 12 and 14 share a row, while 15 starts the next one.
        std::size_t j = i;
        std::vector<const ControlState*> row;
        while (j < shown.size() && shown[j]->source.y - shown[i]->source.y <= kSameLine) row.push_back(shown[j++]);
        // The row is re-sorted by x, because a control lower in the row may lie further left.
        std::stable_sort(row.begin(), row.end(),
                         [](const ControlState* a, const ControlState* b) { return a->source.x < b->source.x; });
        int depth = 0;
        // The indent is two spaces for each visible group box that contains the row's leftmost
        // control.
        for (const auto* c : shown)
            if (c->source.kind == ControlKind::GroupBox && Inside(*row.front(), *c)) ++depth;
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        std::string line;
        // Tokens on one row are joined by two spaces.
        for (const auto* c : row) line += (line.empty() ? "" : "  ") + Token(*c);
        // A text of several lines continues on lines of its own.
        std::size_t start = 0;
        // Each embedded newline starts a new output line at the same indent, and the last piece is
        // added after the loop.
        for (std::size_t nl; (nl = line.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(indent + line.substr(start, nl - start));
        lines.push_back(indent + line.substr(start));
        i = j;
    }
    return lines;
}

}  // namespace qnmfc
