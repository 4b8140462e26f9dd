// What the processor offers beyond the build's SSE2 baseline, asked once.
// The engine's passes choose their vector code from it at run time.
#pragma once

namespace qnkey {

inline bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The AVX-512 subsets the key lanes are built for (KeyLanesAvx512.cpp).
inline bool HasAvx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }();
    return has;
}

}  // namespace qnkey
