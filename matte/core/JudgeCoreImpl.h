// Definitions of JudgeCore<Policy>; included by the one file of each build
// that instantiates it.
#pragma once
#include "JudgeCore.h"

#include <algorithm>
#include <vector>

template <class Policy>
void JudgeCore<Policy>::JudgeBackground(Layer& expanded, SheetRect& rect, Layer& labels, LabelCountList& list,
                                        const MatteImage& image, const JudgeSettings& settings, double scale,
                                        Source source) {
    // Fresh outputs are part of the contract: fail before any work is done.
    if (expanded.Inited() || labels.Inited()) Policy::InitTwice();
    const JudgeGeometry geo = DeriveJudgeGeometry(settings, scale);
    Layer G(source);
    G.Init(geo.blockSize, geo.blockSize, image.width, image.height, image.x, image.y);
    BlockMask(G, image, geo.threshold);
    rect = FindSheetRect(G, geo.screenFraction);
    LabelBlocks(labels, G, rect);
    std::map<int32_t, int32_t> counts;
    CountLabelCells(counts, labels, rect);
    SortLabelsBySize(list, counts);
    KeepLargestObjects(G, labels, rect, list, settings.fgObjectCount);
    ExtendBackgroundOutsideSheet(G, labels, rect);
    ExpandForeground(expanded, labels, G, geo.radius);
}

template <class Policy>
void JudgeCore<Policy>::BlockMask(Layer& G, const MatteImage& image, int32_t threshold) {
    const int32_t t = G.BlockW();
    std::vector<uint64_t> sums(static_cast<size_t>(G.Cols()));
    for (int32_t i = 0; i < G.Rows(); ++i) {
        std::fill(sums.begin(), sums.end(), 0);
        const int32_t y0 = i * t, y1 = std::min(image.height - 1, t * (i + 1) - 1);
        for (int32_t y = y0; y <= y1; ++y) {
            const uint8_t* row = image.origin + static_cast<ptrdiff_t>(y) * image.rowBytes + image.alphaByte;
            for (int32_t j = 0; j < G.Cols(); ++j) {
                const int32_t x0 = j * t, x1 = std::min(image.width - 1, t * (j + 1) - 1);
                uint64_t s = 0;
                for (int32_t x = x0; x <= x1; ++x) s += row[static_cast<ptrdiff_t>(x) * 4];
                sums[static_cast<size_t>(j)] += s;
            }
        }
        for (int32_t j = 0; j < G.Cols(); ++j) {
            const int32_t x0 = j * t, x1 = std::min(image.width - 1, t * (j + 1) - 1);
            const double n = static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1);
            const double mean = static_cast<double>(sums[static_cast<size_t>(j)]) / n;
            G.At(j, i) = static_cast<double>(threshold) >= mean ? kCellBackground : kCellForeground;
        }
    }
}

template <class Policy>
SheetRect JudgeCore<Policy>::FindSheetRect(const Layer& G, double screenFraction) {
    const int32_t rows = G.Rows(), cols = G.Cols();
    const SheetRect whole{0, 0, cols - 1, rows - 1};
    const int32_t k = TruncToInt32(screenFraction * static_cast<double>(rows * cols));
    // Each scan counts background cells in its own order and stops on the line
    // in which the count reaches k.
    auto scan = [&](int32_t lines, int32_t length, auto cell) -> int32_t {
        int32_t counter = 0;
        for (int32_t a = 0; a < lines; ++a)
            for (int32_t b = 0; b < length; ++b)
                if (cell(a, b) == kCellBackground && ++counter >= k) return a;
        return -1;
    };
    const int32_t top = scan(rows, cols, [&](int32_t a, int32_t b) { return G.At(b, a); });
    const int32_t bottom = scan(rows, cols, [&](int32_t a, int32_t b) { return G.At(b, rows - 1 - a); });
    const int32_t left = scan(cols, rows, [&](int32_t a, int32_t b) { return G.At(a, b); });
    const int32_t right = scan(cols, rows, [&](int32_t a, int32_t b) { return G.At(cols - 1 - a, b); });
    if (top < 0 || bottom < 0 || left < 0 || right < 0) return whole;
    const SheetRect r{left, top, cols - 1 - right, rows - 1 - bottom};
    if (r.right - r.left < -1 || r.bottom - r.top < -1) return whole;
    return r;
}

template <class Policy>
void JudgeCore<Policy>::LabelBlocks(Layer& L, const Layer& G, const SheetRect& rect) {
    L.Init(G.BlockW(), G.BlockH(), G.Width(), G.Height(), G.X(), G.Y());
    L.Fill(0);
    // Classes of labels that touch: each an ascending list whose first entry
    // names the region; classOf maps a label to its class.
    std::vector<std::vector<int32_t>> classes(1);
    std::vector<int32_t> classOf(1, 0);
    int32_t next = 1;
    for (int32_t i = rect.top; i <= rect.bottom; ++i) {
        for (int32_t j = rect.left; j <= rect.right; ++j) {
            if (G.At(j, i) != kCellForeground) continue;
            const int32_t leftLabel = j > rect.left ? L.At(j - 1, i) : 0;
            const int32_t upLabel = i > rect.top ? L.At(j, i - 1) : 0;
            if (leftLabel > 0) {
                L.At(j, i) = leftLabel;
                if (upLabel > 0 && upLabel != leftLabel) {
                    const int32_t from = classOf[leftLabel], to = classOf[upLabel];
                    if (from != to) {
                        for (int32_t label : classes[from]) classOf[label] = to;
                        std::vector<int32_t> merged;
                        merged.reserve(classes[from].size() + classes[to].size());
                        std::merge(classes[to].begin(), classes[to].end(), classes[from].begin(), classes[from].end(),
                                   std::back_inserter(merged));
                        classes[to] = std::move(merged);
                        classes[from].clear();
                    }
                }
            } else if (upLabel > 0) {
                L.At(j, i) = upLabel;
            } else {
                L.At(j, i) = next;
                classOf.push_back(static_cast<int32_t>(classes.size()));
                classes.push_back({next});
                ++next;
            }
        }
    }
    for (int32_t i = rect.top; i <= rect.bottom; ++i)
        for (int32_t j = rect.left; j <= rect.right; ++j)
            if (int32_t& label = L.At(j, i); label > 0) label = classes[classOf[label]].front();
}

template <class Policy>
void JudgeCore<Policy>::CountLabelCells(std::map<int32_t, int32_t>& counts, const Layer& L, const SheetRect& rect) {
    counts.clear();
    for (int32_t i = rect.top; i <= rect.bottom; ++i)
        for (int32_t j = rect.left; j <= rect.right; ++j)
            if (const int32_t label = L.At(j, i); label > 0) ++counts[label];
}

template <class Policy>
void JudgeCore<Policy>::KeepLargestObjects(Layer& G, Layer& L, const SheetRect& rect, const LabelCountList& list,
                                           int32_t count) {
    if (count >= static_cast<int64_t>(list.size())) return;
    std::vector<int32_t> kept;
    for (int32_t n = 0; n < count; ++n) kept.push_back(list[static_cast<size_t>(n)].first);
    for (int32_t i = rect.top; i <= rect.bottom; ++i)
        for (int32_t j = rect.left; j <= rect.right; ++j) {
            const int32_t label = L.At(j, i);
            if (std::find(kept.begin(), kept.end(), label) == kept.end()) {
                G.At(j, i) = kCellBackground;
                L.At(j, i) = 0;
            }
        }
}

template <class Policy>
void JudgeCore<Policy>::ExtendBackgroundOutsideSheet(Layer& G, Layer& L, const SheetRect& rect) {
    // One line from the edge cell (ec, er) outward in steps (dc, dr): foreground
    // cells next to a foreground edge take its label; from the first background
    // cell on (or at once when the edge is background) the line is background.
    auto walk = [&](int32_t ec, int32_t er, int32_t dc, int32_t dr) {
        const int32_t label = L.At(ec, er);
        bool background = G.At(ec, er) != kCellForeground;
        for (int32_t c = ec + dc, r = er + dr; c >= 0 && c < G.Cols() && r >= 0 && r < G.Rows(); c += dc, r += dr) {
            if (!background && G.At(c, r) != kCellForeground) background = true;
            if (background)
                G.At(c, r) = kCellBackground;
            else
                L.At(c, r) = label;
        }
    };
    for (int32_t j = rect.left; j <= rect.right; ++j) walk(j, rect.top, 0, -1);
    for (int32_t j = rect.left; j <= rect.right; ++j) walk(j, rect.bottom, 0, 1);
    for (int32_t i = 0; i < G.Rows(); ++i) walk(rect.left, i, -1, 0);
    for (int32_t i = 0; i < G.Rows(); ++i) walk(rect.right, i, 1, 0);
}

template <class Policy>
void JudgeCore<Policy>::ExpandForeground(Layer& E, Layer& L, const Layer& G, int32_t radius) {
    E.CopyFrom(G);
    if (radius <= 0) return;
    const int64_t r2 = int64_t{radius} * radius;
    const int32_t cols = G.Cols(), rows = G.Rows();
    for (int32_t o = 0; o < rows; ++o) {
        for (int32_t g = 0; g < cols; ++g) {
            if (G.At(g, o) != kCellForeground) continue;
            // Reach only toward a background neighbour; reading G alone keeps
            // the widening from cascading.
            const int32_t left = g > 0 && G.At(g - 1, o) == kCellBackground ? radius : 0;
            const int32_t right = g + 1 < cols && G.At(g + 1, o) == kCellBackground ? radius : 0;
            const int32_t up = o > 0 && G.At(g, o - 1) == kCellBackground ? radius : 0;
            const int32_t down = o + 1 < rows && G.At(g, o + 1) == kCellBackground ? radius : 0;
            if (!(left | right | up | down)) continue;
            const int32_t label = L.At(g, o);
            const int32_t dy0 = std::max(-up, -o), dy1 = std::min(down, rows - 1 - o);
            const int32_t dx0 = std::max(-left, -g), dx1 = std::min(right, cols - 1 - g);
            for (int32_t dy = dy0; dy <= dy1; ++dy)
                for (int32_t dx = dx0; dx <= dx1; ++dx) {
                    if (int64_t{dx} * dx + int64_t{dy} * dy > r2) continue;
                    E.At(g + dx, o + dy) = kCellForeground;
                    if (int32_t& l = L.At(g + dx, o + dy); l <= 0) l = label;
                }
        }
    }
}

namespace matte_detail {
// Clears the alpha of image pixels in layer row y from x0 to x1 (either order),
// clipped to the image.
// The grid may lie anywhere relative to the image, so the offsets are 64-bit.
inline void ClearAlphaRun(const MatteImage& image, int32_t y, int32_t x0, int32_t x1) {
    const int64_t iy = int64_t{y} - image.y;
    if (iy < 0 || iy >= image.height) return;
    int64_t a = std::max<int64_t>(int64_t{std::min(x0, x1)} - image.x, 0);
    const int64_t b = std::min<int64_t>(int64_t{std::max(x0, x1)} - image.x, image.width - 1);
    uint8_t* row = image.origin + static_cast<ptrdiff_t>(iy) * image.rowBytes + image.alphaByte;
    for (; a <= b; ++a) row[static_cast<ptrdiff_t>(a) * 4] = 0;
}

// Whether every layer position of the image is an int32.
inline bool PlacedInRange(const MatteImage& image) {
    return int64_t{image.x} + image.width <= INT32_MAX && int64_t{image.y} + image.height <= INT32_MAX;
}
}  // namespace matte_detail

template <class Policy>
void JudgeCore<Policy>::ApplyBackgroundLayer(const MatteImage& image, const Layer& E, Source source) {
    if (!matte_detail::PlacedInRange(image)) Policy::NoMemory();
    Layer D(source);
    D.Init(E.BlockW(), E.BlockH(), E.Width(), E.Height(), E.X(), E.Y());
    D.Fill(0);
    RefineBorderCells(image, D, E, source);
    for (int32_t i = 0; i < E.Rows(); ++i)
        for (int32_t j = 0; j < E.Cols(); ++j) {
            if (E.At(j, i) != kCellBackground || D.At(j, i) != 0) continue;
            const MatteRect c = E.CellRect(j, i);
            for (int32_t y = c.top; y <= c.bottom; ++y) matte_detail::ClearAlphaRun(image, y, c.left, c.right);
        }
}

template <class Policy>
void JudgeCore<Policy>::RefineBorderCells(const MatteImage& image, Layer& D, const Layer& E, Source source) {
    if (!matte_detail::PlacedInRange(image)) Policy::NoMemory();
    // Blocks (or images) under 5 pixels a side are not refined.
    if (std::min(E.BlockW(), E.Width()) - 1 < 4 || std::min(E.BlockH(), E.Height()) - 1 < 4) return;
    Layer W(source);
    W.CopyFrom(E);
    Layer C(source);
    C.Init(E.BlockW(), E.BlockH(), E.Width(), E.Height(), E.X(), E.Y());
    C.Fill(0);
    const int32_t cols = E.Cols(), rows = E.Rows();
    const MatteRect img{image.x, image.y, image.x + image.width - 1, image.y + image.height - 1};

    // First pass: side codes of the background cells; a cell with foreground on
    // three or four sides joins the foreground (and counts as such from then on).
    for (int32_t i = 1; i <= rows - 2; ++i)
        for (int32_t j = 1; j <= cols - 2; ++j) {
            if (W.At(j, i) != kCellBackground) continue;
            int32_t code = 0, sides = 0;
            if (W.At(j, i - 1) == kCellForeground) code |= kSideUp, ++sides;
            if (W.At(j + 1, i) == kCellForeground) code |= kSideRight, ++sides;
            if (W.At(j, i + 1) == kCellForeground) code |= kSideDown, ++sides;
            if (W.At(j - 1, i) == kCellForeground) code |= kSideLeft, ++sides;
            if (sides < 3) {
                C.At(j, i) = code;
            } else {
                W.At(j, i) = kCellForeground;
                D.At(j, i) = 1;
            }
        }

    struct Walk { int32_t dx, dy, run; };
    auto walksOf = [](int32_t code, Walk& w1, Walk& w2) {
        switch (code) {
        case kCornerTopLeft: w1 = {1, 0, kSideUp}; w2 = {0, 1, kSideLeft}; return true;
        case kCornerBottomLeft: w1 = {1, 0, kSideDown}; w2 = {0, -1, kSideLeft}; return true;
        case kCornerTopRight: w1 = {-1, 0, kSideUp}; w2 = {0, 1, kSideRight}; return true;
        case kCornerBottomRight: w1 = {-1, 0, kSideDown}; w2 = {0, -1, kSideRight}; return true;
        default: return false;
        }
    };
    // Length of the run of cells showing only `run`'s side, ended by a cell of
    // code 0; any other end (another code, the grid's edge) gives 0.
    auto runLength = [&](int32_t j, int32_t i, const Walk& w) -> int32_t {
        int32_t n = 0, c = j + w.dx, r = i + w.dy;
        for (;; ++n, c += w.dx, r += w.dy) {
            if (c < 0 || c >= cols || r < 0 || r >= rows) return 0;
            if (C.At(c, r) != w.run) break;
        }
        if (C.At(c, r) != 0) return 0;
        for (int32_t k = 1; k <= n; ++k) D.At(j + k * w.dx, i + k * w.dy) = 1;
        return n;
    };
    // A cut line from a to b clears each of its pixel rows from the line to the
    // line's limit column: the larger end x when the foreground lies left
    // (codes 9, 12), the smaller when it lies right (3, 6).
    auto cutLine = [&](MattePoint a, MattePoint b, bool fgLeft) {
        const int32_t xLimit = fgLeft ? std::max(a.x, b.x) : std::min(a.x, b.x);
        for (int32_t y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
            const int32_t xl = b.y != a.y ? a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y) : a.x;
            matte_detail::ClearAlphaRun(image, y, std::min(xl, xLimit), std::max(xl, xLimit));
        }
    };

    for (int32_t i = 1; i <= rows - 2; ++i)
        for (int32_t j = 1; j <= cols - 2; ++j) {
            if (W.At(j, i) != kCellBackground) continue;
            const MatteRect cell = E.CellRect(j, i);
            if (cell.left < img.left || cell.right > img.right || cell.top < img.top || cell.bottom > img.bottom)
                continue;
            const int32_t code = C.At(j, i);
            Walk w1, w2;
            if (!walksOf(code, w1, w2)) continue;
            D.At(j, i) = 1;
            const int32_t l1 = runLength(j, i, w1), l2 = runLength(j, i, w2);
            auto endPoint = [&](const Walk& w, int32_t len) {
                const MattePoint p = E.GetPixelPosInLayerCoord(j + (len + 1) * w.dx, i + (len + 1) * w.dy, code);
                return MattePoint{p.x - w.dx, p.y - w.dy};
            };
            const MattePoint p1 = endPoint(w1, l1), p2 = endPoint(w2, l2);
            const bool fgLeft = (code & kSideLeft) != 0;
            if (l1 == 0 || l2 == 0) {
                cutLine(p1, p2, fgLeft);
            } else {
                // Two runs: the corner cell stays whole and each run tapers from
                // the cell's outer corner to its far end.
                const MattePoint q = E.GetPixelPosInLayerCoord(j, i, 15 - code);
                cutLine(q, p1, fgLeft);
                cutLine(q, p2, fgLeft);
            }
        }
}
