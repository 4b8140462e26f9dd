// Launch layer of the GPU library: one method per device pass. A texture pass
// copies its source into a texture array, binds the texture, launches the
// kernel with a fixed block shape and unbinds. Methods return true on success.
#pragma once
#include "cuda_runtime.h"

class ImagingQNVCuda {
public:
    // Byte order in place: the host's A, R, G, B to B, G, R, A and back. The
    // 16-bit forms also rescale 0..32768 to 0..65535 and back.
    bool ARGB64toBGRA64(uchar4* buffer, int W, int H);
    bool ARGB64toBGRA64_AE64bit(ushort4* buffer, int W, int H);
    void BGRA64toARGB64(uchar4* buffer, int W, int H);
    void BGRA64toARGB64_AE64bit(ushort4* buffer, int W, int H);

    // Deblocking pre-blur: box blur of Cb and Cr (and alpha) over 2 x blurRadius + 1 pixels.
    bool ChromaBlur(uchar4* buffer, cudaArray* array, int W, int H, int blurRadius);
    bool ChromaBlur_64bit(ushort4* buffer, cudaArray* array, int W, int H, int blurRadius);

    // Edge contraction: `passes` passes alternating 4- and 8-neighbour, threshold on the 8-bit scale.
    bool ContractMask(uchar4* buffer, cudaArray* array, int W, int H, int passes, int threshold);
    bool ContractMask_64bit(ushort4* buffer, cudaArray* array, int W, int H, int passes, int threshold);

    // Mask blur (Edge Blur): blurValue 0..100 percent, blurThreshold 0..255.
    bool MaskBlur(uchar4* buffer, cudaArray* array, cudaArray* array2, int W, int H, int blurRadius, int blurValue,
                  int blurThreshold);
    bool MaskBlur_64bit(ushort4* buffer, cudaArray* array, cudaArray* array2, int W, int H, int blurRadius,
                        int blurValue, int blurThreshold);
};
