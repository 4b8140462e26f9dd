// The one seam through which the key passes take their scratch memory.
//
// The rule: every buffer whose size follows an image (a frame, a field, a
// plate or one of their planes, the resampler's intermediate rows) is an
// EngineTemp holder, declared in the pass that uses it, filled with Take()
// and emptied with Release() before the pass returns (the destructor releases
// too, so an exception releases in reverse order of declaration). Work arrays
// bounded by one row or column, by the plate's fixed largest size, or of a
// fixed size (running sums, resampler taps and channel planes, the enlarged
// plate's row, reciprocals, the plate fill's marks and new values, the shadow
// curve and mask-blur tables of 256 or 65536 entries, the per-pixel key's
// colour table) are ordinary std::vectors. The 16-bit shadow curves the
// host-memory build keeps between calls (ShadowCurve.h) are no scratch.
//
// Two policies, chosen once per build:
// - host memory (default, the Adobe plug-ins): CAETemp, through the host's
//   handle suite reached by s_pCurrentInData. Running out of memory throws
//   the host's code 4, a missing suite 516, both as A_long; the drivers
//   report either as result 1.
// - heap memory (QN_ENGINE_HEAP_SCRATCH, the EDIUS filter): HeapTemp
//   (TempBYTE, TempWORD). Running out of memory throws std::bad_alloc; the
//   drivers report it as result 3. No process-wide state: re-entrant.
#pragma once
#include <concepts>
#include <cstdint>

#if defined(QN_ENGINE_HEAP_SCRATCH)
#include "HeapTemp.h"
#include <new>
#else
#include "AETemp.h"
#endif

// What a pass asks of a scratch holder.
template <class H, class T>
concept ScratchHolder = requires(H h, const H c, uint32_t n) {
    { h.Take(n) } -> std::same_as<T*>;
    h.Release();
    { c.Data() } -> std::same_as<T*>;
    { c.Size() } -> std::same_as<uint32_t>;
};

#if defined(QN_ENGINE_HEAP_SCRATCH)
struct EngineScratch {
    template <class T>
    using Temp = HeapTemp<T>;
    [[noreturn]] static void OutOfMemory() { throw std::bad_alloc(); }
};
#else
struct EngineScratch {
    template <class T>
    using Temp = CAETemp<T>;
    [[noreturn]] static void OutOfMemory() { throw static_cast<A_long>(PF_Err_OUT_OF_MEMORY); }
};
#endif

template <class T>
using EngineTemp = EngineScratch::Temp<T>;
static_assert(ScratchHolder<EngineTemp<uint8_t>, uint8_t> && ScratchHolder<EngineTemp<uint16_t>, uint16_t> &&
              ScratchHolder<EngineTemp<int32_t>, int32_t>);

// The element count of a scratch image, computed wide: the holders take a
// 32-bit count, and an image whose count does not fit is more memory than
// can be given, so it fails as running out of memory instead of wrapping
// round to a short buffer.
inline uint32_t ScratchCount(uint64_t a, uint64_t b, uint64_t c = 1) {
    const uint64_t n = a * b * c;  // each factor is at most 65535 × 4
    if (n > UINT32_MAX) EngineScratch::OutOfMemory();
    return static_cast<uint32_t>(n);
}
