// A filter file loaded by the host, one instance, and its settings dialog open and
// shown: the ground of the dialog tests. At the end every window, hook, copied
// cursor and host object must be given back.
#pragma once
#include "EdiusDialogDriver.h"
#include "EdiusInstance.h"
#include "win_system.h"

#include <gtest/gtest.h>

#include <memory>

template <class Record>
class EdiusDialogFixture : public ::testing::Test {
protected:
    explicit EdiusDialogFixture(const char* filterPath) : path_(filterPath) {}

    void SetUp() override {
        qnwin::Reset();
        baseline_ = EdiusHost::LiveObjects();
        ASSERT_TRUE(host.Load(path_)) << host.Error();
        instance = FilterInstance(host, nullptr);
        ASSERT_TRUE(instance);
        driver = std::make_unique<EdiusDialogDriver>(host, instance.Get());
        ASSERT_EQ(driver->Open(), S_OK);
        host.ClearEvents();
    }
    void TearDown() override {
        driver.reset();
        instance.Reset();
        host.Unload();
        EXPECT_EQ(host.CanUnloadAnswer(), S_OK);
        EXPECT_EQ(EdiusHost::LiveObjects(), baseline_);
        EXPECT_EQ(qnwin::LiveWindows(), 0u);
        EXPECT_EQ(qnwin::HookCount(), 0u);
        EXPECT_EQ(qnwin::LiveCursors(), 0u);
    }

    // The working record, as the host takes it.
    Record Working() {
        EXPECT_EQ(instance->ApplyDialogParameters(), E_NOTIMPL);
        return RecordOf<Record>(instance.Save());
    }
    // The notifications and picks the host heard since the last call.
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const auto& e : host.Events())
            if (e.what == "notify" || e.what == "closed" || e.what == "pick") out.push_back(e.what + " " + e.detail);
        host.ClearEvents();
        return out;
    }
    QnWindowState State(int id) { return qnwin::DescribeWindow(driver->Control(id))->state; }

    EdiusHost host;
    FilterInstance instance;
    std::unique_ptr<EdiusDialogDriver> driver;

private:
    const char* path_;
    int baseline_ = 0;
};
