/*
 * Tests the host-backed scratch buffers against a fake host. Before each test, the fixture points
 * s_pCurrentInData at that host. After each test it checks that no handle was leaked or disposed
 * twice and no suite is still held. CodeOf turns a thrown host code into a return value, so the
 * cases can compare codes. The cases cover zero-size takes, word sizing, release order when a pass
 * throws, and the codes thrown when the host fails.
 */
#include "AETemp.h"
#include "AeHost.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class AETempTest : public ::testing::Test {
protected:
    void SetUp() override { s_pCurrentInData = &host.InData(); }
    void TearDown() override {
        EXPECT_EQ(host.LiveHandles(), 0u) << "leaked host handles";
        EXPECT_EQ(host.DoubleDisposals(), 0u);
        EXPECT_EQ(host.SuitesHeld(), 0);
        s_pCurrentInData = nullptr;
    }
    AeHost host;
};

// Returns the A_long that f throws, or 0 if f returns; any other exception type passes through.
A_long CodeOf(auto&& f) {
    try {
        f();
    } catch (A_long code) {
        return code;
    }
    return 0;
}

TEST_F(AETempTest, ZeroSizeTakesNothing) {
    CAETempBYTE t;
    EXPECT_EQ(t.Take(0), nullptr);
    EXPECT_EQ(host.HandlesMade(), 0u);
    t.Release();
    EXPECT_TRUE(host.Disposals().empty());

    // Nothing to take needs no host at all; anything more does.
    s_pCurrentInData = nullptr;
    EXPECT_EQ(t.Take(0), nullptr);
    // With no current in-data, even one element throws 516 instead of returning null.
    EXPECT_EQ(CodeOf([&] { t.Take(1); }), 516);
}

TEST_F(AETempTest, WordBufferTakesTwoBytesPerWord) {
    CAETempWORD t;
    uint16_t* p = t.Take(10);
    ASSERT_NE(p, nullptr);
    p[9] = 0xFFFF;
    // Ten words take 10 × 2 = 20 bytes of host memory.
    EXPECT_EQ(host.LiveBytes(), 20u);
    EXPECT_EQ(t.Size(), 10u);
    t.Release();
    EXPECT_EQ(t.Data(), nullptr);
}

TEST_F(AETempTest, ThrowingPassReleasesBothLastTakenFirst) {
    EXPECT_THROW(
        {
            CAETempBYTE a;
            CAETempWORD b;
            a.Take(16);  // 16 bytes
            b.Take(16);  // 32 bytes
            throw std::runtime_error("pass failed");
        },
        std::runtime_error);
    // Locals are destroyed in reverse order, so b's 32-byte handle is disposed before a's 16-byte
    // one.
    ASSERT_EQ(host.Disposals().size(), 2u);
    EXPECT_EQ(host.Disposals()[0].size, 32u);
    EXPECT_EQ(host.Disposals()[1].size, 16u);
}

TEST_F(AETempTest, FailuresThrowTheHostCodes) {
    struct Case {
        const char* what;
        void (*arrange)(AeHost&);
        A_long code;
    } cases[] = {
        {"no suite access", [](AeHost& h) { h.RemoveSuiteAccess(); }, 516},
        {"no handle suite", [](AeHost& h) { h.RemoveSuite(kPFHandleSuite, kPFHandleSuiteVersion2); }, 516},
        {"lock fails", [](AeHost& h) { h.FailNthLock(1); }, 4},
        {"no handle", [](AeHost& h) { h.FailNthNewHandle(1); }, 4},
    };
    for (const Case& c : cases) {
        AeHost local;
        s_pCurrentInData = &local.InData();
        c.arrange(local);
        CAETempBYTE t;
        EXPECT_EQ(CodeOf([&] { t.Take(64); }), c.code) << c.what;
        // A Take that failed must leave nothing to release and no suite held.
        t.Release();
        EXPECT_EQ(local.LiveHandles(), 0u) << c.what;
        EXPECT_EQ(local.SuitesHeld(), 0) << c.what;
    }
    s_pCurrentInData = &host.InData();
}

}  // namespace
