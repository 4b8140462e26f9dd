#include "Resize.h"

#include "EngineScratch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// The taps of every destination index along one axis, in 16.16 fixed point.
struct AxisTaps {
    std::vector<int> first;   // 0-based source index of the first tap
    std::vector<int> count;
    std::vector<int> offset;  // into weights
    std::vector<int> weights;
};

double Sinc(double t) {
    const double pi = 4.0 * std::atan(1.0f);  // float π, as the plate was tuned with
    return std::sin(pi * t) / (pi * t);
}

double Kernel(double x, int kind, double lobes) {
    const double ax = std::fabs(x);
    if (ax < 2.220446049250313e-16) return 1.0;
    if (ax >= lobes) return 0.0;
    return (kind == 1 ? Sinc(0.85 * x) : Sinc(x)) * Sinc(x / lobes);
}

// Source size S into destination size D. Enlarging measures the kernel in
// source pixels; shrinking (or equal size) stretches it by S / D and measures
// it in destination pixels. The tap range of each index is sized from the
// rule itself, so a destination of size 1 needs no division by D − 1.
AxisTaps BuildTaps(int S, int D, int kind, int lobes) {
    AxisTaps t;
    t.first.resize(D);
    t.count.resize(D);
    t.offset.resize(D);
    const double A = lobes;
    const bool enlarge = S < D;
    const double support = enlarge ? A : A * S / D;
    std::vector<double> w;
    for (int i = 0; i < D; ++i) {
        const double c = (2.0 * i + 1.0) * S / (2.0 * D);
        const int lo = std::max(1, static_cast<int>(c + 1.5 - support));
        const int hi = std::min(S, static_cast<int>(c + support + 0.5));
        w.clear();
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j) {
            const double x = enlarge ? (j - 0.5) - c : ((j - 0.5) * D / S) - (i + 0.5);
            w.push_back(Kernel(x, kind, A));
            sum += w.back();
        }
        t.offset[i] = static_cast<int>(t.weights.size());
        if (w.empty() || sum == 0.0) {
            // No tap carries weight (no lobes at all): take the nearest source pixel.
            t.first[i] = std::clamp(static_cast<int>(c), 0, S - 1);
            t.count[i] = 1;
            t.weights.push_back(65536);
            continue;
        }
        t.first[i] = lo - 1;
        t.count[i] = static_cast<int>(w.size());
        for (double v : w) t.weights.push_back(static_cast<int>(v / sum * 65536.0));
    }
    return t;
}

// 16-bit values enter the 8-bit sums rounded: int(v / 257 + 0.5). v / 257 is
// never exactly halfway, so the integer form below is exact.
inline int Load(uint8_t v) { return v; }
inline int Load(uint16_t v) { return (2 * v + 257) / 514; }
template <class D>
D Store(int r) {
    if constexpr (sizeof(D) == 1) return static_cast<D>(r);
    else return static_cast<D>(r * 257);
}

}  // namespace

template <class S, class D>
void Resize(const S* pSrc, int sw, int sh, int srcRowBytes, D* pDst, int dw, int dh, int dstRowBytes, int kind,
            int lobes) {
    if (!pSrc || !pDst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const AxisTaps tx = BuildTaps(sw, dw, kind, lobes);
    const AxisTaps ty = BuildTaps(sh, dh, kind, lobes);

    // Rows: destination width × source height, three channels, before rounding.
    EngineTemp<int32_t> interBuf;
    int32_t* const inter = interBuf.Take(ScratchCount(dw, sh, 3));
    const auto* srcBytes = reinterpret_cast<const uint8_t*>(pSrc);
    for (int y = 0; y < sh; ++y) {
        const S* row = reinterpret_cast<const S*>(srcBytes + static_cast<size_t>(y) * srcRowBytes);
        int32_t* out = &inter[static_cast<size_t>(y) * dw * 3];
        for (int i = 0; i < dw; ++i) {
            const int* w = &tx.weights[tx.offset[i]];
            const S* p = row + static_cast<size_t>(tx.first[i]) * 4;
            int b = 0, g = 0, r = 0;
            for (int k = 0; k < tx.count[i]; ++k, p += 4) {
                b += w[k] * Load(p[0]);
                g += w[k] * Load(p[1]);
                r += w[k] * Load(p[2]);
            }
            out[i * 3 + 0] = b >> 16;
            out[i * 3 + 1] = g >> 16;
            out[i * 3 + 2] = r >> 16;
        }
    }

    // Columns, a whole destination row at a time.
    std::vector<int> acc(static_cast<size_t>(dw) * 3);
    auto* dstBytes = reinterpret_cast<uint8_t*>(pDst);
    for (int i = 0; i < dh; ++i) {
        std::fill(acc.begin(), acc.end(), 0);
        const int* w = &ty.weights[ty.offset[i]];
        for (int k = 0; k < ty.count[i]; ++k) {
            const int32_t* in = &inter[static_cast<size_t>(ty.first[i] + k) * dw * 3];
            for (size_t n = 0; n < acc.size(); ++n) acc[n] += w[k] * in[n];
        }
        D* row = reinterpret_cast<D*>(dstBytes + static_cast<size_t>(i) * dstRowBytes);
        for (int x = 0; x < dw; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int s = acc[x * 3 + c] + 32768;
                int v = s > 65535 ? s >> 16 : 0;
                if (v > 254) v = 255;
                row[x * 4 + c] = Store<D>(v);
            }
        }
    }
}

template void Resize(const uint8_t*, int, int, int, uint8_t*, int, int, int, int, int);
template void Resize(const uint16_t*, int, int, int, uint8_t*, int, int, int, int, int);
template void Resize(const uint8_t*, int, int, int, uint16_t*, int, int, int, int, int);

void CpuResize32bit(const uint8_t* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes, uint8_t* pDst, int nDstW,
                    int nDstH, int nDstRowBytes, int nKind, int nLobes) {
    Resize(pSrc, nSrcW, nSrcH, nSrcRowBytes, pDst, nDstW, nDstH, nDstRowBytes, nKind, nLobes);
}

void CpuResize64to32bit(const uint16_t* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes, uint8_t* pDst, int nDstW,
                        int nDstH, int nDstRowBytes, int nKind, int nLobes) {
    Resize(pSrc, nSrcW, nSrcH, nSrcRowBytes, pDst, nDstW, nDstH, nDstRowBytes, nKind, nLobes);
}

void CpuResize32to64bit(const uint8_t* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes, uint16_t* pDst, int nDstW,
                        int nDstH, int nDstRowBytes, int nKind, int nLobes) {
    Resize(pSrc, nSrcW, nSrcH, nSrcRowBytes, pDst, nDstW, nDstH, nDstRowBytes, nKind, nLobes);
}
