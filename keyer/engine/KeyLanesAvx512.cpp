// The key across pixels sixteen at a time; built for AVX-512 (F, DQ, BW,
// VL) and called only where the processor has it (see KeyLanes.cpp).
#include "KeyLanesStep.h"

namespace qnkey::lanes {
size_t KeyAvx512(const LaneFrame& f, const uint8_t* src, uint8_t* dst, const uint8_t* plate, size_t n,
                 uint32_t* rest) {
    return LaneKey<16>::Run(f, src, dst, plate, n, rest);
}
size_t KeyAvx512(const LaneFrame& f, const uint16_t* src, uint16_t* dst, const uint16_t* plate, size_t n,
                 uint32_t* rest) {
    return LaneKey<16>::Run(f, src, dst, plate, n, rest);
}
}  // namespace qnkey::lanes
