#include "Resize.h"

#include "CpuFeatures.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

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
ResizeTaps BuildTaps(int S, int D, int kind, int lobes) {
    ResizeTaps t;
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
// never exactly halfway, so that is (v + 128) / 257 in integers, which the
// multiply and shift below give exactly for every 16-bit v (checked over
// all of them by the resampler's tests).
inline int Load(uint8_t v) { return v; }
inline int Load(uint16_t v) { return static_cast<int>(((v + 128u) * 65281u) >> 24); }

// Four pixels' values as they enter the sums, 8 bits each, in one vector.
// 16-bit values: Load's (v + 128) / 257 as ((v × 65281) >> 16 + 128) >> 8,
// the same for every 16-bit v (checked over all of them by the tests).
inline __m128i FourPixels(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i FourPixels(const uint16_t* p) {
    const __m128i m = _mm_set1_epi16(static_cast<int16_t>(65281)), half = _mm_set1_epi16(128);
    auto load = [&](const uint16_t* q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        return _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(v, m), half), 8);
    };
    return _mm_packus_epi16(load(p), load(p + 8));
}

// Weights to multiply 16-bit values with in pairs (pmaddwd): a weight
// beyond 16 bits is split into w = 256 × high + low, low 0..255, and the
// product is put together as (high × v) << 8 plus low × v. Exact: every sum
// here fits 32 bits.
inline int16_t High(int w) { return static_cast<int16_t>(w >> 8); }
inline int16_t Low(int w) { return static_cast<int16_t>(w & 255); }
inline __m128i MulAdd(__m128i v, __m128i high, __m128i low) {
    return _mm_add_epi32(_mm_slli_epi32(_mm_madd_epi16(v, high), 8), _mm_madd_epi16(v, low));
}
inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// The row pass: every source row into destination width × four values (B,
// G, R and a 0 that keeps the column pass's rows in whole pixels), each sum
// shifted right by 16 (no rounding), as 16-bit values (they lie within
// about −100..360). The sums are exact integers, so any order of adding them
// gives the same result: the row is taken apart into one plane a channel and
// the taps of each destination pixel are summed eight at a time.
class RowPass {
public:
    RowPass(const ResizeTaps& taps, int sw, int dw) : m_taps(taps), m_sw(sw), m_dw(dw) {
        // Each index's taps padded with zero weights to a multiple of 8; the
        // planes carry 8 zero values past the row's end for them.
        m_offset.resize(dw);
        m_blocks.resize(dw);
        for (int i = 0; i < dw; ++i) {
            const int n = taps.count[i], padded = (n + 7) / 8 * 8;
            m_offset[i] = static_cast<int>(m_high.size());
            m_blocks[i] = padded / 8;
            for (int k = 0; k < padded; ++k) {
                const int w = k < n ? taps.weights[taps.offset[i] + k] : 0;
                m_high.push_back(High(w));
                m_low.push_back(Low(w));
            }
        }
        for (auto& plane : m_planes) plane.assign(static_cast<size_t>(sw) + 8, 0);
        // A shrink's weights fit 16 bits: no high part to add.
        m_split = !std::all_of(taps.weights.begin(), taps.weights.end(), [](int w) { return w >= -32768 && w <= 32767; });
        if (!m_split) {
            m_low.clear();
            for (int i = 0; i < dw; ++i) {
                const int n = taps.count[i];
                for (int k = 0; k < m_blocks[i] * 8; ++k)
                    m_low.push_back(static_cast<int16_t>(k < n ? taps.weights[taps.offset[i] + k] : 0));
            }
        }
    }

    template <class S>
    void Run(const S* row, int16_t* out) {
        if (m_split) Sums<true>(row, out);
        else Sums<false>(row, out);
    }

private:
    template <bool kSplit, class S>
    void Sums(const S* row, int16_t* out) {
        int16_t* const b = m_planes[0].data();
        int16_t* const g = m_planes[1].data();
        int16_t* const r = m_planes[2].data();
        // Eight pixels at a time: four pixels as 8-bit values in a vector,
        // each channel masked out of the 32-bit pixels and packed to 16 bits.
        const __m128i byte = _mm_set1_epi32(0xFF);
        auto channel = [&](__m128i p0, __m128i p1, int shift) {
            return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, shift), byte),
                                   _mm_and_si128(_mm_srli_epi32(p1, shift), byte));
        };
        int j = 0;
        for (; j + 8 <= m_sw; j += 8) {
            const __m128i p0 = FourPixels(row + j * 4), p1 = FourPixels(row + j * 4 + 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b + j), channel(p0, p1, 0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(g + j), channel(p0, p1, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r + j), channel(p0, p1, 16));
        }
        for (; j < m_sw; ++j) {
            b[j] = static_cast<int16_t>(Load(row[j * 4 + 0]));
            g[j] = static_cast<int16_t>(Load(row[j * 4 + 1]));
            r[j] = static_cast<int16_t>(Load(row[j * 4 + 2]));
        }
        for (int i = 0; i < m_dw; ++i) {
            const int16_t* high = &m_high[m_offset[i]];
            const int16_t* low = &m_low[m_offset[i]];
            const int f = m_taps.first[i];
            __m128i sb = _mm_setzero_si128(), sg = sb, sr = sb;
            for (int k = 0; k < m_blocks[i]; ++k) {
                const __m128i wl = Load128(low + 8 * k);
                if constexpr (kSplit) {
                    const __m128i wh = Load128(high + 8 * k);
                    sb = _mm_add_epi32(sb, MulAdd(Load128(b + f + 8 * k), wh, wl));
                    sg = _mm_add_epi32(sg, MulAdd(Load128(g + f + 8 * k), wh, wl));
                    sr = _mm_add_epi32(sr, MulAdd(Load128(r + f + 8 * k), wh, wl));
                } else {
                    sb = _mm_add_epi32(sb, _mm_madd_epi16(Load128(b + f + 8 * k), wl));
                    sg = _mm_add_epi32(sg, _mm_madd_epi16(Load128(g + f + 8 * k), wl));
                    sr = _mm_add_epi32(sr, _mm_madd_epi16(Load128(r + f + 8 * k), wl));
                }
            }
            // The three sums side by side: [b, g, r, 0].
            const __m128i bg = _mm_add_epi32(_mm_unpacklo_epi32(sb, sg), _mm_unpackhi_epi32(sb, sg));
            const __m128i r0 = _mm_add_epi32(_mm_unpacklo_epi32(sr, _mm_setzero_si128()),
                                             _mm_unpackhi_epi32(sr, _mm_setzero_si128()));
            const __m128i sums = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi64(bg, r0), _mm_unpackhi_epi64(bg, r0)), 16);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 4), _mm_packs_epi32(sums, sums));
        }
    }

    const ResizeTaps& m_taps;
    int m_sw, m_dw;
    bool m_split = true;  // the weights as high and low parts; else whole in m_low
    std::vector<int> m_offset, m_blocks;
    std::vector<int16_t> m_high, m_low;
    std::vector<int16_t> m_planes[3];
};

}  // namespace

template <class S, class D>
RowResizer<S, D>::RowResizer(const S* pSrc, int sw, int sh, int srcRowBytes, int dw, int dh, int kind, int lobes) {
    if (!pSrc || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    m_empty = false;
    m_dw = dw;
    const ResizeTaps tx = BuildTaps(sw, dw, kind, lobes);
    m_ty = BuildTaps(sh, dh, kind, lobes);
    // Rows of the row pass padded to whole steps of 16 values, the padding 0.
    m_rowValues = (static_cast<size_t>(dw) * 4 + 15) / 16 * 16;
    auto* const inter = reinterpret_cast<int16_t*>(m_inter.Take(ScratchCount(m_rowValues, sh)));
    RowPass rows(tx, sw, dw);
    const auto* srcBytes = reinterpret_cast<const uint8_t*>(pSrc);
    for (int y = 0; y < sh; ++y) {
        int16_t* out = inter + static_cast<size_t>(y) * m_rowValues;
        rows.Run(reinterpret_cast<const S*>(srcBytes + static_cast<size_t>(y) * srcRowBytes), out);
        std::fill(out + static_cast<size_t>(dw) * 4, out + m_rowValues, int16_t{0});
    }
    // The column taps of each row in pairs (an odd last one paired with a
    // zero weight), split for pmaddwd and spread over four lanes.
    m_pairOffset.resize(dh);
    for (int i = 0; i < dh; ++i) {
        m_pairOffset[i] = static_cast<int>(m_pairs.size());
        const int* w = &m_ty.weights[m_ty.offset[i]];
        for (int k = 0; k < m_ty.count[i]; k += 2) {
            const int w0 = w[k], w1 = k + 1 < m_ty.count[i] ? w[k + 1] : 0;
            const int16_t high[8] = {High(w0), High(w1), High(w0), High(w1), High(w0), High(w1), High(w0), High(w1)};
            const int16_t low[8] = {Low(w0), Low(w1), Low(w0), Low(w1), Low(w0), Low(w1), Low(w0), Low(w1)};
            m_pairs.insert(m_pairs.end(), high, high + 8);
            m_pairs.insert(m_pairs.end(), low, low + 8);
        }
    }
}

namespace {

// The column pass of one destination row over values from..n of the rows
// of the row pass (row `first` on, `count` taps, the weight pairs `pairs`);
// the channel is (sum + 32768) >> 16 where that sum exceeds 65535, else 0,
// and 255 above 254: (sum + 32768) >> 16 limited to 0..255.
struct ColumnTaps {
    const int16_t* first;
    size_t rowValues;
    int count;
    const int16_t* pairs;  // per pair of taps: 8 high and 8 low weights
};

template <class D>
void Columns(const ColumnTaps& t, size_t from, size_t n, D* row) {
    for (size_t v = from; v < n; v += 8) {
        __m128i lo = _mm_setzero_si128(), hi = lo;
        for (int k = 0; k < t.count; k += 2) {
            const int16_t* in = t.first + static_cast<size_t>(k) * t.rowValues + v;
            const __m128i a = Load128(in);
            // An odd last tap pairs with itself under a zero weight.
            const __m128i b = k + 1 < t.count ? Load128(in + t.rowValues) : a;
            const __m128i wh = Load128(t.pairs + 8 * k), wl = Load128(t.pairs + 8 * k + 8);
            lo = _mm_add_epi32(lo, MulAdd(_mm_unpacklo_epi16(a, b), wh, wl));
            hi = _mm_add_epi32(hi, MulAdd(_mm_unpackhi_epi16(a, b), wh, wl));
        }
        const __m128i round = _mm_set1_epi32(32768);
        lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 16);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 16);
        // Saturating packs: 16 bits (exact here), then 0..255.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
        if constexpr (sizeof(D) == 1) {
            if (v + 8 <= n) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + v), bytes);
            } else {
                alignas(16) uint8_t out[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(out), bytes);
                std::memcpy(row + v, out, n - v);
            }
        } else {
            // r × 257: the byte in both halves.
            const __m128i words = _mm_unpacklo_epi8(bytes, bytes);
            if (v + 8 <= n) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + v), words);
            } else {
                alignas(16) uint16_t out[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(out), words);
                std::memcpy(row + v, out, (n - v) * sizeof(D));
            }
        }
    }
}

// The same sixteen values at a time, where the processor has AVX2 (the
// integer sums are the same on any lanes). Returns where it stopped: the
// last values short of sixteen are left to Columns.
template <class D>
[[gnu::target("avx2")]] size_t Columns16(const ColumnTaps& t, size_t n, D* row) {
    size_t v = 0;
    for (; v + 16 <= n; v += 16) {
        __m256i lo = _mm256_setzero_si256(), hi = lo;
        for (int k = 0; k < t.count; k += 2) {
            const int16_t* in = t.first + static_cast<size_t>(k) * t.rowValues + v;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
            const __m256i b =
                k + 1 < t.count ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + t.rowValues)) : a;
            const __m256i wh = _mm256_broadcastsi128_si256(Load128(t.pairs + 8 * k));
            const __m256i wl = _mm256_broadcastsi128_si256(Load128(t.pairs + 8 * k + 8));
            const __m256i l = _mm256_unpacklo_epi16(a, b), h = _mm256_unpackhi_epi16(a, b);
            lo = _mm256_add_epi32(lo, _mm256_add_epi32(_mm256_slli_epi32(_mm256_madd_epi16(l, wh), 8),
                                                       _mm256_madd_epi16(l, wl)));
            hi = _mm256_add_epi32(hi, _mm256_add_epi32(_mm256_slli_epi32(_mm256_madd_epi16(h, wh), 8),
                                                       _mm256_madd_epi16(h, wl)));
        }
        const __m256i round = _mm256_set1_epi32(32768);
        lo = _mm256_srai_epi32(_mm256_add_epi32(lo, round), 16);
        hi = _mm256_srai_epi32(_mm256_add_epi32(hi, round), 16);
        // Within each 128-bit half: values 0..7 of the half, in order.
        const __m256i shorts = _mm256_packs_epi32(lo, hi);
        const __m256i bytes = _mm256_packus_epi16(shorts, shorts);
        if constexpr (sizeof(D) == 1) {
            const __m256i joined = _mm256_permute4x64_epi64(bytes, 0x08);  // the halves' 8 bytes side by side
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + v), _mm256_castsi256_si128(joined));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + v), _mm256_unpacklo_epi8(bytes, bytes));
        }
    }
    return v;
}

}  // namespace

template <class S, class D>
void RowResizer<S, D>::Row(int i, D* row) {
    if (m_empty) return;
    const auto* const inter = reinterpret_cast<const int16_t*>(m_inter.Data());
    const ColumnTaps taps{inter + static_cast<size_t>(m_ty.first[i]) * m_rowValues, m_rowValues, m_ty.count[i],
                          &m_pairs[m_pairOffset[i]]};
    const size_t n = static_cast<size_t>(m_dw) * 4;
    const size_t done = qnkey::HasAvx2() ? Columns16(taps, n, row) : 0;
    Columns(taps, done, n, row);
}

template <class S, class D>
void Resize(const S* pSrc, int sw, int sh, int srcRowBytes, D* pDst, int dw, int dh, int dstRowBytes, int kind,
            int lobes) {
    if (!pSrc || !pDst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    RowResizer<S, D> resizer(pSrc, sw, sh, srcRowBytes, dw, dh, kind, lobes);
    // Each row made whole, then B, G and R put in place: the destination's
    // fourth values stay as they were.
    std::vector<D> whole(static_cast<size_t>(dw) * 4);
    auto* dstBytes = reinterpret_cast<uint8_t*>(pDst);
    for (int i = 0; i < dh; ++i) {
        resizer.Row(i, whole.data());
        D* row = reinterpret_cast<D*>(dstBytes + static_cast<size_t>(i) * dstRowBytes);
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < 3; ++c) row[x * 4 + c] = whole[x * 4 + c];
    }
}

template class RowResizer<uint8_t, uint8_t>;
template class RowResizer<uint16_t, uint8_t>;
template class RowResizer<uint8_t, uint16_t>;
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
