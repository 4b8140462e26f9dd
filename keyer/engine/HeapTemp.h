// Scratch memory of the key passes from the process heap, for builds that key
// without a host to take memory from (the EDIUS filter). A holder owns its
// bytes alone and nothing is shared between holders, so frames may be keyed on
// several threads at once.
#pragma once
#include <cstdint>
#include <memory>

template <class T>
class HeapTemp {
public:
    HeapTemp() = default;
    HeapTemp(const HeapTemp&) = delete;
    HeapTemp& operator=(const HeapTemp&) = delete;

    // Takes `count` elements from the heap, not cleared, and returns them, or
    // null for a count of 0, which takes nothing. An exhausted heap throws
    // std::bad_alloc (the key drivers' result 3).
    T* Take(uint32_t count) {
        Release();
        if (count == 0) return nullptr;
        m_pData = std::make_unique_for_overwrite<T[]>(count);
        m_nSize = count;
        return m_pData.get();
    }
    // Frees the elements; taking again is allowed.
    void Release() {
        m_pData.reset();
        m_nSize = 0;
    }

    T* Data() const { return m_pData.get(); }
    uint32_t Size() const { return m_nSize; }  // in elements

private:
    uint32_t m_nSize = 0;
    std::unique_ptr<T[]> m_pData;
};

using TempBYTE = HeapTemp<uint8_t>;
using TempWORD = HeapTemp<uint16_t>;
