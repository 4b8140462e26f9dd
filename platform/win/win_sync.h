// Critical sections: recursive locks owned by the thread that entered them.
#pragma once

#include "win_types.h"

struct CRITICAL_SECTION {
    void* impl = nullptr;  // the stand-in's lock, made by InitializeCriticalSection
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
// The spin count has no effect here; always TRUE.
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
