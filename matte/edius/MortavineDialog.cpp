/*
 * Builds the filter's settings dialog in code and hands the shared behaviour to
 * CEdiusSettingsDialog. MakeTemplate lays the controls out in dialog units, and the template is
 * registered once. kLayout gives the base class the slider rows, the wheel limits, the Japanese
 * captions, a list of button IDs, and where the key colour sits in the record. The handlers write
 * view or matting into the working record through field offsets and then call NotifyChange.
 * UpdateControls reads the record back into the radio buttons, swatch, pick button and rows.
 */
#include "MortavineDialog.h"

#include <cstddef>

namespace {

// The view and matting IDs must stay consecutive, because the message map takes them as ranges and
// the handlers subtract the first ID: 14125 gives view 1, Matte.
enum : int {
    IDC_SWATCH = 14107,
    IDC_VIEW_RESULT = 14124, IDC_VIEW_MATTE = 14125, IDC_VIEW_SOURCE = 14126,
    IDC_FROM_RGB = 14105, IDC_FROM_ALPHA = 14106,
    IDC_RESET = 14123,
};

using Row = CEdiusSettingsDialog::SliderRow;
using P = CVideoFilterParameter;

// Each row ties four control IDs and a range to one record field by its offset; the ranges match
// the ones given in the record's header.
const Row kRows[] = {
    {14100, 14108, 14109, 14110, 0, 100, 25, offsetof(P, nScreenArea)},
    {14101, 14119, 14111, 14115, 0, 255, 63.75, offsetof(P, nKeyingThreshold)},
    {14102, 14120, 14112, 14116, 0, 200, 50, offsetof(P, nExpandMask)},
    {14103, 14121, 14113, 14117, 1, 10, 1, offsetof(P, nFGObjectCount)},
    {14104, 14122, 14114, 14118, 1, 64, 1, offsetof(P, nBlockSize)},
};

// Keyed by the second ID of each kRows entry, with the same ranges. kLayout passes no count for
// this table, which ends at the -1 entry.
const CEdiusSettingsDialog::WheelRow kWheel[] = {
    {14108, 0, 100}, {14119, 0, 255}, {14120, 0, 200}, {14121, 1, 10}, {14122, 1, 64}, {-1, 0, 0},
};

// Captions keyed by control ID; their count, 10, is passed separately in kLayout and must change
// along with the table.
const CEdiusSettingsDialog::Text kJapanese[] = {
    {14002, "キーカラーをクリックして下さい。"},
    {14123, "パラメータをリセット"},
    {14127, "表示"},
    {14128, "マッティング"},
    {14129, "キーカラー"},
    {14130, "背景領域"},
    {14131, "キーイング境界値"},
    {14132, "マスク拡張"},
    {14133, "対象オブジェクト数"},
    {14134, "ブロックサイズ"},
};

// The count of this list is also given by hand in kLayout: 9.
const int kThemeOff[] = {14124, 14125, 14126, 14105, 14106, IDOK, IDCANCEL, 14123, IDC_PICK};

// The swatch ID and the offset of nKeyR tell the base class where the key colour's R, G and B
// bytes start in the record.
const CEdiusSettingsDialog::Layout kLayout = {
    kRows, 5, kWheel, kJapanese, 10, kThemeOff, 9, IDC_SWATCH, offsetof(P, nKeyR), true,
};

// The numbers are dialog units for an 8-point font, in a 414 x 279 dialog.
DialogTemplate MakeTemplate() {
    using K = ControlKind;
    constexpr DWORD V = WS_VISIBLE, T = WS_TABSTOP, G = WS_GROUP;
    DialogTemplate t{IDD_SETTINGS, "QNV Mortavine", "MS Shell Dlg", 8, 414, 279, {}};
    auto& c = t.controls;
    c.push_back({14127, K::Static, "View", 6, 6, 78, 12, V});
    // WS_GROUP on the first radio button starts a group, and the next WS_GROUP control, the
    // Matting label, ends it, so Windows keeps only one of Result, Matte and Source checked.
    c.push_back({IDC_VIEW_RESULT, K::AutoRadioButton, "Result", 90, 6, 90, 12, V | G | T});
    c.push_back({IDC_VIEW_MATTE, K::AutoRadioButton, "Matte", 192, 6, 90, 12, V});
    c.push_back({IDC_VIEW_SOURCE, K::AutoRadioButton, "Source", 294, 6, 90, 12, V});
    c.push_back({IDC_STATIC, K::Static, "", 6, 30, 402, 1, V | SS_ETCHEDHORZ});
    c.push_back({14128, K::Static, "Matting", 6, 42, 78, 12, V | G});
    c.push_back({IDC_FROM_RGB, K::AutoRadioButton, "from RGB", 90, 42, 126, 12, V | G | T});
    c.push_back({IDC_FROM_ALPHA, K::AutoRadioButton, "from Alpha", 234, 42, 126, 12, V});
    c.push_back({14129, K::Static, "Key Color", 6, 66, 78, 24, V | G});
    // The swatch is created without WS_VISIBLE, and so is the pick hint.
    c.push_back({IDC_SWATCH, K::Static, "", 90, 66, 42, 24, 0});
    c.push_back({IDC_PICK, K::PushButton, "", 144, 66, 30, 24, V | T | BS_ICON});
    c.push_back({IDC_PICK_HINT, K::Static, "Please click the key color.", 180, 66, 114, 24, 0});
    c.push_back({IDC_STATIC, K::Static, "", 6, 102, 401, 1, V | SS_ETCHEDHORZ});
    struct Line {
        int label;
        const char* text;
        int y;
        const Row& row;
        const char* unit;
    };
    const Line lines[] = {
        {14130, "Screen Area", 114, kRows[0], "%"},  {14131, "Keying Threshold", 138, kRows[1], nullptr},
        {14132, "Expand Mask", 162, kRows[2], "pixel"}, {14133, "FG Object Count", 186, kRows[3], nullptr},
        {14134, "Block Size", 210, kRows[4], "pixel"},
    };
    // Each line takes its four IDs from the matching kRows entry, so the template and the base
    // class agree on them.
    for (const Line& l : lines) {
        c.push_back({l.label, K::Static, l.text, 6, l.y, 78, 12, V});
        c.push_back({l.row.minLabel, K::Static, "min", 90, l.y, 12, 12, V | SS_RIGHT});
        c.push_back({l.row.slider, K::Slider, "", 102, l.y, 216, 18, V | T});
        c.push_back({l.row.maxLabel, K::Static, "max", 318, l.y, 18, 12, V});
        c.push_back({l.row.edit, K::Edit, "", 342, l.y, 30, 18, V | T | WS_BORDER | ES_AUTOHSCROLL});
        // Keying Threshold and FG Object Count have no unit label.
        if (l.unit) c.push_back({IDC_STATIC, K::Static, l.unit, 378, l.y, 30, 12, V});
    }
    c.push_back({IDC_STATIC, K::Static, "", 6, 240, 400, 1, V | SS_ETCHEDHORZ});
    c.push_back({IDC_RESET, K::PushButton, "Reset Parameters", 12, 252, 102, 18, V | T});
    c.push_back({IDOK, K::DefPushButton, "OK", 258, 252, 60, 18, V | T});
    c.push_back({IDCANCEL, K::PushButton, "Cancel", 342, 252, 60, 18, V | T});
    return t;
}

}  // namespace

void RegisterMortavineDialogTemplate() {
    // A function-local static is initialised only once, even when several threads call this at the
    // same time, so only the first call registers the template.
    static const bool registered = (AfxRegisterDialogTemplate(MakeTemplate()), true);
    (void)registered;
}

BEGIN_MESSAGE_MAP(CVideoFilterDialog, CEdiusSettingsDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_VIEW_RESULT, IDC_VIEW_SOURCE, &CVideoFilterDialog::OnView)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_FROM_RGB, IDC_FROM_ALPHA, &CVideoFilterDialog::OnMatting)
    ON_BN_CLICKED(IDC_RESET, &CVideoFilterDialog::OnReset)
END_MESSAGE_MAP()

CVideoFilterDialog::CVideoFilterDialog(std::uintptr_t hostData, ICtsPlugInRenderer* renderer,
                                       ICtsPlugInServiceFactory* factory, const CVideoFilterParameter& current)
    : CEdiusDialog(kLayout, hostData, renderer, factory, current) {
    // Called for every dialog; only the first call registers anything.
    RegisterMortavineDialogTemplate();
}

// A stored view or matting outside the dialog's values leaves every button of that group
// unchecked.
void CVideoFilterDialog::UpdateControls() {
    const int view = Field(offsetof(P, nView));
    CheckDlgButton(IDC_VIEW_RESULT, view == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VIEW_MATTE, view == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VIEW_SOURCE, view == 2 ? BST_CHECKED : BST_UNCHECKED);
    const int matting = Field(offsetof(P, nMatting));
    CheckDlgButton(IDC_FROM_RGB, matting == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FROM_ALPHA, matting == 1 ? BST_CHECKED : BST_UNCHECKED);
    SetSwatchFromKey();
    // The key colour is in use only when matting from RGB. The pick button and PaintSwatch follow
    // this flag, and Invalidate repaints the swatch to match it.
    m_colorShown = matting == 0 ? 1 : 0;
    GetDlgItem(IDC_PICK)->EnableWindow(m_colorShown == 1);
    Invalidate();
    SetUpRows();
}

void CVideoFilterDialog::PaintSwatch(CDC& dc, const RECT& rect) {
    // When the key is not in use, the swatch shows flat dark grey instead of the key colour.
    if (m_colorShown == 1)
        CEdiusSettingsDialog::PaintSwatch(dc, rect);
    else
        dc.FillSolidRect(rect, 0x404040);
}

void CVideoFilterDialog::OnView(UINT id) {
    // The auto radio button has already checked itself, so only the record needs changing.
    SetField(offsetof(P, nView), static_cast<std::int32_t>(id - IDC_VIEW_RESULT));
    NotifyChange();
}

void CVideoFilterDialog::OnMatting(UINT id) {
    SetField(offsetof(P, nMatting), static_cast<std::int32_t>(id - IDC_FROM_RGB));
    // Controls are refreshed here because the swatch and the pick button depend on matting.
    UpdateControls();
    NotifyChange();
}

void CVideoFilterDialog::OnReset() {
    // The reserved byte stays as it is.
    EnterCriticalSection(&m_lock);
    m_work.nView = 0;
    m_work.nMatting = 0;
    m_work.nKeyR = m_work.nKeyG = m_work.nKeyB = 0;
    m_work.nScreenArea = 90;
    m_work.nKeyingThreshold = 127;
    m_work.nExpandMask = 50;
    m_work.nFGObjectCount = 1;
    m_work.nBlockSize = 16;
    LeaveCriticalSection(&m_lock);
    UpdateControls();
    NotifyChange();
}
