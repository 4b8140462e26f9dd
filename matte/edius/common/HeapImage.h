// A working image or buffer from the process heap, freed when the holder ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

class HeapBytes {
public:
    HeapBytes() = default;
    ~HeapBytes() { std::free(p_); }
    HeapBytes(const HeapBytes&) = delete;
    HeapBytes& operator=(const HeapBytes&) = delete;

    // Frees what is held and takes `bytes` bytes (not cleared); false when the heap has none.
    bool Allocate(std::size_t bytes) {
        Release();
        p_ = static_cast<std::uint8_t*>(std::malloc(bytes ? bytes : 1));
        return p_ != nullptr;
    }
    void Release() { std::free(std::exchange(p_, nullptr)); }
    std::uint8_t* Data() const { return p_; }

private:
    std::uint8_t* p_ = nullptr;
};
