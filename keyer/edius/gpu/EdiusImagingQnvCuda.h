// Launch layer of the EDIUS keyer's GPU library. The image passes it shares
// with the Adobe keyers' library are that library's own; what differs here:
// - frames live on the device in rows padded to 16 pixels and move between
//   the host's rows and those through staging kernels;
// - the key kernel is MakeMask_Kernel_V32;
// - the plate's expected-chroma tables sweep 10,000 exposure steps, and a luma
//   the sweep never met expects the key colour's chroma;
// - every resampling pass, the Gaussian blur and the plate builder allocate
//   their device memory for the call and free it before they return.
#pragma once
#include "ImagingQnvCuda.h"

namespace edius_gpu {

struct COMPOSE_GREEN_CUDA_Param;

class ImagingQNVCuda : private ::ImagingQNVCuda {
public:
    using ::ImagingQNVCuda::ARGB64toBGRA64;
    using ::ImagingQNVCuda::BGRA64toARGB64;
    using ::ImagingQNVCuda::ChromaBlur;
    using ::ImagingQNVCuda::ContractBack;
    using ::ImagingQNVCuda::ContractMask;
    using ::ImagingQNVCuda::ExpandBack;
    using ::ImagingQNVCuda::Laplacian8;
    using ::ImagingQNVCuda::MaskBlur;
    using ::ImagingQNVCuda::RemoveLap;

    // Packed host-order rows of W pixels into device rows of padW pixels, and back.
    bool ARGB4toBGRA64(uchar4* dst, const uchar4* src, int W, int H, int padW);
    bool BGRA64toARGB4(uchar4* dst, const uchar4* src, int W, int H, int padW);
    // Host rows of hostRow pixels into device rows of padW pixels, and back;
    // the first W pixels of each row.
    bool CopyRectHostToDevice(uchar4* dst, const uchar4* src, int W, int H, int padW, int hostRow);
    bool CopyRectDeviceToHost(uchar4* dst, const uchar4* src, int W, int H, int padW, int hostRow);

    // The key of the frame in pOrgDst_device, in place, on the record's nW x nH;
    // with bDeleteIrregular against the background plate built first.
    bool MakeMask_Green(COMPOSE_GREEN_CUDA_Param* p, void* context);

    // ---- the background plate ----
    bool MakeBGColorImage(uchar4* frame, uchar4* plate, int W, int H, int R, int G, int B, int skinHue, int blueHue,
                          void* context);
    bool ExtractBack(uchar4* src, uchar4* dst, int w, int h, int R, int G, int B, int skinHue, int blueHue);
    bool GaussBlur(uchar4* buffer, int w, int h, float sigma);
    bool Resize_Row(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH, int lobes);
    bool Resize_Column(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH, int lobes);
    bool Resize_Up(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH);
    bool Resize(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH, int lobes);
};

// The chroma tables of this build's plate.
inline constexpr ConstIQSweep kEdiusConstIQSweep{10000, true};

}  // namespace edius_gpu
