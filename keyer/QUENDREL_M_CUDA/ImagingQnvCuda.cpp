/*
 * Implements the image passes of ImagingQNVCuda for 8-bit (uchar4) and 16-bit (ushort4) frames,
 * with one template each and the Passes traits supplying the kernels and textures. Reorder changes
 * a frame's channel order in place with one kernel launch. The blur and contraction passes, for
 * each step, copy the buffer into a CUDA array, bind it to a texture, launch a kernel that writes
 * the buffer, and unbind. Each pass ends with a device-wide synchronize. It reports false if any
 * copy, bind, launch, unbind or the synchronize failed.
 */
#include "ImagingQnvCuda.h"

#include "CudaCommonBase.h"
#include "ImagingQnvCudaLaunch.h"
#include "ImagingQnvCuda_kernel.h"
#include "QUENDREL_M_CUDA.h"

#include <cassert>

namespace {

using namespace gpu_launch;

// The kernels, textures and channel format of one pixel depth.
template <class Px>
struct Passes;

// Both specializations need the same members, since the templates name them without knowing the
// depth.
template <>
struct Passes<uchar4> {
    static constexpr auto kToDevice = &argb64_to_bgra64_kernel;
    static constexpr auto kToHost = &bgra64_to_argb64_kernel;
    static constexpr auto kToYCbCr = &bgra_to_ycbcr_texture_kernel;
    static constexpr auto kChromaColumn = &average_blur_column_texture_kernel;
    static constexpr auto kChromaRow = &average_blur_row_texture_kernel;
    static constexpr auto kFromYCbCr = &ycbcr_to_bgra_texture_kernel;
    static constexpr auto kContract4 = &ContractMask4_Kernel_Texture;
    static constexpr auto kContract8 = &ContractMask8_Kernel_Texture;
    static constexpr auto kInvertAlpha = &invert_alph_texture_channel;
    static constexpr auto kAlphaColumn = &averageblur_alpha_column_texture_kernel;
    static constexpr auto kAlphaRow = &averageblur_alpha_row_texture_kernel;
    static constexpr auto kGrowSofter = &inner_grow_softer_kernel;
    static texture<uchar4, 2>& Frame() { return texOrgDst; }
    static texture<uchar4, 2>& Work() { return texCalcBuff; }
    static constexpr bool kContractOnRows = true;  // the 8-bit contraction runs 192 threads a row
};

template <>
struct Passes<ushort4> {
    static constexpr auto kToDevice = &argb64_to_bgra64_AE64bit_kernel;
    static constexpr auto kToHost = &bgra64_to_argb64_AE64bit_kernel;
    static constexpr auto kToYCbCr = &bgra_to_ycbcr_texture_kernel_64bit;
    static constexpr auto kChromaColumn = &average_blur_column_texture_kernel_64bit;
    static constexpr auto kChromaRow = &average_blur_row_texture_kernel_64bit;
    static constexpr auto kFromYCbCr = &ycbcr_to_bgra_texture_kernel_64bit;
    static constexpr auto kContract4 = &ContractMask4_Kernel_Texture_64bit;
    static constexpr auto kContract8 = &ContractMask8_Kernel_Texture_64bit;
    static constexpr auto kInvertAlpha = &invert_alph_texture_channel_64bit;
    static constexpr auto kAlphaColumn = &averageblur_alpha_column_texture_kernel_64bit;
    static constexpr auto kAlphaRow = &averageblur_alpha_row_texture_kernel_64bit;
    static constexpr auto kGrowSofter = &inner_grow_softer_kernel_64bit;
    static texture<ushort4, 2>& Frame() { return texOrgDst_ushort; }
    static texture<ushort4, 2>& Work() { return texCalcBuff_ushort; }
    // The 16-bit contraction is launched on tiles, like the other passes.
    static constexpr bool kContractOnRows = false;
};

// L256: one thread per byte of the row rounded up to 64 bytes (only the first
// W of them have a pixel), and a shared staging slot of one pixel for each
// thread: 1,024 bytes at 8 bits, 2,048 at 16, as every thread of a block of a
// row 256 or more pixels wide stages its pixel.
template <auto Kernel, class Px>
bool Reorder(Px* buffer, int W, int H) {
    // Example: W = 1000 gives 4,000 bytes, rounded up to 4,032, so each of the H rows gets 16
    // blocks of 256 threads.
    const unsigned rowBytes = (static_cast<unsigned>(W) * 4 + 63) / 64 * 64;
    const bool launched = QN_CUDA_OK(qnLaunchKernel<Kernel>(dim3((rowBytes + 255) / 256, static_cast<unsigned>(H)), dim3(256),
                                                      256 * sizeof(Px), buffer, W, H));
    // The synchronize runs even after a failed launch, and both must succeed for true.
    return QN_CUDA_OK(cudaThreadSynchronize()) && launched;
}

template <class Px>
bool ChromaBlurT(Px* buffer, cudaArray* array, int W, int H, int blurRadius) {
    assert(blurRadius > 0);
    using P = Passes<Px>;
    const Shape s = Tiles(W, H);
    // Example: radius 2 gives a weight of 1/5, and the kernels are passed 3.
    const float weight = 1.0f / static_cast<float>(2 * blurRadius + 1);
    auto pass = [&](auto launch) {
        // Each step copies and binds again before its launch, so it reads what the step before
        // wrote to the buffer.
        if (!CopyAndBind(P::Frame(), array, buffer, W, H)) return false;
        const bool launched = launch();
        // The frame texture is unbound even when the launch failed.
        return QN_CUDA_OK(qnUnbindTexture(P::Frame())) && launched;
    };
    // The && chain stops at the first failed step; the steps after it do not run.
    const bool ok = pass([&] { return Launch<P::kToYCbCr>(s, buffer, W, H); }) &&
                    pass([&] { return Launch<P::kChromaColumn>(s, buffer, W, H, weight, blurRadius + 1); }) &&
                    pass([&] { return Launch<P::kChromaRow>(s, buffer, W, H, weight, blurRadius + 1); }) &&
                    pass([&] { return Launch<P::kFromYCbCr>(s, buffer, W, H); });
    return QN_CUDA_OK(cudaThreadSynchronize()) && ok;
}

template <class Px>
bool ContractMaskT(Px* buffer, cudaArray* array, int W, int H, int passes, int threshold) {
    using P = Passes<Px>;
    const Shape s = P::kContractOnRows ? Rows(W, H) : Tiles(W, H);
    bool ok = true;
    // Passes alternate kernels: 3 passes run kContract4, kContract8, kContract4. With 0 or fewer
    // passes no kernel runs and only the synchronize decides.
    for (int i = 0; i < passes; ++i) {
        // A failed pass marks the result and the next pass still runs.
        if (!CopyAndBind(P::Frame(), array, buffer, W, H)) {
            // A failed copy or bind leaves the texture unbound, so there is nothing to unbind for
            // this pass.
            ok = false;
            continue;
        }
        const bool launched = i % 2 == 0 ? Launch<P::kContract4>(s, buffer, W, H, threshold)
                                         : Launch<P::kContract8>(s, buffer, W, H, threshold);
        // The unbind is evaluated first, so it happens on every bound pass whatever the earlier
        // results were.
        ok = QN_CUDA_OK(qnUnbindTexture(P::Frame())) && launched && ok;
    }
    // A kernel that failed makes the frame wrong: report it.
    return QN_CUDA_OK(cudaThreadSynchronize()) && ok;
}

template <class Px>
bool MaskBlurT(Px* buffer, cudaArray* array, cudaArray* array2, int W, int H, int blurRadius, int blurValue,
               int blurThreshold) {
    // These ranges are checked only in builds where assert is active.
    assert(blurRadius > 0);
    assert((blurValue >= 0 ) && (blurValue <= 100));
    assert((blurThreshold >= 0 ) && (blurThreshold <= 255));
    using P = Passes<Px>;
    const Shape s = Tiles(W, H);
    const float weight = 1.0f / static_cast<float>(2 * blurRadius + 1);
    // texOrgDst keeps the frame as it was before the mask blur for the last pass.
    if (!CopyAndBind(P::Frame(), array, buffer, W, H)) return false;
    bool workBound = false;
    auto pass = [&](auto launch) {
        // Each step copies into the second array and rebinds the work texture, while the frame
        // texture stays bound to the original for all four steps.
        if (!CopyAndBind(P::Work(), array2, buffer, W, H)) return false;
        // Remembered so that the work texture is unbound only if it was bound at least once.
        workBound = true;
        return launch();
    };
    // Stops at the first failed step, as in ChromaBlurT; the grow-softer step gets the blur value
    // (0..100) and the threshold (0..255).
    bool ok = pass([&] { return Launch<P::kInvertAlpha>(s, buffer, W, H); }) &&
              pass([&] { return Launch<P::kAlphaColumn>(s, buffer, W, H, weight, blurRadius + 1); }) &&
              pass([&] { return Launch<P::kAlphaRow>(s, buffer, W, H, weight, blurRadius + 1); }) &&
              pass([&] { return Launch<P::kGrowSofter>(s, buffer, W, H, blurValue, blurThreshold); });
    // The frame texture is unbound whatever the steps returned.
    ok = QN_CUDA_OK(qnUnbindTexture(P::Frame())) && ok;
    if (workBound) ok = QN_CUDA_OK(qnUnbindTexture(P::Work())) && ok;
    return QN_CUDA_OK(cudaThreadSynchronize()) && ok;
}

}  // namespace

// The public methods only pick the depth; the templates do the work.
bool ImagingQNVCuda::ARGB64toBGRA64(uchar4* buffer, int W, int H) {
    return Reorder<Passes<uchar4>::kToDevice>(buffer, W, H);
}
bool ImagingQNVCuda::ARGB64toBGRA64_AE64bit(ushort4* buffer, int W, int H) {
    return Reorder<Passes<ushort4>::kToDevice>(buffer, W, H);
}
bool ImagingQNVCuda::BGRA64toARGB64(uchar4* buffer, int W, int H) {
    return Reorder<Passes<uchar4>::kToHost>(buffer, W, H);
}
bool ImagingQNVCuda::BGRA64toARGB64_AE64bit(ushort4* buffer, int W, int H) {
    return Reorder<Passes<ushort4>::kToHost>(buffer, W, H);
}

bool ImagingQNVCuda::ChromaBlur(uchar4* buffer, cudaArray* array, int W, int H, int blurRadius) {
    return ChromaBlurT(buffer, array, W, H, blurRadius);
}
bool ImagingQNVCuda::ChromaBlur_64bit(ushort4* buffer, cudaArray* array, int W, int H, int blurRadius) {
    return ChromaBlurT(buffer, array, W, H, blurRadius);
}

bool ImagingQNVCuda::ContractMask(uchar4* buffer, cudaArray* array, int W, int H, int passes, int threshold) {
    return ContractMaskT(buffer, array, W, H, passes, threshold);
}
bool ImagingQNVCuda::ContractMask_64bit(ushort4* buffer, cudaArray* array, int W, int H, int passes, int threshold) {
    return ContractMaskT(buffer, array, W, H, passes, threshold);
}

bool ImagingQNVCuda::MaskBlur(uchar4* buffer, cudaArray* array, cudaArray* array2, int W, int H, int blurRadius,
                              int blurValue, int blurThreshold) {
    return MaskBlurT(buffer, array, array2, W, H, blurRadius, blurValue, blurThreshold);
}
bool ImagingQNVCuda::MaskBlur_64bit(ushort4* buffer, cudaArray* array, cudaArray* array2, int W, int H,
                                    int blurRadius, int blurValue, int blurThreshold) {
    return MaskBlurT(buffer, array, array2, W, H, blurRadius, blurValue, blurThreshold);
}
