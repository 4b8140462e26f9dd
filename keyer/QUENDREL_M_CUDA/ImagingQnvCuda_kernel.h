// Device code of the GPU key path: the module's texture references, constant
// arrays and kernels. Frame pixels on the device are B, G, R, A (x, y, z, w),
// 8 bits (uchar4) or 16 bits (ushort4, 0..65535) a component, packed rows.
#pragma once
#include "cuda_runtime.h"

// Texture references: 2-D, unnormalised coordinates, clamp addressing.
extern texture<uchar4, 2, cudaReadModeElementType> texOrgDst;         // the frame (or plate) copy of the pass
extern texture<uchar4, 2, cudaReadModeElementType> texCalcBuff;       // the mask blur's working copy
extern texture<uchar4, 2, cudaReadModeNormalizedFloat> texfOrgDst;    // source of the bilinear enlargement
extern texture<ushort4, 2, cudaReadModeElementType> texOrgDst_ushort;
extern texture<ushort4, 2, cudaReadModeElementType> texCalcBuff_ushort;

// Constant arrays, 256 floats each.
extern float Res_weight[256];  // resampling or Gaussian taps, tap 0 at the centre
extern float constI[256];      // expected I of the key colour for each luma
extern float constQ[256];      // expected Q of the key colour for each luma

// ---- byte order (in place, one thread per pixel, a shared staging slot per thread) ----
void argb64_to_bgra64_kernel(uchar4* pSrcDstDevice, int width, int height);
void bgra64_to_argb64_kernel(uchar4* pSrcDstDevice, int width, int height);
// 16-bit: also 0..32768 to 0..65535 and back.
void argb64_to_bgra64_AE64bit_kernel(ushort4* pSrcDstDevice, int width, int height);
void bgra64_to_argb64_AE64bit_kernel(ushort4* pSrcDstDevice, int width, int height);

// ---- chroma blur (deblocking pre-blur), reading texOrgDst / texOrgDst_ushort ----
void bgra_to_ycbcr_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height);
void average_blur_column_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                        float average_weight, int ref_size);
void average_blur_row_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height, float average_weight,
                                     int ref_size);
void ycbcr_to_bgra_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height);
void bgra_to_ycbcr_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height);
void average_blur_column_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                              float average_weight, int ref_size);
void average_blur_row_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                           float average_weight, int ref_size);
void ycbcr_to_bgra_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height);

// ---- edge contraction, one pass a launch ----
void ContractMask4_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold);
void ContractMask8_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold);
void ContractMask4_Kernel_Texture_64bit(ushort4* pOrgDst, int nW, int nH, int nThreshold);
void ContractMask8_Kernel_Texture_64bit(ushort4* pOrgDst, int nW, int nH, int nThreshold);

// ---- mask blur: passes read texCalcBuff, the last one also texOrgDst ----
void invert_alph_texture_channel(uchar4* bgra64_device, int pict_width, int pict_height);
void averageblur_alpha_column_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                             float average_weight, int ref_size);
void averageblur_alpha_row_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                          float average_weight, int ref_size);
void inner_grow_softer_kernel(uchar4* bgra64_device, int pict_width, int pict_height, int nBlurValue,
                              int nBlurThreshold);
void invert_alph_texture_channel_64bit(ushort4* bgra64_device, int pict_width, int pict_height);
void averageblur_alpha_column_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                   float average_weight, int ref_size);
void averageblur_alpha_row_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                float average_weight, int ref_size);
void inner_grow_softer_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height, int nBlurValue,
                                    int nBlurThreshold);
