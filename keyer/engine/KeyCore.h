// The per-pixel chroma key shared by the green and the blue screen, in 8 and 16
// bits, with a constant key colour or one taken per pixel from a plate.
//
// Pixels are converted to YIQ; in the I/Q plane the key axis runs from the key
// chroma K toward an origin O (the grey point for green, a luma-dependent spill
// point for blue). A screen geometry supplies that axis and the two boundary
// sides; everything else (region test, screen and shadow handling, bands, alpha
// ramp, luma reconstruction, knee and output conversion) is common.
//
// Per-pixel arithmetic is single precision on purpose: the key's rounding
// (truncations, the +0.5 of the output, the +0.499 of the shadow curve) is part
// of its look, and the GPU path matches it.
#pragma once

#include "KeyLanes.h"
#include "KeyParams.h"
#include "KeyScreen.h"
#include "ShadowCurve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace qnkey {

struct Vec2 {
    float x, y;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(float s, Vec2 a) { return {s * a.x, s * a.y}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline Vec2 Normalised(Vec2 a) {
    const float len = Length(a);
    return {a.x / len, a.y / len};
}

inline const float kPi = 4.0f * std::atan(1.0f);

// A rotation by an angle in degrees. The quarter turns keep the cosine and sine
// of ±pi/2 as computed (not exact 0 and 1), like every other turn.
struct Turn {
    float c, s;
    explicit Turn(float degrees) {
        const float rad = degrees * kPi / 180.0f;
        c = std::cos(rad);
        s = std::sin(rad);
    }
    Vec2 operator()(Vec2 v) const { return {v.x * c - v.y * s, v.x * s + v.y * c}; }
};

struct YIQ {
    float Y, I, Q;
};
// Y = 0.299 R + 0.587 G + 0.114 B, I = 0.596 R - 0.275 G - 0.321 B and
// Q = 0.212 R - 0.523 G + 0.311 B, taken on channel differences from G (the
// luma coefficients sum to 1, the chroma ones to 0) so that a grey of value v
// is exactly luma v on the grey point: which side of a line through the grey
// point a grey pixel falls on, and which luma row it reads, are then decided
// by the geometry, not by rounding noise.
inline YIQ ToYIQ(float R, float G, float B) {
    const float rg = R - G, bg = B - G;
    return {G + 0.299f * rg + 0.114f * bg, 0.596f * rg - 0.321f * bg, 0.212f * rg + 0.311f * bg};
}

// Limits to lo..hi; NaN (from degenerate geometry) goes to lo, so nothing
// out of range ever reaches an integer conversion or a table index.
inline float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }


// The key axis at one pixel: from K toward O, unit direction k, its normal kp
// (k turned by +90 degrees) and 1 / |O - K|.
struct Axis {
    Vec2 K, O, k, kp;
    float invLen;
    bool valid;
};

inline Axis MakeAxis(Vec2 K, Vec2 O, const Turn& quarter) {
    Axis a{};
    a.K = K;
    a.O = O;
    const Vec2 v = O - K;
    const float len = Length(v);
    // A key colour on the origin (a grey key for green) has no direction and keys nothing.
    a.valid = len > 0;
    if (!a.valid) return a;
    a.k = {v.x / len, v.y / len};
    a.kp = quarter(a.k);
    a.invLen = 1.0f / len;
    return a;
}

// How one side of the key axis finds its alpha point and corrected chroma.
struct Side {
    Vec2 nAlpha;     // normal of the line that sets the alpha point
    Vec2 nChroma;    // normal of the boundary line that sets the corrected chroma
    bool fAtAlpha;   // F of the blend is taken at the alpha line's point, else at the boundary's
    bool innerAtX;   // inside the inner band the chroma goes to the boundary, else to the axis
    bool blend;      // the transition band blends the corrected chroma with the axis point
};

// Pixel traits: what a depth reads and writes. The key runs on the 0..255 scale
// in both depths.
struct Pixel8 {
    using T = uint8_t;
    static constexpr int kMax = 255;
    static constexpr T kGrey = 160;
    static float In(T v) { return static_cast<float>(v); }
    static T Channel(float lumaPart) { return static_cast<T>(Clamp(lumaPart, 0.0f, 255.0f)); }
    static void Colour(T* d, float L, float I, float Q) {
        const float l = Clamp(L, 0.0f, 255.0f) + 0.5f;
        d[2] = Channel(0.956f * I + l + 0.62f * Q);
        d[1] = Channel(l - 0.272f * I - 0.647f * Q);
        d[0] = Channel(l - 1.108f * I + 1.705f * Q);
    }
};

struct Pixel16 {
    using T = uint16_t;
    static constexpr int kMax = 65535;
    static constexpr T kGrey = 160 * 257;
    static float In(T v) { return static_cast<float>(v) / 257.0f; }
    static T Channel(float v) { return static_cast<T>(Clamp(v * 257.0f + 0.5f, 0.0f, 65535.0f)); }
    // No 0.5 before scaling: only the 16-bit value is rounded.
    static void Colour(T* d, float L, float I, float Q) {
        const float l = Clamp(L, 0.0f, 255.0f);
        d[2] = Channel(0.956f * I + l + 0.62f * Q);
        d[1] = Channel(l - 0.272f * I - 0.647f * Q);
        d[0] = Channel(l - 1.108f * I + 1.705f * Q);
    }
};

// The screen band around the key axis and the transition band outside it.
struct Bands {
    float inner, outer;
};
// The constant key colour keys with bands 5 and 20; against a plate the key
// colour is only an estimate, and the green key widens them to 10 and 25.
inline constexpr Bands kMainBands{5.0f, 20.0f}, kWidePlateBands{10.0f, 25.0f};

// What is common to the whole frame, whatever the screen.
template <class Px>
struct KeySettings {
    // Weight per unit of distance across the transition band: 1 / 15, the
    // width of both kinds of band.
    static constexpr float kBandWeight = 0.06666667f;
    static_assert(kMainBands.outer - kMainBands.inner == 15 && kWidePlateBands.outer - kWidePlateBands.inner == 15);

    float range = 0;   // start of the alpha ramp, fraction of the axis length
    float knee = 1;    // alpha at or above this becomes opaque
    float inner = 5;   // screen band around the key axis
    float outer = 20;  // transition band
    // Shadow curve on the depth's alpha scale, and one entry more (the last
    // again) for the key across pixels to read it 32 bits at a time; null = linear.
    const uint16_t* curve = nullptr;

    KeySettings(uint16_t nRange, uint16_t nShadow, uint16_t nKnee, Bands bands)
        : range(nRange * 0.01f), knee(1.0f - nKnee * 0.01f), inner(bands.inner), outer(bands.outer) {
        if (nShadow * 0.01f == 1.0f) return;
        if constexpr (Px::kMax == 65535) m_curve = ShadowCurve16(nShadow);
        else m_curve = std::make_shared<const ShadowCurve>(MakeShadowCurve(nShadow, Px::kMax));
        curve = m_curve->data();
    }

    // Alpha on the depth's scale, through the shadow curve, as stored.
    typename Px::T Alpha(float scaled) const {
        const float a = Clamp(scaled, 0.0f, static_cast<float>(Px::kMax));
        if (!curve) return static_cast<typename Px::T>(a);
        return static_cast<typename Px::T>(curve[static_cast<int>(a)]);
    }

private:
    std::shared_ptr<const ShadowCurve> m_curve;  // held for the call
};

// The opacity knee: 0 stays 0, values below the knee are stretched, the rest is opaque.
inline float Knee(float q, float knee) {
    if (q <= 0) return 0;
    if (q < knee) return q / knee;
    return 1;
}

// The YIQ of a B, G, R, A pixel.
template <class Px>
inline YIQ PixelYIQ(const typename Px::T* px) {
    return ToYIQ(Px::In(px[2]), Px::In(px[1]), Px::In(px[0]));
}

// The steps of the key of one pixel of chroma P, luma Y, against the key
// axis ax and the key luma Yk.

// Whether the pixel is keyed at all: beyond the boundary line of its side of
// the axis, or within the transition band short of the origin.
template <class Geo, class Px>
[[gnu::always_inline]] inline bool InKeyRegion(const KeySettings<Px>& ks, const Geo& geo, const Axis& ax, Vec2 P,
                                               float a, float dist, float p) {
    return (a < 0 && Dot(geo.LowNormal(), P - ax.O) > 0) || (a >= 0 && Dot(geo.HighNormal(), P - ax.O) > 0) ||
           (dist < ks.outer && p < 1);
}

// Screen: transparent grey where at least as bright as the key, a shadow below it.
template <class Px>
[[gnu::always_inline]] inline void KeyScreenPixel(const KeySettings<Px>& ks, float Y, float Yk, typename Px::T* dst) {
    using T = typename Px::T;
    if (Y >= Yk) {
        dst[0] = dst[1] = dst[2] = Px::kGrey;
        dst[3] = 0;
        return;
    }
    const float f = Knee((Yk - Y) / (Yk + 50.0f), ks.knee);
    const T alpha = ks.Alpha(f * Px::kMax);
    const T colour = alpha != 0 ? T(0) : Px::kGrey;
    dst[0] = dst[1] = dst[2] = colour;
    dst[3] = alpha;
}

// Alpha position m (0 at the key colour, 1 at the origin) and the corrected
// chroma of a pixel in or beyond the transition band, on its side's lines.
struct AlphaPoint {
    float m;
    Vec2 IQ;
};
template <class Px>
[[gnu::always_inline]] inline AlphaPoint FindAlphaPoint(const KeySettings<Px>& ks, const Side& side, const Axis& ax,
                                                       Vec2 P, float dist, float p) {
    const Vec2 k = ax.k;
    const Vec2 d = P - ax.K;
    // Where the line through P along k meets the line through O with normal n.
    auto X = [&](Vec2 n) { return P + (Dot(n, ax.O - P) / Dot(n, k)) * k; };
    // Where the ray from K through P meets that line.
    auto Z = [&](Vec2 n) { return ax.K + (Dot(n, ax.O - ax.K) / Dot(n, d)) * d; };
    // One minus the distance along k from P to a point, in axis lengths.
    auto F = [&](Vec2 pt) { return 1.0f - Dot(pt - P, k) * ax.invLen; };
    const Vec2 Pc = P + Dot(k, ax.O - P) * k;  // P's foot on the key axis

    // Near the axis the alpha point is P's foot Pc, where F is P's own axis
    // position p: taken directly it is exactly 0 at the key colour.
    if (dist <= ks.inner) return {p, side.innerAtX ? X(side.nChroma) : Pc};
    const Vec2 xa = X(side.nAlpha);
    const Vec2 xc = X(side.nChroma);
    const float f = F(side.fAtAlpha ? xa : xc);
    const Vec2 spill = f * Z(side.nChroma) + (1 - f) * xc;
    if (dist >= ks.outer) return {F(xa), spill};
    const float w = (dist - ks.inner) * KeySettings<Px>::kBandWeight;
    const Vec2 A = w * xa + (1 - w) * Pc;
    Vec2 IQ;
    if (Dot(side.nChroma, P) < 0) IQ = w * P + (1 - w) * Pc;
    else IQ = side.blend ? w * spill + (1 - w) * Pc : spill;
    return {F(A), IQ};
}

// Alpha ramp along the axis.
inline float AlphaRamp(float m, float range) {
    float q;
    if (m <= range) q = 0;
    else if (m < 1) q = (m - range) / (1 - range);
    else q = 1;
    return Clamp(q, 0, 1);
}

// The foreground luma T that, mixed with the key luma at q, gives Y.
template <class Geo>
[[gnu::always_inline]] inline float ForegroundLuma(float Y, float Yk, float q) {
    if (q <= 0) return Y == Yk ? Y : (Y < Yk ? -50.0f : 370.0f);
    float T;
    if (Geo::kLinearAboveKey && Y > Yk) T = (Y - (1 - q) * Yk) / q;
    else T = std::pow((100.0f + Y) / std::pow(Yk + 100.0f, 1 - q), 1 / q) - 100.0f;
    return Clamp(T, -50.0f, 370.0f);
}

// Keys one pixel of colour c. `src` and `dst` point at B, G, R, A; `ax` is the
// key axis at this pixel and Yk the key luma. Always inlined into the frame
// loop: as a call it costs as much again as its own arithmetic on screen pixels.
template <class Px, class Geo>
[[gnu::always_inline]] inline void KeyPixel(const KeySettings<Px>& ks, const Geo& geo, const Axis& ax, float Yk,
                                            const YIQ& c, const typename Px::T* src, typename Px::T* dst) {
    using T = typename Px::T;
    const float Y = c.Y;
    const Vec2 P{c.I, c.Q};
    const Vec2 d = P - ax.K;
    const float a = Dot(ax.kp, d);  // signed distance from the key axis
    const float dist = std::fabs(a);
    const float p = Dot(ax.k, d) * ax.invLen;  // 0 at the key colour, 1 at the origin

    if (!ax.valid || !InKeyRegion(ks, geo, ax, P, a, dist, p)) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = static_cast<T>(Px::kMax);
        return;
    }
    if (dist < ks.inner && p < ks.range) return KeyScreenPixel(ks, Y, Yk, dst);

    const AlphaPoint A = FindAlphaPoint(ks, a > 0 ? geo.High() : geo.Low(Y), ax, P, dist, p);
    float q = AlphaRamp(A.m, ks.range);
    const float T_ = ForegroundLuma<Geo>(Y, Yk, q);
    // A pixel darker than the key: the opacity that mixes T with the key's luma into Y.
    if (T_ < Yk && Y != Yk) q = (Y - Yk) / (T_ - Yk);
    q = Knee(q, ks.knee);
    if (q == 0) Px::Colour(dst, 160.0f, 0.0f, 0.0f);
    else Px::Colour(dst, T_ < Y ? T_ : Y, A.IQ.x, A.IQ.y);
    dst[3] = ks.Alpha(q * Px::kMax);
}

// The frame as the key across pixels reads it. The geometry supplies its key
// colour, sides and normals as for KeyPixel, plus KeyChroma(), KeysNothing(),
// OriginRows() (the origin's I by luma, or null for the grey point) and
// LowFixedUpTo() (the luma above which Low(Y) differs from Low(0)).
template <class Px, class Geo>
LaneFrame DescribeLanes(const KeySettings<Px>& ks, const Geo& geo) {
    auto vec = [](Vec2 v) { return LaneVec{v.x, v.y}; };
    auto side = [&](const Side& s) { return LaneSide{vec(s.nAlpha), vec(s.nChroma), s.fAtAlpha, s.innerAtX, s.blend}; };
    LaneFrame f{};
    f.range = ks.range;
    f.knee = ks.knee;
    f.inner = ks.inner;
    f.outer = ks.outer;
    f.bandWeight = KeySettings<Px>::kBandWeight;
    f.curve = ks.curve;
    f.keyY = geo.KeyLuma();
    f.key = vec(geo.KeyChroma());
    f.keysNothing = geo.KeysNothing();
    f.quarterC = geo.quarter.c;
    f.quarterS = geo.quarter.s;
    f.originI = geo.OriginRows();
    f.lowNormal = vec(geo.LowNormal());
    f.highNormal = vec(geo.HighNormal());
    f.high = side(geo.High());
    f.low = side(geo.Low(0.0f));
    f.lowFixedUpTo = geo.LowFixedUpTo();
    f.linearAboveKey = Geo::kLinearAboveKey;
    // 8-bit output as the scalar key's exactly; 16-bit within one step of 65535.
    f.tolerance = Px::kMax == 255 ? 0 : 1;
    return f;
}

// Keys one pixel with the scalar key: the constant key colour (plate null)
// or the plate pixel's, whose luma + 1.5 is the key luma.
template <class Px, class Geo>
void KeyOnePixel(const KeySettings<Px>& ks, const Geo& geo, const typename Px::T* src, typename Px::T* dst,
                 const typename Px::T* keyPx) {
    const YIQ c = PixelYIQ<Px>(src);
    if (keyPx) {
        const YIQ key = PixelYIQ<Px>(keyPx);
        KeyPixel<Px>(ks, geo, geo.AxisFor({key.I, key.Q}, c.Y), key.Y + 1.5f, c, src, dst);
    } else {
        KeyPixel<Px>(ks, geo, geo.AxisAt(c.Y), geo.KeyLuma(), c, src, dst);
    }
}

// Keys n pixels in vector lanes, and with the scalar key those the lanes
// leave. Inlined: the frame is few calls deep down to the pixels.
template <class Px, class Geo>
[[gnu::always_inline]] inline void KeyRun(const KeySettings<Px>& ks, const Geo& geo, const LaneFrame& frame, const typename Px::T* src,
            typename Px::T* dst, const typename Px::T* plate, size_t n, uint32_t* rest) {
    const size_t left = KeyAcrossPixels(frame, src, dst, plate, n, rest);
    for (size_t k = 0; k < left; ++k) {
        const size_t i = rest[k];
        KeyOnePixel(ks, geo, src + i * 4, dst + i * 4, plate ? plate + i * 4 : nullptr);
    }
}

// The memo's key for a pixel: B, G, R packed, plus a set bit above them (so
// that no key is 0, the mark of an empty entry).
template <class T>
struct MemoKey {
    // A pixel's four channels fit the word; the key keeps three of them.
    using Word = std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>;
    static constexpr int kColourBits = 3 * 8 * sizeof(T);
    Word k = 0;
    MemoKey() = default;
    explicit MemoKey(const T* px) {
        std::memcpy(&k, px, sizeof k);
        k = (k & ((Word{1} << kColourBits) - 1)) | Word{1} << kColourBits;
    }
    bool operator==(const MemoKey&) const = default;
    uint64_t Hash() const { return uint64_t{k} * 0x9E3779B97F4A7C15ull; }
};

// Keys n pixels with a constant key colour (plate == nullptr) or with the key
// colour of the plate pixel at the same place, whose luma + 1.5 is the key luma.
//
// With a constant key colour a pixel's key depends on its colour alone, and
// much footage repeats colours (a flat screen, noise and all, is a few
// thousand; 8-bit material in a 16-bit frame no more): results are
// remembered in a direct-mapped memo keyed by the colour and copied on a
// hit; the misses of a run of pixels are gathered and keyed together in
// lanes. Where colours do not repeat (a run hits less than a quarter of the
// time), the lookups cost more than they save: the next runs are keyed in
// lanes directly, with a run through the memo now and then to look again.
// Against a plate the pair of colours seldom repeats, and the lanes key a
// plate's screen pixels quickly: they key every run. The memo is a work
// table, not scratch memory: a few entries for a small frame (it is cleared
// on every call), 32768 from about 16000 pixels up.
inline constexpr size_t kKeyRun = 1024;

template <class Px, class Geo>
void KeyPixels(const KeySettings<Px>& ks, const Geo& geo, const typename Px::T* src, typename Px::T* dst,
               const typename Px::T* plate, size_t n) {
    using T = typename Px::T;
    constexpr size_t kRun = kKeyRun, kLanesOnlyRuns = 15;
    const LaneFrame frame = DescribeLanes(ks, geo);
    uint32_t rest[kRun];
    if (plate) {
        for (size_t at = 0; at < n; at += kRun)
            KeyRun(ks, geo, frame, src + at * 4, dst + at * 4, plate + at * 4, n - at < kRun ? n - at : kRun, rest);
        return;
    }
    const int bits = std::clamp(static_cast<int>(std::bit_width(n)), 6, 15);
    struct Entry {
        MemoKey<T> key;
        T out[4];
    };
    std::vector<Entry> memo;
    T missSrc[kRun * 4], missDst[kRun * 4];
    uint32_t missAt[kRun], missSlot[kRun], slots[kRun];
    MemoKey<T> keys[kRun];
    size_t lanesOnly = 0;  // runs left to key without the memo
    for (size_t at = 0; at < n; at += kRun) {
        const size_t m = n - at < kRun ? n - at : kRun;
        const T* s = src + at * 4;
        T* d = dst + at * 4;
        if (lanesOnly > 0) {
            --lanesOnly;
            KeyRun(ks, geo, frame, s, d, nullptr, m, rest);
            continue;
        }
        if (memo.empty()) memo.resize(size_t{1} << bits);
        // The run's entries asked for all at once, so that their loads overlap.
        for (size_t i = 0; i < m; ++i) {
            keys[i] = MemoKey<T>(s + i * 4);
            slots[i] = static_cast<uint32_t>(keys[i].Hash() >> (64 - bits));
            __builtin_prefetch(&memo[slots[i]]);
        }
        size_t misses = 0;
        for (size_t i = 0; i < m; ++i) {
            const Entry& e = memo[slots[i]];
            if (e.key == keys[i]) {
                std::memcpy(d + i * 4, e.out, sizeof e.out);
                continue;
            }
            std::memcpy(missSrc + misses * 4, s + i * 4, 4 * sizeof(T));
            missSlot[misses] = slots[i];
            missAt[misses++] = static_cast<uint32_t>(i);
        }
        KeyRun(ks, geo, frame, missSrc, missDst, nullptr, misses, rest);
        for (size_t k = 0; k < misses; ++k) {
            const size_t i = missAt[k];
            std::memcpy(d + i * 4, missDst + k * 4, 4 * sizeof(T));
            Entry& e = memo[missSlot[k]];
            e.key = keys[i];
            std::memcpy(e.out, missDst + k * 4, sizeof e.out);
        }
        if (m - misses < m / 4) lanesOnly = kLanesOnlyRuns;
    }
}

// Keys a w × h frame against a plate made a row at a time, as KeyPixels
// against the whole plate: every pixel keyed in lanes, runs of a row at most.
template <class Px, class Geo>
void KeyPixels(const KeySettings<Px>& ks, const Geo& geo, const typename Px::T* src, typename Px::T* dst, int w,
               int h, PlateRows<typename Px::T>& rows) {
    const LaneFrame frame = DescribeLanes(ks, geo);
    uint32_t rest[kKeyRun];
    for (int y = 0; y < h; ++y) {
        const typename Px::T* plate = rows.Row(y);
        const size_t row = static_cast<size_t>(y) * w * 4;
        for (size_t at = 0; at < static_cast<size_t>(w); at += kKeyRun)
            KeyRun(ks, geo, frame, src + row + at * 4, dst + row + at * 4, plate + at * 4,
                   w - at < kKeyRun ? w - at : kKeyRun, rest);
    }
}

// The whole w × h frame: with the frame's key colour (plate null), against
// a full-size plate, or against one made a row at a time.
template <class Px, class Geo>
void KeyFrame(const KeySettings<Px>& ks, const Geo& geo, const typename Px::T* src, typename Px::T* dst, int w, int h,
              const typename Px::T* plate) {
    KeyPixels(ks, geo, src, dst, plate, static_cast<size_t>(w) * h);
}
template <class Px, class Geo>
void KeyFrame(const KeySettings<Px>& ks, const Geo& geo, const typename Px::T* src, typename Px::T* dst, int w, int h,
              PlateRows<typename Px::T>* rows) {
    KeyPixels(ks, geo, src, dst, w, h, *rows);
}

}  // namespace qnkey
