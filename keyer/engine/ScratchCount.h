// Element counts of scratch images, computed wide.
#pragma once
#include <cstdint>

#if defined(QN_ENGINE_HEAP_SCRATCH)
#include <new>
#else
#include "AE_Basic.h"
#endif

// The holders take a 32-bit element count; an image whose count does not fit
// is more memory than can be given, so it fails as running out of memory (the
// host's code 4, or the heap's exception in the heap-backed build) instead of
// wrapping round to a short buffer.
inline uint32_t ScratchCount(uint64_t a, uint64_t b, uint64_t c = 1) {
    const uint64_t n = a * b * c;  // each factor is at most 65535 × 4
    if (n > UINT32_MAX) {
#if defined(QN_ENGINE_HEAP_SCRATCH)
        throw std::bad_alloc();
#else
        throw static_cast<A_long>(PF_Err_OUT_OF_MEMORY);
#endif
    }
    return static_cast<uint32_t>(n);
}
