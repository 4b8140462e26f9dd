// The key across pixels four at a time (SSE2, which every x86-64 has), and
// the choice of the widest lane code the processor runs.
//
// Dispatch: the engine is built for the x86-64 baseline (SSE2); the AVX2
// and the AVX-512 lane code are source files of their own built for those
// instruction sets (KeyLanesAvx2.cpp, KeyLanesAvx512.cpp), each called only
// where the processor and the operating system report it, asked once. None
// of the files lets the compiler contract a multiply and an add: the lanes
// round as the scalar key does.
#include "CpuFeatures.h"
#include "KeyLanesStep.h"

#include <atomic>

namespace qnkey {

namespace lanes {
size_t KeySse2(const LaneFrame& f, const uint8_t* src, uint8_t* dst, const uint8_t* plate, size_t n, uint32_t* rest) {
    return LaneKey<4>::Run(f, src, dst, plate, n, rest);
}
size_t KeySse2(const LaneFrame& f, const uint16_t* src, uint16_t* dst, const uint16_t* plate, size_t n,
               uint32_t* rest) {
    return LaneKey<4>::Run(f, src, dst, plate, n, rest);
}
}  // namespace lanes

namespace {

std::atomic<LanePath> g_path{LanePath::Widest};

template <class T>
[[gnu::always_inline]] inline size_t Key(const LaneFrame& f, const T* src, T* dst, const T* plate, size_t n, uint32_t* rest) {
    switch (g_path.load(std::memory_order_relaxed)) {
        case LanePath::Widest:
            if (HasAvx512()) return lanes::KeyAvx512(f, src, dst, plate, n, rest);
            [[fallthrough]];
        case LanePath::Avx2:
            if (HasAvx2()) return lanes::KeyAvx2(f, src, dst, plate, n, rest);
            return lanes::KeySse2(f, src, dst, plate, n, rest);
        case LanePath::Sse2:
            return lanes::KeySse2(f, src, dst, plate, n, rest);
        case LanePath::Scalar:
            break;
    }
    for (size_t i = 0; i < n; ++i) rest[i] = static_cast<uint32_t>(i);
    return n;
}

}  // namespace

void UseLanePath(LanePath path) { g_path.store(path, std::memory_order_relaxed); }

size_t KeyAcrossPixels(const LaneFrame& f, const uint8_t* src, uint8_t* dst, const uint8_t* plate, size_t n,
                       uint32_t* rest) {
    return Key(f, src, dst, plate, n, rest);
}
size_t KeyAcrossPixels(const LaneFrame& f, const uint16_t* src, uint16_t* dst, const uint16_t* plate, size_t n,
                       uint32_t* rest) {
    return Key(f, src, dst, plate, n, rest);
}

}  // namespace qnkey
