// Row-layout kernels: frames whose device rows are padded to a multiple of 16
// pixels (64 bytes) move between the host's rows and the device's with the
// byte order changed on the way (host A, R, G, B; device B, G, R, A).
//
// One thread per pixel of a row, one block row per image row. Each thread
// stages its pixel in its own shared slot, which only realigns the row loads;
// the columns past the row's end are neither read nor written.
#include "ImagingQnvCuda_kernel.h"

#include "KernelCommon.h"

namespace {

// dst row y, column x = src row y, column x reversed, for x < width.
__device__ void Restage(uchar4* dst, int dstRow, const uchar4* src, int srcRow, int width, int height) {
    QN_DYNAMIC_SHARED(uchar4, slots);
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y);
    if (x >= width || y >= height) return;
    slots[threadIdx.x] = src[static_cast<std::size_t>(y) * srcRow + x];
    const uchar4 v = slots[threadIdx.x];
    dst[static_cast<std::size_t>(y) * dstRow + x] = uchar4{v.w, v.z, v.y, v.x};
}

}  // namespace

__global__ void argb4_to_bgra64_kernel(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                       int rgba64_width, int /*padding_byte*/) {
    Restage(pDstDevice, rgba64_width, pSrcDevice, width, width, height);
}
__global__ void bgra64_to_argb4_kernel(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                       int rgba64_width, int /*padding_byte*/) {
    Restage(pDstDevice, width, pSrcDevice, rgba64_width, width, height);
}
__global__ void copyrectangle_host_to_device(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                             int width64, int widthAE, int /*padding_byte*/) {
    Restage(pDstDevice, width64, pSrcDevice, widthAE, width, height);
}
__global__ void copyrectangle_device_to_host(uchar4* pDstDevice, const uchar4* pSrcDevice, int height, int width,
                                             int width64, int widthAE, int /*padding_byte*/) {
    Restage(pDstDevice, widthAE, pSrcDevice, width64, width, height);
}

QN_ROW_KERNELS(QN_KERNEL_HOST_CODE)
