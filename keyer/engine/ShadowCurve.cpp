/*
 * Builds the shadow curve, a lookup table that raises each alpha to a power. The heap-memory build
 * makes a fresh 16-bit curve on every call. Otherwise up to kKeptShadowCurves curves are kept in a
 * process-wide table under one mutex, and each lookup stamps its slot from a shared counter. A
 * miss builds the curve outside the lock and fills the slot with the smallest stamp.
 */
#include "ShadowCurve.h"

#include <cmath>

#if !defined(QN_ENGINE_HEAP_SCRATCH)
#include <array>
#include <mutex>
#endif

ShadowCurve MakeShadowCurve(uint16_t nShadow, int maxValue) {
    const float shadow = nShadow * 0.01f;
    const float top = static_cast<float>(maxValue);
    ShadowCurve curve(static_cast<size_t>(maxValue) + 2);
    for (int i = 0; i <= maxValue; ++i) {
        // For example, maxValue 255, nShadow 50 and i 64 give exponent 1.5, so 255 × 0.251^1.5 ≈
        // 32.06, plus 0.499, truncated to 32.
        int v = static_cast<int>(top * std::pow(static_cast<float>(i) / top, 2.0f - shadow) + 0.499f);
        if (v > maxValue - 1) v = maxValue;
        if (v < 0) v = 0;
        curve[i] = static_cast<uint16_t>(v);
    }
    curve[static_cast<size_t>(maxValue) + 1] = curve[maxValue];
    return curve;
}

#if defined(QN_ENGINE_HEAP_SCRATCH)

std::shared_ptr<const ShadowCurve> ShadowCurve16(uint16_t nShadow) {
    return std::make_shared<const ShadowCurve>(MakeShadowCurve(nShadow, 65535));
}

#else

namespace {

struct KeptCurve {
    uint16_t shadow = 0;
    uint64_t used = 0;  // when last asked for; 0: the slot is empty
    std::shared_ptr<const ShadowCurve> curve;
};

std::mutex g_keptLock;
std::array<KeptCurve, kKeptShadowCurves> g_kept;
// Stamps start at 1, so a stamp of 0 can only mean an empty slot.
uint64_t g_asked = 0;

}  // namespace

std::shared_ptr<const ShadowCurve> ShadowCurve16(uint16_t nShadow) {
    {
        const std::lock_guard<std::mutex> lock(g_keptLock);
        for (KeptCurve& k : g_kept)
            if (k.used && k.shadow == nShadow) {
                k.used = ++g_asked;
                return k.curve;
            }
    }
    // Made outside the lock: other threads keep keying meanwhile. Two threads
    // that miss together make the same curve twice, and one is kept.
    auto curve = std::make_shared<const ShadowCurve>(MakeShadowCurve(nShadow, 65535));
    const std::lock_guard<std::mutex> lock(g_keptLock);
    KeptCurve* slot = &g_kept[0];
    for (KeptCurve& k : g_kept) {
        if (k.used && k.shadow == nShadow) {
            k.used = ++g_asked;
            return k.curve;
        }
        // Empty slots have stamp 0 and are taken before any kept curve is given up; on a tie the
        // earliest slot wins.
        if (k.used < slot->used) slot = &k;
    }
    *slot = {nShadow, ++g_asked, curve};
    return curve;
}

#endif
