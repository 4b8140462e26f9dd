// Separable windowed-sinc resampler of packed B, G, R, A images.
//
// Only B, G and R are resampled: the destination's fourth value is left as it
// was and the source's is never read. Row lengths are in bytes. Kernel kind 1
// narrows the main lobe (sinc(0.85 x)); every other kind is the plain
// Lanczos kernel the engine uses (kind 0).
#pragma once
#include "EngineScratch.h"

#include <cstdint>
#include <vector>

void CpuResize32bit(const uint8_t* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes,
                    uint8_t* pDst, int nDstW, int nDstH, int nDstRowBytes,
                    int nKind, int nLobes);

// 16-bit source (0..65535) into an 8-bit destination: each source value v
// enters the sums as int(v / 257 + 0.5).
void CpuResize64to32bit(const uint16_t* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes,
                        uint8_t* pDst, int nDstW, int nDstH, int nDstRowBytes,
                        int nKind, int nLobes);

// 8-bit source into a 16-bit destination: each 8-bit result r is stored as r × 257.
void CpuResize32to64bit(const uint8_t* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes,
                        uint16_t* pDst, int nDstW, int nDstH, int nDstRowBytes,
                        int nKind, int nLobes);

// The three, written once over the source and destination value types
// (8 → 8, 16 → 8, 8 → 16 bits).
template <class S, class D>
void Resize(const S* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes, D* pDst, int nDstW, int nDstH, int nDstRowBytes,
            int nKind, int nLobes);

// The taps of every destination index along one axis, in 16.16 fixed point.
struct ResizeTaps {
    std::vector<int> first;   // 0-based source index of the first tap
    std::vector<int> count;
    std::vector<int> offset;  // into weights
    std::vector<int> weights;
};

// A resize whose destination rows are made one at a time, for a caller that
// uses each row as it comes and never holds the whole destination: the row
// pass runs when it is made, Row() runs the column pass of one row. A
// source or destination without pixels makes every row a no-op.
template <class S, class D>
class RowResizer {
public:
    RowResizer(const S* pSrc, int nSrcW, int nSrcH, int nSrcRowBytes, int nDstW, int nDstH, int nKind, int nLobes);
    // Destination row y (0..nDstH − 1): B, G, R, and 0 for the fourth value.
    void Row(int y, D* pRow);
    // Gives back the scratch rows; every row after it is a no-op.
    void Release() {
        m_inter.Release();
        m_empty = true;
    }

private:
    int m_dw = 0;
    size_t m_rowValues = 0;
    bool m_empty = true;
    ResizeTaps m_ty;
    // Rows of the row pass: destination width × source height, four 16-bit
    // values a pixel.
    EngineTemp<uint16_t> m_inter;
    std::vector<int> m_pairOffset;
    std::vector<int16_t> m_pairs;  // per row, per pair of taps: 8 high and 8 low weights
};
