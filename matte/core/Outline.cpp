/*
 * Traces one labelled object of a block grid into a closed polygon in layer pixels.
 * TraceObjectOutline gives each side half the vertices. TraceObjectSide asks PlaceSideVertices for
 * the vertex rows, which are spaced by the running CountSideStep weights of the rows, then sets
 * each vertex's x from the most outward corner slope between it and the previous vertex.
 * MergeOutlineSides joins the two sides into one ring.
 */
#include "JudgeBGArea.h"
#include "Outline.h"

#include <cmath>

namespace {
// Column of the outermost block of `label` in `row` seen from the side, or -1.
int32_t Outermost(const CDividedLayer& L, int32_t label, int32_t row, int32_t direction) {
    if (direction < 0) {
        for (int32_t c = 0; c < L.Cols(); ++c)
            if (L.At(c, row) == label) return c;
    } else {
        for (int32_t c = L.Cols() - 1; c >= 0; --c)
            if (L.At(c, row) == label) return c;
    }
    return -1;
}

int32_t SideBits(int32_t direction) { return direction < 0 ? kSideLeft : kSideRight; }

// No candidate yet: beyond any slope a real edge has.
constexpr double kSlopeSentinel = 1.7014117331926443e38;
constexpr double kSlopeUnset = 8.5070586659632215e37;
}  // namespace

void MakeRectOutline(int32_t left, int32_t top, int32_t right, int32_t bottom, Contour& out) {
    out = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

double CalcInverseSlope(const MattePoint& a, const MattePoint& b) {
    return static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
}

void MergeOutlineSides(Contour& out, const Contour& left, const Contour& right, bool odd) {
    if (left.empty() || right.empty()) return;
    if (odd) out.push_back({(left[0].x + right[0].x) / 2, (left[0].y + right[0].y) / 2});
    out.insert(out.end(), left.begin(), left.end());
    for (auto it = right.rbegin(); it != right.rend(); ++it) out.push_back({it->x + 1, it->y});
}

int32_t CountSideStep(const CDividedLayer& L, int32_t label, int32_t row, int32_t direction) {
    const int32_t o = Outermost(L, label, row, direction);
    if (o < 0) return 0;
    // Each row weighs 1 plus how many columns its neighbouring rows reach further out on this
    // side; on the left with o = 5, a row above at 3 adds 2 and a row below at 6 adds nothing, so
    // the weight is 3.
    int32_t weight = 1;
    for (int32_t r : {row - 1, row + 1}) {
        if (r < 0 || r >= L.Rows()) continue;
        const int32_t c = Outermost(L, label, r, direction);
        if (c < 0) continue;
        const int32_t further = direction < 0 ? o - c : c - o;
        if (further > 0) weight += further;
    }
    return weight;
}

void CJudgeBGAreaForPicWithBGSheet::PlaceSideVertices(bool& failed, std::vector<SideRow>& rows, int32_t direction,
                                                      int32_t vertexCount, const CDividedLayer& L, int32_t label) {
    // failed stays true, with rows empty, unless some row holds the label.
    failed = true;
    rows.clear();
    int32_t first = -1, last = -1;
    for (int32_t r = 0; r < L.Rows() && first < 0; ++r)
        if (Outermost(L, label, r, direction) >= 0) first = r;
    if (first < 0) return;
    for (int32_t r = L.Rows() - 1; r >= 0 && last < 0; --r)
        if (Outermost(L, label, r, direction) >= 0) last = r;
    failed = false;

    const int32_t bits = SideBits(direction);
    std::vector<int64_t> cum(static_cast<size_t>(last - first + 1));
    int64_t total = 0;
    for (int32_t r = first; r <= last; ++r) {
        total += CountSideStep(L, label, r, direction);
        cum[static_cast<size_t>(r - first)] = total;
    }
    auto cumAt = [&](int32_t r) { return r < first ? int64_t{0} : cum[static_cast<size_t>(r - first)]; };

    // bits + 1 is the side's top corner (9 top-left, 3 top-right) and bits + 4 its bottom corner
    // (12, 6), so the first vertex sits at the top of the first row's outermost block.
    rows.push_back({first, L.GetPixelPosInLayerCoord(Outermost(L, label, first, direction), first, bits + 1).y});
    for (int32_t k = 1; k <= vertexCount - 2; ++k) {
        // Inner vertices split the total weight into vertexCount - 1 equal shares; a total of 12
        // and 5 vertices give targets 3, 6 and 9.
        const double target = static_cast<double>(k) * static_cast<double>(total) / (vertexCount - 1);
        // The vertex goes in the first row whose running sum reaches the target, or in the last
        // row at most.
        int32_t r = first;
        while (r < last && static_cast<double>(cumAt(r)) < target) ++r;
        const int64_t prev = cumAt(r - 1);
        const int32_t top = L.Y() + r * L.BlockH();
        const int32_t bottom = L.Y() + std::min(L.Height() - 1, r * L.BlockH() + L.BlockH() - 1);
        const int64_t weight = cumAt(r) - prev;
        // Multiplied before dividing: a vertex exactly on a half pixel then rounds as its exact value does.
        const double below =
            weight > 0 ? (bottom - top) * (target - static_cast<double>(prev)) / static_cast<double>(weight) : 0.0;
        // Within the row the vertex lies at the fraction of the row's weight still needed: top 40,
        // bottom 47, prev 4, weight 4 and target 6 give 40 + 0.5 + 3.5, so y = 44.
        rows.push_back({r, static_cast<int32_t>(top + 0.5 + below)});
    }
    // The last vertex is one pixel below the bottom corner of the last row's outermost block.
    rows.push_back({last, L.GetPixelPosInLayerCoord(Outermost(L, label, last, direction), last, bits + 4).y + 1});
}

void CJudgeBGAreaForPicWithBGSheet::TraceObjectSide(bool& failed, Contour& out, int32_t d, int32_t vertexCount,
                                                    const CDividedLayer& L, int32_t label) {
    out.clear();
    std::vector<SideRow> V;
    PlaceSideVertices(failed, V, d, vertexCount, L, label);
    if (failed) return;
    const int32_t bits = SideBits(d);
    out.push_back(L.GetPixelPosInLayerCoord(Outermost(L, label, V[0].row, d), V[0].row, bits + 1));

    for (int32_t i = 1; i < vertexCount && i < static_cast<int32_t>(V.size()); ++i) {
        // A vertex on the previous one's pixel row repeats that point, which keeps the count and
        // avoids a zero-height slope.
        if (V[static_cast<size_t>(i)].y == V[static_cast<size_t>(i) - 1].y) {
            const MattePoint same = out.back();
            out.push_back(same);
            continue;
        }
        MattePoint& prevPoint = out.back();
        const int32_t fromRow = V[static_cast<size_t>(i) - 1].row, toRow = V[static_cast<size_t>(i)].row;
        // Starting at the far inward extreme (positive for the left side, negative for the right)
        // lets the first candidate win.
        double best = -d * kSlopeSentinel;
        MattePoint bestPoint{};
        int corrections = 0;
        // Candidates are the top and bottom corners of each row's outermost block, from the
        // previous vertex row to this one; the most outward slope wins, the smallest on the left
        // and the largest on the right.
        for (int32_t r = fromRow; r <= toRow; ++r) {
            const int32_t o = Outermost(L, label, r, d);
            if (o < 0) continue;
            const MattePoint corners[2] = {L.GetPixelPosInLayerCoord(o, r, bits + 1),
                                           L.GetPixelPosInLayerCoord(o, r, bits + 4)};
            bool restart = false;
            // In the previous vertex's own row only the bottom corner is a candidate.
            for (int c = r == fromRow ? 1 : 0; c < 2; ++c) {
                const MattePoint& p = corners[c];
                if (p.y == prevPoint.y) continue;
                const double slope = CalcInverseSlope(prevPoint, p);
                if (d < 0 ? slope < best : slope > best) {
                    best = slope;
                    bestPoint = p;
                    // An edge leaving outward by more than half a pixel a row moves
                    // the previous vertex out instead (at most three times).
                    if (slope * d > 0.5 && corrections < 3) {
                        // The moved vertex lies half a pixel per row outward of p: on the left,
                        // prev (10, 20) and p (4, 28) give a slope of -0.75, so x becomes trunc(4
                        // + 0.5 + 4) = 8.
                        prevPoint.x = TruncToInt32(p.x + 0.5 + 0.5 * d * (prevPoint.y - p.y));
                        best = -d * kSlopeSentinel;
                        ++corrections;
                        restart = true;
                        break;
                    }
                }
            }
            // The loop's ++r brings r back to fromRow, so the scan restarts against the moved
            // vertex.
            if (restart) r = fromRow - 1;
        }
        MattePoint w{prevPoint.x, V[static_cast<size_t>(i)].y};
        // Without a candidate the vertex keeps the previous x; otherwise x comes from the best
        // corner's line extended to the vertex's y, plus 0.5 and then truncated.
        if (std::fabs(best) < kSlopeUnset)
            w.x = TruncToInt32(bestPoint.x + 0.5 + best * (w.y - bestPoint.y));
        out.push_back(w);
    }
}

void CJudgeBGAreaForPicWithBGSheet::TraceObjectOutline(bool& failed, Contour& out, int32_t vertexCount,
                                                       const CDividedLayer& L, int32_t label) {
    out.clear();
    // Each side gets half the vertices, rounded down; an odd count's extra vertex is the top
    // midpoint added by the merge.
    const int32_t h = vertexCount / 2;
    Contour left, right;
    TraceObjectSide(failed, left, kSideDirLeft, h, L, label);
    // The right side is traced only after the left one succeeds; a failed right side stays empty,
    // so the merge adds nothing and out stays empty.
    if (failed) return;
    TraceObjectSide(failed, right, kSideDirRight, h, L, label);
    MergeOutlineSides(out, left, right, vertexCount % 2 != 0);
}
