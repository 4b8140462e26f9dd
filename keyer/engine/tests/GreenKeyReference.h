// A double-precision reference of the green key, written straight from the
// key's formulas, one side at a time, for checking the engine's single-precision
// template. Outputs are on the depth's integer scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

namespace greenref {

struct V {
    double x, y;
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
inline V operator*(double s, V a) { return {s * a.x, s * a.y}; }
inline double dot(V a, V b) { return a.x * b.x + a.y * b.y; }
inline V turn(V v, double deg) {
    const double t = deg * M_PI / 180.0;
    return {v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t)};
}
inline V unit(V v) {
    const double l = std::hypot(v.x, v.y);
    return {v.x / l, v.y / l};
}

struct Yiq {
    double y, i, q;
};
// The luma row sums to 1 and the chroma rows to 0: on channel differences a
// grey of value v is exactly (v, 0, 0).
inline Yiq yiq(double r, double g, double b) {
    return {g + 0.299 * (r - g) + 0.114 * (b - g), 0.596 * (r - g) + 0.321 * (g - b),
            0.212 * (r - g) + 0.311 * (b - g)};
}

// Direction in the I/Q plane of the colour of luma 128 and chroma 30 on a hue.
inline V hueDir(double deg) {
    const double t = deg * M_PI / 180.0;
    const double r = 128 + 30 * std::sin(t), b = 128 + 30 * std::cos(t);
    const double g = 128 - (0.299 * 30 * std::sin(t) + 0.114 * 30 * std::cos(t)) / 0.587;
    const Yiq c = yiq(r, g, b);
    return unit({c.i, c.q});
}

struct Settings {
    int range = 10, shadow = 100, hueSkin = 140, hueBlue = 290, gray = 0, despillSkin = 20, despillBlue = 20;
    bool brightTurn = true;  // off only to show that a case depends on it
};

struct Result {
    int b, g, r, a;
    std::string branch;  // which rule decided the pixel
};

// Shadow curve entry on a scale of `top` (255 or 65535).
inline int curve(int i, int shadow, double top) {
    int v = static_cast<int>(top * std::pow(i / top, 2.0 - shadow * 0.01) + 0.499);
    return std::clamp(v, 0, static_cast<int>(top));
}

inline int storeAlpha(double a, int shadow, double top) {
    a = std::clamp(a, 0.0, top);
    if (shadow != 100) return curve(static_cast<int>(a), shadow, top);
    return static_cast<int>(a);
}

inline double applyKnee(double v, double knee) { return v <= 0 ? 0.0 : (v < knee ? v / knee : 1.0); }

// From the alpha point's position m along the axis to the output pixel: alpha
// ramp, foreground luma (linear above the key luma when linearAbove), knee,
// colour and alpha.
inline Result finish(double m, double range, double knee, double Y, double Yk, V IQ, int shadow, double top,
                     bool linearAbove, const std::string& branch) {
    double q = std::clamp(m <= range ? 0 : (m < 1 ? (m - range) / (1 - range) : 1), 0.0, 1.0);
    double T;
    if (q > 0) {
        T = linearAbove && Y > Yk ? (Y - (1 - q) * Yk) / q
                                  : std::pow((100 + Y) / std::pow(Yk + 100, 1 - q), 1 / q) - 100;
        T = std::clamp(T, -50.0, 370.0);
    } else {
        T = Y == Yk ? Y : (Y < Yk ? -50 : 370);
    }
    if (T < Yk && Y != Yk) q = (Y - Yk) / (T - Yk);
    q = applyKnee(q, knee);

    double L = 160, I = 0, Q = 0;
    if (q != 0) L = std::clamp(std::min(T, Y), 0.0, 255.0), I = IQ.x, Q = IQ.y;
    auto chan = [&](double v) {
        if (top == 255) return std::clamp(static_cast<int>(v + 0.5), 0, 255);
        return std::clamp(static_cast<int>(v * 257 + 0.5), 0, 65535);
    };
    return {chan(L - 1.108 * I + 1.705 * Q), chan(L - 0.272 * I - 0.647 * Q), chan(0.956 * I + L + 0.62 * Q),
            storeAlpha(q * top, shadow, top), branch};
}

// A screen pixel: transparent grey at or above the key luma, else a shadow
// whose strength is its darkening through the knee and the shadow curve.
inline Result screen(double Y, double Yk, double knee, int shadow, double top) {
    const int grey = static_cast<int>(160 * top / 255);
    if (Y >= Yk) return {grey, grey, grey, 0, "screen"};
    const double f = applyKnee((Yk - Y) / (Yk + 50), knee);
    const int al = storeAlpha(std::min(f * top, top), shadow, top);
    const int c = al ? 0 : grey;
    return {c, c, c, al, "shadow"};
}

// Key one pixel (components on 0..255) against key colour kr, kg, kb. `plate`
// selects the plate-relative rules (key luma + 1.5, bands 10 and 25). `top`
// is 255 for 8-bit output, 65535 for 16-bit.
inline Result key(const Settings& s, double R, double G, double B, double kr, double kg, double kb, bool plate,
                  double top, int srcB, int srcG, int srcR) {
    const Yiq px = yiq(R, G, B), kc = yiq(kr, kg, kb);
    const double Y = px.y, Yk = kc.y + (plate ? 1.5 : 0.0);
    const double inner = plate ? 10 : 5, outer = plate ? 25 : 20;
    const V P{px.i, px.q}, K{kc.i, kc.q};
    const double C = std::hypot(K.x, K.y);
    const int full = static_cast<int>(top);
    if (C == 0) return {srcB, srcG, srcR, full, "no chroma"};
    const V k{-K.x / C, -K.y / C};
    const V kp{-k.y, k.x};
    const V ns = turn(hueDir(s.hueSkin), -90), nb = turn(hueDir(s.hueBlue), 90);
    const V nsD = turn(ns, -s.despillSkin), nbD = turn(nb, s.despillBlue);
    const double range = s.range / 100.0, knee = 1 - s.gray / 100.0;

    const V d = P - K;
    const double a = dot(kp, d), dist = std::fabs(a), p = dot(k, d) / C;
    const bool keyed = (a < 0 && dot(ns, P) > 0) || (a >= 0 && dot(nb, P) > 0) || (dist < outer && p < 1);
    if (!keyed) return {srcB, srcG, srcR, full, "foreground"};

    if (dist < inner && p < range) return screen(Y, Yk, knee, s.shadow, top);

    auto X = [&](V n) { return P + (dot(n, -1.0 * P) / dot(n, k)) * k; };
    auto Z = [&](V n) { return K + (-dot(n, K) / dot(n, d)) * d; };
    auto F = [&](V x) { return 1 - dot(x - P, k) / C; };
    const V Pc = P + dot(k, -1.0 * P) * k;

    V A, IQ;
    std::string branch;
    if (a > 0) {
        if (dist <= inner) {
            A = Pc, IQ = Pc, branch = "blue inner";
        } else if (dist < outer) {
            const double w = (dist - inner) / 15;
            const V D = X(nbD);
            A = w * D + (1 - w) * Pc;
            const double f = F(D);
            IQ = dot(nb, P) < 0 ? w * P + (1 - w) * Pc : w * (f * Z(nb) + (1 - f) * X(nb)) + (1 - w) * Pc;
            branch = "blue band";
        } else {
            A = X(nbD);
            const double f = F(A);
            IQ = f * Z(nb) + (1 - f) * X(nb);
            branch = "blue outer";
        }
    } else {
        V n = nsD;
        if (Y > 200 && s.brightTurn) n = turn(nsD, (Y >= 255 ? 1.0 : (Y - 200) / 55) * -30);
        if (dist <= inner) {
            A = Pc, IQ = X(ns), branch = "skin inner";
        } else if (dist < outer) {
            const double w = (dist - inner) / 15;
            A = w * X(n) + (1 - w) * Pc;
            const double f = F(X(ns));
            IQ = dot(ns, P) < 0 ? w * P + (1 - w) * Pc : f * Z(ns) + (1 - f) * X(ns);
            branch = "skin band";
        } else {
            A = X(n);
            const double f = F(X(ns));
            IQ = f * Z(ns) + (1 - f) * X(ns);
            branch = "skin outer";
        }
    }

    return finish(F(A), range, knee, Y, Yk, IQ, s.shadow, top, true, branch);
}

}  // namespace greenref
