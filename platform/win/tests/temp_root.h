// A fresh Windows stand-in machine under a temporary root, per test.
#pragma once

#include "win_standin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace qnwin::testing {

class TempRoot {
public:
    TempRoot() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info ? info->test_suite_name() : "suite") + "." + (info ? info->name() : "test");
        for (auto& c : name)
            if (c == '/') c = '_';
        m_path = std::filesystem::temp_directory_path() / ("qn-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(m_path);
        Reset();
        SetRoot(m_path);
    }
    ~TempRoot() {
        Reset();
        std::error_code ec;
        // Read-only files do not stop removal of their folder here.
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace qnwin::testing
