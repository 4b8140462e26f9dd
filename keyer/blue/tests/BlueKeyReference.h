// A double-precision reference of the blue key, written from its formulas, for
// checking the engine's single-precision template.
#pragma once

#include "GreenKeyReference.h"

namespace blueref {

using greenref::V;
using greenref::dot;
using greenref::turn;
using greenref::unit;

// Range, three spill amounts, despill and shadow, all in the block's units.
struct Settings {
    int range = 10, spillSkin = 30, spillWhite = 10, spillBlack = 10, despill = 0, shadow = 100;
};

// Gives the spill strength at luma j: 0 up to the black amount, then a linear rise over 50 steps
// to S, flat up to 205 minus the white amount, then a fall over 50 steps. With the defaults, j =
// 35 gives 30·25/50 = 15, and j = 220 gives 30 − 30·25/50 = 15.
inline double spill(const Settings& s, int j) {
    const double S = s.spillSkin;
    const int bk = s.spillBlack, top = 205 - s.spillWhite;
    if (j <= bk) return 0;
    // The rise is tested before the plateau and the fall, so it wins where the ramps overlap.
    if (j < bk + 50) return S * (j - bk) / 50;
    if (j <= top) return S;
    if (j < top + 50) return S - S * (j - top) / 50;
    return 0;
}

using Result = greenref::Result;

// Key one pixel (components 0..255) with the block's key colour `key`; with a
// plate colour, its chroma and luma + 1.5 are the key's at this pixel.
inline Result key(const Settings& s, double R, double G, double B, greenref::Yiq key, const greenref::Yiq* plate,
                  double top, int srcB, int srcG, int srcR) {
    const greenref::Yiq px = greenref::yiq(R, G, B);
    const double Y = px.y;
    const V P{px.i, px.q}, K0{key.i, key.q};
    const V K = plate ? V{plate->i, plate->q} : K0;
    const double Yk = plate ? plate->y + 1.5 : key.y;
    const int full = static_cast<int>(top);
    // These are normals to the key chroma turned by +30 and −30 degrees; the sign of a, the side
    // of the key-to-spill line the pixel is on, chooses which one decides.
    const V nPlus = turn(unit(turn(K0, 30)), -90), nMinus = turn(unit(turn(K0, -30)), 90);
    const V Sp{spill(s, std::clamp(static_cast<int>(Y), 0, 255)), 0};
    const V Vv = Sp - K;
    const double L = std::hypot(Vv.x, Vv.y);
    const V u = unit(Vv), pp = turn(u, 90);
    const double range = s.range / 100.0, knee = 1 - s.despill / 100.0;

    const V d = P - K;
    // a is the signed distance from the key-to-spill line, and pos is the fraction of the way from
    // K to Sp.
    const double a = dot(pp, d), dist = std::fabs(a), pos = dot(u, d) / L;
    const bool keyed = (a < 0 && dot(nPlus, P - Sp) > 0) || (a >= 0 && dot(nMinus, P - Sp) > 0) ||
                       (dist < 20 && pos < 1);
    if (!keyed) return {srcB, srcG, srcR, full, "foreground"};

    // Within 5 of the line and closer than range along it, the pixel is pure screen.
    if (dist < 5 && pos < range) return greenref::screen(Y, Yk, knee, s.shadow, top);

    const V n = a > 0 ? nMinus : nPlus;
    const V Pc = P + dot(u, Sp - P) * u;
    const V X = P + (dot(n, Sp - P) / dot(n, u)) * u;
    const V Z = K + (dot(n, Sp - K) / dot(n, d)) * d;
    auto F = [&](V y) { return 1 - dot(y - P, u) / L; };
    V A, IQ;
    std::string branch = a > 0 ? "minus " : "plus ";
    // This has three bands by distance: inner up to 5, a blend up to 20, and outer beyond. At dist
    // 12.5, w = (12.5 − 5)/15 = 0.5.
    if (dist <= 5) {
        A = Pc, IQ = Pc, branch += "inner";
    } else if (dist < 20) {
        const double w = (dist - 5) / 15;
        A = w * X + (1 - w) * Pc;
        const double f = F(X);
        IQ = dot(n, P) < 0 ? w * P + (1 - w) * Pc : w * (f * Z + (1 - f) * X) + (1 - w) * Pc;
        branch += "band";
    } else {
        A = X;
        const double f = F(X);
        IQ = f * Z + (1 - f) * X;
        branch += "outer";
    }
    return greenref::finish(F(A), range, knee, Y, Yk, IQ, s.shadow, top, false, branch);
}

}  // namespace blueref
