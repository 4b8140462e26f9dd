/*
 * A process-wide critical section for renders, deleted at exit only if Init ran, and a scope guard
 * that leaves only a section it entered.
 */
#include "RenderLock.h"

#include <cstdlib>

CRenderLock g_RenderLock;

namespace {
void DeleteRenderLock() {
    if (g_RenderLock.bInitialized) {
        DeleteCriticalSection(&g_RenderLock.cs);
        g_RenderLock.bInitialized = false;
    }
}
}  // namespace

CRenderLock::CRenderLock() : bInitialized(false) { std::atexit(&DeleteRenderLock); }

void CRenderLock::Init() {
    if (bInitialized) return;
    InitializeCriticalSection(&cs);
    bInitialized = true;
}

void CRenderLock::Enter() { EnterCriticalSection(&cs); }
void CRenderLock::Leave() { LeaveCriticalSection(&cs); }

void CRenderLockScope::Enter(CRenderLock* lock) {
    // An uninitialised lock is skipped and the render then runs unlocked; a second Enter on the
    // same scope does not nest.
    if (bLocked || !lock || !lock->bInitialized) return;
    lock->Enter();
    pLock = lock;
    bLocked = true;
}

void CRenderLockScope::Leave() {
    if (bLocked && pLock) pLock->Leave();
    bLocked = false;
    pLock = nullptr;
}
