// The channel types of the hosts' worlds and their 8-bit equivalents, so that
// one routine serves every depth.
#pragma once
#include "MatteTypes.h"

#include <cstdint>

template <class T>
struct MatteChannel;

template <>
struct MatteChannel<uint8_t> {
    static uint8_t ToByte(uint8_t v) { return v; }
    static uint8_t FromByte(uint8_t v) { return v; }
};

// 16-bit worlds run 0..32768.
template <>
struct MatteChannel<uint16_t> {
    static constexpr uint32_t kMax = 32768;
    // 32768 (and anything above, which a world should not hold) is 255; below it the top 8 of 15 bits.
    static uint8_t ToByte(uint16_t v) { return v >= kMax ? 255 : static_cast<uint8_t>(v >> 7); }
    // The 8-bit range spread over 0..32768, so that 255 is opaque again.
    static uint16_t FromByte(uint8_t v) { return static_cast<uint16_t>((v * kMax + 127) / 255); }
};

template <>
struct MatteChannel<float> {
    static uint8_t ToByte(float v) { return UnitToByte(v); }
};
