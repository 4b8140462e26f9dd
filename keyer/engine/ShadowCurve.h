// The shadow curve: alpha a on the depth's 0..max scale becomes
// max × (a / max)^(2 − shadow) + 0.499, truncated, values above max − 1 made
// max; and one entry more (the last again) for the key across pixels to read
// it 32 bits at a time.
//
// The 16-bit curve is 65537 entries and 65536 powers, a noticeable part of a
// frame's key. Where the engine may keep state between calls (the host-memory
// build) a few of those curves are kept for the life of the process, one per
// Shadow value lately asked for, and shared by every render thread. The
// heap-memory build (the EDIUS filter) promises no state that outlives a
// call and makes its curve every time; its 8-bit curve is 257 entries.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

using ShadowCurve = std::vector<uint16_t>;

// The curve for nShadow (0..99) on the 0..maxValue scale, made now.
ShadowCurve MakeShadowCurve(uint16_t nShadow, int maxValue);

// The 16-bit curve for nShadow (0..99): made once and kept (at most
// kKeptShadowCurves of them, the least lately asked for given up first) where
// the build allows it, else made now. Safe to call from several threads.
inline constexpr int kKeptShadowCurves = 4;
std::shared_ptr<const ShadowCurve> ShadowCurve16(uint16_t nShadow);
