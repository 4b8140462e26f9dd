// The lane-wise key step (see KeyLanes.h), written once over the lane count.
//
// Included by one source file per instruction set; everything here has
// internal linkage and calls no inline function of another header, so no code
// built for one instruction set can stand in for another's at link time.
//
// Each step follows KeyCore.h's KeyPixel expression by expression, in the
// same order, so that every lane computes what the scalar key computes.
#pragma once

#include "KeyLanes.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The 16-bit pixels of eight lanes fill 64 bytes, wider than AVX2's
// registers; such vectors pass only between these internal functions, so no
// interface changes with them.
#if defined(__clang__)
#if __has_warning("-Wpsabi")
#pragma clang diagnostic ignored "-Wpsabi"
#endif
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace qnkey {
namespace {

// N floats and N 32-bit integers (masks: -1 true, 0 false).
template <int N>
struct LaneTypes {
    typedef float F __attribute__((vector_size(4 * N)));
    typedef int32_t I __attribute__((vector_size(4 * N)));
    typedef uint32_t P8 __attribute__((vector_size(4 * N)));   // packed 8-bit pixels
    typedef uint64_t P16 __attribute__((vector_size(8 * N)));  // packed 16-bit pixels
};

template <int N>
struct LaneKey {
    using F = typename LaneTypes<N>::F;
    using I = typename LaneTypes<N>::I;

    // Vector helpers.
    static F Splat(float v) { return F{} + v; }
    static I Mask(bool v) { return I{} + (v ? -1 : 0); }
    static bool Any(I m) {
#if defined(__AVX512DQ__)
        if constexpr (N == 16) return _mm512_movepi32_mask((__m512i)m) != 0;
#endif
#if defined(__AVX__)
        if constexpr (N == 8) return _mm256_movemask_ps((__m256)m) != 0;
#endif
        if constexpr (N == 4) return _mm_movemask_ps((__m128)m) != 0;
        int any = 0;
        for (int i = 0; i < N; ++i) any |= m[i];
        return any != 0;
    }
    static F Sqrt(F v) {
#if defined(__AVX512F__)
        if constexpr (N == 16) return _mm512_maskz_sqrt_ps(0xFFFF, v);  // (GCC 12 warns on the unmasked form)
#endif
#if defined(__AVX__)
        if constexpr (N == 8) return _mm256_sqrt_ps(v);
#endif
        if constexpr (N == 4) return _mm_sqrt_ps(v);
        F r;
        for (int i = 0; i < N; ++i) r[i] = __builtin_sqrtf(v[i]);
        return r;
    }
    static F Abs(F v) { return (F)((I)v & 0x7FFFFFFF); }
    static F Min(F a, F b) { return a < b ? a : b; }
    static F Max(F a, float b) { return a > b ? a : Splat(b); }
    // As KeyCore.h's Clamp (NaN goes to lo), in the order of a max and a min.
    static F Clamp(F v, float lo, float hi) {
        const F atLeast = v > lo ? v : Splat(lo);
        return atLeast < hi ? atLeast : Splat(hi);
    }
    // A little more than 1 / v, for the error bounds only. A true division,
    // not the processor's estimate, which differs between instruction sets:
    // every lane width then keys every pixel alike.
    static F Reciprocal(F v) { return 1.0005f / v; }
    static I Truncate(F v) { return __builtin_convertvector(v, I); }
    static F Float(I v) { return __builtin_convertvector(v, F); }
    static F Knee(F q, float knee) { return q <= 0 ? Splat(0) : (q < knee ? q / knee : Splat(1)); }

    // log2 of positive finite values: the exponent plus log2 of the mantissa,
    // brought to sqrt(1/2)..sqrt(2), by the atanh series (m - 1 is exact
    // there, so values near 1 keep their relative precision).
    static F Log2(F x) {
        const I bits = (I)x;
        I e = ((bits >> 23) & 0xFF) - 127;
        F m = (F)((bits & 0x7FFFFF) | 0x3F800000);
        const I big = m > 1.41421356f;
        m = big ? m * 0.5f : m;
        e = big ? e + 1 : e;
        const F s = (m - 1.0f) / (m + 1.0f), s2 = s * s, s4 = s2 * s2;
        const F series = (1.0f + s2 * (1.0f / 3)) + s4 * ((1.0f / 5 + s2 * (1.0f / 7)) + s4 * (1.0f / 9));
        return Float(e) + s * series * 2.88539008f;  // 2 / ln 2
    }
    // 2^t for t in -4..3: 2 to the nearest integer n times 2^(t - n) (exact,
    // within -1/2..1/2) by Taylor's series.
    static F Exp2(F t) {
        const I n = Truncate(t + 4.5f) - 4;
        const F u = (t - Float(n)) * 0.693147181f;
        const F u2 = u * u, u4 = u2 * u2;
        const F low = (1.0f + u) + u2 * (1.0f / 2 + u * (1.0f / 6));
        const F high = (1.0f / 24 + u * (1.0f / 120)) + u2 * (1.0f / 720 + u * (1.0f / 5040));
        const F p = low + u4 * high;
        return p * (F)((n + 127) << 23);
    }

    // A lane's output value: the integer part of v clamped to 0..max, and
    // whether moving v by up to e changes it by more than `steps`.
    static I Out(F v, float max) { return Truncate(Clamp(v, 0.0f, max)); }
    static I Unsure(F v, F e, float max, int steps) { return Out(v + e, max) - Out(v - e, max) > steps; }

    // How far the lanes' luma reconstruction may lie from powf's: relative,
    // growing as 1/q with the exponent (both round the base of a power 1/q).
    // (Measured apart on 30 million cases: at most 4e-7 + 3e-7 / q.)
    static constexpr float kPowError = 9e-7f, kPowErrorPerExponent = 4.5e-7f;
    // Rounding of the steps after it, relative to the value.
    static constexpr float kAfterError = 5e-7f;

    template <class T>
    struct Depth {
        static constexpr bool k16 = sizeof(T) == 2;
        static constexpr int kMax = k16 ? 65535 : 255;
        static constexpr float kGrey = k16 ? 160.0f * 257 : 160.0f;
        // The channel value before truncation: 16 bits round only the 16-bit value.
        static F Channel(F v) {
            if constexpr (k16) return v * 257.0f + 0.5f;
            else return v;
        }
        static constexpr float kLumaHalf = k16 ? 0.0f : 0.5f;
        static constexpr float kChannelScale = k16 ? 257.0f : 1.0f;
    };

    struct Colour {
        I r, g, b;
    };
    template <class T>
    static F LumaOf(F L) {
        return Clamp(L, 0.0f, 255.0f) + Depth<T>::kLumaHalf;
    }
    // The pre-truncation channel values of luma l (as LumaOf) and chroma I, Q.
    template <class T>
    static void Channels(F l, F Iv, F Qv, F& r, F& g, F& b) {
        r = Depth<T>::Channel(0.956f * Iv + l + 0.62f * Qv);
        g = Depth<T>::Channel(l - 0.272f * Iv - 0.647f * Qv);
        b = Depth<T>::Channel(l - 1.108f * Iv + 1.705f * Qv);
    }

    // Alpha on the depth's scale through the shadow curve.
    template <class T>
    static I Alpha(const LaneFrame& f, F scaled) {
        const I a = Out(scaled, static_cast<float>(Depth<T>::kMax));
        if (!f.curve) return a;
        return Lookup(f.curve, a);
    }
    // The entries of a table of 16-bit values at `at`; gathered 32 bits an
    // entry, so the table has one entry beyond the last read.
    static I Lookup(const uint16_t* table, I at) {
#if defined(__AVX512F__)
        // (GCC 12 warns on the unmasked form.)
        if constexpr (N == 16)
            return (I)_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, (__m512i)at, table, 2) & 0xFFFF;
#endif
#if defined(__AVX2__)
        if constexpr (N == 8)
            return (I)_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), (__m256i)at, 2) & 0xFFFF;
#endif
        I out;
        for (int i = 0; i < N; ++i) out[i] = table[at[i]];
        return out;
    }

    struct Axis {
        F Kx, Ky, Ox, Oy, kx, ky, kpx, kpy, invLen;
        I valid;
    };
    static Axis MakeAxis(const LaneFrame& f, F Kx, F Ky, F Ox, F Oy) {
        Axis ax;
        ax.Kx = Kx, ax.Ky = Ky, ax.Ox = Ox, ax.Oy = Oy;
        const F vx = Ox - Kx, vy = Oy - Ky;
        const F len = Sqrt(vx * vx + vy * vy);
        ax.valid = (len > 0) & Mask(!f.keysNothing);
        ax.kx = vx / len;
        ax.ky = vy / len;
        ax.kpx = ax.kx * f.quarterC - ax.ky * f.quarterS;
        ax.kpy = ax.kx * f.quarterS + ax.ky * f.quarterC;
        ax.invLen = 1.0f / len;
        return ax;
    }

    // N pixels, B, G, R, A, as one integer each (8 bits: 32-bit lanes, 16 bits: 64-bit lanes).
    template <class T>
    using Packed = std::conditional_t<sizeof(T) == 1, typename LaneTypes<N>::P8, typename LaneTypes<N>::P16>;

    template <class T>
    static Packed<T> LoadPacked(const T* px) {
        Packed<T> v;
        __builtin_memcpy(&v, px, sizeof v);
        return v;
    }
    template <class T>
    static F Value(const Packed<T>& v, int channel) {
        constexpr int kBits = 8 * sizeof(T);
        const F x = Float(__builtin_convertvector((v >> (channel * kBits)) & ((1 << kBits) - 1), I));
        if constexpr (sizeof(T) == 2) return x / 257.0f;
        else return x;
    }
    template <class T>
    static void ToYIQ(const Packed<T>& px, F& Y, F& Iv, F& Qv) {
        const F b = Value<T>(px, 0), g = Value<T>(px, 1), r = Value<T>(px, 2);
        const F rg = r - g, bg = b - g;
        Y = g + 0.299f * rg + 0.114f * bg;
        Iv = 0.596f * rg - 0.321f * bg;
        Qv = 0.212f * rg + 0.311f * bg;
    }
    template <class T>
    static Packed<T> Pack(I b, I g, I r, I a) {
        constexpr int kBits = 8 * sizeof(T);
        auto wide = [](I v) { return __builtin_convertvector(v, Packed<T>); };
        return wide(b) | wide(g) << kBits | wide(r) << (2 * kBits) | wide(a) << (3 * kBits);
    }

    // A step keys N pixels in three parts, so that the steps of a block can
    // overlap: one step is a long chain of dependent operations, more than a
    // processor looks ahead. What the parts pass on:
    template <class T>
    struct Stage {
        Packed<T> px;
        F Y, Yk, q, fg, fgError, IQx, IQy;
        I copy, mixed, power, scalar, outA, outR;
    };

    // The first part: where each pixel lies against the key axis, the
    // screen's output, and for the pixels keyed otherwise (`mixed`) the
    // alpha ramp and the corrected chroma.
    template <class T>
    [[gnu::always_inline]] static void Front(const LaneFrame& f, const Axis* fixedAxis, const T* src, const T* plate,
                                             Stage<T>& st) {
        using D = Depth<T>;
        st.px = LoadPacked(src);
        F Y, Pi, Pq;
        ToYIQ<T>(st.px, Y, Pi, Pq);
        st.Y = Y;

        F Yk;
        Axis ax;
        if (fixedAxis) {
            ax = *fixedAxis;
            Yk = Splat(f.keyY);
        } else {
            F Kx, Ky, KY;
            if (plate) {
                ToYIQ<T>(LoadPacked(plate), KY, Kx, Ky);
                Yk = KY + 1.5f;
            } else {
                Kx = Splat(f.key.x), Ky = Splat(f.key.y);
                Yk = Splat(f.keyY);
            }
            F Ox = Splat(0);
            if (f.originI) {
                const I row = Out(Y, 255.0f);
                for (int i = 0; i < N; ++i) Ox[i] = f.originI[row[i]];
            }
            ax = MakeAxis(f, Kx, Ky, Ox, Splat(0));
        }

        // Where the pixel lies against the key axis, and so which rule keys it.
        const F dx = Pi - ax.Kx, dy = Pq - ax.Ky;
        const F a = ax.kpx * dx + ax.kpy * dy;
        const F dist = Abs(a);
        const F p = (ax.kx * dx + ax.ky * dy) * ax.invLen;
        const F pox = Pi - ax.Ox, poy = Pq - ax.Oy;
        const I inRegion = ((a < 0) & (f.lowNormal.x * pox + f.lowNormal.y * poy > 0)) |
                           ((a >= 0) & (f.highNormal.x * pox + f.highNormal.y * poy > 0)) |
                           ((dist < f.outer) & (p < 1));
        const I copy = ~(ax.valid & inRegion);
        const I screen = ~copy & (dist < f.inner) & (p < f.range);
        const I mixed = ~copy & ~screen;

        // Screen: transparent grey where at least as bright as the key, a shadow below it.
        I outA{}, outR{};
        if (Any(screen)) {
            const I bright = Y >= Yk;
            outA = Alpha<T>(f, Knee((Yk - Y) / (Yk + 50.0f), f.knee) * static_cast<float>(D::kMax));
            outA = bright ? I{} : outA;
            outR = (bright | (outA == 0)) & static_cast<int32_t>(D::kGrey);
        }
        st.Yk = Yk;
        st.copy = copy;
        st.mixed = mixed;
        st.outA = outA;
        st.outR = outR;
        st.scalar = I{};
        st.power = I{};
        if (Any(mixed)) {
            const I high = a > 0;
            // The low side's alpha line turns with luma above lowFixedUpTo: the scalar key's work.
            st.scalar = mixed & ~high & (Y > f.lowFixedUpTo);
            auto side = [&](float h, float l) { return high ? Splat(h) : Splat(l); };
            auto flag = [&](bool h, bool l) { return high ? Mask(h) : Mask(l); };
            const F nAx = side(f.high.nAlpha.x, f.low.nAlpha.x), nAy = side(f.high.nAlpha.y, f.low.nAlpha.y);
            const F nCx = side(f.high.nChroma.x, f.low.nChroma.x), nCy = side(f.high.nChroma.y, f.low.nChroma.y);
            const I fAtAlpha = flag(f.high.fAtAlpha, f.low.fAtAlpha);
            const I innerAtX = flag(f.high.innerAtX, f.low.innerAtX);
            const I blend = flag(f.high.blend, f.low.blend);

            // The alpha point and corrected chroma, as FindAlphaPoint.
            auto X = [&](F nx, F ny, F& x, F& y) {
                const F t = (nx * (ax.Ox - Pi) + ny * (ax.Oy - Pq)) / (nx * ax.kx + ny * ax.ky);
                x = Pi + t * ax.kx;
                y = Pq + t * ax.ky;
            };
            auto Z = [&](F nx, F ny, F& x, F& y) {
                const F t = (nx * (ax.Ox - ax.Kx) + ny * (ax.Oy - ax.Ky)) / (nx * dx + ny * dy);
                x = ax.Kx + t * dx;
                y = ax.Ky + t * dy;
            };
            auto Fpos = [&](F x, F y) { return 1.0f - ((x - Pi) * ax.kx + (y - Pq) * ax.ky) * ax.invLen; };
            const F pcT = ax.kx * (ax.Ox - Pi) + ax.ky * (ax.Oy - Pq);
            const F pcx = Pi + pcT * ax.kx, pcy = Pq + pcT * ax.ky;
            F xax, xay, xcx, xcy, zx, zy;
            X(nAx, nAy, xax, xay);
            X(nCx, nCy, xcx, xcy);
            Z(nCx, nCy, zx, zy);
            const F fr = Fpos(fAtAlpha ? xax : xcx, fAtAlpha ? xay : xcy);
            const F spillX = fr * zx + (1 - fr) * xcx, spillY = fr * zy + (1 - fr) * xcy;
            const F w = (dist - f.inner) * f.bandWeight;
            const I towardGrey = nCx * Pi + nCy * Pq < 0;
            F IQx = towardGrey ? w * Pi + (1 - w) * pcx : (blend ? w * spillX + (1 - w) * pcx : spillX);
            F IQy = towardGrey ? w * Pq + (1 - w) * pcy : (blend ? w * spillY + (1 - w) * pcy : spillY);
            F m = Fpos(w * xax + (1 - w) * pcx, w * xay + (1 - w) * pcy);
            const I beyond = dist >= f.outer, nearAxis = dist <= f.inner;
            IQx = beyond ? spillX : IQx;
            IQy = beyond ? spillY : IQy;
            m = beyond ? Fpos(xax, xay) : m;
            IQx = nearAxis ? (innerAtX ? xcx : pcx) : IQx;
            IQy = nearAxis ? (innerAtX ? xcy : pcy) : IQy;
            m = nearAxis ? p : m;

            // The alpha ramp along the axis.
            F q = m <= f.range ? Splat(0) : (m < 1 ? (m - f.range) / (1 - f.range) : Splat(1));
            q = Clamp(q, 0, 1);

            // Which lanes take the power for T (see Power).
            const I positive = q > 0;
            const I linear = Mask(f.linearAboveKey) & (Y > Yk);
            st.power = mixed & positive & ~linear;
            st.q = q;
            st.IQx = IQx;
            st.IQy = IQy;
        }
    }

    // The middle: T, and its error, for the lanes of the step's pixels that
    // are keyed (the first part's `mixed`).
    template <class T, bool kExact>
    [[gnu::always_inline]] static void Power(Stage<T>& st) {
        if (!Any(st.mixed)) return;
        const F Y = st.Y, Yk = st.Yk, q = st.q;
        const I power = st.power;
        // The foreground luma T that, mixed with the key luma at q, gives Y.
        const I positive = q > 0;
        F fg = (Y - (1 - q) * Yk) / q;
        F fgError{};
        if constexpr (kExact) {
            for (int i = 0; i < N; ++i) {
                if (!power[i]) continue;
                fg[i] = __builtin_powf((100.0f + Y[i]) / __builtin_powf(Yk[i] + 100.0f, 1 - q[i]), 1 / q[i]) -
                        100.0f;
            }
        } else if (Any(power)) {
            // T + 100 = (Yk + 100) r^(1/q) with r = (100 + Y) / (Yk + 100),
            // as powf((100 + Y) / powf(Yk + 100, 1 - q), 1 / q) - 100;
            // where T would be clamped away, -4..3 is as good as any.
            const F k100 = Yk + 100.0f, y100 = 100.0f + Y;
            const F z = Clamp(Log2(y100 / k100) / q, -4.0f, 3.0f);
            const F powered = k100 * Exp2(z);
            const F relError = kPowError + kPowErrorPerExponent * Reciprocal(q);
            // At q = 1 the scalar key's powers are exact (x^0 = 1, x^1 = x),
            // and so is T: the pixel's own luma, as in every opaque pixel.
            const I whole = q == 1.0f;
            fg = power ? (whole ? y100 - 100.0f : powered - 100.0f) : fg;
            // Nor does the error matter where both would clamp T alike.
            const I clamped = (powered * (1 + relError) < 49.99f) | (powered * (1 - relError) > 470.01f);
            fgError = whole | clamped ? Splat(0) : Max(powered, 50.0f) * relError;
        }
        fg = Clamp(fg, -50.0f, 370.0f);
        st.fg = positive ? fg : (Y == Yk ? Y : (Y < Yk ? Splat(-50.0f) : Splat(370.0f)));
        st.fgError = fgError;
    }

    // The last part: the output of the N pixels; returns the lanes left to
    // the scalar key. Without kExact, `unsure` marks the lanes whose outputs
    // the vector power's error could move too far, to key again with
    // kExact. Lanes left or unsure get their source pixel stored in their
    // place (the key may run in place).
    template <class T, bool kExact>
    [[gnu::always_inline]] static I Back(const LaneFrame& f, const Stage<T>& st, T* dst, I& unsure) {
        using D = Depth<T>;
        const F Y = st.Y, Yk = st.Yk, q = st.q, fg = st.fg, fgError = st.fgError;
        const I mixed = st.mixed, power = st.power, scalar = st.scalar;
        I outA = st.outA, outR = st.outR, outG = st.outR, outB = st.outR;
        if (Any(mixed)) {
            // From T on: a pixel darker than the key takes the opacity that
            // mixes T with the key's luma into Y; then the knee, the colour
            // of luma min(T, Y) and the alpha.
            const I dark = (fg < Yk) & (Y != Yk);
            const F qDark = (Y - Yk) / (fg - Yk);
            const F qKnee = Knee(dark ? qDark : q, f.knee);
            const I none = qKnee == 0;
            const F l = LumaOf<T>(none ? Splat(160.0f) : Min(fg, Y));
            F r, g, b;
            Channels<T>(l, none ? Splat(0) : st.IQx, none ? Splat(0) : st.IQy, r, g, b);
            const F scaledA = qKnee * static_cast<float>(D::kMax);

            if (!kExact && Any(power)) {
                // Where the vector power's error could move an output value
                // further than the tolerance, or decide whether the pixel is
                // darker than the key, the lane is keyed again with the C
                // library's power, as the scalar key does (not those whose T
                // is the scalar key's exactly, without error).
                const float max = static_cast<float>(D::kMax);
                // The colour does not depend on T where the luma is Y, or 0, either way.
                const I lumaFixed = (fg - fgError >= Y) | (fg + fgError <= 0.0f);
                const F eChannel = lumaFixed ? Splat(0)
                                             : fgError * D::kChannelScale + (Abs(r) + Abs(g) + Abs(b) + 1.0f) * kAfterError;
                unsure = Unsure(r, eChannel, max, f.tolerance) | Unsure(g, eChannel, max, f.tolerance) |
                         Unsure(b, eChannel, max, f.tolerance);
                const F gap = Abs(fg - Yk) - fgError;
                unsure |= (Y != Yk) & (gap <= 0);
                if (Any(power & dark)) {
                    const F eDark = qDark * (fgError * Reciprocal(gap) + kAfterError);
                    const F lo = Knee(qDark - eDark, f.knee) * max * (1 - kAfterError);
                    const F hi = Knee(qDark + eDark, f.knee) * max * (1 + kAfterError);
                    unsure |= dark & (Alpha<T>(f, hi) - Alpha<T>(f, lo) > f.tolerance);
                }
                unsure &= power & (fgError > 0) & ~scalar;
            }

            outR = mixed ? Out(r, static_cast<float>(D::kMax)) : outR;
            outG = mixed ? Out(g, static_cast<float>(D::kMax)) : outG;
            outB = mixed ? Out(b, static_cast<float>(D::kMax)) : outB;
            outA = mixed ? Alpha<T>(f, scaledA) : outA;
        }

        // Pixels outside the key region keep their colour, opaque.
        const Packed<T> keyed = Pack<T>(outB, outG, outR, outA);
        const Packed<T> opaque = Pack<T>(I{}, I{}, I{}, I{} + D::kMax);
        const Packed<T> keep = __builtin_convertvector(st.copy, Packed<T>);  // all ones where copied
        Packed<T> out = (keep & (st.px | opaque)) | (~keep & keyed);
        if (Any(scalar | unsure)) {
            const Packed<T> left = __builtin_convertvector(scalar | unsure, Packed<T>);
            out = (left & st.px) | (~left & out);
        }
        __builtin_memcpy(dst, &out, sizeof out);
        return scalar;
    }

    // Keys N pixels: the three parts at once.
    template <class T, bool kExact>
    [[gnu::always_inline]] static I Step(const LaneFrame& f, const Axis* fixedAxis, const T* src, T* dst, const T* plate,
                                         I& unsure) {
        Stage<T> st;
        Front<T>(f, fixedAxis, src, plate, st);
        Power<T, kExact>(st);
        return Back<T, kExact>(f, st, dst, unsure);
    }

    template <class T>
    [[gnu::always_inline]] static size_t Run(const LaneFrame& f, const T* src, T* dst, const T* plate, size_t n, uint32_t* rest) {
        constexpr size_t kPx = 4 * sizeof(T);  // bytes a pixel
        // A constant key colour and origin: one axis for the frame.
        Axis fixed;
        const bool isFixed = !plate && !f.originI;
        if (isFixed) fixed = MakeAxis(f, Splat(f.key.x), Splat(f.key.y), Splat(0), Splat(0));
        const Axis* axis = isFixed ? &fixed : nullptr;

        // The pixels the vector power leaves unsure, queued with their plate
        // pixels and places and keyed again N at a time with the library's
        // power: few of them, so most lanes of such a step would wait.
        T qSrc[2 * N * 4], qPlate[2 * N * 4];
        uint32_t qAt[2 * N];
        size_t queued = 0;
        // (This and the next inlined too, for the depth of calls down to the pixels.)
        auto rekey = [&](size_t m) __attribute__((always_inline)) {  // the first m <= N queued, padded with black
            __builtin_memset(qSrc + m * 4, 0, (N - m) * kPx);
            __builtin_memset(qPlate + m * 4, 0, (N - m) * kPx);
            T d[N * 4];
            I none{};
            Step<T, true>(f, axis, qSrc, d, plate ? qPlate : nullptr, none);
            for (size_t k = 0; k < m; ++k) __builtin_memcpy(dst + size_t{qAt[k]} * 4, d + k * 4, kPx);
        };
        size_t count = 0;
        // After a step over the m pixels at `at` (their source pixels at s):
        // the lanes left to the scalar key listed, the unsure ones queued.
        auto sort = [&](size_t at, size_t m, const T* s, const T* p, I scalar, I unsure) __attribute__((always_inline)) {
            if (Any(scalar)) {
                for (size_t k = 0; k < m; ++k) {
                    rest[count] = static_cast<uint32_t>(at + k);
                    count += scalar[k] != 0;
                }
            }
            if (!Any(unsure)) return;
            for (size_t k = 0; k < m; ++k) {
                __builtin_memcpy(qSrc + queued * 4, s + k * 4, kPx);
                if (p) __builtin_memcpy(qPlate + queued * 4, p + k * 4, kPx);
                qAt[queued] = static_cast<uint32_t>(at + k);
                queued += unsure[k] != 0;
            }
            if (queued < N) return;
            rekey(N);
            queued -= N;
            __builtin_memcpy(qSrc, qSrc + N * 4, queued * kPx);
            __builtin_memcpy(qPlate, qPlate + N * 4, queued * kPx);
            __builtin_memcpy(qAt, qAt + N, queued * sizeof(uint32_t));
        };

        // Steps in blocks: each part of the key for the steps of a block in turn.
        constexpr size_t kBlock = 4;
        Stage<T> stages[kBlock];
        size_t i = 0;
        while (i + N <= n) {
            const size_t steps = (n - i) / N < kBlock ? (n - i) / N : kBlock;
            for (size_t k = 0; k < steps; ++k) {
                const size_t at = i + k * N;
                Front<T>(f, axis, src + at * 4, plate ? plate + at * 4 : nullptr, stages[k]);
            }
            for (size_t k = 0; k < steps; ++k) Power<T, false>(stages[k]);
            for (size_t k = 0; k < steps; ++k) {
                const size_t at = i + k * N;
                I unsure{};
                const I scalar = Back<T, false>(f, stages[k], dst + at * 4, unsure);
                // In place, the source of the lanes left or unsure is still there.
                sort(at, N, src + at * 4, plate ? plate + at * 4 : nullptr, scalar, unsure);
            }
            i += steps * N;
        }
        if (i < n) {
            // The last pixels, short of a full step, padded with black: the
            // lanes key each pixel alike wherever it falls.
            T s[N * 4] = {}, p[N * 4] = {}, d[N * 4];
            const size_t left = n - i;
            __builtin_memcpy(s, src + i * 4, left * kPx);
            if (plate) __builtin_memcpy(p, plate + i * 4, left * kPx);
            I unsure{};
            const I scalar = Step<T, false>(f, axis, s, d, plate ? p : nullptr, unsure);
            __builtin_memcpy(dst + i * 4, d, left * kPx);
            sort(i, left, s, plate ? p : nullptr, scalar, unsure);
        }
        if (queued > 0) rekey(queued);
        return count;
    }
};

}  // namespace
}  // namespace qnkey
