// The keyer's settings dialog as a resource: every control of dialog 13000 with
// its id, kind, position and size in dialog units, style and English text, and
// the Japanese text the dialog shows on a Japanese system.
#include "EdiusDialogResource.h"
#include "EdiusInstance.h"
#include "QuendrelFilter.h"

#include <gtest/gtest.h>

namespace {
// Start entry handed to the in-process host; it passes the service factory to the filter's static
// Startup and returns what that returns.
extern "C" int StartQuendrelDialog(ICtsPlugInServiceFactory* f) { return CQuendrelVideoFilter::Startup(f); }
// Stop entry that only reports 1.
extern "C" int StopQuendrelDialog() { return 1; }

using Control = DialogControl;

// Controls built with style 0 lack this bit, so the key colour swatch 14003 and the hint 14002
// start hidden.
constexpr DWORD V = WS_VISIBLE;
using K = ControlKind;

// A slider row: label, min label, slider, max label, edit, and the unit when there is one.
void Row(std::vector<Control>& c, int label, const char* text, const char* japanese, int labelX, int y, int minLabel,
         int slider, int maxLabel, int edit, int minX, int sliderX, int maxX, int editX, const char* unit, int unitX) {
    // The row's label is its only control with a Japanese text; min, max, slider, edit and unit
    // pass nullptr and read the same in both languages.
    c.push_back({label, K::Static, text, labelX, y, 70, 12, V, japanese});
    c.push_back({minLabel, K::Static, "min", minX, y, 18, 12, V | SS_RIGHT, nullptr});
    // In the Basic rows the slider starts 3 units after the min label and ends 3 before the max
    // label: 93 + 18 + 3 = 114 and 114 + 168 + 3 = 285.
    c.push_back({slider, K::Slider, "", sliderX, y, 168, 12, V | TBS_NOTICKS, nullptr});
    c.push_back({maxLabel, K::Static, "max", maxX, y, 18, 12, V, nullptr});
    // The edit follows the max label: 285 + 18 + 4 = 307, and the unit 307 + 30 + 2 = 339.
    c.push_back({edit, K::Edit, "", editX, y, 30, 12, V | WS_BORDER | ES_AUTOHSCROLL, nullptr});
    // The unit has no id of its own (IDC_STATIC), and a null unit adds no control, so such a row
    // has five controls instead of six.
    if (unit) c.push_back({IDC_STATIC, K::Static, unit, unitX, y, 24, 12, V, nullptr});
}

// Rows sit 15 units apart (72, 87, 102), and those switched by a check box are indented to x 43
// under it.
std::vector<Control> Expected() {
    std::vector<Control> c;
    // The Basic box spans y 6 to 297, enclosing every row down to the last Hue row at 279.
    c.push_back({14098, K::GroupBox, "Basic", 6, 6, 387, 291, V, "基本メニュー"});
    c.push_back({14115, K::Static, "View", 21, 18, 70, 12, V, "表示"});
    // The three View radio buttons stand 90 units apart and have no Japanese text.
    c.push_back({14005, K::AutoRadioButton, "Result", 105, 18, 75, 12, V, nullptr});
    c.push_back({14006, K::AutoRadioButton, "Matte", 195, 18, 75, 12, V, nullptr});
    c.push_back({14007, K::AutoRadioButton, "Source", 285, 18, 75, 12, V, nullptr});
    c.push_back({14116, K::Static, "Key Color", 21, 33, 78, 15, V, "キーカラー"});
    c.push_back({14003, K::Static, "", 105, 33, 33, 15, 0, nullptr});
    c.push_back({14001, K::PushButton, "", 147, 33, 30, 15, V | BS_ICON, nullptr});
    c.push_back({14002, K::Static, "Please click the key color.", 181, 33, 114, 15, 0, "キーカラーをクリックして下さい。"});
    c.push_back({14052, K::AutoCheckBox, "Smooth BG", 21, 51, 90, 12, V, "背景ムラ除去"});
    Row(c, 14107, "Shadow", "影調整", 21, 72, 14053, 14010, 14054, 14055, 93, 114, 285, 307, "%", 339);
    Row(c, 14108, "Clip Black", "輝度(暗)", 21, 87, 14056, 14008, 14058, 14060, 93, 114, 285, 307, "%", 339);
    Row(c, 14109, "Clip White", "輝度(明)", 21, 102, 14057, 14009, 14059, 14061, 93, 114, 285, 307, "%", 339);
    c.push_back({14062, K::AutoCheckBox, "DeBlocking", 21, 123, 90, 12, V, "ブロックノイズ低減"});
    // The indented rows move every column right: min 115, slider 135 to 303, max 306, edit 330,
    // unit 363.
    Row(c, 14100, "DeBlock Value", "適用量", 43, 138, 14063, 14011, 14064, 14065, 115, 135, 306, 330, "pixel", 363);
    c.push_back({14066, K::AutoCheckBox, "Edge Contract", 21, 156, 90, 12, V, "エッジ収縮"});
    Row(c, 14101, "Contract Mask", "適用量", 43, 171, 14067, 14012, 14068, 14069, 115, 135, 306, 330, nullptr, 0);
    Row(c, 14102, "Contract Threshold", "収縮しきい値", 43, 186, 14070, 14013, 14071, 14072, 115, 135, 306, 330, nullptr, 0);
    c.push_back({14073, K::AutoCheckBox, "Edge Blur", 21, 204, 90, 12, V, "エッジぼかし"});
    Row(c, 14103, "Mask Blur Radius", "ぼかし半径", 43, 219, 14074, 14014, 14075, 14076, 115, 135, 306, 330, "pixel", 363);
    Row(c, 14104, "Mask Blur Value", "ぼかし適用量", 43, 234, 14077, 14015, 14078, 14079, 115, 135, 306, 330, nullptr, 0);
    c.push_back({14117, K::Static, "Hue", 21, 252, 70, 12, V, "色相調整"});
    Row(c, 14105, "skin, hair color", "暖色(肌・髪)", 43, 264, 14080, 14016, 14081, 14082, 115, 135, 306, 330, nullptr, 0);
    Row(c, 14110, "blue", "寒色", 43, 279, 14083, 14017, 14084, 14085, 115, 135, 306, 330, nullptr, 0);
    // The Advanced box spans y 306 to 399, holding the three Despill rows and Screen Gain at 381.
    c.push_back({14099, K::GroupBox, "Advanced", 6, 306, 387, 93, V, "詳細メニュー"});
    c.push_back({14118, K::Static, "Despill", 21, 318, 70, 12, V, "抽出色"});
    // Despill labels sit one unit left of the Basic sub-rows, at 42 and 114.
    Row(c, 14111, "white, gray", "輝度", 42, 330, 14086, 14018, 14087, 14088, 114, 135, 306, 330, "%", 363);
    Row(c, 14112, "skin, hair color", "暖色(肌・髪)", 42, 345, 14089, 14019, 14090, 14091, 114, 135, 306, 330, "%", 363);
    Row(c, 14113, "blue", "寒色", 42, 360, 14092, 14020, 14093, 14094, 114, 135, 306, 330, "%", 363);
    // Screen Gain keeps columns of its own: slider 115, edit 309, unit 343.
    Row(c, 14114, "Screen Gain", "キーカラー範囲", 21, 381, 14095, 14021, 14096, 14097, 93, 115, 285, 309, "%", 343);
    // The GPU check box lies outside both boxes, below the Advanced one.
    c.push_back({14106, K::AutoCheckBox, "GPU On (if available)", 9, 405, 171, 12, V, "GPUを使用(使用可能な場合)"});
    c.push_back({14004, K::PushButton, "Reset Parameters", 6, 432, 102, 18, V, "パラメータをリセット"});
    // OK is the default button; the buttons at y 432 end at 450, inside the dialog's height of
    // 456.
    c.push_back({IDOK, K::DefPushButton, "OK", 252, 432, 60, 18, V, nullptr});
    c.push_back({IDCANCEL, K::PushButton, "Cancel", 333, 432, 60, 18, V, nullptr});
    return c;
}

// Reaches the filter object behind the renderer interface, so the test can ask it for its dialog.
CQuendrelVideoFilter* FilterOf(ICtsPlugInRenderer* renderer) { return FilterObjectOf<CQuendrelVideoFilter, QuendrelTraits>(renderer); }
}  // namespace

TEST(QuendrelDialogResource, EveryControlInBothLanguages) {
    EdiusHost host;
    host.StartInProcess(&StartQuendrelDialog, &StopQuendrelDialog);
    // An instance without a parameter blob.
    FilterInstance instance(host, nullptr);
    // The window is looked up inside the lambda, at the time ExpectDialogResource calls it, and
    // checked against caption and size 400 × 456 with every control above.
    ExpectDialogResource(instance.Get(), [&] { return FilterOf(instance.Get())->SettingsDialog()->GetSafeHwnd(); },
                         {"QNV Quendrel Green", 400, 456}, Expected());
}
