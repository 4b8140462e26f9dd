// The alpha matte's settings dialog as a resource: every control of dialog 13000
// with its id, kind, position and size in dialog units, style and English text,
// and the Japanese text the dialog shows on a Japanese system.
#include "EdiusDialogResource.h"
#include "EdiusInstance.h"
#include "MortavineFilter.h"

#include <gtest/gtest.h>

namespace {
// These are the C-linkage start and stop entry points given to the test host. The stop function
// does nothing and returns 1.
extern "C" int StartMortavineDialog(ICtsPlugInServiceFactory* f) { return CMortavineVideoFilter::Startup(f); }
extern "C" int StopMortavineDialog() { return 1; }

using Control = DialogControl;
using K = ControlKind;
// Most controls carry only WS_VISIBLE. The swatch 14107 and the hint 14002 use style 0, so they
// start hidden.
constexpr DWORD V = WS_VISIBLE;

// A slider row: label, min label, slider (with tick marks), max label, edit, and the unit when there is one.
void Row(std::vector<Control>& c, int label, const char* text, const char* japanese, int y, int slider, int edit,
         int minLabel, int maxLabel, const char* unit) {
    // Only the row's label has Japanese text. The min and max labels, slider, edit and unit keep
    // one text.
    c.push_back({label, K::Static, text, 6, y, 78, 12, V, japanese});
    // The min label is right-aligned and ends at x 102, where the 216-wide slider starts. The
    // slider ends at 318, where the max label begins, and the edit follows at 342.
    c.push_back({minLabel, K::Static, "min", 90, y, 12, 12, V | SS_RIGHT, nullptr});
    c.push_back({slider, K::Slider, "", 102, y, 216, 18, V, nullptr});
    c.push_back({maxLabel, K::Static, "max", 318, y, 18, 12, V, nullptr});
    c.push_back({edit, K::Edit, "", 342, y, 30, 18, V | WS_BORDER | ES_AUTOHSCROLL, nullptr});
    // A unit label is added only when unit is non-null, so each row holds five or six controls.
    if (unit) c.push_back({IDC_STATIC, K::Static, unit, 378, y, 30, 12, V, nullptr});
}

// Controls are listed in the order the resource is expected to hold them.
std::vector<Control> Expected() {
    std::vector<Control> c;
    c.push_back({14127, K::Static, "View", 6, 6, 78, 12, V, "表示"});
    c.push_back({14124, K::AutoRadioButton, "Result", 90, 6, 90, 12, V, nullptr});
    c.push_back({14125, K::AutoRadioButton, "Matte", 192, 6, 90, 12, V, nullptr});
    c.push_back({14126, K::AutoRadioButton, "Source", 294, 6, 90, 12, V, nullptr});
    c.push_back({IDC_STATIC, K::Static, "", 6, 30, 402, 1, V | SS_ETCHEDHORZ, nullptr});
    c.push_back({14128, K::Static, "Matting", 6, 42, 78, 12, V, "マッティング"});
    c.push_back({14105, K::AutoRadioButton, "from RGB", 90, 42, 126, 12, V, nullptr});
    c.push_back({14106, K::AutoRadioButton, "from Alpha", 234, 42, 126, 12, V, nullptr});
    c.push_back({14129, K::Static, "Key Color", 6, 66, 78, 24, V, "キーカラー"});
    c.push_back({14107, K::Static, "", 90, 66, 42, 24, 0, nullptr});
    c.push_back({14001, K::PushButton, "", 144, 66, 30, 24, V | BS_ICON, nullptr});
    // The hint is the control a screen pick makes visible.
    c.push_back({14002, K::Static, "Please click the key color.", 180, 66, 114, 24, 0, "キーカラーをクリックして下さい。"});
    c.push_back({IDC_STATIC, K::Static, "", 6, 102, 401, 1, V | SS_ETCHEDHORZ, nullptr});
    Row(c, 14130, "Screen Area", "背景領域", 114, 14100, 14108, 14109, 14110, "%");
    Row(c, 14131, "Keying Threshold", "キーイング境界値", 138, 14101, 14119, 14111, 14115, nullptr);
    Row(c, 14132, "Expand Mask", "マスク拡張", 162, 14102, 14120, 14112, 14116, "pixel");
    Row(c, 14133, "FG Object Count", "対象オブジェクト数", 186, 14103, 14121, 14113, 14117, nullptr);
    Row(c, 14134, "Block Size", "ブロックサイズ", 210, 14104, 14122, 14114, 14118, "pixel");
    c.push_back({IDC_STATIC, K::Static, "", 6, 240, 400, 1, V | SS_ETCHEDHORZ, nullptr});
    c.push_back({14123, K::PushButton, "Reset Parameters", 12, 252, 102, 18, V, "パラメータをリセット"});
    c.push_back({IDOK, K::DefPushButton, "OK", 258, 252, 60, 18, V, nullptr});
    c.push_back({IDCANCEL, K::PushButton, "Cancel", 342, 252, 60, 18, V, nullptr});
    return c;
}

// This reaches the filter object behind an instance's renderer, so the test can get at its
// settings dialog window.
CMortavineVideoFilter* FilterOf(ICtsPlugInRenderer* renderer) { return FilterObjectOf<CMortavineVideoFilter, MortavineTraits>(renderer); }
}  // namespace

TEST(MortavineDialogResource, EveryControlInBothLanguages) {
    const std::vector<Control> expected = Expected();
    // The count is 13 controls before the rows, 28 in the five rows (three of them with a unit),
    // and 4 after the rows, for 45 in total.
    ASSERT_EQ(expected.size(), 45u);
    EdiusHost host;
    host.StartInProcess(&StartMortavineDialog, &StopMortavineDialog);
    FilterInstance instance(host, nullptr);
    // The lambda supplies the dialog window to inspect. The braces give the caption and the
    // dialog's two expected dimensions.
    ExpectDialogResource(instance.Get(), [&] { return FilterOf(instance.Get())->SettingsDialog()->GetSafeHwnd(); },
                         {"QNV Mortavine", 414, 279}, expected);
}
