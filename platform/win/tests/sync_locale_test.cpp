#include "win_api.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CriticalSection, ExcludesOtherThreadsAndNests) {
    CRITICAL_SECTION cs;
    const long before = qnwin::LiveCriticalSections();
    InitializeCriticalSection(&cs);
    EXPECT_EQ(qnwin::LiveCriticalSections(), before + 1);

    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner may enter again
    BOOL otherGotIt = TRUE;
    // The probe runs on another thread because the owning thread would just enter again.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    EXPECT_EQ(otherGotIt, FALSE);
    LeaveCriticalSection(&cs);
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    // It was entered twice, so one Leave still leaves it owned.
    EXPECT_EQ(otherGotIt, FALSE);  // still held once
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&cs);
        if (otherGotIt) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGotIt, TRUE);

    DeleteCriticalSection(&cs);
    EXPECT_EQ(qnwin::LiveCriticalSections(), before);
}

TEST(SystemLocale, FollowsTheSettings) {
    qnwin::Reset();
    EXPECT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetSystemDefaultLCID())), LANG_ENGLISH);
    qnwin::GetSettings().systemLocale = LOCALE_JA_JP;
    EXPECT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetSystemDefaultLCID())), LANG_JAPANESE);
    // Restores the settings so later tests do not inherit the Japanese locale.
    qnwin::Reset();
}

}  // namespace
