/*
 * Builds and drives the keyer's settings dialog. MakeTemplate lays out the controls in memory, and
 * the constructor registers that template once per process. kLayout hands the slider rows, the
 * wheel ranges, the Japanese texts and the themed ids to the CEdiusSettingsDialog base, while
 * kSwitches ties each check box to its flag and to the rows it enables. Each handler writes the
 * working record through a field offset and refreshes the controls with UpdateControls. It calls
 * NotifyChange last, once the record already holds the change.
 */
#include "QuendrelDialog.h"

#include <cstddef>
#include <cstring>

namespace {

// The three view ids must stay consecutive and in nView order: OnView maps 14005, 14006 and 14007
// to 0, 1 and 2 by subtraction, and both the message map and UpdateControls walk the range between
// them.
enum : int {
    IDC_RESET = 14004, IDC_SWATCH = 14003,
    IDC_VIEW_RESULT = 14005, IDC_VIEW_MATTE = 14006, IDC_VIEW_SOURCE = 14007,
    IDC_SMOOTH_BG = 14052, IDC_DEBLOCKING = 14062, IDC_EDGE_CONTRACT = 14066, IDC_EDGE_BLUR = 14073, IDC_GPU = 14106,
};

using Row = CEdiusSettingsDialog::SliderRow;
using P = CVideoFilterParameter;

// One row for each slider setting. MakeTemplate picks the rows by index (kRows[0] is Shadow,
// kRows[13] is Screen Gain), so reordering this table relabels the dialog. The min and max are the
// dialog ranges noted in the parameter record, for example 1..10 for nDeBlockValue, and each row
// names its field by its offset in CVideoFilterParameter.
const Row kRows[] = {
    {14010, 14055, 14053, 14054, 0, 100, 1, offsetof(P, nShadow)},
    {14008, 14060, 14056, 14058, 0, 100, 1, offsetof(P, nClipBlack)},
    {14009, 14061, 14057, 14059, 0, 100, 1, offsetof(P, nClipWhite)},
    {14011, 14065, 14063, 14064, 1, 10, 1, offsetof(P, nDeBlockValue)},
    {14012, 14069, 14067, 14068, 1, 10, 1, offsetof(P, nContractMask)},
    {14013, 14072, 14070, 14071, 0, 50, 1, offsetof(P, nContractThreshold)},
    {14014, 14076, 14074, 14075, 1, 100, 1, offsetof(P, nMaskBlurRadius)},
    {14015, 14079, 14077, 14078, 0, 100, 1, offsetof(P, nMaskBlurValue)},
    {14016, 14082, 14080, 14081, -50, 50, 1, offsetof(P, nHueSkin)},
    {14017, 14085, 14083, 14084, -50, 50, 1, offsetof(P, nHueBlue)},
    {14018, 14088, 14086, 14087, 0, 100, 1, offsetof(P, nDespillGray)},
    {14019, 14091, 14089, 14090, 0, 100, 1, offsetof(P, nDespillSkin)},
    {14020, 14094, 14092, 14093, 0, 100, 1, offsetof(P, nDespillBlue)},
    {14021, 14097, 14095, 14096, 0, 100, 1, offsetof(P, nScreenGain)},
};

// Each entry repeats the second id of the matching kRows row, with the same min and max. No count
// for this list goes into kLayout, and it ends with an entry whose id is -1.
const CEdiusSettingsDialog::WheelRow kWheel[] = {
    {14055, 0, 100}, {14060, 0, 100}, {14061, 0, 100}, {14065, 1, 10}, {14069, 1, 10},
    {14072, 0, 50},  {14076, 1, 100}, {14079, 0, 100}, {14082, -50, 50}, {14085, -50, 50},
    {14088, 0, 100}, {14091, 0, 100}, {14094, 0, 100}, {14097, 0, 100}, {-1, 0, 0},
};

// There are 27 texts, keyed by control id, which is the count kLayout passes. The ids cover group
// boxes, labels, check boxes and the Reset button.
const CEdiusSettingsDialog::Text kJapanese[] = {
    {14002, "キーカラーをクリックして下さい。"}, {14004, "パラメータをリセット"}, {14098, "基本メニュー"},
    {14099, "詳細メニュー"}, {14115, "表示"}, {14116, "キーカラー"}, {14052, "背景ムラ除去"},
    {14107, "影調整"}, {14108, "輝度(暗)"}, {14109, "輝度(明)"}, {14062, "ブロックノイズ低減"},
    {14100, "適用量"}, {14066, "エッジ収縮"}, {14101, "適用量"}, {14102, "収縮しきい値"},
    {14073, "エッジぼかし"}, {14103, "ぼかし半径"}, {14104, "ぼかし適用量"}, {14117, "色相調整"},
    {14105, "暖色(肌・髪)"}, {14110, "寒色"}, {14118, "抽出色"}, {14111, "輝度"},
    {14112, "暖色(肌・髪)"}, {14113, "寒色"}, {14114, "キーカラー範囲"}, {14106, "GPUを使用(使用可能な場合)"},
};

// Fourteen ids, the count kLayout gives: the three view radios, OK, Cancel, Reset, the pick
// button, both group boxes and the five check boxes.
const int kThemeOff[] = {14005, 14006, 14007, IDOK, IDCANCEL, 14004, IDC_PICK, 14098, 14099, 14052, 14062, 14066, 14073, 14106};

// The counts 14, 27 and 14 must track the lengths of kRows, kJapanese and kThemeOff, and the key
// colour is located through nKeyR's offset.
const CEdiusSettingsDialog::Layout kLayout = {
    kRows, 14, kWheel, kJapanese, 27, kThemeOff, 14, IDC_SWATCH, offsetof(P, nKeyR), false,
};

// The check boxes, their fields and the rows each one switches.
struct Switch {
    int box;
    std::size_t field;
    int rows[4];
};
// A row id of 0 stands for no control. Smooth BG and GPU On switch only their own flag, DeBlocking
// enables two ids, and Edge Contract and Edge Blur enable four each. These are the same ids that
// kRows lists first and second for those rows.
const Switch kSwitches[] = {
    {IDC_SMOOTH_BG, offsetof(P, bSmoothBG), {0, 0, 0, 0}},
    {IDC_DEBLOCKING, offsetof(P, bDeBlocking), {14011, 14065, 0, 0}},
    {IDC_EDGE_CONTRACT, offsetof(P, bEdgeContract), {14012, 14069, 14013, 14072}},
    {IDC_EDGE_BLUR, offsetof(P, bEdgeBlur), {14014, 14076, 14015, 14079}},
    {IDC_GPU, offsetof(P, bGpuOn), {0, 0, 0, 0}},
};

// Each control is given as id, kind, text, x, y, width, height and style, and every control stays
// within x 393 and y 450.
DialogTemplate MakeTemplate() {
    using K = ControlKind;
    constexpr DWORD V = WS_VISIBLE, T = WS_TABSTOP, G = WS_GROUP;
    DialogTemplate t{IDD_SETTINGS, "QNV Quendrel Green", "MS Shell Dlg", 8, 400, 456, {}};
    auto& c = t.controls;
    c.push_back({14098, K::GroupBox, "Basic", 6, 6, 387, 291, V});
    c.push_back({14115, K::Static, "View", 21, 18, 70, 12, V});
    // WS_GROUP on Result opens the radio group. Auto radio buttons group up to the next WS_GROUP
    // control, which is the Key Color label, so the three views toggle only one another.
    c.push_back({IDC_VIEW_RESULT, K::AutoRadioButton, "Result", 105, 18, 75, 12, V | G | T});
    c.push_back({IDC_VIEW_MATTE, K::AutoRadioButton, "Matte", 195, 18, 75, 12, V});
    c.push_back({IDC_VIEW_SOURCE, K::AutoRadioButton, "Source", 285, 18, 75, 12, V});
    c.push_back({14116, K::Static, "Key Color", 21, 33, 78, 15, V | G});
    // The swatch and the pick hint carry no WS_VISIBLE, so both start hidden.
    c.push_back({IDC_SWATCH, K::Static, "", 105, 33, 33, 15, 0});
    c.push_back({IDC_PICK, K::PushButton, "", 147, 33, 30, 15, V | T | BS_ICON});
    c.push_back({IDC_PICK_HINT, K::Static, "Please click the key color.", 181, 33, 114, 15, 0});
    c.push_back({IDC_SMOOTH_BG, K::AutoCheckBox, "Smooth BG", 21, 51, 90, 12, V | T});
    // A slider row: label, min label, slider, max label, edit, unit.
    struct Line {
        int label;
        const char* text;
        int labelX, y;
        const Row& row;
        int minX, sliderX, maxX, editX;
        const char* unit;
        int unitX;
    };
    // Adds five controls for each row, plus an IDC_STATIC unit label when unit is non-null. Rows
    // without a unit, such as Contract Mask, end at the edit box.
    auto row = [&](const Line& l) {
        c.push_back({l.label, K::Static, l.text, l.labelX, l.y, 70, 12, V});
        c.push_back({l.row.minLabel, K::Static, "min", l.minX, l.y, 18, 12, V | SS_RIGHT});
        c.push_back({l.row.slider, K::Slider, "", l.sliderX, l.y, 168, 12, V | T | TBS_NOTICKS});
        c.push_back({l.row.maxLabel, K::Static, "max", l.maxX, l.y, 18, 12, V});
        c.push_back({l.row.edit, K::Edit, "", l.editX, l.y, 30, 12, V | T | WS_BORDER | ES_AUTOHSCROLL});
        if (l.unit) c.push_back({IDC_STATIC, K::Static, l.unit, l.unitX, l.y, 24, 12, V});
    };
    auto box = [&](int id, const char* text, int x, int y, int cx) { c.push_back({id, K::AutoCheckBox, text, x, y, cx, 12, V | T}); };
    row({14107, "Shadow", 21, 72, kRows[0], 93, 114, 285, 307, "%", 339});
    row({14108, "Clip Black", 21, 87, kRows[1], 93, 114, 285, 307, "%", 339});
    row({14109, "Clip White", 21, 102, kRows[2], 93, 114, 285, 307, "%", 339});
    box(IDC_DEBLOCKING, "DeBlocking", 21, 123, 90);
    row({14100, "DeBlock Value", 43, 138, kRows[3], 115, 135, 306, 330, "pixel", 363});
    box(IDC_EDGE_CONTRACT, "Edge Contract", 21, 156, 90);
    row({14101, "Contract Mask", 43, 171, kRows[4], 115, 135, 306, 330, nullptr, 0});
    row({14102, "Contract Threshold", 43, 186, kRows[5], 115, 135, 306, 330, nullptr, 0});
    box(IDC_EDGE_BLUR, "Edge Blur", 21, 204, 90);
    row({14103, "Mask Blur Radius", 43, 219, kRows[6], 115, 135, 306, 330, "pixel", 363});
    row({14104, "Mask Blur Value", 43, 234, kRows[7], 115, 135, 306, 330, nullptr, 0});
    c.push_back({14117, K::Static, "Hue", 21, 252, 70, 12, V});
    row({14105, "skin, hair color", 43, 264, kRows[8], 115, 135, 306, 330, nullptr, 0});
    row({14110, "blue", 43, 279, kRows[9], 115, 135, 306, 330, nullptr, 0});
    // The Advanced box spans y 306 to 399 and holds the despill rows and Screen Gain. The GPU box
    // and the three buttons sit below both group boxes.
    c.push_back({14099, K::GroupBox, "Advanced", 6, 306, 387, 93, V});
    c.push_back({14118, K::Static, "Despill", 21, 318, 70, 12, V});
    row({14111, "white, gray", 42, 330, kRows[10], 114, 135, 306, 330, "%", 363});
    row({14112, "skin, hair color", 42, 345, kRows[11], 114, 135, 306, 330, "%", 363});
    row({14113, "blue", 42, 360, kRows[12], 114, 135, 306, 330, "%", 363});
    row({14114, "Screen Gain", 21, 381, kRows[13], 93, 115, 285, 309, "%", 343});
    box(IDC_GPU, "GPU On (if available)", 9, 405, 171);
    c.push_back({IDC_RESET, K::PushButton, "Reset Parameters", 6, 432, 102, 18, V | T});
    c.push_back({IDOK, K::DefPushButton, "OK", 252, 432, 60, 18, V | T});
    c.push_back({IDCANCEL, K::PushButton, "Cancel", 333, 432, 60, 18, V | T});
    return t;
}

}  // namespace

BEGIN_MESSAGE_MAP(CVideoFilterDialog, CEdiusSettingsDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_VIEW_RESULT, IDC_VIEW_SOURCE, &CVideoFilterDialog::OnView)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_SMOOTH_BG, IDC_SMOOTH_BG, &CVideoFilterDialog::OnCheck)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_DEBLOCKING, IDC_DEBLOCKING, &CVideoFilterDialog::OnCheck)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_EDGE_CONTRACT, IDC_EDGE_CONTRACT, &CVideoFilterDialog::OnCheck)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_EDGE_BLUR, IDC_EDGE_BLUR, &CVideoFilterDialog::OnCheck)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_GPU, IDC_GPU, &CVideoFilterDialog::OnCheck)
    ON_BN_CLICKED(IDC_RESET, &CVideoFilterDialog::OnReset)
END_MESSAGE_MAP()

CVideoFilterDialog::CVideoFilterDialog(std::uintptr_t hostData, ICtsPlugInRenderer* renderer,
                                       ICtsPlugInServiceFactory* factory, const CVideoFilterParameter& current)
    : CEdiusDialog(kLayout, hostData, renderer, factory, current) {
    // This is a function-local static, so the template is built and registered only for the first
    // dialog, and C++ runs that first initialisation once even when constructions happen at the
    // same time. The comma operator yields true, which gives the static a bool value.
    static const bool registered = (AfxRegisterDialogTemplate(MakeTemplate()), true);
    (void)registered;
}

void CVideoFilterDialog::UpdateControls() {
    // A stored nView outside 0..2 matches none of the radios, so all three are left unchecked.
    const int view = Field(offsetof(P, nView));
    for (int id = IDC_VIEW_RESULT; id <= IDC_VIEW_SOURCE; ++id)
        CheckDlgButton(id, view == id - IDC_VIEW_RESULT ? BST_CHECKED : BST_UNCHECKED);
    SetSwatchFromKey();
    Invalidate();
    SetUpRows();
    // Runs after SetUpRows, so each box's check state and the enabled state of its rows are set
    // last, from the stored flag. Any non-zero value counts as on.
    for (const Switch& s : kSwitches) {
        const bool on = Field(s.field) != 0;
        CheckDlgButton(s.box, on ? BST_CHECKED : BST_UNCHECKED);
        for (int id : s.rows)
            if (id) GetDlgItem(id)->EnableWindow(on);
    }
}

void CVideoFilterDialog::OnView(UINT id) {
    // Stores 0, 1 or 2, since the message map routes only ids 14005..14007 here.
    SetField(offsetof(P, nView), static_cast<std::int32_t>(id - IDC_VIEW_RESULT));
    NotifyChange();
}

void CVideoFilterDialog::OnCheck(UINT id) {
    // Stores 1 or 0 from the box's new state, whatever non-zero value the record held before.
    // UpdateControls then enables or disables the box's rows before the change is announced.
    for (const Switch& s : kSwitches)
        if (s.box == static_cast<int>(id)) SetField(s.field, IsDlgButtonChecked(s.box) == BST_CHECKED ? 1 : 0);
    UpdateControls();
    NotifyChange();
}

void CVideoFilterDialog::OnReset() {
    // Writes the same values as SetQuendrelDefaults, leaving nVersion as it is, while m_lock is
    // held. The lock is released before UpdateControls and NotifyChange, which run without it.
    EnterCriticalSection(&m_lock);
    m_work.nView = 0;
    m_work.nKeyR = m_work.nKeyG = m_work.nKeyB = 0;
    m_work.reserved = 0;
    // Copies 76 bytes, the 19 defaults from bSmoothBG to bGpuOn. The static_assert in
    // SetQuendrelDefaults checks that this fills the record exactly to its end.
    std::memcpy(reinterpret_cast<unsigned char*>(&m_work) + offsetof(P, bSmoothBG), kQuendrelDefaults,
                sizeof kQuendrelDefaults);
    LeaveCriticalSection(&m_lock);
    UpdateControls();
    NotifyChange();
}
