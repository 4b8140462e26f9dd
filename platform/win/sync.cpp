// Critical sections on the standard library's recursive mutex.
#include "win_sync.h"

#include <mutex>

namespace {
// Backs each CRITICAL_SECTION with a heap-allocated std::recursive_mutex stored in impl, so one
// thread may enter a section it already holds. Initialize creates the mutex, Enter and Leave lock
// and unlock it, and Delete frees it and clears impl.
std::recursive_mutex& Impl(CRITICAL_SECTION* section) { return *static_cast<std::recursive_mutex*>(section->impl); }
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { section->impl = new std::recursive_mutex; }

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { Impl(section).lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { Impl(section).unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete static_cast<std::recursive_mutex*>(section->impl);
    section->impl = nullptr;
}
