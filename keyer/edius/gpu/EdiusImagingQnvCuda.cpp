/*
 * Launch layer methods of the EDIUS build. Stage launches a staging kernel over one block row per
 * image row and then waits for the device. WithArray runs a shared-library pass on an array made
 * and freed around it. Resize takes either the single enlarging pass or a row pass into an
 * intermediate image followed by a column pass. MakeBGColorImage reduces the frame, runs the plate
 * chain on the reduced image, and enlarges the result into the plate. MakeMask_Green builds that
 * plate first when the record asks for it.
 */
#include "EdiusImagingQnvCuda.h"

#include "CudaBufferParam.h"
#include "EdiusCudaParam.h"
#include "EdiusDeviceMemory.h"
#include "ImagingQnvCudaLaunch.h"
#include "ImagingQnvCuda_kernel.h"

namespace edius_gpu {

namespace {

using namespace gpu_launch;

// A staging launch: one thread per pixel of a row of `threads`-wide blocks
// across `rowPixels`, one block row per image row; waits for the device.
template <auto Kernel, class... A>
bool Stage(int rowPixels, int H, unsigned threads, std::size_t shared, A... args) {
    // The x dimension comes from Blocks over the row's pixels; the y dimension is one block row
    // per image row.
    const dim3 grid(Blocks(rowPixels, threads), static_cast<unsigned>(H));
    const bool launched = QN_CUDA_OK(qnLaunchKernel<Kernel>(grid, dim3(threads), shared, args...));
    // The synchronize runs even after a failed launch, so the device is idle on return; the result
    // is true only when both succeed.
    return QN_CUDA_OK(cudaThreadSynchronize()) && launched;
}

// Runs a pass of the shared layer through an array of the source's size made
// for the call.
template <class Pass>
bool WithArray(int w, int h, Pass pass) {
    ScopedArray array;
    if (!array.Make(static_cast<std::size_t>(w), static_cast<std::size_t>(h))) return false;
    const bool ran = pass(array.get());
    // The array is released even when the pass failed; a refused free also makes the result false.
    return array.Release() && ran;
}

}  // namespace

bool ImagingQNVCuda::ARGB4toBGRA64(uchar4* dst, const uchar4* src, int W, int H, int padW) {
    // The remainder W % 16 goes to the kernel with the sizes; a 1918-wide frame passes 14.
    return Stage<&argb4_to_bgra64_kernel>(W, H, 256, 1024, dst, src, H, W, padW, W % 16);
}
bool ImagingQNVCuda::BGRA64toARGB4(uchar4* dst, const uchar4* src, int W, int H, int padW) {
    return Stage<&bgra64_to_argb4_kernel>(W, H, 256, 1024, dst, src, H, W, padW, W % 16);
}
bool ImagingQNVCuda::CopyRectHostToDevice(uchar4* dst, const uchar4* src, int W, int H, int padW, int hostRow) {
    // The grid spans the host row length, not W, and the remainder is hostRow % 16.
    return Stage<&copyrectangle_host_to_device>(hostRow, H, 64, 320, dst, src, H, W, padW, hostRow, hostRow % 16);
}
bool ImagingQNVCuda::CopyRectDeviceToHost(uchar4* dst, const uchar4* src, int W, int H, int padW, int hostRow) {
    return Stage<&copyrectangle_device_to_host>(hostRow, H, 64, 256, dst, src, H, W, padW, hostRow, hostRow % 16);
}

bool ImagingQNVCuda::MakeMask_Green(COMPOSE_GREEN_CUDA_Param* f, void* context) {
    // Waits for earlier device work on the frame before the key reads it.
    if (!QN_CUDA_OK(cudaThreadSynchronize())) return false;
    uchar4* frame = reinterpret_cast<uchar4*>(f->pOrgDst_device);
    const Chromakey_Param record = GreenKernelRecord(*f);
    const Shape s = Rows(f->nW, f->nH);
    bool launched;
    // With the plate, a failed plate build returns before any key kernel is launched.
    if (f->bDeleteIrregular) {
        uchar4* plate = reinterpret_cast<uchar4*>(f->pBGColor_device);
        if (!MakeBGColorImage(frame, plate, f->nW, f->nH, f->R1, f->G1, f->B1, f->nHueSkin1, f->nHueBlue1, context))
            return false;
        launched = Launch<&MakeMask_Kernel_RemoveIrregular_V32>(s, frame, plate, record);
    } else {
        launched = Launch<&MakeMask_Kernel_V32>(s, frame, record);
    }
    return QN_CUDA_OK(cudaThreadSynchronize()) && launched;
}

bool ImagingQNVCuda::ExtractBack(uchar4* src, uchar4* dst, int w, int h, int R, int G, int B, int skinHue,
                                 int blueHue) {
    // Forwards to the shared pass with this build's sweep table of 10,000 steps.
    return ::ImagingQNVCuda::ExtractBack(src, dst, w, h, R, G, B, skinHue, blueHue, kEdiusConstIQSweep);
}

bool ImagingQNVCuda::GaussBlur(uchar4* buffer, int w, int h, float sigma) {
    // The array takes the buffer's own size and lives only for this one blur.
    return WithArray(w, h, [&](cudaArray* a) { return ::ImagingQNVCuda::GaussBlur(buffer, a, w, h, sigma); });
}

bool ImagingQNVCuda::Resize_Row(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH, int lobes) {
    return WithArray(srcW, srcH, [&](cudaArray* a) {
        return ::ImagingQNVCuda::Resize_Row(src, a, srcW, srcH, dst, dstW, dstH, lobes);
    });
}

bool ImagingQNVCuda::Resize_Column(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH,
                                   int lobes) {
    return WithArray(srcW, srcH, [&](cudaArray* a) {
        return ::ImagingQNVCuda::Resize_Column(src, a, srcW, srcH, dst, dstW, dstH, lobes);
    });
}

bool ImagingQNVCuda::Resize_Up(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH) {
    return WithArray(srcW, srcH,
                     [&](cudaArray* a) { return ::ImagingQNVCuda::Resize_Up(src, a, srcW, srcH, dst, dstW, dstH); });
}

bool ImagingQNVCuda::Resize(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH, int lobes) {
    // Only when both dimensions grow is the single Resize_Up pass used; any other case takes the
    // two-pass path.
    if (EnlargesBothWays(srcW, srcH, dstW, dstH)) return Resize_Up(src, srcW, srcH, dst, dstW, dstH);
    // Rows first, into an image of the destination's width and the source's height.
    ScopedLinear intermediate;
    // Shrinking 1920x1080 to 480x270 gives an intermediate 480 wide and 1080 rows high: rows of
    // 1920 bytes, already a multiple of 64, so 2,073,600 bytes.
    if (!intermediate.Make(RowsOf64(dstW, srcH))) return false;
    const bool ok = Resize_Row(src, srcW, srcH, intermediate.get(), dstW, srcH, lobes) &&
                    Resize_Column(intermediate.get(), dstW, srcH, dst, dstW, dstH, lobes);
    // The intermediate is freed whatever the passes returned.
    return intermediate.Release() && ok;
}

bool ImagingQNVCuda::MakeBGColorImage(uchar4* frame, uchar4* plate, int W, int H, int R, int G, int B, int skinHue,
                                      int blueHue, void* /*context*/) {
    const ReducedSize r = ReducedPlateSize(W, H);
    ScopedArray reduced;
    ScopedLinear work;
    if (!reduced.Make(static_cast<std::size_t>(r.w), static_cast<std::size_t>(r.h)) ||
        !work.Make(RowsOf64(r.w, r.h)))
        return false;
    uchar4* w = work.get();
    cudaArray* a = reduced.get();
    // Each step works on the reduced image w, with array a as scratch. The && chain stops at the
    // first failed step, which leaves the plate unfinished.
    const bool ok = Resize(frame, W, H, w, r.w, r.h, 2) && Laplacian8(w, a, r.w, r.h, 120) &&
                    ExtractBack(w, w, r.w, r.h, R, G, B, skinHue, blueHue) && RemoveLap(w, r.w, r.h) &&
                    ContractBack(w, a, r.w, r.h, 3) && ExpandBack(w, a, r.w, r.h, R, G, B) &&
                    GaussBlur(w, r.w, r.h, 7.0f) && Resize(w, r.w, r.h, plate, W, H, 2);
    // Both frees run even after a failed chain, the work image first and then the array.
    const bool workFreed = work.Release();
    const bool arrayFreed = reduced.Release();
    return ok && workFreed && arrayFreed;
}

}  // namespace edius_gpu
