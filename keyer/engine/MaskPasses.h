// Post-processing of the keyed matte, in place on the alpha (fourth value) of
// packed B, G, R, A pixels; colour values are never changed.
#pragma once
#include <cstdint>

// One contraction pass: every interior alpha that exceeds the smallest alpha
// around it (4 edge neighbours, or the 3 × 3 block) by more than the threshold
// comes down to that minimum plus the threshold. Border pixels are kept; an
// image smaller than 3 × 3 is unchanged. Threshold in the depth's alpha units;
// a negative one lowers alpha below the minimum, never under 0.
// Returns 1.
int CpuContractMask4_32bit(int nW, int nH, uint8_t* pImage, int nThreshold);
int CpuContractMask8_32bit(int nW, int nH, uint8_t* pImage, int nThreshold);
int CpuContractMask4_64bit(int nW, int nH, uint16_t* pImage, int nThreshold);
int CpuContractMask8_64bit(int nW, int nH, uint16_t* pImage, int nThreshold);

// Softens the matte's inner edge: blurs the inverted alpha with the radius,
// grows it, and lowers alpha near transparent areas by nValue percent, less
// the threshold (alpha units of the depth). Returns 1, or 0 without any change
// for a negative radius.
int CpuMaskBlur32bit(int nW, int nH, uint8_t* pImage, int nRadius, int nValue, int nThreshold);
int CpuMaskBlur64bit(int nW, int nH, uint16_t* pImage, int nRadius, int nValue, int nThreshold);

// The same, written once over the value type (uint8_t or uint16_t).
enum class Neighbours { Four, Eight };
template <class T>
void ContractMatte(int w, int h, T* image, int threshold, Neighbours neighbours);
template <class T>
void BlurMatte(int w, int h, T* image, int radius, int value, int threshold);
