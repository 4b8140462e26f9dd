/*
 * Builds a small background plate from a frame in B, G, R, A bytes. BackPlateSize picks its size,
 * and the extraction passes blacken every pixel whose fixed-point chroma is too far from a
 * per-luma table of what the key colour should look like. The contract pass then grows those black
 * holes, and the expand pass fills them. Black (B, G and R all zero, alpha ignored) is the only
 * hole marker the passes share, so a truly black screen pixel counts as a hole. Filling keeps a
 * fixed order: the fallback colour and hole map come from the unfilled plate, then rows are
 * ramped, then hole borders are refined from the ramped plate's columns.
 */
#include "BackPlate.h"

#include "EngineScratch.h"
#include "GreenKey.h"
#include "KeyParams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

// The 2 × 2 floor is applied before the tests, which look at the raw w and h. Example: 1920 × 1080
// gives 320 × 180, and 1080 × 1920 gives 180 × 320. A frame whose long side is at most 320 keeps
// its size.
PlateSize BackPlateSize(int w, int h) {
    PlateSize s{std::max(w, 2), std::max(h, 2)};
    if (w < h && h > 320) {
        s.h = 320;
        s.w = std::max(static_cast<int>(320.0f / (static_cast<float>(h) / static_cast<float>(w))), 2);
    } else if (w >= h && w > 320) {
        s.w = 320;
        s.h = std::max(static_cast<int>(static_cast<float>(h) / static_cast<float>(w) * 320.0f), 2);
    }
    return s;
}

FixedYIQ FixedPointYIQ(int r, int g, int b) {
    return {(19595 * r + 38470 * g + 7471 * b) >> 16, (39059 * r - 18022 * g - 21037 * b) >> 16,
            (13894 * r - 34275 * g + 20382 * b) >> 16};
}

// Both tables must hold 256 floats. Each luma ends up with the chroma of the last exposure step
// that lands on it.
void ExpectedKeyChroma(KeyBytes key, float fI, float fQ, float* constI, float* constQ) {
    const uint8_t keyR = key.r, keyG = key.g, keyB = key.b;
    // Camera response: a log curve with a linear toe below 60. 0.03 is the
    // single-precision value the curve was fitted with.
    const double k03 = 0.03f;
    // d is chosen so that full scale maps back to itself. The forward curve is d·log10(1 +
    // x/7.65), since 255 × 0.03 = 7.65, and x = 255 gives d·log10(34.33…) = 255.
    const double d = 255.0 / std::log10(34.33333407839141);
    const double log03 = std::log10(k03);
    auto inverse = [&](double v) { return 7.6499996 * (std::pow(10.0, v / d) - 1.0); };
    // This scale makes the linear toe meet the curve at 60: (60 + 5) / s equals inverse(60).
    const double s = 65.0 / inverse(60.0);
    auto linear = [&](double v) { return v < 60.0 ? (v + 5.0) / s : inverse(v); };
    const double lin[3] = {linear(keyR), linear(keyG), linear(keyB)};

    constexpr float kUnset = -999.0f;
    std::fill(constI, constI + 256, kUnset);
    std::fill(constQ, constQ + 256, kUnset);
    for (int i = 0; i <= 9999; ++i) {
        const double e = i / 9999.0;
        int c[3];
        for (int n = 0; n < 3; ++n) {
            // Subtracting log03 makes zero light encode to 0. Below 60, the toe's line s·x − 5
            // replaces the log curve; it is the inverse of linear()'s (v + 5) / s.
            double v = (std::log10(lin[n] * e / 255.0 + k03) - log03) * d;
            if (v < 60.0) v = lin[n] * e * s - 5.0;
            c[n] = static_cast<int>(std::clamp(v, 0.0, 255.0));
        }
        const FixedYIQ yiq = FixedPointYIQ(c[0], c[1], c[2]);
        const int index = std::clamp(yiq.Y, 0, 255);
        constI[index] = static_cast<float>(yiq.I);
        constQ[index] = static_cast<float>(yiq.Q);
    }
    // Dark lumas are too noisy to tell apart: they expect what luma 80 expects.
    for (int i = 0; i < 80; ++i) {
        // If no exposure step reached luma 80, these lumas copy kUnset and then take fI and fQ in
        // the next loop.
        constI[i] = constI[80];
        constQ[i] = constQ[80];
    }
    for (int i = 0; i < 256; ++i) {
        if (constI[i] == kUnset) constI[i] = fI;
        if (constQ[i] == kUnset) constQ[i] = fQ;
    }
}

int BuildConstIQ(uint8_t keyR, uint8_t keyG, uint8_t keyB, float /*fY*/, float fI, float fQ, float* constI,
                 float* constQ) {
    // fY is not used. The tables are filled only through ExpectedKeyChroma.
    if (!constI || !constQ) return Pass_NotRun;
    ExpectedKeyChroma({keyR, keyG, keyB}, fI, fQ, constI, constQ);
    return Pass_Done;
}

namespace {

// Mirrors an index outside 0..n − 1 back inside: −1 reads 1, n reads n − 1.
int Mirror(int x, int n) {
    const int a = std::abs(x);
    return a < n ? a : 2 * n - a - 1;
}

// Only the first three bytes are tested, so alpha never decides whether a pixel is a hole.
bool IsBlack(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

}  // namespace

void ExtractScreen(uint8_t* pPlate, uint8_t* pMask, int nMaskRowBytes, int nW, int nH, int nRowBytes, KeyBytes key,
                   float fMaxDist, const HueWedge* pWedge) {
    const FixedYIQ k = FixedPointYIQ(key.r, key.g, key.b);
    float constI[256], constQ[256];
    ExpectedKeyChroma(key, float(k.I), float(k.Q), constI, constQ);
    for (int y = 0; y < nH; ++y)
        for (int x = 0; x < nW; ++x) {
            uint8_t* p = pPlate + static_cast<size_t>(y) * nRowBytes + x * 4;
            uint8_t& m = pMask[static_cast<size_t>(y) * nMaskRowBytes + x];
            // The plate stores B, G, R, so red is p[2]. For 8-bit input, v.Y stays within 0..255
            // and indexes the tables directly.
            const FixedYIQ v = FixedPointYIQ(p[2], p[1], p[0]);
            const float fi = static_cast<float>(v.I), fq = static_cast<float>(v.Q);
            // The wedge test comes first, so a pixel outside the wedge is never compared with the
            // expected chroma.
            if (pWedge && !(pWedge->ms * fi > fq && fq < pWedge->mb * fi)) {
                std::memset(p, 0, 3);
                m = 0;
                continue;
            }
            const float di = fi - constI[v.Y], dq = fq - constQ[v.Y];
            // This is the Euclidean distance in the I-Q plane from the chroma expected at the
            // pixel's own luma, not from the key colour's chroma.
            if (std::sqrt(di * di + dq * dq) <= fMaxDist) {
                m = 0;
            } else {
                std::memset(p, 0, 3);
                m = 255;
            }
        }
}

int ExtractScreenPixels(uint8_t* pPlate, uint8_t* pMask, int nMaskRowBytes, int nW, int nH, int nRowBytes,
                        uint8_t keyR, uint8_t keyG, uint8_t keyB, float fMaxDist, const HueWedge* pWedge) {
    // The row-length check is done in 64 bits, so nW × 4 cannot overflow for large widths.
    if (!pPlate || !pMask || nW < 0 || nH < 0 || nRowBytes < int64_t{nW} * 4 || nMaskRowBytes < nW)
        return Pass_NotRun;
    ExtractScreen(pPlate, pMask, nMaskRowBytes, nW, nH, nRowBytes, {keyR, keyG, keyB}, fMaxDist, pWedge);
    return Pass_Done;
}

HueWedge GreenHueWedge(float fHueSkin, float fHueBlue) {
    const YIQColor s = HueToYIQ({fHueSkin, 128.0f, 50.0f});
    const YIQColor b = HueToYIQ({fHueBlue, 128.0f, 50.0f});
    return {s.Q / s.I, b.Q / b.I};
}

int CpuExtractBack32bit(uint8_t* pPlate, uint8_t* pMask, int nW, int nH, int nRowBytes, uint8_t keyR,
                        uint8_t keyG, uint8_t keyB, float fHueSkin, float fHueBlue) {
    const HueWedge wedge = GreenHueWedge(fHueSkin, fHueBlue);
    // PlanePitch(nW) is at least nW, so the mask-width check in ExtractScreenPixels passes for any
    // non-negative nW.
    return ExtractScreenPixels(pPlate, pMask, PlanePitch(nW), nW, nH, nRowBytes, keyR, keyG, keyB,
                               kGreenScreenDistance, &wedge);
}

void BuildPlateEdges(const uint8_t* pPlate, int nW, int nH, int nRowBytes, uint8_t* pEdge, int nEdgeRowBytes) {
    if (nW <= 0 || nH <= 0) return;
    // The mirrored neighbour columns, as byte offsets, for every x.
    std::vector<int> left(nW), right(nW);
    for (int x = 0; x < nW; ++x) {
        left[x] = Mirror(x - 1, nW) * 4;
        right[x] = Mirror(x + 1, nW) * 4;
    }
    for (int y = 0; y < nH; ++y) {
        const uint8_t* rows[3] = {pPlate + static_cast<size_t>(Mirror(y - 1, nH)) * nRowBytes,
                                  pPlate + static_cast<size_t>(y) * nRowBytes,
                                  pPlate + static_cast<size_t>(Mirror(y + 1, nH)) * nRowBytes};
        for (int x = 0; x < nW; ++x) {
            const int at = x * 4, l = left[x], r = right[x];
            int e = 0;
            for (int c = 0; c < 3; ++c) {
                // Nine times the centre minus the 3 × 3 sum equals 8 × centre minus the eight
                // neighbours. Only a centre brighter than its ring counts.
                int v = 9 * rows[1][at + c];
                for (const uint8_t* row : rows) v -= row[l + c] + row[at + c] + row[r + c];
                e += std::max(v, 0);
            }
            // Example: a pixel of 200 on all channels, ringed by 100, gives 800 per channel, e =
            // 800, and a byte of 100. The threshold of 40 makes the smallest non-zero byte 5.
            e /= 3;
            if (e < 40) e = 0;
            pEdge[static_cast<size_t>(y) * nEdgeRowBytes + x] = static_cast<uint8_t>(std::min(e / 8, 255));
        }
    }
}

void ContractPlateHoles(uint8_t* pPlate, int nW, int nH, int nRowBytes, int nPasses) {
    if (!pPlate || nW <= 0 || nH <= 0 || nPasses <= 0) return;
    const size_t bytes = static_cast<size_t>(nH) * nRowBytes;
    EngineTemp<uint8_t> buf;
    // The copy is whole rows of nRowBytes, padding included, so the memcpy calls move every byte
    // of the plate.
    uint8_t* copy = buf.Take(ScratchCount(nH, nRowBytes));
    std::memcpy(copy, pPlate, bytes);
    for (int pass = 0; pass < nPasses; ++pass) {
        // Holes are read from pPlate, which is unchanged during the pass, and written only into
        // copy. Each pass therefore grows every hole by exactly one pixel in all eight directions,
        // rather than spreading across the row in a single pass.
        for (int y = 0; y < nH; ++y)
            for (int x = 0; x < nW; ++x) {
                // A zero red byte alone makes the pixel a hole.
                if (pPlate[static_cast<size_t>(y) * nRowBytes + x * 4 + 2] != 0) continue;
                for (int ny = std::max(0, y - 1); ny <= std::min(nH - 1, y + 1); ++ny)
                    for (int nx = std::max(0, x - 1); nx <= std::min(nW - 1, x + 1); ++nx) {
                        if (nx == x && ny == y) continue;
                        // Only B, G and R are cleared; alpha is kept.
                        std::memset(copy + static_cast<size_t>(ny) * nRowBytes + nx * 4, 0, 3);
                    }
            }
        std::memcpy(pPlate, copy, bytes);
    }
}

int CpuContractBack32bit(uint8_t* pPlate, int nW, int nH, int nRowBytes, int nPasses) {
    // Bad sizes or a null plate leave the plate untouched but still report Pass_Done.
    ContractPlateHoles(pPlate, nW, nH, nRowBytes, nPasses);
    return Pass_Done;
}

namespace {

// A view of the plate's pixels.
struct Plate {
    uint8_t* data;
    int w, h, rowBytes;
    uint8_t* At(int x, int y) const { return data + static_cast<size_t>(y) * rowBytes + x * 4; }
};

// Hole map: 0 screen; 255 a hole pixel touching screen (refined from its
// column); 1 a hole pixel deeper inside, refined once its turn comes.
constexpr uint8_t kScreen = 0, kDeep = 1, kBorder = 255;

// The colour a plate without any screen is filled with: the mean of the
// screen that is left, else the key colour (B, G, R order).
std::array<uint8_t, 3> FallbackColour(const Plate& p, KeyBytes key) {
    // The sums are 64-bit, so no plate size can overflow them. The fallback is the integer mean of
    // B, G and R over all non-black pixels.
    std::array<uint8_t, 3> fallback{key.b, key.g, key.r};
    uint64_t sum[3] = {0, 0, 0}, count = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (const uint8_t* px = p.At(x, y); !IsBlack(px)) {
                for (int c = 0; c < 3; ++c) sum[c] += px[c];
                ++count;
            }
    if (count)
        for (int c = 0; c < 3; ++c) fallback[c] = static_cast<uint8_t>(sum[c] / count);
    return fallback;
}

// The map is tight: nW bytes per row. It must be built before FillRowRuns, which removes the black
// that marks the holes.
void MarkHoles(const Plate& p, uint8_t* map) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            uint8_t m = kScreen;
            if (IsBlack(p.At(x, y))) {
                m = kDeep;
                // The outer loop's m == kDeep condition stops the scan once the inner break has
                // found a non-black neighbour.
                for (int ny = std::max(0, y - 1); ny <= std::min(p.h - 1, y + 1) && m == kDeep; ++ny)
                    for (int nx = std::max(0, x - 1); nx <= std::min(p.w - 1, x + 1); ++nx)
                        if ((nx != x || ny != y) && !IsBlack(p.At(nx, ny))) {
                            m = kBorder;
                            break;
                        }
            }
            map[static_cast<size_t>(y) * p.w + x] = m;
        }
}

// Each run of black pixels ramps from the colour before it to the colour
// after it.
void FillRowRuns(const Plate& p, const std::array<uint8_t, 3>& fallback) {
    for (int y = 0; y < p.h; ++y) {
        int x = 0;
        while (x < p.w) {
            if (!IsBlack(p.At(x, y))) {
                ++x;
                continue;
            }
            int end = x;
            while (end < p.w && IsBlack(p.At(end, y))) ++end;
            const int run = end - x;
            uint8_t left[3] = {0, 0, 0}, right[3];
            // The pixel before a run is never black, since runs start at the first black pixel
            // after a non-black one. At the start of a row, left stays zero and is then replaced
            // by right.
            if (x > 0) std::memcpy(left, p.At(x - 1, y), 3);
            // At the end of a row, right copies left, so a run touching one edge of the row is
            // flat.
            std::memcpy(right, end < p.w ? p.At(end, y) : left, 3);
            if (left[0] == 0 && left[1] == 0 && left[2] == 0) std::memcpy(left, right, 3);
            // This is true only when the whole row is black, and then the fallback colour is used.
            const bool none = left[0] == 0 && left[1] == 0 && left[2] == 0;
            // Example: a run of 2 between 100 and 40 gives 100 − 60/4 = 85 and then 100 − 120/4 =
            // 70, truncated toward zero.
            for (int m = 0; m < run; ++m) {
                uint8_t* px = p.At(x + m, y);
                for (int c = 0; c < 3; ++c)
                    px[c] = none ? fallback[c]
                                 : static_cast<uint8_t>(static_cast<int>(
                                       left[c] + static_cast<float>((m + 1) * (right[c] - left[c])) /
                                                     static_cast<float>(run + 2)));
            }
            x = end;
        }
    }
}

// In rows top to bottom and pixels left to right over the marked pixels,
// with a column window of half-height k: a refined pixel marks the deep hole
// pixels round it, and those still ahead in the scan are refined in the same
// pass; those behind it wait for the next pass, whose window is one row
// taller. Values are read from the plate as it was before the pass: the
// pass's new values are put in at its end.
void RefineHoleBorders(const Plate& p, uint8_t* map) {
    const int nW = p.w, nH = p.h;
    const size_t n = static_cast<size_t>(nW) * nH;
    // The marked pixels still to refine, a bit each, scanned in index order.
    std::vector<uint64_t> pending((n + 63) / 64, 0);
    size_t pendingCount = 0;
    auto mark = [&](size_t i) {
        pending[i / 64] |= uint64_t{1} << (i % 64);
        ++pendingCount;
    };
    for (size_t i = 0; i < n; ++i)
        if (map[i] == kBorder) mark(i);
    struct Refined {
        size_t at;
        uint8_t bgr[3];
    };
    std::vector<Refined> refined;
    // The loop stops when nothing is pending, when k passes n, or when a pass marks no new deep
    // pixel (even if some pixels are still pending).
    for (long long k = 1; k <= static_cast<long long>(n) && pendingCount > 0; ++k) {
        refined.clear();
        bool marked = false;
        for (size_t word = 0; word < pending.size(); ++word) {
            uint64_t bits = pending[word];
            while (bits) {
                // This is a GCC/Clang builtin giving the lowest set bit, so pixels are visited in
                // ascending index order.
                const int b = __builtin_ctzll(bits);
                const size_t i = word * 64 + static_cast<size_t>(b);
                // The bits above this one, as they are now (the refinement
                // may mark pixels ahead in this word).
                auto rest = [&] { return b == 63 ? uint64_t{0} : pending[word] & (~uint64_t{0} << (b + 1)); };
                const int x = static_cast<int>(i % nW), y = static_cast<int>(i / nW);
                uint32_t sum[3] = {0, 0, 0}, count = 0;
                const int y0 = static_cast<int>(std::max<long long>(0, y - k));
                const int y1 = static_cast<int>(std::min<long long>(nH - 1, y + k));
                for (int yy = y0; yy <= y1; ++yy) {
                    const uint8_t* px = p.At(x, yy);
                    // Pixels still black after the row fill are skipped. The values read are those
                    // of the plate before this pass.
                    if (yy == y || IsBlack(px)) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += px[c];
                    ++count;
                }
                if (count == 0) {
                    bits = rest();  // stays marked; a taller window may reach screen
                    continue;
                }
                Refined r{i, {}};
                // The 0.5 is added to the sum before dividing, so the result is still a truncated
                // mean. Example: sum 301 over 2 gives 150.
                for (int c = 0; c < 3; ++c)
                    r.bgr[c] = static_cast<uint8_t>(static_cast<int>((static_cast<float>(sum[c]) + 0.5f) /
                                                                     static_cast<float>(count)));
                refined.push_back(r);
                pending[word] &= ~(uint64_t{1} << b);
                --pendingCount;
                map[i] = kScreen;
                for (int ny = std::max(0, y - 1); ny <= std::min(nH - 1, y + 1); ++ny)
                    for (int nx = std::max(0, x - 1); nx <= std::min(nW - 1, x + 1); ++nx) {
                        const size_t j = static_cast<size_t>(ny) * nW + nx;
                        if (map[j] == kDeep) {
                            map[j] = kBorder;
                            marked = true;
                            mark(j);  // ahead: this pass; behind: the next
                        }
                    }
                bits = rest();
            }
        }
        // The pass's values are written back only now, so no pixel in this pass saw a neighbour
        // refined in the same pass.
        for (const Refined& r : refined) std::memcpy(p.data + (r.at / nW) * p.rowBytes + (r.at % nW) * 4, r.bgr, 3);
        if (!marked) break;
    }
}

}  // namespace

void FillPlateHoles(uint8_t* pPlate, int nW, int nH, int nRowBytes, KeyBytes key) {
    if (!pPlate || nW <= 0 || nH <= 0) return;
    const Plate plate{pPlate, nW, nH, nRowBytes};
    // The fallback colour is taken before any filling, so it averages only the screen pixels that
    // remain.
    const std::array<uint8_t, 3> fallback = FallbackColour(plate, key);
    EngineTemp<uint8_t> mapBuf;
    // The map holds one byte per pixel, nW per row, unlike the plate's row pitch.
    uint8_t* map = mapBuf.Take(ScratchCount(nW, nH));
    MarkHoles(plate, map);
    FillRowRuns(plate, fallback);
    RefineHoleBorders(plate, map);
    mapBuf.Release();
}

int CpuExpandBack32bit(uint8_t* pPlate, int nW, int nH, int nRowBytes, uint8_t keyR, uint8_t keyG,
                       uint8_t keyB) {
    if (!pPlate) return Pass_NotRun;
    // Non-positive sizes make FillPlateHoles return at once, yet the pass still reports Pass_Done.
    FillPlateHoles(pPlate, nW, nH, nRowBytes, {keyR, keyG, keyB});
    return Pass_Done;
}
