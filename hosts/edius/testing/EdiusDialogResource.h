// A filter's settings dialog checked as a resource: the template of dialog 13000
// (caption, font, size, and every control with its id, kind, position and size
// in dialog units, style and English text) against a table, and the Japanese text
// each control shows on a Japanese system. For in-process tests: the template is
// the filter's own once its dialog has been opened.
#pragma once
#include "afx_dialogs.h"
#include "cts_interfaces.h"
#include "win_standin.h"
#include "win_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct DialogControl {
    int id;
    ControlKind kind;
    std::string text;
    int x, y, cx, cy;
    DWORD style;           // besides tab stops and groups
    const char* japanese;  // null: the English text stays
};

struct DialogHeader {
    std::string caption;
    int cx, cy;
};

inline std::string DescribeControl(const DialogControl& c) {
    return std::to_string(c.id) + " kind " + std::to_string(static_cast<int>(c.kind)) + " \"" + c.text + "\" at " +
           std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.cx) + "x" + std::to_string(c.cy) +
           " style " + std::to_string(c.style);
}

// `window`: the open dialog's window of the instance.
inline void ExpectDialogResource(ICtsPlugInRenderer* instance, const std::function<HWND()>& window,
                                 const DialogHeader& header, const std::vector<DialogControl>& expected) {
    qnwin::Reset();
    ASSERT_EQ(instance->OpenSettingsDialog(nullptr), S_OK);
    const DialogTemplate* t = AfxFindDialogTemplate(13000);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, header.caption);
    EXPECT_EQ(t->font, "MS Shell Dlg");
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->cx, header.cx);
    EXPECT_EQ(t->cy, header.cy);
    std::vector<std::string> want, have;
    for (const DialogControl& c : expected) want.push_back(DescribeControl(c));
    for (const ControlTemplate& c : t->controls)
        have.push_back(DescribeControl({c.id, c.kind, c.text, c.x, c.y, c.cx, c.cy, c.style & ~(WS_TABSTOP | WS_GROUP), nullptr}));
    EXPECT_EQ(have, want);

    // On a Japanese system the dialog shows the Japanese texts; the others stay English.
    instance->CloseSettingsDialog();
    qnwin::GetSettings().uiLanguage = 0x0411;
    ASSERT_EQ(instance->OpenSettingsDialog(nullptr), S_OK);
    for (const DialogControl& c : expected) {
        // Controls without an id, and those the dialog fills from the record.
        if (c.id == IDC_STATIC || c.kind == ControlKind::Edit || c.text == "min" || c.text == "max") continue;
        EXPECT_EQ(qnwin::DescribeWindow(GetDlgItem(window(), c.id))->state.text, c.japanese ? c.japanese : c.text) << c.id;
    }
    instance->CloseSettingsDialog();
    qnwin::Reset();
}
