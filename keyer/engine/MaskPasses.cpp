#include "MaskPasses.h"

#include "BoxBlur.h"
#include "EngineScratch.h"
#include "KeyParams.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// The new alpha of row `mid`'s interior: lowered to the neighbours' minimum
// plus the threshold where that is below it. One loop per neighbourhood, so
// that each vectorises.
template <bool kEight, class T>
void ContractRow(const T* up, const T* mid, const T* down, int w, int threshold, T* next) {
    for (int x = 1; x < w - 1; ++x) {
        T m = std::min(std::min(up[x], down[x]), std::min(mid[x - 1], mid[x + 1]));
        if constexpr (kEight)
            m = std::min(m, std::min(std::min(up[x - 1], up[x + 1]), std::min(down[x - 1], down[x + 1])));
        next[x] = static_cast<T>(std::min<int>(mid[x], std::max(m + threshold, 0)));
    }
}

}  // namespace

template <class T>
void ContractMatte(int w, int h, T* image, int threshold, Neighbours neighbours) {
    if (!image || w < 3 || h < 3) return;
    const bool eight = neighbours == Neighbours::Eight;
    // Any threshold beyond the depth's range acts as that range, and a minimum
    // plus a negative threshold stops at 0: nothing wraps.
    constexpr int kMax = std::numeric_limits<T>::max();
    threshold = std::clamp(threshold, -kMax, kMax);
    // Every minimum is taken from the alpha as it was before the pass.
    EngineTemp<T> buf;
    T* alpha = buf.Take(ScratchCount(w, h));
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; ++i) alpha[i] = image[i * 4 + 3];
    // A row's new alpha is worked out in a plane of its own, where the loop
    // vectorises, and then put back into the image.
    std::vector<T> next(static_cast<size_t>(w));
    for (int y = 1; y < h - 1; ++y) {
        const T* up = alpha + static_cast<size_t>(y - 1) * w;
        const T* mid = up + w;
        const T* down = mid + w;
        if (eight) ContractRow<true>(up, mid, down, w, threshold, next.data());
        else ContractRow<false>(up, mid, down, w, threshold, next.data());
        T* out = image + static_cast<size_t>(y) * w * 4;
        for (int x = 1; x < w - 1; ++x) out[x * 4 + 3] = next[x];
    }
}

// A negative radius is left to the caller (the named passes return 0 for it).
template <class T>
void BlurMatte(int w, int h, T* image, int radius, int value, int threshold) {
    if (!image || w <= 0 || h <= 0 || radius < 0) return;
    constexpr int kMax = std::numeric_limits<T>::max();
    constexpr float fMax = static_cast<float>(kMax);
    EngineTemp<T> buf;
    T* plane = buf.Take(ScratchCount(w, h));
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; ++i) plane[i] = static_cast<T>(kMax - image[i * 4 + 3]);
    BlurPlane(w, h, plane, static_cast<float>(radius), 1.0f);

    // The mix of alpha a with the plane value d:
    //   grown(d)  the blurred transparency grown to 4 d² / max, so half-way
    //             values reach full (0 and max stay);
    //   keep(d)   (1 − (v / 100) × grown / max) × max;
    // the reduction of alpha a is then a − T − keep(d) × (a / max), that is
    // a × (v / 100) × (grown / max) − T.
    const float v = static_cast<float>(value), t = static_cast<float>(threshold);
    auto keep = [&](T d) {
        const float fd = d;
        const float grown =
            d != 0 && d != kMax ? static_cast<float>(std::min(kMax, static_cast<int>(4.0f * fd * fd / fMax))) : fd;
        return (1.0f - (v / 100.0f) * grown / fMax) * fMax;
    };
    auto mix = [&](T alpha, float keepD) {
        const float a = alpha;
        const float r = a - t - keepD * (a / fMax);
        return static_cast<T>(static_cast<int>(Limited(a + 0.499f - AtLeast(r, 0.0f), 0.0f, fMax)));
    };
    if constexpr (sizeof(T) == 1) {
        // 8 bits: every pair of plane value and alpha mixed once, 64 K entries.
        std::vector<T> mixed(static_cast<size_t>(kMax + 1) * (kMax + 1));
        for (int d = 0; d <= kMax; ++d) {
            const float k = keep(static_cast<T>(d));
            for (int a = 0; a <= kMax; ++a) mixed[static_cast<size_t>(d) << 8 | a] = mix(static_cast<T>(a), k);
        }
        for (size_t i = 0; i < n; ++i) image[i * 4 + 3] = mixed[static_cast<size_t>(plane[i]) << 8 | image[i * 4 + 3]];
    } else {
        // 16 bits: keep(d) tabled once per call.
        std::vector<float> kept(kMax + 1);
        for (int d = 0; d <= kMax; ++d) kept[d] = keep(static_cast<T>(d));
        for (size_t i = 0; i < n; ++i) image[i * 4 + 3] = mix(image[i * 4 + 3], kept[plane[i]]);
    }
}

template void ContractMatte(int, int, uint8_t*, int, Neighbours);
template void ContractMatte(int, int, uint16_t*, int, Neighbours);
template void BlurMatte(int, int, uint8_t*, int, int, int);
template void BlurMatte(int, int, uint16_t*, int, int, int);

int CpuContractMask4_32bit(int nW, int nH, uint8_t* pImage, int nThreshold) {
    ContractMatte(nW, nH, pImage, nThreshold, Neighbours::Four);
    return Pass_Done;
}
int CpuContractMask8_32bit(int nW, int nH, uint8_t* pImage, int nThreshold) {
    ContractMatte(nW, nH, pImage, nThreshold, Neighbours::Eight);
    return Pass_Done;
}
int CpuContractMask4_64bit(int nW, int nH, uint16_t* pImage, int nThreshold) {
    ContractMatte(nW, nH, pImage, nThreshold, Neighbours::Four);
    return Pass_Done;
}
int CpuContractMask8_64bit(int nW, int nH, uint16_t* pImage, int nThreshold) {
    ContractMatte(nW, nH, pImage, nThreshold, Neighbours::Eight);
    return Pass_Done;
}
int CpuMaskBlur32bit(int nW, int nH, uint8_t* pImage, int nRadius, int nValue, int nThreshold) {
    if (nRadius < 0) return Pass_NotRun;
    BlurMatte(nW, nH, pImage, nRadius, nValue, nThreshold);
    return Pass_Done;
}
int CpuMaskBlur64bit(int nW, int nH, uint16_t* pImage, int nRadius, int nValue, int nThreshold) {
    if (nRadius < 0) return Pass_NotRun;
    BlurMatte(nW, nH, pImage, nRadius, nValue, nThreshold);
    return Pass_Done;
}
