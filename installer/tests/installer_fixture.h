// A machine under a temporary root for the installer's tests, with helpers to open the
// installer dialog on it and look at what it did.
#pragma once

#include "QuendrelManagerDlg.h"
#include "afx_driver.h"
#include "demo_machine.h"
#include "install_path_record.h"
#include "temp_root.h"
#include "win_api.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class InstallerTest : public ::testing::Test {
protected:
    qnwin::testing::TempRoot root;

    void SetUp() override {
        qnmfc::ResetFramework();
    }
    void TearDown() override {
        // Every key the installer opens is closed again.
        EXPECT_EQ(qnwin::OpenKeyCount(), 0u);
        qnmfc::ResetFramework();
    }

    static std::unique_ptr<CQuendrelManagerDlg> OpenDialog() {
        auto dialog = std::make_unique<CQuendrelManagerDlg>();
        EXPECT_TRUE(dialog->Create());
        return dialog;
    }
    static std::string Text(const CDialog& dialog, int id) { return dialog.FindControl(id)->text; }
    static bool Enabled(const CDialog& dialog, int id) { return dialog.FindControl(id)->enabled; }

    // Texts of the message boxes shown since the last call.
    static std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        for (const auto& box : qnwin::MessageBoxes()) texts.push_back(box.text);
        qnwin::ClearMessageBoxes();
        return texts;
    }

    // The raw stored record, as the registry holds it in the 64-bit view.
    static std::optional<std::string> StoredRecord(const char* valueName) {
        auto v = qnwin::GetValue(qnwin::View::Bits64, kInstallPathKey, valueName);
        if (!v) return std::nullopt;
        EXPECT_EQ(v->type, REG_SZ);
        return v->data;
    }

    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static std::string Shipped(const std::string& set, const std::string& file) {
        return demo::ShippedContents("plugin\\" + set + "\\" + file);
    }
};
