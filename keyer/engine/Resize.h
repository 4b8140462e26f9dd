// Separable windowed-sinc resampler of packed B, G, R, A images.
//
// Only B, G and R are resampled: the destination's fourth value is left as it
// was and the source's is never read. Row lengths are in bytes. Kernel kind 1
// narrows the main lobe (sinc(0.85 x)); every other kind is the plain
// Lanczos kernel the engine uses (kind 0).
#pragma once
#include <cstdint>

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
