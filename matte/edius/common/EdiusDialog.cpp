/*
 * Runs the settings dialog that both filters share: a modeless dialog that edits the instance's
 * working parameter record byte by byte, with writes under a critical section, and calls
 * NotifyChange after each edit. Key messages reach the dialogs through a thread-wide WH_GETMESSAGE
 * hook, which passes them to the application's PreTranslateMessage inside the host's message loop.
 * The hook is installed when the first dialog registers in CreateWindow and removed when the last
 * one unregisters in OnDestroy. Sliders, edits and the wheel all end in OnEditChange or SetField.
 * A screen pick or a host colour pick sets the key to 0, 0, 0 for its duration, then puts back the
 * saved key or writes the picked one.
 */
#include "EdiusDialog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// The last dialog window's rectangle, for the next dialog of this file.
RECT g_lastRect{0, 0, 0, 0};

// The open dialogs of this file and the keyboard hook they share.
struct OpenDialogs {
    std::set<HWND> windows;
    std::atomic<long> count{0};
    HHOOK hook = nullptr;
    bool followFocus = false;
};
OpenDialogs& Open() {
    static OpenDialogs open;
    return open;
}

bool ClassIs(HWND window, const char* name) {
    char text[32];
    return GetClassNameA(window, text, sizeof text) > 0 && std::string(text) == name;
}

// Gives the dialogs their keyboard handling inside the host's message loop.
LRESULT DialogKeyboardHookProc(int code, WPARAM flag, LPARAM lParam) {
    auto& open = Open();
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // Only key messages being removed from the queue are handled, and code below zero must go
    // straight to the next hook.
    if (code >= 0 && flag == PM_REMOVE && msg && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        HWND capture = GetCapture();
        HWND target = nullptr;
        // While a window other than a combo box's drop-down list holds the mouse capture, keys are
        // left to the host.
        if (!capture || ClassIs(capture, "ComboLBox")) {
            if (open.followFocus) {
                // Walks from the focus window up through its parents and stops at the first
                // registered dialog.
                for (HWND w = GetFocus(); w && !target; w = GetParent(w))
                    if (open.windows.count(w)) target = w;
            } else if (HWND active = GetActiveWindow(); open.windows.count(active)) {
                target = active;
            }
        }
        if (target) {
            const BOOL existed = IsWindow(target);
            CWinApp* app = AfxGetApp();
            if (app && app->PreTranslateMessage(msg)) {
                // A translated message is emptied so the host's dispatch does nothing with it. If
                // the translation destroyed the target window, WM_KICKIDLE is left instead of
                // WM_NULL.
                msg->message = IsWindow(target) == existed ? WM_NULL : WM_KICKIDLE;
                msg->wParam = 0;
                msg->lParam = 0;
            }
        }
    }
    // Every message, translated or not, goes on to the next hook.
    return CallNextHookEx(open.hook, code, flag, lParam);
}

void RegisterDialogWindow(HWND window, bool followFocus) {
    auto& open = Open();
    if (!IsWindow(window)) return;
    open.windows.insert(window);
    open.followFocus = followFocus;
    // The hook is installed once, on the first registration. The latest registration's followFocus
    // applies to all open dialogs.
    if (++open.count == 1) open.hook = SetWindowsHookExA(WH_GETMESSAGE, &DialogKeyboardHookProc, nullptr, GetCurrentThreadId());
}

void UnregisterDialogWindow(HWND window) {
    auto& open = Open();
    if (!open.windows.erase(window)) return;
    if (--open.count == 0) {
        UnhookWindowsHookEx(open.hook);
        open.hook = nullptr;
    }
}

std::string Decimal(int v) { return std::to_string(v); }

// An edit's text as a number; text that is no number (NaN among them) reads 0.
double ParseNumber(const std::string& text) {
    // strtod gives 0 for text with no number, so only NaN needs mapping. For example, "abc" reads
    // 0 and "12.7" reads 12.7.
    const double v = std::strtod(text.c_str(), nullptr);
    return std::isnan(v) ? 0.0 : v;
}

// An edit's text as an integer; text that is no number reads 0, and values beyond
// the integer range stop at its ends.
int ParseInteger(const std::string& text) {
    errno = 0;
    // strtoll saturates at the long long range, and the clamp brings that down to int. For
    // example, "3000000000" reads INT_MAX.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

COLORREF ScreenPixel(const CWnd& window, CPoint point) {
    POINT p = point;
    // GetPixel reads the whole-screen DC, so the client point is converted to screen coordinates
    // first.
    window.ClientToScreen(&p);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

}  // namespace

// The application object of the filter file that links this: its keyboard
// translation serves the dialogs.
class CVideoFilterSampleApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        return TRUE;
    }
};
// AfxGetApp in the keyboard hook returns this object, whose PreTranslateMessage does the dialogs'
// key translation.
CVideoFilterSampleApp theApp;

BEGIN_MESSAGE_MAP(CEdiusSettingsDialog, CDialog)
    ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, &CEdiusSettingsDialog::OnEditChange)
    ON_BN_CLICKED(IDC_PICK, &CEdiusSettingsDialog::OnPickStart)
    ON_WM_HSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CEdiusSettingsDialog::CEdiusSettingsDialog(const Layout& layout, std::uintptr_t hostData, ICtsPlugInRenderer* renderer,
                                           ICtsPlugInServiceFactory* factory, std::uint8_t* work,
                                           const std::uint8_t* initial, std::size_t size)
    : CDialog(IDD_SETTINGS), m_layout(layout), m_hostData(hostData), m_pRenderer(renderer), m_pFactory(factory),
      m_workBytes(work), m_initialBytes(initial), m_size(size) {
    // Initialised before anything can call SetField or SetKey, and deleted in the destructor.
    InitializeCriticalSection(&m_lock);
    if (m_pFactory) {
        // This reference is balanced by the Release in the destructor. Without a dialog service,
        // NotifyChange and NotifyClosed do nothing.
        m_pFactory->AddRef();
        void* service = nullptr;
        if (SUCCEEDED(m_pFactory->CreateService(m_pRenderer, m_hostData, IID_ICtsDialogService, &service)))
            m_pDialogService = static_cast<ICtsDialogService*>(service);
    }
}

CEdiusSettingsDialog::~CEdiusSettingsDialog() {
    // Destroyed here, while the handlers of WM_DESTROY are still this object's.
    if (m_hWnd) DestroyWindow();
    DeleteCriticalSection(&m_lock);
    if (m_pDialogService) m_pDialogService->Release();
    if (m_pFactory) m_pFactory->Release();
}

bool CEdiusSettingsDialog::CreateWindow(CTS_HWND parent) {
    if (!CreateModeless(static_cast<HWND>(parent))) return false;
    // Registration needs the real window handle, so it comes after CreateModeless succeeds.
    RegisterDialogWindow(m_hWnd, m_layout.hookFollowsFocus);
    return true;
}

BOOL CEdiusSettingsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The rectangle is restored only after an earlier dialog of this file has been destroyed and
    // saved a non-empty one.
    if (g_lastRect.right - g_lastRect.left > 0 && g_lastRect.bottom - g_lastRect.top > 0)
        SetWindowPos(nullptr, g_lastRect.left, g_lastRect.top, g_lastRect.right - g_lastRect.left,
                     g_lastRect.bottom - g_lastRect.top, SWP_SHOWWINDOW);
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE)
        for (int i = 0; i < m_layout.japaneseCount; ++i) SetDlgItemText(m_layout.japanese[i].id, m_layout.japanese[i].text);
    for (int i = 0; i < m_layout.themeOffCount; ++i)
        if (CWnd* c = GetDlgItem(m_layout.themeOff[i])) SetWindowTheme(c->GetSafeHwnd(), u" ", u" ");
    if (auto* button = static_cast<CButton*>(GetDlgItem(IDC_PICK))) button->SetIcon(LoadIconA(nullptr, IDI_PICK_BUTTON));
    m_pickCursor = LoadCursorA(nullptr, IDC_PICK_CURSOR);
    // Runs the filter's override last, once every control exists and its text has been set.
    UpdateControls();
    return TRUE;
}

void CEdiusSettingsDialog::OnDestroy() {
    // Ending a pick here brings back the system cursor and the saved key before the window goes.
    if (m_picking) AbandonPick();
    GetWindowRect(&g_lastRect);
    CDialog::OnDestroy();
    // Comes after the base handler, while m_hWnd still names the erased window.
    UnregisterDialogWindow(m_hWnd);
}

// ---- the host ----

void CEdiusSettingsDialog::NotifyChange() {
    if (m_pDialogService && m_pRenderer) m_pDialogService->NotifyParameterChanged(m_hostData, m_pRenderer);
}

void CEdiusSettingsDialog::NotifyClosed(BOOL ok) {
    if (m_pDialogService && m_pRenderer) m_pDialogService->NotifyDialogClosed(m_pRenderer, ok);
}

void CEdiusSettingsDialog::OnOK() {
    // Releasing the capture calls OnCaptureChanged, which abandons the pick. The key from before
    // the pick is therefore what the host is told about.
    if (m_picking) ReleaseCapture();
    CDialog::OnOK();
    NotifyChange();
    NotifyClosed(1);
}

void CEdiusSettingsDialog::OnCancel() {
    // A pick still running ends first, so that the system cursor comes back.
    if (m_picking) ReleaseCapture();
    CDialog::OnCancel();
    EnterCriticalSection(&m_lock);
    // Puts back the record as it was when the dialog opened, under the lock, so WorkingCopy never
    // reads a half-copied record.
    std::memcpy(m_workBytes, m_initialBytes, m_size);
    LeaveCriticalSection(&m_lock);
    NotifyChange();
    NotifyClosed(0);
}

// ---- the record ----

std::int32_t CEdiusSettingsDialog::Field(std::size_t offset) const {
    std::int32_t v;
    // memcpy reads a field at any byte offset without needing alignment. The offset plus four
    // bytes must lie within the record.
    std::memcpy(&v, m_workBytes + offset, sizeof v);
    return v;
}

void CEdiusSettingsDialog::SetField(std::size_t offset, std::int32_t value) {
    EnterCriticalSection(&m_lock);
    std::memcpy(m_workBytes + offset, &value, sizeof value);
    LeaveCriticalSection(&m_lock);
}

void CEdiusSettingsDialog::SetKey(BYTE r, BYTE g, BYTE b) {
    // Locked so that WorkingCopy never sees a key with only some of its three bytes written.
    EnterCriticalSection(&m_lock);
    m_workBytes[m_layout.keyColour] = r;
    m_workBytes[m_layout.keyColour + 1] = g;
    m_workBytes[m_layout.keyColour + 2] = b;
    LeaveCriticalSection(&m_lock);
}

void CEdiusSettingsDialog::SetSwatchFromKey() {
    const std::uint8_t* key = m_workBytes + m_layout.keyColour;
    // The key is stored as R, G, B bytes, and the RGB macro builds the COLORREF from them.
    m_swatch = RGB(key[0], key[1], key[2]);
}

// ---- slider rows ----

void CEdiusSettingsDialog::SetUpRows() {
    for (int i = 0; i < m_layout.rowCount; ++i) {
        const SliderRow& row = m_layout.rows[i];
        if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(row.slider))) {
            slider->SetRange(static_cast<int>(row.minimum), static_cast<int>(row.maximum), FALSE);
            // Tick spacing is rounded to the nearest integer; for example, 2.5 gives 3.
            slider->SetTicFreq(static_cast<int>(row.tick + 0.5));
            slider->SetPos(Field(row.field));
        }
        // Writing the edit applies its value through its change notification.
        SetDlgItemText(row.edit, Decimal(Field(row.field)));
        SetDlgItemText(row.minLabel, Decimal(static_cast<int>(row.minimum)));
        SetDlgItemText(row.maxLabel, Decimal(static_cast<int>(row.maximum)));
    }
}

const CEdiusSettingsDialog::SliderRow* CEdiusSettingsDialog::RowOfEdit(int edit) const {
    for (int i = 0; i < m_layout.rowCount; ++i)
        if (m_layout.rows[i].edit == edit) return &m_layout.rows[i];
    return nullptr;
}

void CEdiusSettingsDialog::OnEditChange(UINT id) {
    // Change notifications from edits that are not slider rows are ignored.
    const SliderRow* row = RowOfEdit(static_cast<int>(id));
    if (!row) return;
    std::string text;
    GetDlgItem(row->edit)->GetWindowText(text);
    // Text is clamped to the row's range before use. For example, "500" with a maximum of 100
    // becomes 100. "7.6" puts the slider at 8 and stores 7; "-3.5" puts the slider at -4 and
    // stores -3.
    const double value = std::clamp(ParseNumber(text), row->minimum, row->maximum);
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(row->slider)))
        slider->SetPos(static_cast<int>(std::lround(value)));  // half away from zero
    SetField(row->field, static_cast<std::int32_t>(value));     // toward zero
    NotifyChange();
}

void CEdiusSettingsDialog::OnHScroll(UINT code, UINT position, CWnd* control) {
    for (int i = 0; control && i < m_layout.rowCount; ++i) {
        const SliderRow& row = m_layout.rows[i];
        if (control != GetDlgItem(row.slider)) continue;
        const int pos = static_cast<CSliderCtrl*>(control)->GetPos();
        // Writing the edit also triggers OnEditChange, which stores the same integer value.
        SetDlgItemText(row.edit, Decimal(pos));
        SetField(row.field, pos);
        NotifyChange();
        break;
    }
    CDialog::OnHScroll(code, position, control);
}

BOOL CEdiusSettingsDialog::OnMouseWheel(UINT flags, short delta, CPoint point) {
    HWND focus = ::GetFocus();
    // Only the focused edit listed in the wheel table is stepped. The table must end with edit -1
    // or the loop runs past it.
    for (const WheelRow* row = m_layout.wheel; focus && row->edit != -1; ++row) {
        CWnd* edit = GetDlgItem(row->edit);
        if (!edit || edit->GetSafeHwnd() != focus) continue;
        std::string text;
        edit->GetWindowText(text);
        int value = ParseInteger(text);
        // Steps by one toward the range and never past its ends. For example, a value of 150 with
        // a maximum of 100 only moves down, to 149.
        if (delta < 0 && value > row->minimum) --value;
        if (delta > 0 && value < row->maximum) ++value;
        // The new text reaches the record through OnEditChange.
        edit->SetWindowText(Decimal(value));
        break;
    }
    return CDialog::OnMouseWheel(flags, delta, point);
}

// ---- the key colour ----

void CEdiusSettingsDialog::OnPickStart() {
    m_picking = true;
    // With the capture, mouse moves outside the dialog still arrive here, so the swatch can follow
    // the pixel under the cursor anywhere on screen.
    SetCapture();
    if (m_pickCursor) SetSystemCursor(CopyCursor(m_pickCursor), OCR_NORMAL);
    GetDlgItem(IDC_PICK)->EnableWindow(FALSE);
    GetDlgItem(IDC_PICK_HINT)->ShowWindow(SW_SHOW);
    // The key is saved for AbandonPick and zeroed until the pick ends.
    std::memcpy(m_savedKey, m_workBytes + m_layout.keyColour, 3);
    SetKey(0, 0, 0);
    NotifyChange();
}

void CEdiusSettingsDialog::AbandonPick() {
    m_picking = false;
    GetDlgItem(IDC_PICK)->EnableWindow(TRUE);
    GetDlgItem(IDC_PICK_HINT)->ShowWindow(SW_HIDE);
    // Reloads the system cursors, which undoes the SetSystemCursor of OnPickStart.
    SystemParametersInfoA(SPI_SETCURSORS, 0, nullptr, 0);
    SetKey(m_savedKey[0], m_savedKey[1], m_savedKey[2]);
    SetSwatchFromKey();
    Invalidate();
    NotifyChange();
}

void CEdiusSettingsDialog::OnCaptureChanged(CWnd* newCapture) {
    // Any loss of capture during a pick abandons it, including the ReleaseCapture calls in OnOK
    // and OnCancel.
    if (m_picking) AbandonPick();
    CDialog::OnCaptureChanged(newCapture);
}

void CEdiusSettingsDialog::OnMouseMove(UINT flags, CPoint point) {
    if (m_picking) {
        m_swatch = ScreenPixel(*this, point);
        Invalidate();
    }
    CDialog::OnMouseMove(flags, point);
}

RECT CEdiusSettingsDialog::SwatchRect() const {
    // Without a swatch control the rectangle stays empty, so no click hits it.
    RECT r{0, 0, 0, 0};
    if (CWnd* swatch = GetDlgItem(m_layout.swatch)) {
        swatch->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

void CEdiusSettingsDialog::OnLButtonDown(UINT flags, CPoint point) {
    // A picker is asked for on every click and released at the end of the handler.
    ICtsColorPicker* picker = nullptr;
    if (m_pFactory) {
        void* service = nullptr;
        if (SUCCEEDED(m_pFactory->CreateService(m_pRenderer, m_hostData, IID_ICtsColorPicker, &service)))
            picker = static_cast<ICtsColorPicker*>(service);
    }
    if (m_picking) {
        // Not picking any more before the capture goes, so that its loss is no abandon.
        m_picking = false;
        GetDlgItem(IDC_PICK)->EnableWindow(TRUE);
        GetDlgItem(IDC_PICK_HINT)->ShowWindow(SW_HIDE);
        m_swatch = ScreenPixel(*this, point);
        Invalidate();
        SystemParametersInfoA(SPI_SETCURSORS, 0, nullptr, 0);
        ReleaseCapture();
        SetKey(GetRValue(m_swatch), GetGValue(m_swatch), GetBValue(m_swatch));
        NotifyChange();
    } else if (picker && SwatchPicks() && CRect(SwatchRect()).PtInRect(point)) {
        // The host picker runs modally between OnColorPickStart and OnColorPickEnd. The key is
        // zeroed during the pick and restored afterwards, then overwritten only when the pick and
        // the read-back both succeed. A cancelled pick leaves the saved key.
        picker->SetPickerColor(m_swatch);
        OnColorPickStart();
        const HRESULT picked = picker->PickColor(m_hWnd);
        OnColorPickEnd();
        COLORREF colour = 0;
        if (SUCCEEDED(picked) && SUCCEEDED(picker->GetPickedColor(&colour))) {
            m_swatch = colour;
            Invalidate();
            SetKey(GetRValue(colour), GetGValue(colour), GetBValue(colour));
            NotifyChange();
        }
    }
    if (picker) picker->Release();
    CDialog::OnLButtonDown(flags, point);
}

void CEdiusSettingsDialog::OnColorPickStart() {
    std::memcpy(m_savedKey, m_workBytes + m_layout.keyColour, 3);
    SetKey(0, 0, 0);
    NotifyChange();
}

void CEdiusSettingsDialog::OnColorPickEnd() {
    SetKey(m_savedKey[0], m_savedKey[1], m_savedKey[2]);
    NotifyChange();
}

// ---- painting ----

void CEdiusSettingsDialog::PaintSwatch(CDC& dc, const RECT& rect) {
    dc.FillSolidRect(rect, m_swatch);
    dc.FrameRect(rect, GetStockObject(WHITE_BRUSH));
}

void CEdiusSettingsDialog::OnPaint() {
    CPaintDC dc(this);
    PaintSwatch(dc, SwatchRect());
    CDialog::OnPaint();
}

HBRUSH CEdiusSettingsDialog::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    if (kind == CTLCOLOR_STATIC) {
        // Static controls get light text on a transparent background, so they read on the dark
        // dialog brush.
        dc->SetTextColor(0xFFFFFF);
        dc->SetBkMode(TRANSPARENT);
        dc->SetBkColor(0x404040);
        return GetStockObject(DKGRAY_BRUSH);
    }
    // The dialog's own background uses the same dark brush as the static controls.
    if (kind == CTLCOLOR_DLG) return GetStockObject(DKGRAY_BRUSH);
    return CDialog::OnCtlColor(dc, control, kind);
}
