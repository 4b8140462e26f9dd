// Critical sections and the system locale of the Windows stand-in.
#include "win_locale.h"
#include "win_state.h"
#include "win_sync.h"

#include <atomic>
#include <mutex>

namespace {
// Backs each CRITICAL_SECTION with a std::recursive_mutex stored in impl and counts live sections
// and successful entries for tests. Null sections and sections without impl are ignored instead of
// touched. Initialize and Delete move the live count up and down, and only Enter and a successful
// TryEnter raise the entry count.
std::atomic<long> g_liveSections{0};
// Counts entries only; leaving does not lower it, so it grows for as long as the program runs.
std::atomic<long> g_entries{0};
std::recursive_mutex* Lock(LPCRITICAL_SECTION section) { return static_cast<std::recursive_mutex*>(section->impl); }
}  // namespace

namespace qnwin {
long LiveCriticalSections() { return g_liveSections.load(); }
long CriticalSectionEntries() { return g_entries.load(); }
}  // namespace qnwin

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    if (!section) return;
    section->impl = new std::recursive_mutex;
    ++g_liveSections;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    // The spin count is ignored. FALSE is returned only for a null section.
    return section ? TRUE : FALSE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    if (!section || !section->impl) return;
    Lock(section)->lock();
    ++g_entries;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    // A section that is already deleted or was never initialised reports FALSE, just as a busy one
    // does.
    if (!section || !section->impl || !Lock(section)->try_lock()) return FALSE;
    ++g_entries;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    if (section && section->impl) Lock(section)->unlock();
}

// Clearing impl makes a second delete, and any later enter or leave, do nothing, so the live count
// drops only once.
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section || !section->impl) return;
    delete Lock(section);
    section->impl = nullptr;
    --g_liveSections;
}

LCID GetSystemDefaultLCID() { return qnwin::detail::TheState().settings.systemLocale; }
