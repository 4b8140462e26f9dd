// The green and blue key kernels against a double-precision reference written
// here from the key's formulas: the YIQ geometry, the linear shadow ramp, the
// knee that gives 0 at 0, the alpha correction with its tolerance of 1 and
// the 8-bit rounding after the sum. Colour and alpha agree within 1 step.
#include "BlueKey.h"
#include "ChromakeyParam.h"
#include "ComposeCudaParam.h"
#include "CudaTestSupport.h"
#include "ImagingQnvCuda.h"
#include "ImagingQnvCuda_kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

// ---- the reference ----

struct V {
    double x, y;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(double s, V a) { return {s * a.x, s * a.y}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double Len(V a) { return std::sqrt(Dot(a, a)); }
V Turn(V v, double degrees) {
    const double r = degrees * M_PI / 180.0;
    return {v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r)};
}
V Unit(V v) { return (1.0 / Len(v)) * v; }

struct Yiq {
    double Y, I, Q;
};
Yiq ToYiq(double R, double G, double B) {
    // The matrix on differences from G (its luma row sums to 1, its chroma rows to 0).
    return {G + 0.299 * (R - G) + 0.114 * (B - G), 0.596 * (R - G) - 0.321 * (B - G),
            0.212 * (R - G) + 0.311 * (B - G)};
}
V HueIQ(double hue) {
    const double t = hue * M_PI / 180.0, c = 30.0;
    const double R = 128 + c * std::sin(t), B = 128 + c * std::cos(t);
    const double G = 128 - (0.299 * c * std::sin(t) + 0.114 * c * std::cos(t)) / 0.587;
    const Yiq y = ToYiq(R, G, B);
    return {y.I, y.Q};
}

struct Settings {
    double range, knee, shadow;
};
struct Side {
    V nAlpha, nChroma;
    bool fAtAlpha, innerAtX, blend;
};
struct Geo {
    bool green;
    V K, O;
    double Yk;
    V lowN, highN;  // boundary normals
    Side high, low;
};
struct Out {
    bool keep;
    double R, G, B, a;
    bool onEdge = false;  // a region or band test decided within rounding of its boundary
};

double Knee(double q, double knee) { return (knee == 0 || q <= 0) ? 0 : (q < knee ? q / knee : 1); }
double Ramp(double a, double shadow) {
    if (shadow == 1) return a;
    const double u = 1 - shadow;
    if (u == 1 || u >= a) return 0;
    return a < 1 ? (a - u) / (1 - u) : 1;
}

Out KeyInside(const Settings& st, const Geo& g, const Yiq& c, V P, V d, V k, V kp, double inv, double a, double dist,
              double p);

Out Key(const Settings& st, const Geo& g, const Yiq& c) {
    const V v = g.O - g.K;
    if (Len(v) == 0) return {true, 0, 0, 0, 1};
    const double inv = 1 / Len(v);
    const V k = inv * v, kp{-k.y, k.x};
    const V P{c.I, c.Q}, d = P - g.K;
    const double a = Dot(kp, d), dist = std::fabs(a), p = Dot(k, d) * inv;
    const bool keyed = (a < 0 && Dot(g.lowN, P - g.O) > 0) || (a >= 0 && Dot(g.highN, P - g.O) > 0) ||
                       (dist < 20 && p < 1);
    const double e = 1e-4;
    const bool onEdge = std::fabs(a) < e || std::fabs(Dot(g.lowN, P - g.O)) < e ||
                        std::fabs(Dot(g.highN, P - g.O)) < e || std::fabs(dist - 20) < e || std::fabs(p - 1) < e ||
                        std::fabs(dist - 5) < e || std::fabs(p - st.range) < e;
    if (!keyed) return {true, 0, 0, 0, 1, onEdge};
    Out o = KeyInside(st, g, c, P, d, k, kp, inv, a, dist, p);
    o.onEdge = onEdge;
    return o;
}

Out KeyInside(const Settings& st, const Geo& g, const Yiq& c, V P, V d, V k, V, double inv, double a, double dist,
              double p) {
    const double Y = c.Y, Yk = g.Yk;
    if (dist < 5 && p < st.range) {
        if (Y >= Yk) return {false, 160, 160, 160, 0};
        const double al = Ramp(std::clamp(Knee((Yk - Y) / (Yk + 50), st.knee), 0.0, 1.0), st.shadow);
        const double col = al > 0 ? 0 : 160;
        return {false, col, col, col, al};
    }
    Side side = a > 0 ? g.high : g.low;
    if (g.green && a <= 0 && Y > 200) side.nAlpha = Turn(side.nAlpha, (Y >= 255 ? 1 : (Y - 200) / 55.0) * -30);
    auto X = [&](V n) { return P + (Dot(n, g.O - P) / Dot(n, k)) * k; };
    auto Z = [&](V n) { return g.K + (Dot(n, g.O - g.K) / Dot(n, d)) * d; };
    auto F = [&](V pt) { return 1 - Dot(pt - P, k) * inv; };
    const V Pc = P + Dot(k, g.O - P) * k;
    V A, IQ;
    if (dist <= 5) {
        A = Pc;
        IQ = side.innerAtX ? X(side.nChroma) : Pc;
    } else {
        const V xa = X(side.nAlpha), xc = X(side.nChroma);
        const double f = F(side.fAtAlpha ? xa : xc);
        if (dist < 20) {
            const double w = (dist - 5) / 15;
            A = w * xa + (1 - w) * Pc;
            const V spill = f * Z(side.nChroma) + (1 - f) * xc;
            IQ = Dot(side.nChroma, P) < 0 ? w * P + (1 - w) * Pc : (side.blend ? w * spill + (1 - w) * Pc : spill);
        } else {
            A = xa;
            IQ = f * Z(side.nChroma) + (1 - f) * xc;
        }
    }
    const double m = F(A);
    // The green key clears everything at a range of 1; the blue key ramps on:
    // at or below the range 0, above it 1.
    double q = ((g.green && st.range == 1) || m <= st.range) ? 0 : (m < 1 ? (m - st.range) / (1 - st.range) : 1);
    q = std::clamp(q, 0.0, 1.0);
    double T;
    if (q > 0) {
        T = (g.green && Y > Yk) ? (Y - (1 - q) * Yk) / q
                                : std::pow((100 + Y) / std::pow(Yk + 100, 1 - q), 1 / q) - 100;
        T = std::clamp(T, -50.0, 370.0);
    } else {
        T = Y == Yk ? Y : (Y < Yk ? -50 : 370);
    }
    const double alpha = (std::fabs(T - Yk) <= 1 || T > Yk || std::fabs(Y - Yk) <= 1) ? q : (Y - Yk) / (T - Yk);
    const double kn = Knee(alpha, st.knee);
    Out o{false, 160, 160, 160, 0};
    if (kn != 0) {
        const double L = std::clamp(std::min(T, Y), 0.0, 255.0);
        o.R = 0.956 * IQ.x + L + 0.62 * IQ.y;
        o.G = L - 0.272 * IQ.x - 0.647 * IQ.y;
        o.B = L - 1.108 * IQ.x + 1.705 * IQ.y;
    }
    o.a = Ramp(std::clamp(kn, 0.0, 1.0), st.shadow);
    if (o.a == 0 && g.green) o.R = o.G = o.B = 160;
    return o;
}

struct GreenSet {
    int R, G, B, range, shadow, knee, hueSkin, hueBlue, despillSkin, despillBlue;
};
struct BlueSet {
    int R, G, B, range, shadow, knee, skin, white, black;
};

Geo GreenGeo(const GreenSet& s, const Yiq& key) {
    const V ns = Turn(Unit(HueIQ(s.hueSkin)), -90), nb = Turn(Unit(HueIQ(s.hueBlue)), 90);
    const V nsD = Turn(ns, -s.despillSkin), nbD = Turn(nb, s.despillBlue);
    return {true, {key.I, key.Q}, {0, 0}, key.Y, ns, nb, {nbD, nb, true, false, true}, {nsD, ns, false, true, false}};
}

Geo BlueGeo(const BlueSet& s, const Yiq& key, double Y) {
    const double S = s.skin, Bk = s.black, end = static_cast<int>(255 - s.white), top = end - 50;
    const double spill = Y <= Bk ? 0 : Y < Bk + 50 ? S * (Y - Bk) / 50 : Y <= top ? S : Y < end ? S - S * (Y - top) / 50 : 0;
    const V K{key.I, key.Q};
    Geo g{false, K, {spill, 0}, key.Y, {}, {}, {}, {}};
    if (Len(K) == 0) {
        g.O = K;  // no chroma: nothing keyed
        return g;
    }
    const V nPlus = Turn(Unit(Turn(K, 30)), -90), nMinus = Turn(Unit(Turn(K, -30)), 90);
    g.lowN = nPlus;
    g.highN = nMinus;
    g.high = {nMinus, nMinus, false, false, true};
    g.low = {nPlus, nPlus, false, false, true};
    return g;
}

// Stores a reference result as the kernels do, at 8 or 16 bits; alpha -1
// marks a pixel decided on a boundary, which either result may take.
std::array<int, 4> Store(const Out& o, const std::array<int, 4>& src, bool deep) {
    if (o.onEdge) return {0, 0, 0, -1};
    if (o.keep) return {src[0], src[1], src[2], deep ? 65535 : 255};
    auto c8 = [](double v) { return static_cast<int>(std::clamp(v + 0.5, 0.0, 255.0)); };
    auto c16 = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0) * 257); };
    if (deep) return {c16(o.B), c16(o.G), c16(o.R), static_cast<int>(o.a * 65535)};
    return {c8(o.B), c8(o.G), c8(o.R), static_cast<int>(o.a * 255)};
}

// ---- the device side ----

using Pixel = std::array<int, 4>;  // B, G, R, A

// Runs one key kernel over the pixels (one row) and returns them.
template <class Px, class Launch>
std::vector<Pixel> RunKernel(const std::vector<Pixel>& in, const std::vector<Pixel>* plate, Launch launch) {
    using C = decltype(Px{}.x);
    auto toDevice = [](const std::vector<Pixel>& v) {
        std::vector<Px> out;
        for (const Pixel& p : v)
            out.push_back(Px{static_cast<C>(p[0]), static_cast<C>(p[1]), static_cast<C>(p[2]), static_cast<C>(p[3])});
        return out;
    };
    const int n = static_cast<int>(in.size());
    DeviceImage<Px> frame(toDevice(in), n, 1);
    std::unique_ptr<DeviceImage<Px>> bg;
    if (plate) bg = std::make_unique<DeviceImage<Px>>(toDevice(*plate), n, 1);
    launch(frame.data(), bg ? bg->data() : nullptr, n);
    EXPECT_EQ(cudaThreadSynchronize(), cudaSuccess);
    std::vector<Pixel> out;
    for (const Px& p : frame.Download()) out.push_back({p.x, p.y, p.z, p.w});
    return out;
}

// Fixed pixels (8-bit values, widened exactly) and noise around the screens.
std::vector<Pixel> Pixels(bool deep, unsigned seed, const std::vector<Pixel>& fixed) {
    std::vector<Pixel> v;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 255);
    for (int i = 0; i < 3000; ++i) v.push_back({d(rng), d(rng), d(rng), 255});
    // Pixels near the key colours of the sets: the screen, the bands and the shadows.
    for (int i = 0; i < 3000; ++i) {
        const int g = 60 + d(rng) % 180;
        v.push_back({std::clamp(g / 3 + d(rng) % 40 - 20, 0, 255), g, std::clamp(g / 4 + d(rng) % 40 - 20, 0, 255), 255});
        const int b = 60 + d(rng) % 190;
        v.push_back({b, std::clamp(b / 3 + d(rng) % 40 - 20, 0, 255), std::clamp(b / 5 + d(rng) % 40 - 20, 0, 255), 255});
    }
    if (deep)
        for (Pixel& p : v) {
            std::uniform_int_distribution<int> f(0, 256);
            for (int c = 0; c < 3; ++c) p[c] = std::min(65535, p[c] * 257 + (p[c] < 255 ? f(rng) : 0));
            p[3] = 65535;
        }
    std::vector<Pixel> out;
    for (Pixel p : fixed) {
        if (deep)
            for (int& c : p) c *= 257;
        out.push_back(p);
    }
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

void ExpectWithinOneStep(const std::vector<Pixel>& got, const std::vector<Pixel>& want, const std::vector<Pixel>& in,
                         bool deep) {
    // At 16 bits a step is 257: the key runs on the 8-bit scale, and its
    // single-precision powers and logarithms move a 16-bit alpha by a few units.
    const int step = deep ? 257 : 1;
    int bad = 0, edges = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (want[i][3] < 0) {
            ++edges;
            continue;
        }
        bool ok = true;
        for (int c = 0; c < 4; ++c) ok = ok && std::abs(got[i][c] - want[i][c]) <= step;
        if (!ok && ++bad <= 5)
            ADD_FAILURE() << "pixel " << i << " in (" << in[i][0] << "," << in[i][1] << "," << in[i][2] << ") got ("
                          << got[i][0] << "," << got[i][1] << "," << got[i][2] << "," << got[i][3] << ") want ("
                          << want[i][0] << "," << want[i][1] << "," << want[i][2] << "," << want[i][3] << ")";
    }
    EXPECT_EQ(bad, 0);
    EXPECT_LT(edges, static_cast<int>(got.size() / 200));  // greys lie on the grey point, and a few more
}


double In(int v, bool deep) { return deep ? v / 257.0 : v; }

// A plate around the key colour (B, G, R), one pixel for each input pixel.
std::vector<Pixel> JitteredPlate(int R, int G, int B, std::size_t n, bool deep, unsigned seed) {
    std::vector<Pixel> plate;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-25, 25);
    const int f = deep ? 257 : 1;
    for (std::size_t i = 0; i < n; ++i)
        plate.push_back({std::clamp(B + d(rng), 0, 255) * f, std::clamp(G + d(rng), 0, 255) * f,
                         std::clamp(R + d(rng), 0, 255) * f, deep ? 65535 : 255});
    return plate;
}

// The key colour of pixel i: the plate pixel, or the set's (8-bit) colour.
Yiq KeyAt(const std::vector<Pixel>* plate, std::size_t i, int R, int G, int B, bool deep) {
    if (!plate) return ToYiq(R, G, B);
    const Pixel& k = (*plate)[i];
    return ToYiq(In(k[2], deep), In(k[1], deep), In(k[0], deep));
}

class KeyKernels : public SimulatedDevice {};

const GreenSet kGreenSets[] = {
    {45, 190, 75, 10, 100, 20, 145, 290, 20, 20},   // defaults
    {45, 190, 75, 0, 50, 0, 120, 330, 0, 50},       // no screen band, half shadow
    {60, 170, 90, 30, 0, 100, 170, 250, 50, 0},     // shadow 0, knee 0
    {30, 220, 40, 20, 80, 50, 150, 300, 35, 10},
    {45, 190, 75, 10, 100, 100, 145, 290, 20, 20},  // Despill "white, gray" 100: knee 0
    {45, 190, 75, 100, 100, 20, 145, 290, 20, 20},  // range 100: the green key clears what it keys
};

Chromakey_Param GreenRecord(const GreenSet& s) {
    Chromakey_Param p{};
    p.R1 = p.R2 = static_cast<uint8_t>(s.R);
    p.G1 = p.G2 = static_cast<uint8_t>(s.G);
    p.B1 = p.B2 = static_cast<uint8_t>(s.B);
    p.nBGRange1 = p.nBGRange2 = s.range;
    p.nShadow1 = p.nShadow2 = s.shadow;
    p.nDespillGray1 = p.nDespillGray2 = s.knee;
    float hs = static_cast<float>(s.hueSkin), hb = static_cast<float>(s.hueBlue);
    const auto ys = gpu_colour::HueToYIQ(hs, 128, 30), yb = gpu_colour::HueToYIQ(hb, 128, 30);
    const float ls = std::hypot(ys.I, ys.Q), lb = std::hypot(yb.I, yb.Q);
    p.vSkinNormal = make_float2(ys.Q / ls, -ys.I / ls);
    p.vBlueNormal = make_float2(-yb.Q / lb, yb.I / lb);
    auto turn = [](float2 v, double deg) {
        const double r = deg * M_PI / 180;
        return make_float2(static_cast<float>(v.x * std::cos(r) - v.y * std::sin(r)),
                           static_cast<float>(v.x * std::sin(r) + v.y * std::cos(r)));
    };
    p.vSkinDespillNormal = turn(p.vSkinNormal, -s.despillSkin);
    p.vBlueDespillNormal = turn(p.vBlueNormal, s.despillBlue);
    return p;
}

Settings SettingsOf(int range, int knee, int shadow) { return {range * 0.01, 1 - knee * 0.01, shadow * 0.01}; }

template <class Px>
void CheckGreen(bool withPlate) {
    const bool deep = sizeof(Px) == 8;
    for (const GreenSet& s : kGreenSets) {
        SCOPED_TRACE(testing::Message() << "key " << s.R << "," << s.G << "," << s.B << " range " << s.range
                                        << " shadow " << s.shadow << " knee " << s.knee);
        const std::vector<Pixel> in = Pixels(deep, 7, {{s.B, s.G, s.R, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}});
        const std::vector<Pixel> plate = JitteredPlate(s.R, s.G, s.B, in.size(), deep, 3);
        Chromakey_Param p = GreenRecord(s);
        const auto got = RunKernel<Px>(in, withPlate ? &plate : nullptr, [&](Px* f, Px* bg, int n) {
            p.nW = n;
            p.nH = 1;
            const dim3 grid((n + 191) / 192), block(192);
            if constexpr (sizeof(Px) == 4) {
                if (bg) ASSERT_EQ(qnLaunch<&MakeMask_Kernel_RemoveIrregular_V32>(grid, block, 0, f, bg, p), cudaSuccess);
                else ASSERT_EQ(qnLaunch<&MakeMask_Kernel_V32_mod>(grid, block, 0, f, p), cudaSuccess);
            } else {
                if (bg) ASSERT_EQ(qnLaunch<&MakeMask_Kernel_RemoveIrregular_V32_AE64bit>(grid, block, 0, f, bg, p), cudaSuccess);
                else ASSERT_EQ(qnLaunch<&MakeMask_Kernel_V32_mod_AE64bit>(grid, block, 0, f, p), cudaSuccess);
            }
        });
        std::vector<Pixel> want;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Yiq key = KeyAt(withPlate ? &plate : nullptr, i, s.R, s.G, s.B, deep);
            const Yiq c = ToYiq(In(in[i][2], deep), In(in[i][1], deep), In(in[i][0], deep));
            want.push_back(Store(Key(SettingsOf(s.range, s.knee, s.shadow), GreenGeo(s, key), c), in[i], deep));
        }
        ExpectWithinOneStep(got, want, in, deep);
    }
}

TEST_F(KeyKernels, Green8bitMatchesTheReference) { CheckGreen<uchar4>(false); }
TEST_F(KeyKernels, Green16bitMatchesTheReference) { CheckGreen<ushort4>(false); }
TEST_F(KeyKernels, GreenAgainstAPlateKeysOnThePlatePixel) { CheckGreen<uchar4>(true); }
TEST_F(KeyKernels, Green16bitAgainstAPlateKeysOnThePlatePixel) { CheckGreen<ushort4>(true); }

// Key R, G, B; Screen Gain, Shadow, Transparency; Despill skin, white, black.
const BlueSet kBlueSets[] = {
    {30, 60, 200, 10, 100, 20, 20, 0, 0},
    {0, 0, 255, 0, 50, 0, 40, 30, 20},
    {40, 70, 180, 30, 0, 100, 0, 100, 100},
    {30, 70, 200, 100, 100, 20, 10, 50, 50},  // Screen Gain 100, the rest as the plug-in's defaults
    {0, 0, 255, 100, 100, 0, 100, 0, 0},
    {40, 70, 180, 99, 100, 100, 100, 100, 100},
};

Chromakey_Blue_Param BlueRecord(const BlueSet& s) {
    Chromakey_Blue_Param p{};
    p.R1 = p.R2 = static_cast<uint8_t>(s.R);
    p.G1 = p.G2 = static_cast<uint8_t>(s.G);
    p.B1 = p.B2 = static_cast<uint8_t>(s.B);
    p.nBackRange1 = p.nBackRange2 = s.range;
    p.nBackShadow1 = p.nBackShadow2 = s.shadow;
    p.nDespill1 = p.nDespill2 = s.knee;
    p.nSpillSkin1 = p.nSpillSkin2 = s.skin;
    p.nSpillWhite1 = p.nSpillWhite2 = s.white;
    p.nSpillBlack1 = p.nSpillBlack2 = s.black;
    return p;
}

template <class Px>
void CheckBlue(bool withPlate) {
    const bool deep = sizeof(Px) == 8;
    for (const BlueSet& s : kBlueSets) {
        SCOPED_TRACE(testing::Message() << "key " << s.R << "," << s.G << "," << s.B << " shadow " << s.shadow);
        const std::vector<Pixel> in = Pixels(deep, 11, {{s.B, s.G, s.R, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}});
        const std::vector<Pixel> plate = JitteredPlate(s.R, s.G, s.B, in.size(), deep, 5);
        Chromakey_Blue_Param p = BlueRecord(s);
        const auto got = RunKernel<Px>(in, withPlate ? &plate : nullptr, [&](Px* f, Px* bg, int n) {
            p.nW = n;
            p.nH = 1;
            const dim3 grid((n + 191) / 192), block(192);
            if constexpr (sizeof(Px) == 4) {
                if (bg) ASSERT_EQ(qnLaunch<&MakeMask_Blue_RemoveIrregular_Kernel_V32>(grid, block, 0, f, bg, p), cudaSuccess);
                else ASSERT_EQ(qnLaunch<&MakeMask_Blue_Kernel_V32>(grid, block, 0, f, p), cudaSuccess);
            } else {
                if (bg) ASSERT_EQ(qnLaunch<&MakeMask_Blue_RemoveIrregular_Kernel_V32_64bit>(grid, block, 0, f, bg, p), cudaSuccess);
                else ASSERT_EQ(qnLaunch<&MakeMask_Blue_Kernel_V32_64bit>(grid, block, 0, f, p), cudaSuccess);
            }
        });
        std::vector<Pixel> want;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Yiq key = KeyAt(withPlate ? &plate : nullptr, i, s.R, s.G, s.B, deep);
            const Yiq c = ToYiq(In(in[i][2], deep), In(in[i][1], deep), In(in[i][0], deep));
            want.push_back(Store(Key(SettingsOf(s.range, s.knee, s.shadow), BlueGeo(s, key, c.Y), c), in[i], deep));
        }
        ExpectWithinOneStep(got, want, in, deep);
    }
}

// One pixel (B, G, R, A on the depth's scale) through the CPU blue key.
template <class T, class Block, class Key>
Pixel CpuBlue(const BlueSet& s, const Pixel& px, int scale, Key key) {
    std::array<T, 4> src{}, dst{};
    for (int c = 0; c < 4; ++c) src[c] = static_cast<T>(px[c]);
    Block b{};
    b.pOrg = src.data();
    b.pDst = dst.data();
    b.nW = b.nH = 1;
    b.R1 = static_cast<decltype(b.R1)>(s.R * scale);
    b.G1 = static_cast<decltype(b.G1)>(s.G * scale);
    b.B1 = static_cast<decltype(b.B1)>(s.B * scale);
    b.nBackRange = static_cast<uint16_t>(s.range);
    b.nBackShadow = static_cast<uint16_t>(s.shadow);
    b.nDespill = static_cast<uint16_t>(s.knee);
    b.nSpillSkin = static_cast<uint16_t>(s.skin);
    b.nSpillWhite = static_cast<uint16_t>(s.white);
    b.nSpillBlack = static_cast<uint16_t>(s.black);
    EXPECT_EQ(key(&b), 0);
    return {dst[0], dst[1], dst[2], dst[3]};
}

// One pixel (8-bit B, G, R) through the CPU blue key and the blue key kernel,
// at 8 or 16 bits.
struct BlueBoth {
    Pixel cpu, gpu;
};
BlueBoth KeyBlueBoth(const BlueSet& s, const Pixel& px8, bool deep) {
    const int f = deep ? 257 : 1;
    const Pixel px{px8[0] * f, px8[1] * f, px8[2] * f, 7};
    BlueBoth out{};
    out.cpu = deep ? CpuBlue<uint16_t, COMPOSE_BLUE_Param64>(s, px, f, CpuMakeMaskBlue64bit)
                   : CpuBlue<uint8_t, COMPOSE_BLUE_Param>(s, px, f, CpuMakeMaskBlue32bit);
    Chromakey_Blue_Param p = BlueRecord(s);
    p.nW = p.nH = 1;
    auto launch = [&](auto* frame, auto*, int) {
        if constexpr (sizeof(*frame) == 4) ASSERT_EQ(qnLaunch<&MakeMask_Blue_Kernel_V32>(dim3(1), dim3(192), 0, frame, p), cudaSuccess);
        else ASSERT_EQ(qnLaunch<&MakeMask_Blue_Kernel_V32_64bit>(dim3(1), dim3(16, 16), 0, frame, p), cudaSuccess);
    };
    out.gpu = deep ? RunKernel<ushort4>({px}, nullptr, launch)[0] : RunKernel<uchar4>({px}, nullptr, launch)[0];
    return out;
}

// The blue key's sliders at their ends, one pixel each, through the CPU key and
// the kernel. Key 30, 70, 200 (luma 72.86); settings as the plug-in's
// defaults (Despill 10 / 50 / 50, Transparency 20, Shadow 100) where a row
// does not say otherwise. The alpha ramp: at or below the range 0, between
// the range and 1 (m - range) / (1 - range), beyond 1 opaque - also at
// Screen Gain 100. The GPU's own rules show at Transparency 100 (knee 0:
// transparent where the CPU is opaque) and Shadow 0 (every keyed pixel
// cleared where the CPU's curve squares the alpha).
TEST_F(KeyKernels, BlueSliderEndsAgainstTheCpuKey) {
    enum Colour { kGrey, kSource, kKeyed };  // grey 160; the pixel's own colour; the key's colour (CPU and GPU within 1)
    struct Row {
        const char* what;
        BlueSet s;
        Pixel px;  // B, G, R
        int cpuAlpha, gpuAlpha;
        Colour colour;
    };
    const Row rows[] = {
        // A light area beyond the spill point (m = 1.066): opaque at both ends of Screen Gain.
        {"light area, Screen Gain 100", {30, 70, 200, 100, 100, 20, 10, 50, 50}, {190, 197, 169}, 255, 255, kKeyed},
        {"light area, Screen Gain 0", {30, 70, 200, 0, 100, 20, 10, 50, 50}, {190, 197, 169}, 255, 255, kKeyed},
        // A mix brighter than the key, 6.5 off the axis (m = 0.218): cleared at
        // Screen Gain 100; at 0, 0.218 / knee 0.8 = 0.273 (69.6).
        {"mix, Screen Gain 100", {30, 70, 200, 100, 100, 20, 10, 50, 50}, {210, 120, 80}, 0, 0, kGrey},
        {"mix, Screen Gain 0", {30, 70, 200, 0, 100, 20, 10, 50, 50}, {210, 120, 80}, 69, 69, kKeyed},
        // Transparency 0 (knee 1): the ramp's 0.218 as it stands (55.6).
        {"mix, Transparency 0", {30, 70, 200, 0, 100, 0, 10, 50, 50}, {210, 120, 80}, 55, 55, kKeyed},
        // The key colour: screen at Screen Gain 100, ramp 0 at Screen Gain 0.
        {"key colour, Screen Gain 100", {30, 70, 200, 100, 100, 20, 10, 50, 50}, {200, 70, 30}, 0, 0, kGrey},
        {"key colour, Screen Gain 0", {30, 70, 200, 0, 100, 20, 10, 50, 50}, {200, 70, 30}, 0, 0, kGrey},
        // Despill at its ends: skin 100 with white and black 0 moves the spill
        // point past the light area, which is then not keyed at all; all three
        // at 100 keep it beyond the spill point, and the mix still clears.
        {"light area, Despill 100 / 0 / 0", {30, 70, 200, 100, 100, 20, 100, 0, 0}, {190, 197, 169}, 255, 255, kSource},
        {"light area, Despill 100 / 100 / 100", {30, 70, 200, 100, 100, 20, 100, 100, 100}, {190, 197, 169}, 255, 255, kKeyed},
        {"light area, Despill 0 / 0 / 0", {30, 70, 200, 100, 100, 20, 0, 0, 0}, {190, 197, 169}, 255, 255, kKeyed},
        {"mix, Despill 100 / 100 / 100", {30, 70, 200, 100, 100, 20, 100, 100, 100}, {210, 120, 80}, 0, 0, kGrey},
        // Red, far from the key: kept whatever the sliders.
        {"red, Screen Gain 100", {30, 70, 200, 100, 0, 100, 100, 100, 100}, {30, 30, 220}, 255, 255, kSource},
        // The GPU's own rules at the ends of Transparency and Shadow.
        {"light area, Transparency 100", {30, 70, 200, 100, 100, 100, 10, 50, 50}, {190, 197, 169}, 255, 0, kKeyed},
        {"light area, Shadow 0", {30, 70, 200, 100, 0, 20, 10, 50, 50}, {190, 197, 169}, 255, 0, kKeyed},
    };
    for (const bool deep : {false, true}) {
        const int f = deep ? 257 : 1;
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.what << (deep ? ", 16 bits" : ", 8 bits"));
            const BlueBoth got = KeyBlueBoth(r.s, r.px, deep);
            // 16 bits: the same alpha on the 0..65535 scale, within a step of 8 bits.
            EXPECT_NEAR(got.cpu[3], r.cpuAlpha * f, deep ? 257 : 0);
            EXPECT_NEAR(got.gpu[3], r.gpuAlpha * f, deep ? 257 : 0);
            for (int c = 0; c < 3; ++c) {
                if (r.colour == kGrey) {
                    EXPECT_EQ(got.cpu[c], 160 * f);
                    EXPECT_EQ(got.gpu[c], 160 * f);
                } else if (r.colour == kSource) {
                    EXPECT_EQ(got.cpu[c], r.px[c] * f);
                    EXPECT_EQ(got.gpu[c], r.px[c] * f);
                } else if (r.gpuAlpha != 0) {
                    EXPECT_NEAR(got.gpu[c], got.cpu[c], f);
                }
            }
        }
    }
}

TEST_F(KeyKernels, Blue8bitMatchesTheReference) { CheckBlue<uchar4>(false); }
TEST_F(KeyKernels, Blue16bitMatchesTheReference) { CheckBlue<ushort4>(false); }
TEST_F(KeyKernels, BlueAgainstAPlateTakesTheNormalsFromThePlatePixel) { CheckBlue<uchar4>(true); }
TEST_F(KeyKernels, Blue16bitAgainstAPlate) { CheckBlue<ushort4>(true); }

// Cases worked out by hand at the rules' boundaries.
TEST_F(KeyKernels, KeyColourShadowKneeAndFullWhiteAtTheirBoundaries) {
    auto key = [](const GreenSet& s, Pixel px) {
        Chromakey_Param p = GreenRecord(s);
        return RunKernel<uchar4>({px}, nullptr, [&](uchar4* f, uchar4*, int n) {
            p.nW = n;
            p.nH = 1;
            ASSERT_EQ(qnLaunch<&MakeMask_Kernel_V32_mod>(dim3(1), dim3(192), 0, f, p), cudaSuccess);
        })[0];
    };
    const GreenSet defaults = kGreenSets[0];
    // The key colour itself with a screen range: grey 160, transparent.
    EXPECT_EQ(key(defaults, {75, 190, 45, 255}), (Pixel{160, 160, 160, 0}));
    // A darker screen pixel with the knee at 0 (despill 100): transparent, not opaque black.
    GreenSet knee0 = defaults;
    knee0.knee = 100;
    EXPECT_EQ(key(knee0, {50, 130, 30, 255})[3], 0);
    // Shadow 0 clears every keyed pixel to grey; an unkeyed one keeps its colour and full alpha.
    GreenSet shadow0 = defaults;
    shadow0.shadow = 0;
    EXPECT_EQ(key(shadow0, {50, 130, 30, 255}), (Pixel{160, 160, 160, 0}));
    EXPECT_EQ(key(shadow0, {40, 60, 200, 7}), (Pixel{40, 60, 200, 255}));

    // 16 bits: a white pixel outside the keyed regions stays 65535 with alpha 65535.
    Chromakey_Param p = GreenRecord(defaults);
    const auto white = RunKernel<ushort4>({{65535, 65535, 65535, 0}}, nullptr, [&](ushort4* f, ushort4*, int n) {
        p.nW = n;
        p.nH = 1;
        ASSERT_EQ(qnLaunch<&MakeMask_Kernel_V32_mod_AE64bit>(dim3(1), dim3(16, 16), 0, f, p), cudaSuccess);
    });
    EXPECT_EQ(white[0], (Pixel{65535, 65535, 65535, 65535}));
}

// Rows up to the low row use the "2" set, rows from the high row on the "1" set.
TEST_F(KeyKernels, ParameterSetsAreInterpolatedByRow) {
    const int H = 120;
    GreenSet s = kGreenSets[0];
    Chromakey_Param p = GreenRecord(s);
    p.nParamLow = 50;
    p.nParamHigh = 100;
    p.nShadow2 = 0;    // rows to 50: every keyed pixel transparent
    p.nShadow1 = 100;  // rows from 100: a linear alpha
    p.nW = 1;
    p.nH = H;
    const uchar4 mixed{60, 150, 60, 255};  // a keyed pixel between screen and foreground
    DeviceImage<uchar4> img(std::vector<uchar4>(H, mixed), 1, H);
    ASSERT_EQ(qnLaunch<&MakeMask_Kernel_V32_mod>(dim3(1, H), dim3(192), 0, img.data(), p), cudaSuccess);
    ASSERT_EQ(cudaThreadSynchronize(), cudaSuccess);
    const auto out = img.Download();
    EXPECT_EQ(out[0].w, 0);
    EXPECT_EQ(out[50].w, 0);
    EXPECT_GT(out[100].w, 0);
    EXPECT_EQ(out[100].w, out[119].w);
    EXPECT_LE(out[75].w, out[100].w);
}

}  // namespace
