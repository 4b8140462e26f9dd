// A working image or buffer from the process heap, freed when the holder ends.
#pragma once

#include "win_system.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class HeapBytes {
public:
    HeapBytes() = default;
    ~HeapBytes() { Release(); }
    HeapBytes(const HeapBytes&) = delete;
    HeapBytes& operator=(const HeapBytes&) = delete;

    // Frees what is held and takes `bytes` bytes (not cleared); false when the heap has none.
    bool Allocate(std::size_t bytes) {
        Release();
        p_ = static_cast<std::uint8_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
        return p_ != nullptr;
    }
    void Release() {
        if (p_) HeapFree(GetProcessHeap(), 0, std::exchange(p_, nullptr));
    }
    std::uint8_t* Data() const { return p_; }

private:
    std::uint8_t* p_ = nullptr;
};
