// The keyer render's pixel work around the key, over the host's pixel types
// (PF_Pixel: 8 bits, 0..255; PF_Pixel16: 16 bits, 0..32768). Host worlds are
// A, R, G, B; the key's working buffers B, G, R, A.
#pragma once
#include "AEMemBYTE.h"
#include "AE_Effect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace keyer::pixels {

template <class Px>
using Chan = std::conditional_t<std::is_same_v<Px, PF_Pixel>, uint8_t, uint16_t>;

template <class Px>
Px* Row(const PF_EffectWorld& w, int32_t y) {
    return reinterpret_cast<Px*>(static_cast<uint8_t*>(w.data) + static_cast<std::ptrdiff_t>(y) * w.rowbytes);
}

// The input view's pixels into the packed working buffer of the same area.
template <class Px>
void ArgbToBgra(const CAEMemBYTE& view, CAEMemBYTE& buffer) {
    using T = Chan<Px>;
    for (int32_t y = 0; y < view.nHeight; ++y) {
        const Px* in = reinterpret_cast<const Px*>(view.pData + static_cast<std::ptrdiff_t>(y) * view.nRowBytes);
        T* out = reinterpret_cast<T*>(buffer.pData + static_cast<std::ptrdiff_t>(y) * buffer.nRowBytes);
        for (int32_t x = 0; x < view.nWidth; ++x, out += 4) {
            out[0] = in[x].blue;
            out[1] = in[x].green;
            out[2] = in[x].red;
            out[3] = in[x].alpha;
        }
    }
}

// Clip Black / Clip White as a table over every alpha of the depth (0..M);
// values above M (out of the host's range) count as M.
template <class Px>
class ClipTable {
public:
    using T = Chan<Px>;
    ClipTable(double clipBlack, double clipWhite, int32_t M) {
        on_ = clipBlack >= 0.01 || clipWhite <= 99.99;
        if (!on_) return;
        const int64_t lo = Level(clipBlack, M), hi = Level(clipWhite, M);
        table_.resize(static_cast<std::size_t>(M) + 1);
        for (int64_t a = 0; a <= M; ++a) {
            int64_t v;
            if (a <= lo) {
                v = 0;
            } else if (a >= hi) {
                v = M;
            } else {
                v = static_cast<int64_t>(static_cast<float>(a - lo) * (M / static_cast<float>(hi - lo)));
            }
            table_[static_cast<std::size_t>(a)] = static_cast<T>(std::clamp<int64_t>(v, 0, M));
        }
        max_ = static_cast<T>(M);
    }
    bool On() const { return on_; }
    T operator()(T a) const { return table_[std::min(a, max_)]; }

private:
    // int(percent × M / 100 + 0.5), for any double the host may hold.
    static int64_t Level(double percent, int32_t M) {
        const double v = percent * M / 100 + 0.5;
        if (std::isnan(v)) return 0;
        return static_cast<int64_t>(std::clamp(v, -1e12, 1e12));
    }
    bool on_ = false;
    T max_ = 0;
    std::vector<T> table_;
};

// Write-back of the keyed pixels, alpha merge with the input, clip and the
// Matte view, in one pass over the output world. Only the part of the output
// that the input covers (in frame coordinates) takes keyed pixels and reads
// the input; the rest keeps what the host's copy left, clipped and shown as
// matte like every other pixel.
template <class Px>
class FinishPass {
public:
    using T = Chan<Px>;
    FinishPass(double clipBlack, double clipWhite, bool matte, int32_t M)
        : clip_(clipBlack, clipWhite, M), matte_(matte), max_(static_cast<T>(M)) {}

    // keyed: the working destination over the input's area (null: nothing
    // keyed); keyedAsArgb: its pixels are in the host's order (a GPU frame).
    void Run(PF_EffectWorld& output, const PF_EffectWorld& input, const CAEMemBYTE* keyed, bool keyedAsArgb) const {
        const int32_t ox = output.origin.h, oy = output.origin.v;
        const int32_t ix = input.origin.h, iy = input.origin.v;
        // Columns and rows of the output that the input covers, in output coordinates.
        const int32_t x0 = std::clamp(ix - ox, 0, output.width), x1 = std::clamp(ix + input.width - ox, 0, output.width);
        const int32_t y0 = std::clamp(iy - oy, 0, output.height), y1 = std::clamp(iy + input.height - oy, 0, output.height);
        for (int32_t y = 0; y < output.height; ++y) {
            Px* out = Row<Px>(output, y);
            const bool covered = keyed && y >= y0 && y < y1 && x0 < x1;
            if (!covered) {
                Post(out, 0, output.width);
                continue;
            }
            Post(out, 0, x0);
            const int32_t inY = y + oy - iy, inX = x0 + ox - ix;
            const Px* in = Row<Px>(input, inY) + inX;
            const T* k = reinterpret_cast<const T*>(keyed->pData + static_cast<std::ptrdiff_t>(inY) * keyed->nRowBytes) +
                         static_cast<std::ptrdiff_t>(inX) * 4;
            Px* o = out + x0;
            const int32_t n = x1 - x0;
            if (keyedAsArgb)
                Merge<true>(o, in, k, n);
            else
                Merge<false>(o, in, k, n);
            Post(out, x1, output.width);
        }
    }

private:
    template <bool Argb>
    void Merge(Px* o, const Px* in, const T* k, int32_t n) const {
        for (int32_t x = 0; x < n; ++x, k += 4) {
            Px p;
            if constexpr (Argb) {
                p = {k[0], k[1], k[2], k[3]};
            } else {
                p = {k[3], k[2], k[1], k[0]};
            }
            // A transparent input pixel passes through; elsewhere the key never
            // makes a pixel more opaque than the input was.
            if (in[x].alpha == 0)
                p = in[x];
            else
                p.alpha = std::min(p.alpha, in[x].alpha);
            o[x] = Finished(p);
        }
    }

    void Post(Px* row, int32_t from, int32_t to) const {
        if (!clip_.On() && !matte_) return;
        for (int32_t x = from; x < to; ++x) row[x] = Finished(row[x]);
    }

    Px Finished(Px p) const {
        if (clip_.On()) p.alpha = clip_(p.alpha);
        if (matte_) p = {max_, p.alpha, p.alpha, p.alpha};
        return p;
    }

    ClipTable<Px> clip_;
    bool matte_;
    T max_;
};

}  // namespace keyer::pixels
