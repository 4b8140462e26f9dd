// Scratch memory of the key passes, taken from the host's handle services.
//
// The engine sees only pixel pointers and a parameter block, so it reaches the
// host through one pointer, s_pCurrentInData, which the render sets to the
// frame's input data before it calls a key driver. The pointer is per thread:
// renders on two threads at once each key with their own host's memory.
//
// A holder is declared in a pass, filled with Take() and emptied with
// Release(); its destructor releases too, so holders taken before an exception
// are released in reverse order of declaration (last taken first).
#pragma once
#include "AE_EffectSuites.h"
#include "SuiteHandler.h"

#include <cstdint>
#include <memory>

extern thread_local PF_InData* s_pCurrentInData;

template <class T>
class CAETemp {
public:
    CAETemp() = default;
    ~CAETemp() {
        try {
            Release();
        } catch (...) {
            // A destructor cannot report; the handle is the host's to reclaim.
        }
    }
    CAETemp(const CAETemp&) = delete;
    CAETemp& operator=(const CAETemp&) = delete;

    // Takes `count` elements of host memory (count × sizeof(T) bytes) and returns
    // them, or null for a count of 0, which takes nothing. Throws the code
    // 516 (as A_long) when the host gives no handle suite, 4 when it gives no memory.
    T* Take(uint32_t count);

    // Disposes of the handle and forgets the suites. Throws 516 when the handle
    // suite cannot be acquired to dispose of it.
    void Release();

    T* Data() const { return m_pData; }
    uint32_t Size() const { return m_nSize; }  // in elements

private:
    std::unique_ptr<SuiteHandler> m_pHandler;
    PF_Handle m_hMem = nullptr;
    uint32_t m_nSize = 0;
    T* m_pData = nullptr;
};

using CAETempBYTE = CAETemp<uint8_t>;
using CAETempWORD = CAETemp<uint16_t>;

extern template class CAETemp<uint8_t>;
extern template class CAETemp<uint16_t>;
extern template class CAETemp<int32_t>;
