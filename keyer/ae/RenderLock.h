// The keyers' render lock: one per loaded plug-in, taken by every Premiere Pro
// frame that may use the GPU, so that the device buffers and the GPU flags of
// the global data change for one frame at a time.
#pragma once
#include "win_sync.h"

class CRenderLock {
public:
    // Clears bInitialized and arranges for the critical section to be deleted
    // when the process (or the plug-in) goes away.
    CRenderLock();
    CRenderLock(const CRenderLock&) = delete;
    CRenderLock& operator=(const CRenderLock&) = delete;

    // Initialises the critical section. Every Premiere Pro global set-up calls
    // it; only the first initialises, so a section a render may hold is never
    // initialised over.
    void Init();
    void Enter();
    void Leave();

    bool bInitialized;
    CRITICAL_SECTION cs;
};

extern CRenderLock g_RenderLock;

// Held by one render: leaves the section at the end of its scope when it entered it.
class CRenderLockScope {
public:
    CRenderLockScope() = default;
    ~CRenderLockScope() { Leave(); }
    CRenderLockScope(const CRenderLockScope&) = delete;
    CRenderLockScope& operator=(const CRenderLockScope&) = delete;

    void Enter(CRenderLock* lock);
    void Leave();

    bool bLocked = false;
    CRenderLock* pLock = nullptr;
};
