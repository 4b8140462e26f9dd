// Deblocking pre-blur: block noise of compressed footage sits mostly in the
// colour, so the source is turned into YCbCr, its two chroma channels are
// box-blurred and it is turned back; luma detail is untouched.
#pragma once
#include <cstdint>

// Packed B, G, R, A pixels in place; pScratch holds an image of the same size.
// A radius below 1 converts there and back without blurring (which is not the
// identity: the way back scales by 255/256 and centres chroma on 127.5).
void CpuChromaBlurImage32bit(int nW, int nH, uint8_t* pImage, uint8_t* pScratch, int nRadius);
void CpuChromaBlurImage64bit(int nW, int nH, uint16_t* pImage, uint16_t* pScratch, int nRadius);

// The same, written once over the value type (uint8_t or uint16_t).
template <class T>
void ChromaBlurImage(int w, int h, T* image, T* scratch, int radius);

#include "EngineScratch.h"
#include "KeyParams.h"

// The deblocking pre-blur of a key block's source in place, radius
// nChromaBlur, over a scratch image of the frame's size.
template <class Block>
void PreBlur(const Block& p) {
    using T = BlockPixel<Block>;
    EngineTemp<T> scratch;
    T* s = scratch.Take(ScratchCount(p.nW, p.nH, 4));
    ChromaBlurImage(p.nW, p.nH, p.pOrg, s, p.nChromaBlur);
    scratch.Release();
}
