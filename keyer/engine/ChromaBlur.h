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
