// Box blurs of the key engine. The window of pixel (x, y) with radius r is
// columns max(0, x − r)..min(w − 1, x + r) by rows max(0, y − r)..min(h − 1, y + r);
// the mean divides by the number of pixels inside it. Running sums keep the
// work per pixel constant whatever the radius.
#pragma once
#include <cstdint>

// All four channels of a packed B, G, R, A image in place; row length in bytes.
// A negative radius does nothing.
void CpuAverageBlur32bit(uint8_t* pImage, int nW, int nH, int nRowBytes, int nRadius);

// Values 1 and 2 (the chroma of a YCbCr image) of every packed 4-value pixel;
// value 0 and the fourth value are kept. pScratch holds an image of the same
// size. A radius below 1 does nothing.
void CpuAverageBlurChroma32bit(int nW, int nH, uint8_t* pImage, uint8_t* pScratch, int nRadius);
void CpuAverageBlurChroma64bit(int nW, int nH, uint16_t* pImage, uint16_t* pScratch, int nRadius);

// One plane of one value per pixel, in place: every value becomes
// int(fScale × mean), limited to the depth. The radius is truncated to an integer.
void CpuAverageBlurAlpha32bit(int nW, int nH, uint8_t* pPlane, float fRadius, float fScale);
void CpuAverageBlurAlpha64bit(int nW, int nH, uint16_t* pPlane, float fRadius, float fScale);
