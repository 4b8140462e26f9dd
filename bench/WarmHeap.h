// The stand-in host takes every scratch handle fresh from the C heap, which
// hands frame-sized blocks back to the system on release. Benchmarks keep them
// in the heap, as a host's memory pool would, so that their figures show the
// passes rather than the page faults of mapping the same memory for every
// frame. Call once before the first frame.
#pragma once
#include <malloc.h>

inline void KeepFreedMemoryInTheHeap() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}
