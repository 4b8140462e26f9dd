// Device memory of the EDIUS keyer's GPU library. Nothing it allocates outlives
// a frame, so every free is made to happen: a free the runtime refuses is
// tried once more before it is given up, and the refusal is still reported.
#pragma once
#include "cuda_runtime.h"

#include <cstddef>

namespace edius_gpu {

// Allocate, and clear to 0 when asked; false leaves p null.
bool MallocLinear(void*& p, std::size_t bytes, bool clear);
// A w x h array of uchar4.
bool MallocArray(cudaArray*& a, std::size_t w, std::size_t h);
// Free and clear (null is no work); false when the runtime refused a free.
bool FreeLinear(void*& p);
bool FreeArray(cudaArray*& a);

// Device memory of one call, given back when the call ends. Release() gives
// it back early and says whether the runtime took it without complaint.
class ScopedLinear {
public:
    ScopedLinear() = default;
    ~ScopedLinear() { Release(); }
    ScopedLinear(const ScopedLinear&) = delete;
    ScopedLinear& operator=(const ScopedLinear&) = delete;
    bool Make(std::size_t bytes) { return MallocLinear(p_, bytes, false); }
    uchar4* get() const { return static_cast<uchar4*>(p_); }
    bool Release() { return FreeLinear(p_); }

private:
    void* p_ = nullptr;
};

class ScopedArray {
public:
    ScopedArray() = default;
    ~ScopedArray() { Release(); }
    ScopedArray(const ScopedArray&) = delete;
    ScopedArray& operator=(const ScopedArray&) = delete;
    bool Make(std::size_t w, std::size_t h) { return MallocArray(a_, w, h); }
    cudaArray* get() const { return a_; }
    bool Release() { return FreeArray(a_); }

private:
    cudaArray* a_ = nullptr;
};

// Bytes of h rows of w pixels, each row rounded up to 64 bytes.
inline std::size_t RowsOf64(int w, int h) {
    const std::size_t row = (static_cast<std::size_t>(w > 0 ? w : 0) * 4 + 63) / 64 * 64;
    return row * static_cast<std::size_t>(h > 0 ? h : 0);
}

}  // namespace edius_gpu
