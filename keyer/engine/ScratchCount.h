// Element counts of scratch images, computed wide.
#pragma once
#include "AE_Basic.h"

#include <cstdint>

// The holders take a 32-bit element count; an image whose count does not fit
// is more memory than the host can give, so it fails as out of host memory
// (code 4) instead of wrapping round to a short buffer.
inline uint32_t ScratchCount(uint64_t a, uint64_t b, uint64_t c = 1) {
    const uint64_t n = a * b * c;  // each factor is at most 65535 × 4
    if (n > UINT32_MAX) throw static_cast<A_long>(PF_Err_OUT_OF_MEMORY);
    return static_cast<uint32_t>(n);
}
