// Key kernels of the GPU key path: the green and the blue key, with a key
// colour from the record or taken per pixel from the background plate, in 8
// and 16 bits. One thread per pixel, in place.
//
// The geometry is the CPU key's (YIQ, a key axis toward an origin in the I/Q
// plane, two boundary lines, bands 5 and 20); the device rules differ where
// the GPU key always has: the shadow is a linear ramp on the final alpha,
// a knee of 0 gives transparency, the alpha correction has a tolerance of
// 1, and 8-bit colours round with 0.5 added after the sum.
#include "ImagingQnvCuda_kernel.h"

#include "KernelCommon.h"

namespace {

using namespace qn_dev;

struct V2 {
    float x, y;
};
__device__ inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
__device__ inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
__device__ inline V2 operator*(float s, V2 a) { return {s * a.x, s * a.y}; }
__device__ inline float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
__device__ inline float Length(V2 a) { return sqrtf(a.x * a.x + a.y * a.y); }
__device__ inline V2 FromFloat2(float2 v) { return {v.x, v.y}; }
// Turned by an angle given as its cosine and sine.
__device__ inline V2 Turned(V2 v, float c, float s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

constexpr float kRadPerDegree = 3.14159265358979f / 180.0f;

// The row's value of a parameter pair: the "2" value up to the low row, the
// "1" value from the high row on, linear between.
__device__ inline float LinerInter(int y, int lo, int hi, float v2, float v1) {
    if (hi == lo || lo >= y) return v2;
    if (y < hi) return v2 + (v1 - v2) / static_cast<float>(hi - lo) * static_cast<float>(y - lo);
    return v1;
}

// 1 - v / 100 for a slider value v, exactly 0 at 100 and 1 at 0. Written as
// (100 - v) x 0.01: 1 - v x 0.01 fused into one multiply-add (as the CUDA
// compiler does by default) gives 2.2e-8 at 100, not 0.
__device__ inline float OneMinusPercent(float v) { return (100.0f - v) * 0.01f; }

struct Yiq {
    float Y, I, Q;
};
// Y = 0.299 R + 0.587 G + 0.114 B, I = 0.596 R - 0.275 G - 0.321 B,
// Q = 0.212 R - 0.523 G + 0.311 B, taken on differences from G so that a grey
// lies exactly on the grey point (as the CPU key computes it).
__device__ inline Yiq RGBtoYIQ(float R, float G, float B) {
    const float rg = R - G, bg = B - G;
    return {G + 0.299f * rg + 0.114f * bg, 0.596f * rg - 0.321f * bg, 0.212f * rg + 0.311f * bg};
}

// The key axis: from the key chroma K toward the origin O.
struct Axis {
    V2 K, O, k, kp;  // k: unit direction, kp: k turned by +90 degrees
    float inv;       // 1 / |O - K|
    bool valid;      // false when K lies on O: nothing is keyed
};
__device__ inline Axis MakeAxis(V2 K, V2 O) {
    Axis a{};
    a.K = K;
    a.O = O;
    const V2 v = O - K;
    const float len = Length(v);
    a.valid = len > 0.0f;
    if (!a.valid) return a;
    a.inv = 1.0f / len;
    a.k = a.inv * v;
    a.kp = {-a.k.y, a.k.x};
    return a;
}

// How one side of the axis finds its alpha point and corrected chroma.
struct SideRule {
    V2 nAlpha;      // normal of the line that sets the alpha point
    V2 nChroma;     // normal of the boundary line that sets the corrected chroma
    bool fAtAlpha;  // the blend factor is taken at the alpha line's point, else at the boundary's
    bool innerAtX;  // inside the inner band the chroma goes to the boundary, else to the axis
    bool blend;     // the transition band blends the corrected chroma with the axis point
};

struct Settings {
    float range;  // start of the alpha ramp
    float knee;   // alpha at or above this becomes opaque; 0 clears
    float clear;  // the shadow ramp's alpha at or below which it clears: 1 - shadow
};

// Colour on the 0..255 scale before rounding, alpha 0..1; keep = copy the
// source colour with full alpha.
struct KeyResult {
    bool keep;
    float R, G, B, a;
};

// 0 for a knee of 0 or no alpha, stretched below the knee, opaque above.
__device__ inline float Knee(float q, float knee) {
    if (knee == 0.0f || q <= 0.0f) return 0.0f;
    return q < knee ? q / knee : 1.0f;
}
// The shadow as a linear ramp on the 0..1 alpha: 100 (clear 0) leaves it,
// 0 (clear 1) clears it.
__device__ inline float ShadowRamp(float a, float clear) {
    if (clear == 0.0f) return a;
    if (clear == 1.0f || clear >= a) return 0.0f;
    return a < 1.0f ? (a - clear) / (1.0f - clear) : 1.0f;
}

__device__ inline KeyResult Grey(float a) { return {false, 160.0f, 160.0f, 160.0f, a}; }

// One pixel of the key: c its colour, off its offset from the key colour.
// Geo supplies the axis, the key luma, the boundary normals (measured from
// the origin) and the side rules.
template <class Geo>
__device__ KeyResult KeyPixel(const Settings& st, const Geo& g, const Yiq& c, const Yiq& off) {
    const KeyResult keep{true, 0.0f, 0.0f, 0.0f, 1.0f};
    const Axis& ax = g.axis;
    if (!ax.valid) return keep;
    const float Y = c.Y, Yk = g.Yk;
    const float dY = off.Y;  // Y - Yk
    const V2 P{c.I, c.Q};
    const V2 d{off.I, off.Q};  // P - K
    const float a = Dot(ax.kp, d);  // signed distance from the key axis
    const float dist = fabsf(a);
    const float p = Dot(ax.k, d) * ax.inv;  // 0 at the key colour, 1 at the origin

    const bool keyed = (a < 0.0f && Dot(g.LowNormal(), P - ax.O) > 0.0f) ||
                       (a >= 0.0f && Dot(g.HighNormal(), P - ax.O) > 0.0f) || (dist < 20.0f && p < 1.0f);
    if (!keyed) return keep;

    if (dist < 5.0f && p < st.range) {
        // Screen: transparent at or above the key luma, a shadow below it.
        if (dY >= 0.0f) return Grey(0.0f);
        const float f = -dY / (Yk + 50.0f);
        const float alpha = ShadowRamp(Clamp(Knee(f, st.knee), 0.0f, 1.0f), st.clear);
        const float colour = alpha > 0.0f ? 0.0f : 160.0f;
        return {false, colour, colour, colour, alpha};
    }

    const SideRule side = a > 0.0f ? g.High() : g.Low(Y);
    const V2 k = ax.k;
    auto X = [&](V2 n) { return P + (Dot(n, ax.O - P) / Dot(n, k)) * k; };
    auto Z = [&](V2 n) { return ax.K + (Dot(n, ax.O - ax.K) / Dot(n, d)) * d; };
    auto F = [&](V2 pt) { return 1.0f - Dot(pt - P, k) * ax.inv; };
    const V2 Pc = P + Dot(k, ax.O - P) * k;

    float m;
    V2 IQ;
    if (dist <= 5.0f) {
        m = p;  // F at P's foot on the axis
        IQ = side.innerAtX ? X(side.nChroma) : Pc;
    } else {
        const V2 xa = X(side.nAlpha);
        const V2 xc = X(side.nChroma);
        const float f = F(side.fAtAlpha ? xa : xc);
        V2 A;
        if (dist < 20.0f) {
            const float w = (dist - 5.0f) * 0.06666667f;
            A = w * xa + (1.0f - w) * Pc;
            if (Dot(side.nChroma, P) < 0.0f) {
                IQ = w * P + (1.0f - w) * Pc;
            } else {
                const V2 spill = f * Z(side.nChroma) + (1.0f - f) * xc;
                IQ = side.blend ? w * spill + (1.0f - w) * Pc : spill;
            }
        } else {
            A = xa;
            IQ = f * Z(side.nChroma) + (1.0f - f) * xc;
        }
        m = F(A);
    }

    float q;
    if ((Geo::kFullRangeClears && st.range == 1.0f) || m <= st.range) q = 0.0f;
    else if (m < 1.0f) q = (m - st.range) / (1.0f - st.range);
    else q = 1.0f;
    q = Clamp(q, 0.0f, 1.0f);

    // The foreground luma T that, mixed with the key luma at q, gives Y.
    float T;
    if (q > 0.0f) {
        if (Geo::kLinearAboveKey && dY > 0.0f) {
            T = (Y - (1.0f - q) * Yk) / q;
        } else {
            const float base = (100.0f + Y) / exp2f((1.0f - q) * __log2f(Yk + 100.0f));
            T = exp2f(__log2f(base) / q) - 100.0f;
        }
        T = Clamp(T, -50.0f, 370.0f);
    } else {
        T = dY == 0.0f ? Y : (dY < 0.0f ? -50.0f : 370.0f);
    }
    float alpha = q;
    if (!(fabsf(T - Yk) <= 1.0f || T > Yk || fabsf(dY) <= 1.0f)) alpha = dY / (T - Yk);

    const float kneed = Knee(alpha, st.knee);
    KeyResult r{false, 160.0f, 160.0f, 160.0f, 0.0f};
    if (kneed != 0.0f) {
        const float L = Clamp(Min(T, Y), 0.0f, 255.0f);
        r.R = 0.956f * IQ.x + L + 0.62f * IQ.y;
        r.G = L - 0.272f * IQ.x - 0.647f * IQ.y;
        r.B = L - 1.108f * IQ.x + 1.705f * IQ.y;
    }
    r.a = ShadowRamp(Clamp(kneed, 0.0f, 1.0f), st.clear);
    if (r.a == 0.0f && Geo::kGreyWhenShadowed) r.R = r.G = r.B = 160.0f;
    return r;
}

// ---- screens ----

// Green: the axis runs to the grey point; the hue and despill normals come
// from the record.
struct GreenGeo {
    static constexpr bool kLinearAboveKey = true;
    static constexpr bool kGreyWhenShadowed = true;
    // A screen range of 1 (100) clears every pixel the ramp reaches, even one
    // beyond the origin; the blue key ramps as its CPU twin does.
    static constexpr bool kFullRangeClears = true;
    Axis axis;
    float Yk;
    V2 ns, nb, nsD, nbD;

    __device__ V2 LowNormal() const { return ns; }
    __device__ V2 HighNormal() const { return nb; }
    __device__ SideRule High() const { return {nbD, nb, true, false, true}; }
    // Bright skin tones get a despill line turned up to 30 degrees further.
    __device__ SideRule Low(float Y) const {
        V2 n = nsD;
        if (Y > 200.0f) {
            const float r = Y >= 255.0f ? 1.0f : (Y - 200.0f) * 0.018181818f;
            const float rad = r * -30.0f * kRadPerDegree;
            n = Turned(nsD, __cosf(rad), __sinf(rad));
        }
        return {n, ns, false, true, false};
    }
};

__device__ inline GreenGeo MakeGreenGeo(const Yiq& key, const Chromakey_Param& p) {
    GreenGeo g;
    g.axis = MakeAxis({key.I, key.Q}, FromFloat2(p.vGray));
    g.Yk = key.Y;
    g.ns = FromFloat2(p.vSkinNormal);
    g.nb = FromFloat2(p.vBlueNormal);
    g.nsD = FromFloat2(p.vSkinDespillNormal);
    g.nbD = FromFloat2(p.vBlueDespillNormal);
    return g;
}

// Blue: the axis runs to a spill point (spill(Y), 0) that moves with the
// pixel's luma; the boundary lines pass through it at +-30 degrees from the
// key colour's direction.
struct BlueGeo {
    static constexpr bool kLinearAboveKey = false;
    static constexpr bool kGreyWhenShadowed = false;
    static constexpr bool kFullRangeClears = false;
    Axis axis;
    float Yk;
    V2 nPlus, nMinus;

    __device__ V2 LowNormal() const { return nPlus; }
    __device__ V2 HighNormal() const { return nMinus; }
    __device__ SideRule High() const { return {nMinus, nMinus, false, false, true}; }
    __device__ SideRule Low(float) const { return {nPlus, nPlus, false, false, true}; }
};

struct BlueSpill {
    float S, Bk, top, end;  // amount, start of the rise, start and end of the fall
    __device__ float At(float Y) const {
        if (Y <= Bk) return 0.0f;
        if (Y < Bk + 50.0f) return S * (Y - Bk) / 50.0f;
        if (Y <= top) return S;
        if (Y < end) return S - S * (Y - top) / 50.0f;
        return 0.0f;
    }
};

__device__ inline BlueGeo MakeBlueGeo(const Yiq& key, float Y, const BlueSpill& spill) {
    BlueGeo g{};
    g.Yk = key.Y;
    const V2 K{key.I, key.Q};
    const float len = Length(K);
    if (!(len > 0.0f)) return g;  // no chroma: no boundary lines, nothing keyed
    const float c = __cosf(30.0f * kRadPerDegree), s = __sinf(30.0f * kRadPerDegree);
    const V2 plus = Turned(K, c, s), minus = Turned(K, c, -s);
    const float lp = Length(plus), lm = Length(minus);
    g.nPlus = {plus.y / lp, -plus.x / lp};       // turned by -90 degrees
    g.nMinus = {-minus.y / lm, minus.x / lm};    // turned by +90 degrees
    g.axis = MakeAxis(K, {spill.At(Y), 0.0f});
    return g;
}

// ---- depths ----

template <class Px>
struct KeyDepth;

template <>
struct KeyDepth<uchar4> {
    __device__ static float In(unsigned char v) { return static_cast<float>(v); }
    __device__ static uchar4 Store(const KeyResult& r, uchar4 src) {
        if (r.keep) return uchar4{src.x, src.y, src.z, 255};
        auto ch = [](float v) { return static_cast<unsigned char>(ClampTrunc(v + 0.5f, 255.0f)); };
        return uchar4{ch(r.B), ch(r.G), ch(r.R), static_cast<unsigned char>(ClampTrunc(r.a * 255.0f, 255.0f))};
    }
};

template <>
struct KeyDepth<ushort4> {
    __device__ static float In(unsigned short v) { return static_cast<float>(v) / 257.0f; }
    __device__ static ushort4 Store(const KeyResult& r, ushort4 src) {
        if (r.keep) return ushort4{src.x, src.y, src.z, 65535};
        auto ch = [](float v) { return static_cast<unsigned short>(ClampTrunc(Clamp(v, 0.0f, 255.0f) * 257.0f, 65535.0f)); };
        return ushort4{ch(r.B), ch(r.G), ch(r.R),
                       static_cast<unsigned short>(ClampTrunc(r.a * 65535.0f, 65535.0f))};
    }
};

struct Rgb {
    float R, G, B;
};
template <class Px>
__device__ inline Rgb PixelRgb(const Px& v) {
    return {KeyDepth<Px>::In(v.z), KeyDepth<Px>::In(v.y), KeyDepth<Px>::In(v.x)};
}

// A key byte of the row: interpolated, truncated and reduced to 8 bits.
__device__ inline float KeyByte(int y, int lo, int hi, unsigned char v2, unsigned char v1) {
    return static_cast<float>(__float2int_rz(LinerInter(y, lo, hi, v2, v1)) & 0xFF);
}

// The key colour of a pixel: the plate pixel at its place, or the record's
// colour for its row.
template <class Px, class Record>
__device__ Rgb KeyColour(const Px* plate, std::size_t i, int y, const Record& p) {
    if (plate) return PixelRgb(plate[i]);
    const int lo = p.nParamLow, hi = p.nParamHigh;
    return {KeyByte(y, lo, hi, p.R2, p.R1), KeyByte(y, lo, hi, p.G2, p.G1), KeyByte(y, lo, hi, p.B2, p.B1)};
}

// The key colour, the pixel and the pixel's offset from the key in YIQ. A
// pixel of the key colour lies exactly on the key (offset 0): where the
// compiler fuses the sums of products, the two YIQs of one colour may differ
// in their last bits.
struct KeyColours {
    Yiq key, pixel, off;
};
__device__ inline KeyColours YiqOf(const Rgb& key, const Rgb& px) {
    KeyColours c{RGBtoYIQ(key.R, key.G, key.B), RGBtoYIQ(px.R, px.G, px.B), {0.0f, 0.0f, 0.0f}};
    if (px.R != key.R || px.G != key.G || px.B != key.B)
        c.off = {c.pixel.Y - c.key.Y, c.pixel.I - c.key.I, c.pixel.Q - c.key.Q};
    return c;
}

template <class Px>
__device__ void GreenKey(Px* frame, const Px* plate, const Chromakey_Param& p) {
    Pos pos;
    if (!PixelOf(p.nW, p.nH, pos)) return;
    const int y = pos.y, lo = p.nParamLow, hi = p.nParamHigh;
    const Settings st{LinerInter(y, lo, hi, p.nBGRange2, p.nBGRange1) * 0.01f,
                      OneMinusPercent(LinerInter(y, lo, hi, p.nDespillGray2, p.nDespillGray1)),
                      OneMinusPercent(LinerInter(y, lo, hi, p.nShadow2, p.nShadow1))};
    const std::size_t i = Index(pos, p.nW);
    const Px src = frame[i];
    const KeyColours c = YiqOf(KeyColour(plate, i, y, p), PixelRgb(src));
    frame[i] = KeyDepth<Px>::Store(KeyPixel(st, MakeGreenGeo(c.key, p), c.pixel, c.off), src);
}

template <class Px>
__device__ void BlueKey(Px* frame, const Px* plate, const Chromakey_Blue_Param& p) {
    Pos pos;
    if (!PixelOf(p.nW, p.nH, pos)) return;
    const int y = pos.y, lo = p.nParamLow, hi = p.nParamHigh;
    const Settings st{LinerInter(y, lo, hi, p.nBackRange2, p.nBackRange1) * 0.01f,
                      OneMinusPercent(LinerInter(y, lo, hi, p.nDespill2, p.nDespill1)),
                      OneMinusPercent(LinerInter(y, lo, hi, p.nBackShadow2, p.nBackShadow1))};
    BlueSpill spill;
    spill.S = static_cast<float>(__float2int_rz(LinerInter(y, lo, hi, p.nSpillSkin2, p.nSpillSkin1)));
    spill.Bk = static_cast<float>(__float2int_rz(LinerInter(y, lo, hi, p.nSpillBlack2, p.nSpillBlack1)));
    spill.end = static_cast<float>(__float2int_rz(255.0f - LinerInter(y, lo, hi, p.nSpillWhite2, p.nSpillWhite1)));
    spill.top = spill.end - 50.0f;
    const std::size_t i = Index(pos, p.nW);
    const Px src = frame[i];
    const KeyColours c = YiqOf(KeyColour(plate, i, y, p), PixelRgb(src));
    frame[i] = KeyDepth<Px>::Store(KeyPixel(st, MakeBlueGeo(c.key, c.pixel.Y, spill), c.pixel, c.off), src);
}

}  // namespace

__global__ void MakeMask_Kernel_V32_mod(uchar4* pOrgDst, Chromakey_Param p) { GreenKey<uchar4>(pOrgDst, nullptr, p); }
__global__ void MakeMask_Kernel_V32_mod_AE64bit(ushort4* pOrgDst, Chromakey_Param p) {
    GreenKey<ushort4>(pOrgDst, nullptr, p);
}
__global__ void MakeMask_Kernel_RemoveIrregular_V32(uchar4* pOrgDst, uchar4* pBGClor, Chromakey_Param p) {
    GreenKey<uchar4>(pOrgDst, pBGClor, p);
}
__global__ void MakeMask_Kernel_RemoveIrregular_V32_AE64bit(ushort4* pOrgDst, ushort4* pBGClor, Chromakey_Param p) {
    GreenKey<ushort4>(pOrgDst, pBGClor, p);
}

__global__ void MakeMask_Blue_Kernel_V32(uchar4* pOrgDst, Chromakey_Blue_Param p) {
    BlueKey<uchar4>(pOrgDst, nullptr, p);
}
__global__ void MakeMask_Blue_Kernel_V32_64bit(ushort4* pOrgDst, Chromakey_Blue_Param p) {
    BlueKey<ushort4>(pOrgDst, nullptr, p);
}
__global__ void MakeMask_Blue_RemoveIrregular_Kernel_V32(uchar4* pOrgDst, uchar4* pBGClor, Chromakey_Blue_Param p) {
    BlueKey<uchar4>(pOrgDst, pBGClor, p);
}
__global__ void MakeMask_Blue_RemoveIrregular_Kernel_V32_64bit(ushort4* pOrgDst, ushort4* pBGClor,
                                                               Chromakey_Blue_Param p) {
    BlueKey<ushort4>(pOrgDst, pBGClor, p);
}

__global__ void MakeMask_Kernel_V32(uchar4* pOrgDst, Chromakey_Param p) {
    GreenKey<uchar4>(pOrgDst, nullptr, p);
    __syncthreads();
}

QN_KEY_KERNELS(QN_KERNEL_HOST_CODE)
