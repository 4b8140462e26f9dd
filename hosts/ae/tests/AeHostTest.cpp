/*
 * Tests the host's handle suite and its bookkeeping. Handles are made, locked, written and
 * disposed through the suite taken from the host's basic suite, and the host's counters (live
 * handles, live bytes, double disposals, suites held) are checked after each step. Fault injection
 * fails chosen allocations or locks, a memory limit refuses an allocation, and a removed suite can
 * no longer be acquired. The SuiteHandler test checks three things: repeated acquires share one
 * pointer and one hold, a missing version throws 516, and leaving the handler's scope releases the
 * suite.
 */
#include "AeHost.h"
#include "SuiteHandler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const PF_HandleSuite2* HandleSuite(AeHost& host) {
    const void* s = nullptr;
    EXPECT_EQ(host.InData().pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &s), 0);
    return static_cast<const PF_HandleSuite2*>(s);
}

TEST(AeHost, HandlesOwnRealMemoryAndAreAccounted) {
    AeHost host;
    const PF_HandleSuite2* hs = HandleSuite(host);
    PF_Handle a = hs->host_new_handle(1000);
    PF_Handle b = hs->host_new_handle(24);
    ASSERT_TRUE(a && b);
    auto* pa = static_cast<unsigned char*>(hs->host_lock_handle(a));
    ASSERT_NE(pa, nullptr);
    std::memset(pa, 0xAB, 1000);  // the whole size is writable (the sanitizer run checks)
    hs->host_unlock_handle(a);
    EXPECT_EQ(host.LiveHandles(), 2u);
    // The two live handles hold 1000 + 24 = 1024 bytes.
    EXPECT_EQ(host.LiveBytes(), 1024u);
    hs->host_dispose_handle(a);
    // The second dispose of a is only counted as a double disposal; the live count drops just
    // once.
    hs->host_dispose_handle(a);
    EXPECT_EQ(host.DoubleDisposals(), 1u);
    EXPECT_EQ(host.LiveHandles(), 1u);  // b is leaked until disposed
    hs->host_dispose_handle(b);
    EXPECT_EQ(host.LiveHandles(), 0u);
    // Balances the single acquire made in HandleSuite, so SuitesHeld returns to zero.
    host.InData().pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    EXPECT_EQ(host.SuitesHeld(), 0);
}

TEST(AeHost, FaultInjection) {
    AeHost host;
    const PF_HandleSuite2* hs = HandleSuite(host);

    // Only the second allocation after this call fails, so the first and third calls below still
    // return handles.
    host.FailNthNewHandle(2);
    PF_Handle first = hs->host_new_handle(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(hs->host_new_handle(8), nullptr);
    PF_Handle third = hs->host_new_handle(8);
    EXPECT_NE(third, nullptr);

    // Only the next lock fails; locking the same handle again succeeds.
    host.FailNthLock(1);
    EXPECT_EQ(hs->host_lock_handle(first), nullptr);
    EXPECT_NE(hs->host_lock_handle(first), nullptr);

    host.SetMemoryLimit(20);
    EXPECT_EQ(hs->host_new_handle(8), nullptr);  // 16 live + 8 > 20
    hs->host_dispose_handle(first);
    hs->host_dispose_handle(third);
    EXPECT_EQ(host.LiveHandles(), 0u);

    // Once the suite is removed, the acquire returns nonzero and leaves the out pointer null.
    host.RemoveSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    const void* s = nullptr;
    EXPECT_NE(host.InData().pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &s), 0);
    EXPECT_EQ(s, nullptr);
}

TEST(SuiteHandler, CachesReleasesAndThrows516WhenMissing) {
    AeHost host;
    {
        SuiteHandler handler(host.InData().pica_basicP);
        auto* a = handler.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
        auto* b = handler.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
        // Two acquires of the same suite give one pointer and count as one hold on the host.
        EXPECT_EQ(a, b);
        EXPECT_EQ(host.SuitesHeld(), 1);
        try {
            handler.Acquire<PF_HandleSuite2>(kPFHandleSuite, 99);
            FAIL() << "a missing suite must throw";
        } catch (A_long code) {
            EXPECT_EQ(code, 516);
        }
    }
    // Leaving the block destroys the handler, which brings the held count back to zero.
    EXPECT_EQ(host.SuitesHeld(), 0);
}

}  // namespace
