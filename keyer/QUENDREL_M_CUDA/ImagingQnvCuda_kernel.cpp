// Image kernels of the GPU key path: byte-order conversions, chroma blur,
// edge contraction and mask blur. Each pass is written once over the pixel
// depth; the named kernels are its 8-bit and 16-bit entry points.
//
// The texture passes read the frame as it was before the pass (the wrapper
// copies it into an array just before the launch) and write the frame buffer,
// so no thread sees another thread's result.
#include "ImagingQnvCuda_kernel.h"

#include "KernelCommon.h"

// The 8-bit pre-pass frame copy: ToYCbCr, FromYCbCr and Contract reach it through
// Depth<uchar4>::Frame(), the chroma BoxAverage kernels are passed it directly, and GrowSofter
// reads it as the alpha before the mask blur.
QN_TEXTURE texture<uchar4, 2, cudaReadModeElementType> texOrgDst;
// The 8-bit working copy of the mask blur: InvertAlpha, the alpha-only BoxAverage kernels and
// GrowSofter (as the blurred inverted alpha) read it.
QN_TEXTURE texture<uchar4, 2, cudaReadModeElementType> texCalcBuff;
// Fetches through this reference return float components scaled to 0..1 because of
// cudaReadModeNormalizedFloat, not raw bytes.
QN_TEXTURE texture<uchar4, 2, cudaReadModeNormalizedFloat> texfOrgDst;
QN_TEXTURE texture<ushort4, 2, cudaReadModeElementType> texOrgDst_ushort;
QN_TEXTURE texture<ushort4, 2, cudaReadModeElementType> texCalcBuff_ushort;

__constant__ float Res_weight[256];
// 256 entries, so an 8-bit luma can index constI and constQ directly.
__constant__ float constI[256];
__constant__ float constQ[256];

namespace {

using namespace qn_dev;

// Only the two specialisations below exist, so a pass instantiated with any other pixel type fails
// to compile.
template <class Px>
struct Depth;

template <>
struct Depth<uchar4> {
    using Channel = unsigned char;
    static constexpr float kMax = 255.0f;
    static constexpr float kChromaOffset = 128.0f;   // added when converting to YCbCr
    static constexpr float kChromaCentre = 127.5f;   // taken off when converting back
    // Used by FromYCbCr: for white (Y 255, Cb and Cr 128), R = (255 + 1.402 x 0.5) x 255/256 +
    // 0.5, about 255.2, which clamps to 255.
    static constexpr float kBackScale = 255.0f / 256.0f;
    static constexpr int kThresholdScale = 1;        // thresholds are given on the 8-bit scale
    __device__ static const texture<uchar4, 2>& Frame() { return texOrgDst; }
    __device__ static const texture<uchar4, 2>& Work() { return texCalcBuff; }
};

template <>
struct Depth<ushort4> {
    using Channel = unsigned short;
    static constexpr float kMax = 65535.0f;
    static constexpr float kChromaOffset = 32768.0f;
    static constexpr float kChromaCentre = 32768.5f;
    static constexpr float kBackScale = 65535.0f / 65536.0f;
    // 255 x 257 = 65535, so an 8-bit threshold of 10 becomes 2570 and keeps the same fraction of
    // the range.
    static constexpr int kThresholdScale = 257;
    __device__ static const texture<ushort4, 2>& Frame() { return texOrgDst_ushort; }
    __device__ static const texture<ushort4, 2>& Work() { return texCalcBuff_ushort; }
};

// Limited to 0..max, then truncated toward zero.
template <class Px>
__device__ typename Depth<Px>::Channel ClampTrunc(float v) {
    return static_cast<typename Depth<Px>::Channel>(qn_dev::ClampTrunc(v, Depth<Px>::kMax));
}

// ---- byte order ----

enum class Rescale { None, HostToDevice, DeviceToHost };

// Computed in 32-bit unsigned arithmetic; the largest product, 65535 x 65535, still fits. For
// example, 32768 becomes 65535 and 16384 becomes 32767.
template <Rescale R, class C>
__device__ C RescaleChannel(C v) {
    if constexpr (R == Rescale::HostToDevice) {
        // 0..32768 to 0..65535; values above the host's range stay at the top.
        const unsigned s = static_cast<unsigned>(v) * 65535u / 32768u;
        // A host value of 40000 gives about 80000, which is held at 65535.
        return static_cast<C>(s > 65535u ? 65535u : s);
    } else if constexpr (R == Rescale::DeviceToHost) {
        // 65535 maps back to 32768; the division truncates.
        return static_cast<C>(static_cast<unsigned>(v) * 32768u / 65535u);
    } else {
        return v;
    }
}

// One thread per pixel of a row; the grid runs over bytes of the row, so most
// threads of a row fall outside the image and return at once. Each thread
// stages its pixel in its own shared slot and reads back only that slot, so
// no barrier is needed between the load and the store.
template <Rescale R, class Px>
__device__ void ReverseChannels(Px* pixels, int width, int height) {
    // Slots are indexed by threadIdx.x, so the launch must provide at least blockDim.x pixels of
    // dynamic shared memory.
    QN_DYNAMIC_SHARED(Px, slots);
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    // threadIdx.y is not used, so each image row needs its own block row and blocks must be one
    // thread high.
    const int y = static_cast<int>(blockIdx.y);
    if (x >= width || y >= height) return;
    // The row offset is widened to size_t before the multiply so large frames do not overflow int.
    Px* p = pixels + static_cast<std::size_t>(y) * width + x;
    slots[threadIdx.x] = *p;
    // The store swaps x with w and y with z, so applying the same swap twice restores the original
    // order.
    const Px v = slots[threadIdx.x];
    *p = Px{RescaleChannel<R>(v.w), RescaleChannel<R>(v.z), RescaleChannel<R>(v.y), RescaleChannel<R>(v.x)};
}

// ---- chroma blur ----

template <class Px>
__device__ void ToYCbCr(Px* frame, int w, int h) {
    Pos p;
    if (!PixelOf(w, h, p)) return;
    // The pass reads the texture copy and writes only the frame buffer; alpha (s.w) is passed
    // through untouched.
    const Px s = Fetch(Depth<Px>::Frame(), p.x, p.y);
    const float B = s.x, G = s.y, R = s.z, off = Depth<Px>::kChromaOffset;
    // Only Y gets the 0.5 rounding term; Cb and Cr are truncated after the offset, so pure blue (B
    // 255) gives Cb = 127.5 + 128, which clamps to 255.
    const float Y = 0.299f * R + 0.587f * G + 0.114f * B + 0.5f;
    const float Cb = -0.1687f * R - 0.3313f * G + 0.5f * B + off;
    const float Cr = 0.5f * R - 0.4187f * G - 0.0813f * B + off;
    frame[static_cast<std::size_t>(p.y) * w + p.x] = Px{ClampTrunc<Px>(Y), ClampTrunc<Px>(Cb), ClampTrunc<Px>(Cr), s.w};
}

template <class Px>
__device__ void FromYCbCr(Px* frame, int w, int h) {
    Pos p;
    if (!PixelOf(w, h, p)) return;
    const Px s = Fetch(Depth<Px>::Frame(), p.x, p.y);
    // Subtracting 127.5 rather than the 128 added on the way in leaves 0.5 of chroma on a neutral
    // pixel.
    const float Y = s.x, Cb = s.y - Depth<Px>::kChromaCentre, Cr = s.z - Depth<Px>::kChromaCentre;
    const float k = Depth<Px>::kBackScale;
    const float R = (Y + 1.402f * Cr) * k + 0.5f;
    const float G = (Y - 0.34414f * Cb - 0.71414f * Cr) * k + 0.5f;
    const float B = (Y + 1.772f * Cb) * k + 0.5f;
    frame[static_cast<std::size_t>(p.y) * w + p.x] = Px{ClampTrunc<Px>(B), ClampTrunc<Px>(G), ClampTrunc<Px>(R), s.w};
}

// Box average along a column (dx = 0, dy = 1) or a row over 2r + 1 pixels,
// r = ref_size - 1, edge pixels repeated.
enum class Slots { ChromaAndAlpha, AlphaOnly };

// weight must be 1 / (2 x ref_size - 1) for a true mean: ref_size 3 takes taps -2..2, five in all,
// with weight 0.2. ref_size 1 takes only the pixel itself; ref_size 0 or less sums nothing and
// zeroes the averaged channels.
template <Slots S, class Px>
__device__ void BoxAverage(const texture<Px, 2>& tex, Px* frame, int w, int h, float weight, int ref_size, int dx,
                           int dy) {
    Pos p;
    if (!PixelOf(w, h, p)) return;
    // 64-bit sums keep wide 16-bit windows from overflowing before the weight is applied.
    long long sy = 0, sz = 0, sw = 0;
    for (int i = 1 - ref_size; i < ref_size; ++i) {
        const Px s = Fetch(tex, p.x + i * dx, p.y + i * dy);
        sy += s.y;
        sz += s.z;
        sw += s.w;
    }
    // The centre pixel supplies the unaveraged components: x (luma in the chroma pass) always, and
    // y and z in the alpha-only pass.
    Px out = Fetch(tex, p.x, p.y);
    if constexpr (S == Slots::ChromaAndAlpha) {
        out.y = ClampTrunc<Px>(static_cast<float>(sy) * weight);
        out.z = ClampTrunc<Px>(static_cast<float>(sz) * weight);
    }
    out.w = ClampTrunc<Px>(static_cast<float>(sw) * weight);
    frame[static_cast<std::size_t>(p.y) * w + p.x] = out;
}

// ---- edge contraction ----

template <bool Eight, class Px>
__device__ void Contract(Px* frame, int w, int h, int threshold) {
    // Erodes alpha: a pixel's alpha may exceed its lowest neighbour's by at most the threshold.
    // With a lowest neighbour of 40, a centre of 200 and a threshold of 10, alpha becomes 50.
    // Clamp addressing repeats edge pixels for neighbours off the frame.
    Pos p;
    if (!PixelOf(w, h, p)) return;
    const auto& tex = Depth<Px>::Frame();
    float m = Depth<Px>::kMax;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // The centre is always skipped; without Eight the four diagonals are skipped too,
            // leaving the four direct neighbours.
            if ((dx == 0 && dy == 0) || (!Eight && dx != 0 && dy != 0)) continue;
            m = Min(m, static_cast<float>(Fetch(tex, p.x + dx, p.y + dy).w));
        }
    Px c = Fetch(tex, p.x, p.y);
    const float t = static_cast<float>(threshold) * Depth<Px>::kThresholdScale;
    // Alpha is only ever lowered; pixels already within the threshold keep their value and their
    // colour.
    if (c.w - m - t > 0.0f) c.w = ClampTrunc<Px>(m + t);
    frame[static_cast<std::size_t>(p.y) * w + p.x] = c;
}

// ---- mask blur ----

template <class Px>
__device__ void InvertAlpha(Px* frame, int w, int h) {
    Pos p;
    if (!PixelOf(w, h, p)) return;
    // Colour comes from the working copy, not the frame copy.
    Px c = Fetch(Depth<Px>::Work(), p.x, p.y);
    c.w = static_cast<typename Depth<Px>::Channel>(Depth<Px>::kMax - c.w);
    frame[static_cast<std::size_t>(p.y) * w + p.x] = c;
}

// b: the blurred inverted alpha (working copy); a0: the alpha before the mask blur.
template <class Px>
__device__ void GrowSofter(Px* frame, int w, int h, int value, int threshold) {
    // Lowers the original alpha where the blurred inverted alpha is high. 8-bit example: b 100
    // gives g = trunc(40000 / 255) = 156; value 50 gives k = 78 / 255; a0 255 with threshold 0
    // gives v = 78, so alpha = trunc(177.499) = 177.
    Pos p;
    if (!PixelOf(w, h, p)) return;
    constexpr float kMax = Depth<Px>::kMax;
    Px c = Fetch(Depth<Px>::Work(), p.x, p.y);
    const float b = c.w;
    const float a0 = Fetch(Depth<Px>::Frame(), p.x, p.y).w;
    // g saturates at kMax once b reaches half of kMax (127.5 in 8 bits), and it is truncated to a
    // channel value before use.
    const float g = static_cast<float>(ClampTrunc<Px>(4.0f * b * b / kMax));
    const float k = g * (static_cast<float>(value) / 100.0f) / kMax;
    // v is held at 0 or above, and a0 is a whole number, so the +0.499 and truncation never raise
    // alpha above a0.
    const float v = Max(k * a0 - static_cast<float>(threshold) * Depth<Px>::kThresholdScale, 0.0f);
    c.w = ClampTrunc<Px>(a0 - v + 0.499f);
    frame[static_cast<std::size_t>(p.y) * w + p.x] = c;
}

}  // namespace

// ---- the named kernels ----

__global__ void argb64_to_bgra64_kernel(uchar4* pSrcDstDevice, int width, int height) {
    // Identical to bgra64_to_argb64_kernel: the reversal is its own inverse, so the two names
    // differ only in intent.
    ReverseChannels<Rescale::None>(pSrcDstDevice, width, height);
}
__global__ void bgra64_to_argb64_kernel(uchar4* pSrcDstDevice, int width, int height) {
    ReverseChannels<Rescale::None>(pSrcDstDevice, width, height);
}
// The 16-bit pair differs in direction because the rescale is applied on the way in or on the way
// out.
__global__ void argb64_to_bgra64_AE64bit_kernel(ushort4* pSrcDstDevice, int width, int height) {
    ReverseChannels<Rescale::HostToDevice>(pSrcDstDevice, width, height);
}
__global__ void bgra64_to_argb64_AE64bit_kernel(ushort4* pSrcDstDevice, int width, int height) {
    ReverseChannels<Rescale::DeviceToHost>(pSrcDstDevice, width, height);
}

__global__ void bgra_to_ycbcr_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height) {
    ToYCbCr(bgra64_device, pict_width, pict_height);
}
__global__ void average_blur_column_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                                   float average_weight, int ref_size) {
    // dx 0, dy 1 steps down a column; the row kernel below passes dx 1, dy 0.
    BoxAverage<Slots::ChromaAndAlpha>(texOrgDst, bgra64_device, pict_width, pict_height, average_weight, ref_size, 0,
                                      1);
}
__global__ void average_blur_row_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                                float average_weight, int ref_size) {
    BoxAverage<Slots::ChromaAndAlpha>(texOrgDst, bgra64_device, pict_width, pict_height, average_weight, ref_size, 1,
                                      0);
}
__global__ void ycbcr_to_bgra_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height) {
    FromYCbCr(bgra64_device, pict_width, pict_height);
}
__global__ void bgra_to_ycbcr_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height) {
    ToYCbCr(bgra64_device, pict_width, pict_height);
}
__global__ void average_blur_column_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                         float average_weight, int ref_size) {
    BoxAverage<Slots::ChromaAndAlpha>(texOrgDst_ushort, bgra64_device, pict_width, pict_height, average_weight,
                                      ref_size, 0, 1);
}
__global__ void average_blur_row_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                      float average_weight, int ref_size) {
    BoxAverage<Slots::ChromaAndAlpha>(texOrgDst_ushort, bgra64_device, pict_width, pict_height, average_weight,
                                      ref_size, 1, 0);
}
__global__ void ycbcr_to_bgra_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height) {
    FromYCbCr(bgra64_device, pict_width, pict_height);
}

__global__ void ContractMask4_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold) {
    // Contract<false> uses four neighbours; the Mask8 kernels pass true for all eight.
    Contract<false>(pOrgDst, nW, nH, nThreshold);
}
__global__ void ContractMask8_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold) {
    Contract<true>(pOrgDst, nW, nH, nThreshold);
}
__global__ void ContractMask4_Kernel_Texture_64bit(ushort4* pOrgDst, int nW, int nH, int nThreshold) {
    Contract<false>(pOrgDst, nW, nH, nThreshold);
}
__global__ void ContractMask8_Kernel_Texture_64bit(ushort4* pOrgDst, int nW, int nH, int nThreshold) {
    Contract<true>(pOrgDst, nW, nH, nThreshold);
}

__global__ void invert_alph_texture_channel(uchar4* bgra64_device, int pict_width, int pict_height) {
    InvertAlpha(bgra64_device, pict_width, pict_height);
}
__global__ void averageblur_alpha_column_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                                        float average_weight, int ref_size) {
    // Alpha-only passes read the working copy texCalcBuff rather than the frame copy.
    BoxAverage<Slots::AlphaOnly>(texCalcBuff, bgra64_device, pict_width, pict_height, average_weight, ref_size, 0, 1);
}
__global__ void averageblur_alpha_row_texture_kernel(uchar4* bgra64_device, int pict_width, int pict_height,
                                                     float average_weight, int ref_size) {
    BoxAverage<Slots::AlphaOnly>(texCalcBuff, bgra64_device, pict_width, pict_height, average_weight, ref_size, 1, 0);
}
__global__ void inner_grow_softer_kernel(uchar4* bgra64_device, int pict_width, int pict_height, int nBlurValue,
                                         int nBlurThreshold) {
    GrowSofter(bgra64_device, pict_width, pict_height, nBlurValue, nBlurThreshold);
}
__global__ void invert_alph_texture_channel_64bit(ushort4* bgra64_device, int pict_width, int pict_height) {
    InvertAlpha(bgra64_device, pict_width, pict_height);
}
__global__ void averageblur_alpha_column_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                              float average_weight, int ref_size) {
    BoxAverage<Slots::AlphaOnly>(texCalcBuff_ushort, bgra64_device, pict_width, pict_height, average_weight, ref_size,
                                 0, 1);
}
__global__ void averageblur_alpha_row_texture_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height,
                                                           float average_weight, int ref_size) {
    BoxAverage<Slots::AlphaOnly>(texCalcBuff_ushort, bgra64_device, pict_width, pict_height, average_weight, ref_size,
                                 1, 0);
}
__global__ void inner_grow_softer_kernel_64bit(ushort4* bgra64_device, int pict_width, int pict_height, int nBlurValue,
                                               int nBlurThreshold) {
    GrowSofter(bgra64_device, pict_width, pict_height, nBlurValue, nBlurThreshold);
}

// Every kernel in QN_IMAGE_KERNELS is defined in this file, so adding or removing a kernel here
// also means editing that list in the header.
QN_IMAGE_KERNELS(QN_KERNEL_HOST_CODE)
