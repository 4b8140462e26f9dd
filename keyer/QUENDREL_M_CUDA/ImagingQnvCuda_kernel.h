// Device code of the GPU key path: the module's texture references, constant
// arrays and kernels. Frame pixels on the device are B, G, R, A (x, y, z, w),
// 8 bits (uchar4) or 16 bits (ushort4, 0..65535) a component, packed rows.
#pragma once
#include "ChromakeyParam.h"
#include "QnDevice.h"

// Texture references: 2-D, unnormalised coordinates, clamp addressing.
extern QN_TEXTURE texture<uchar4, 2, cudaReadModeElementType> texOrgDst;         // the frame (or plate) copy of the pass
extern QN_TEXTURE texture<uchar4, 2, cudaReadModeElementType> texCalcBuff;       // the mask blur's working copy
extern QN_TEXTURE texture<uchar4, 2, cudaReadModeNormalizedFloat> texfOrgDst;    // source of the bilinear enlargement
extern QN_TEXTURE texture<ushort4, 2, cudaReadModeElementType> texOrgDst_ushort;
extern QN_TEXTURE texture<ushort4, 2, cudaReadModeElementType> texCalcBuff_ushort;

// Constant arrays, 256 floats each.
extern __constant__ float Res_weight[256];  // resampling or Gaussian taps, tap 0 at the centre
extern __constant__ float constI[256];      // expected I of the key colour for each luma
extern __constant__ float constQ[256];      // expected Q of the key colour for each luma

// ---- byte order (in place, one thread per pixel, a shared staging slot per thread) ----
__global__ void argb64_to_bgra64_kernel(uchar4* pSrcDstDevice, int width, int height);
__global__ void bgra64_to_argb64_kernel(uchar4* pSrcDstDevice, int width, int height);
// 16-bit: also 0..32768 to 0..65535 and back.
__global__ void argb64_to_bgra64_AE64bit_kernel(ushort4* pSrcDstDevice, int width, int height);
__global__ void bgra64_to_argb64_AE64bit_kernel(ushort4* pSrcDstDevice, int width, int height);

// ---- chroma blur (deblocking pre-blur), reading texOrgDst / texOrgDst_ushort ----
__global__ void bgra_to_ycbcr_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height);
__global__ void average_blur_column_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                        float average_weight, int ref_size);
__global__ void average_blur_row_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height, float average_weight,
                                     int ref_size);
__global__ void ycbcr_to_bgra_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height);
__global__ void bgra_to_ycbcr_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height);
__global__ void average_blur_column_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                              float average_weight, int ref_size);
__global__ void average_blur_row_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                           float average_weight, int ref_size);
__global__ void ycbcr_to_bgra_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height);

// ---- edge contraction, one pass a launch ----
__global__ void ContractMask4_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold);
__global__ void ContractMask8_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold);
__global__ void ContractMask4_Kernel_Texture_64bit(ushort4* pOrgDst, int nW, int nH, int nThreshold);
__global__ void ContractMask8_Kernel_Texture_64bit(ushort4* pOrgDst, int nW, int nH, int nThreshold);

// ---- mask blur: passes read texCalcBuff, the last one also texOrgDst ----
__global__ void invert_alph_texture_channel(uchar4* bgra64_device, int pict_width, int pict_height);
__global__ void averageblur_alpha_column_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                             float average_weight, int ref_size);
__global__ void averageblur_alpha_row_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                          float average_weight, int ref_size);
__global__ void inner_grow_softer_kernel(uchar4* bgra64_device, int pict_width, int pict_height, int nBlurValue,
                              int nBlurThreshold);
__global__ void invert_alph_texture_channel_64bit(ushort4* bgra64_device, int pict_width, int pict_height);
__global__ void averageblur_alpha_column_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                   float average_weight, int ref_size);
__global__ void averageblur_alpha_row_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                float average_weight, int ref_size);
__global__ void inner_grow_softer_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height, int nBlurValue,
                                    int nBlurThreshold);

// ---- green key, one thread per pixel, in place ----
__global__ void MakeMask_Kernel_V32_mod(uchar4* pOrgDst, Chromakey_Param p);
__global__ void MakeMask_Kernel_V32_mod_AE64bit(ushort4* pOrgDst, Chromakey_Param p);
// The key colour of each pixel is the plate pixel at the same place.
__global__ void MakeMask_Kernel_RemoveIrregular_V32(uchar4* pOrgDst, uchar4* pBGClor, Chromakey_Param p);
__global__ void MakeMask_Kernel_RemoveIrregular_V32_AE64bit(ushort4* pOrgDst, ushort4* pBGClor, Chromakey_Param p);

// ---- blue key ----
__global__ void MakeMask_Blue_Kernel_V32(uchar4* pOrgDst, Chromakey_Blue_Param p);
__global__ void MakeMask_Blue_Kernel_V32_64bit(ushort4* pOrgDst, Chromakey_Blue_Param p);
__global__ void MakeMask_Blue_RemoveIrregular_Kernel_V32(uchar4* pOrgDst, uchar4* pBGClor, Chromakey_Blue_Param p);
__global__ void MakeMask_Blue_RemoveIrregular_Kernel_V32_64bit(ushort4* pOrgDst, ushort4* pBGClor,
                                                               Chromakey_Blue_Param p);

// ---- background plate, 8-bit work buffer at the reduced size ----
// Resampling: destination nW x nH; scale t = source length / destination length.
__global__ void Resize_Row_Down_Kernel_Texture(uchar4* pDst, int nW, int nH, float t, int s, float shift);
__global__ void Resize_Column_Down_Kernel_Texture(uchar4* pDst, int nW, int nH, float t, int s, float shift);
__global__ void Resize_Row_Down_Kernel_Texture64to32(uchar4* pDst, int nW, int nH, float t, int s, float shift);
__global__ void Resize_Row_Up_Kernel_Texture(uchar4* pDst, int nW, int nH, float t);
__global__ void Resize_Column_Up_Kernel_Texture(uchar4* pDst, int nW, int nH, float t);
// Bilinear enlargement through texfOrgDst.
__global__ void Resize_Up_Kernel_Texture(uchar4* pDst, int nW, int nH, float t, float shift);
__global__ void Resize_Up_Kernel_Texture32to64(ushort4* pDst, int nW, int nH, float t, float shift);
__global__ void Laplacian8_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold);
__global__ void ExtractBack_Kernel(uchar4* pOrg, uchar4* pDst, Chromakey_Param p);
__global__ void RemoveLap_Kernel(uchar4* pOrgDst, int nW, int nH);
__global__ void ContractBack_Kernel_Texture(uchar4* pOrgDst, int nW, int nH);
__global__ void ExpandBack_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nRav, int nGav, int nBav);

// ---- padded device rows (the EDIUS build) ----
// Packed host-order rows of `width` pixels to device rows of `rgba64_width`
// pixels and back; the padding argument is not read.
__global__ void argb4_to_bgra64_kernel(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                       int rgba64_width, int padding_byte);
__global__ void bgra64_to_argb4_kernel(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                       int rgba64_width, int padding_byte);
// Host rows of widthAE pixels to device rows of width64 pixels and back; only
// the first `width` pixels of a row are copied.
__global__ void copyrectangle_host_to_device(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                             int width64, int widthAE, int padding_byte);
__global__ void copyrectangle_device_to_host(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                             int width64, int widthAE, int padding_byte);
// The green key of MakeMask_Kernel_V32_mod, whose block waits at a barrier before it ends.
__global__ void MakeMask_Kernel_V32(uchar4* pOrgDst, Chromakey_Param p);

// The kernels of each kernel file, for QN_KERNEL_HOST_CODE: the stand-in's
// host entry and thread loop of a kernel are compiled in the file that
// defines it, with its body inlined into the loop; every other file uses those.
#define QN_IMAGE_KERNELS(X) \
    X(argb64_to_bgra64_kernel) \
    X(bgra64_to_argb64_kernel) \
    X(argb64_to_bgra64_AE64bit_kernel) \
    X(bgra64_to_argb64_AE64bit_kernel) \
    X(bgra_to_ycbcr_texture_kernel) \
    X(average_blur_column_texture_kernel) \
    X(average_blur_row_texture_kernel) \
    X(ycbcr_to_bgra_texture_kernel) \
    X(bgra_to_ycbcr_texture_kernel_64bit) \
    X(average_blur_column_texture_kernel_64bit) \
    X(average_blur_row_texture_kernel_64bit) \
    X(ycbcr_to_bgra_texture_kernel_64bit) \
    X(ContractMask4_Kernel_Texture) \
    X(ContractMask8_Kernel_Texture) \
    X(ContractMask4_Kernel_Texture_64bit) \
    X(ContractMask8_Kernel_Texture_64bit) \
    X(invert_alph_texture_channel) \
    X(averageblur_alpha_column_texture_kernel) \
    X(averageblur_alpha_row_texture_kernel) \
    X(inner_grow_softer_kernel) \
    X(invert_alph_texture_channel_64bit) \
    X(averageblur_alpha_column_texture_kernel_64bit) \
    X(averageblur_alpha_row_texture_kernel_64bit) \
    X(inner_grow_softer_kernel_64bit)
#define QN_KEY_KERNELS(X) \
    X(MakeMask_Kernel_V32_mod) \
    X(MakeMask_Kernel_V32_mod_AE64bit) \
    X(MakeMask_Kernel_RemoveIrregular_V32) \
    X(MakeMask_Kernel_RemoveIrregular_V32_AE64bit) \
    X(MakeMask_Blue_Kernel_V32) \
    X(MakeMask_Blue_Kernel_V32_64bit) \
    X(MakeMask_Blue_RemoveIrregular_Kernel_V32) \
    X(MakeMask_Blue_RemoveIrregular_Kernel_V32_64bit) \
    X(MakeMask_Kernel_V32)
#define QN_PLATE_KERNELS(X) \
    X(Resize_Row_Down_Kernel_Texture) \
    X(Resize_Column_Down_Kernel_Texture) \
    X(Resize_Row_Down_Kernel_Texture64to32) \
    X(Resize_Row_Up_Kernel_Texture) \
    X(Resize_Column_Up_Kernel_Texture) \
    X(Resize_Up_Kernel_Texture) \
    X(Resize_Up_Kernel_Texture32to64) \
    X(Laplacian8_Kernel_Texture) \
    X(ExtractBack_Kernel) \
    X(RemoveLap_Kernel) \
    X(ContractBack_Kernel_Texture) \
    X(ExpandBack_Kernel_Texture)
#define QN_ROW_KERNELS(X) \
    X(argb4_to_bgra64_kernel) \
    X(bgra64_to_argb4_kernel) \
    X(copyrectangle_host_to_device) \
    X(copyrectangle_device_to_host)
QN_IMAGE_KERNELS(QN_KERNEL_HOST_CODE_ELSEWHERE)
QN_KEY_KERNELS(QN_KERNEL_HOST_CODE_ELSEWHERE)
QN_PLATE_KERNELS(QN_KERNEL_HOST_CODE_ELSEWHERE)
QN_ROW_KERNELS(QN_KERNEL_HOST_CODE_ELSEWHERE)
