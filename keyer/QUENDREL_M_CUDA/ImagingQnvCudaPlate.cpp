// Launch wrappers of the background plate: resampling, the plate steps and
// the plate builder that runs them in order.
#include "ImagingQnvCuda.h"
#include "ImagingQnvCudaLaunch.h"
#include "ImagingQnvCuda_kernel.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

// Scales the long side down to 320 and truncates the short side. Examples: 1920 x 1080 becomes 320
// x 180, and 1080 x 1920 becomes 180 x 320. A square frame takes the first branch. A frame with a
// long side of at most 320 keeps its size.
ReducedSize ReducedPlateSize(int32_t nW, int32_t nH) {
    constexpr float kLongSide = 320.0f;
    const float w = static_cast<float>(nW), h = static_cast<float>(nH);
    // A thin frame keeps at least one pixel across: a plate of width or
    // height 0 would leave the plate arrays without a size.
    auto atLeastOne = [](int32_t v) { return v < 1 ? 1 : v; };
    if (nW >= nH) {
        // Example: 4000 x 10 gives 10 / 4000 · 320 = 0.8, which truncates to 0 and is raised to 1.
        if (nW > 320) return {320, atLeastOne(static_cast<int32_t>(h / w * kLongSide))};
    } else if (nH > 320) {
        return {atLeastOne(static_cast<int32_t>(kLongSide / (h / w))), 320};
    }
    return {nW, nH};
}

namespace {

using namespace gpu_launch;

constexpr int kMaxTaps = 256;  // the size of Res_weight

// Uploads taps w[0..n-1] normalised so that the centre tap plus twice the
// others sum to 1; the rest of the table is 0.
bool UploadTaps(const float* w, int n) {
    // A symmetric filter applies tap i at both +i and −i, and the centre tap once. Example: {1,
    // 0.5} sums to 2 and uploads as {0.5, 0.25}. n must be between 1 and kMaxTaps.
    float sum = w[0];
    for (int i = 1; i < n; ++i) sum += 2.0f * w[i];
    float taps[kMaxTaps] = {};
    for (int i = 0; i < n; ++i) taps[i] = w[i] / sum;
    // The whole table is uploaded, zeros included, so taps left from a longer earlier filter are
    // cleared.
    return QN_CUDA_OK(cudaMemcpyToSymbol(Res_weight, taps, sizeof taps));
}

// A pass through a texture: copy and bind, launch, unbind (also after a
// failed launch).
template <class Tex, class Px, class Body>
bool ThroughTexture(Tex& tex, cudaArray* array, const Px* image, int W, int H, Body launch,
                    cudaTextureFilterMode filter = cudaFilterModePoint) {
    if (!CopyAndBind(tex, array, image, W, H, filter)) return false;
    // The launch result is taken before unbinding, so the texture is unbound even after a failed
    // launch. If the copy or bind fails, nothing is launched or unbound.
    const bool launched = launch();
    return QN_CUDA_OK(qnUnbindTexture(tex)) && launched;
}

// Lanczos pass along rows or columns. kDown is the kernel for a reduction,
// kUp (or nullptr) for a scale of 1 or less.
template <auto kDown, auto kUp, class Tex, class Px>
bool ResizeAxis(Tex& tex, const Px* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW, int dstH,
                int lobes, bool alongRows) {
    // Only one axis is resampled; the other must already have its destination size.
    if (alongRows ? srcH != dstH : srcW != dstW) return false;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return false;
    const float t = alongRows ? static_cast<float>(srcW) / static_cast<float>(dstW)
                              : static_cast<float>(srcH) / static_cast<float>(dstH);
    // t is source pixels per destination pixel, and s is the tap count. Example: 1920 to 320 gives
    // t = 6 and s = 13. From t = 127.5 up, s reaches 256 and the pass fails.
    const int s = 1 + static_cast<int>(std::floor(2.0f * t));
    if (s > 255) return false;
    constexpr bool kHasUp = !std::is_same_v<decltype(kUp), std::nullptr_t>;
    if (t <= 1.0f && !kHasUp) return false;  // no enlargement from 16 bits: the destination would stay unwritten
    const Shape shape = Tiles(dstW, dstH);
    return ThroughTexture(tex, array, src, srcW, srcH, [&] {
        if (t > 1.0f) {
            float w[kMaxTaps];
            // Weights at i / t stretch the Lanczos window by t. With lobes 2 and t = 6, tap 12
            // sits at x = 2 and weighs 0, so s covers the whole window.
            for (int i = 0; i < s; ++i) w[i] = gpu_colour::LanczosWeight(static_cast<float>(i) / t, lobes);
            return UploadTaps(w, s) && Launch<kDown>(shape, dst, dstW, dstH, t, s, t / 2.0f);
        }
        // A scale of 1 or less uses the enlarging kernel, which takes only the scale and no taps.
        if constexpr (kHasUp) return Launch<kUp>(shape, dst, dstW, dstH, t);
        return false;
    });
}

template <auto Kernel, class Dst>
bool ResizeBilinear(const uchar4* src, cudaArray* array, int srcW, int srcH, Dst* dst, int dstW, int dstH) {
    if (dstW <= 1 || srcW <= 0 || srcH <= 0 || dstH <= 0) return false;
    // (srcW − 1) / (dstW − 1) maps the first and last pixels onto each other. Example: 320 to 1920
    // gives 319 / 1919 ≈ 0.166. A dstW of 1 would divide by 0, so it is rejected above.
    const float t = static_cast<float>(srcW - 1) / static_cast<float>(dstW - 1);
    return ThroughTexture(
        texfOrgDst, array, src, srcW, srcH, [&] { return Launch<Kernel>(Tiles(dstW, dstH), dst, dstW, dstH, t, 0.5f); },
        cudaFilterModeLinear);
}

}  // namespace

bool ImagingQNVCuda::Resize_Row(const uchar4* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW,
                                int dstH, int lobes) {
    return ResizeAxis<&Resize_Row_Down_Kernel_Texture, &Resize_Row_Up_Kernel_Texture>(
        texOrgDst, src, array, srcW, srcH, dst, dstW, dstH, lobes, true);
}
bool ImagingQNVCuda::Resize_Row64to32(const ushort4* src, cudaArray* array, int srcW, int srcH, uchar4* dst,
                                      int dstW, int dstH, int lobes) {
    // Reads a 16-bit source and writes an 8-bit destination, and can only reduce.
    return ResizeAxis<&Resize_Row_Down_Kernel_Texture64to32, nullptr>(texOrgDst_ushort, src, array, srcW, srcH, dst,
                                                                      dstW, dstH, lobes, true);
}
bool ImagingQNVCuda::Resize_Column(const uchar4* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW,
                                   int dstH, int lobes) {
    return ResizeAxis<&Resize_Column_Down_Kernel_Texture, &Resize_Column_Up_Kernel_Texture>(
        texOrgDst, src, array, srcW, srcH, dst, dstW, dstH, lobes, false);
}
bool ImagingQNVCuda::Resize_Up(const uchar4* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW,
                               int dstH) {
    return ResizeBilinear<&Resize_Up_Kernel_Texture>(src, array, srcW, srcH, dst, dstW, dstH);
}
bool ImagingQNVCuda::Resize_Up32to64(const uchar4* src, cudaArray* array, int srcW, int srcH, ushort4* dst,
                                     int dstW, int dstH) {
    return ResizeBilinear<&Resize_Up_Kernel_Texture32to64>(src, array, srcW, srcH, dst, dstW, dstH);
}

bool ImagingQNVCuda::Resize(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH,
                            const ResizeArrays& a, int lobes) {
    // Enlarging both ways takes one bilinear pass through a.up. Otherwise rows are resampled into
    // a dstW x srcH intermediate and then columns into dst. This covers one axis growing while the
    // other shrinks.
    if (EnlargesBothWays(srcW, srcH, dstW, dstH)) return Resize_Up(src, a.up, srcW, srcH, dst, dstW, dstH);
    return Resize_Row(src, a.rows, srcW, srcH, a.intermediate, dstW, srcH, lobes) &&
           Resize_Column(a.intermediate, a.columns, dstW, srcH, dst, dstW, dstH, lobes);
}
bool ImagingQNVCuda::Resize64to32(const ushort4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH,
                                  const ResizeArrays& a, int lobes) {
    // 16-bit sources have no enlarging kernel, so such a request fails before any launch.
    if (EnlargesBothWays(srcW, srcH, dstW, dstH)) return false;
    return Resize_Row64to32(src, a.rows, srcW, srcH, a.intermediate, dstW, srcH, lobes) &&
           Resize_Column(a.intermediate, a.columns, dstW, srcH, dst, dstW, dstH, lobes);
}
bool ImagingQNVCuda::Resize32to64(const uchar4* src, int srcW, int srcH, ushort4* dst, int dstW, int dstH,
                                  const ResizeArrays& a) {
    // The reverse: 8 to 16 bits exists only as a bilinear enlargement.
    if (!EnlargesBothWays(srcW, srcH, dstW, dstH)) return false;
    return Resize_Up32to64(src, a.up, srcW, srcH, dst, dstW, dstH);
}

bool ImagingQNVCuda::Laplacian8(uchar4* buffer, cudaArray* array, int w, int h, int threshold) {
    return ThroughTexture(texOrgDst, array, buffer, w, h,
                          [&] { return Launch<&Laplacian8_Kernel_Texture>(Rows(w, h), buffer, w, h, threshold); });
}

bool ImagingQNVCuda::ExtractBack(uchar4* src, uchar4* dst, int w, int h, int R, int G, int B, int skinHue,
                                 int blueHue) {
    return ExtractBack(src, dst, w, h, R, G, B, skinHue, blueHue, ConstIQSweep{});
}

bool ImagingQNVCuda::ExtractBack(uchar4* src, uchar4* dst, int w, int h, int R, int G, int B, int skinHue,
                                 int blueHue, const ConstIQSweep& sweep) {
    Chromakey_Param p{};
    p.nW = w;
    p.nH = h;
    // The key colour is truncated to bytes. Apart from the size and the normals, every other field
    // stays zero from the value initialisation.
    p.R1 = static_cast<uint8_t>(R), p.G1 = static_cast<uint8_t>(G), p.B1 = static_cast<uint8_t>(B);
    // The normals of the key's hue lines turned round: the key side of both lines.
    float hs = static_cast<float>(skinHue), hb = static_cast<float>(blueHue);
    const gpu_colour::Yiq s = gpu_colour::HueToYIQ(hs, 128.0f, 30.0f);
    const gpu_colour::Yiq b = gpu_colour::HueToYIQ(hb, 128.0f, 30.0f);
    const float ls = std::sqrt(s.I * s.I + s.Q * s.Q), lb = std::sqrt(b.I * b.I + b.Q * b.Q);
    // (−Q, I) and (Q, −I) are the negations of the normals HueNormals gives for the same hues.
    p.vSkinNormal = make_float2(-s.Q / ls, s.I / ls);
    p.vBlueNormal = make_float2(b.Q / lb, -b.I / lb);
    const gpu_colour::Yiq key = gpu_colour::RGBtoYIQ(static_cast<float>(R), static_cast<float>(G),
                                                     static_cast<float>(B));
    float tableI[256], tableQ[256];
    gpu_colour::BuildConstIQ(static_cast<unsigned char>(R), static_cast<unsigned char>(G),
                             static_cast<unsigned char>(B), key, tableI, tableQ, sweep);
    // Both tables are in constant memory before the launch. A failed copy stops the pass before
    // the kernel runs.
    return QN_CUDA_OK(cudaMemcpyToSymbol(constI, tableI, sizeof tableI)) &&
           QN_CUDA_OK(cudaMemcpyToSymbol(constQ, tableQ, sizeof tableQ)) &&
           Launch<&ExtractBack_Kernel>(Rows(w, h), src, dst, p);
}

bool ImagingQNVCuda::RemoveLap(uchar4* buffer, int w, int h) {
    // No texture: the kernel works directly on the buffer.
    return Launch<&RemoveLap_Kernel>(Rows(w, h), buffer, w, h);
}

bool ImagingQNVCuda::ContractBack(uchar4* buffer, cudaArray* array, int w, int h, int passes) {
    // Each pass copies the buffer into the array again, so it reads the previous pass's result.
    // With passes 0 the buffer is untouched and the result is true.
    for (int i = 0; i < passes; ++i)
        if (!ThroughTexture(texOrgDst, array, buffer, w, h,
                            [&] { return Launch<&ContractBack_Kernel_Texture>(Tiles(w, h), buffer, w, h); }))
            return false;
    return true;
}

bool ImagingQNVCuda::ExpandBack(uchar4* buffer, cudaArray* array, int w, int h, int R, int G, int B) {
    return ThroughTexture(texOrgDst, array, buffer, w, h, [&] {
        // One thread per image row.
        return Launch<&ExpandBack_Kernel_Texture>(RowWalkers(h), buffer, w, h, R, G, B);
    });
}

bool ImagingQNVCuda::GaussBlur(uchar4* buffer, cudaArray* array, int w, int h, float sigma) {
    // The taps span ±ceil(3σ). Example: σ = 7 gives n = 22 taps covering ±21. A σ above about 84
    // needs 256 or more taps and fails.
    const int n = static_cast<int>(std::ceil(3.0f * sigma)) + 1;
    if (n >= kMaxTaps) return false;
    float taps[kMaxTaps];
    for (int i = 0; i < n; ++i) taps[i] = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
    if (!UploadTaps(taps, n)) return false;
    const Shape s = Tiles(w, h);
    return ThroughTexture(texOrgDst, array, buffer, w, h,
                          [&] {
                              // The reduction kernels run at scale 1 as a separable blur, columns
                              // then rows. The second pass copies the buffer again, so it sees the
                              // column-blurred image.
                              return Launch<&Resize_Column_Down_Kernel_Texture>(s, buffer, w, h, 1.0f, n, 0.0f);
                          }) &&
           ThroughTexture(texOrgDst, array, buffer, w, h,
                          [&] { return Launch<&Resize_Row_Down_Kernel_Texture>(s, buffer, w, h, 1.0f, n, 0.0f); });
}

namespace {

// The plate steps at the reduced size, between the reduction and the
// enlargement; each reports its failure.
bool PlateSteps(ImagingQNVCuda& im, uchar4* work, cudaArray* reduced, int w, int h, int R, int G, int B,
                int skinHue, int blueHue) {
    // The steps run in this order, each in place on work at the reduced size, reusing the reduced
    // array as their texture. && stops at the first failure. ExtractBack reads and writes the same
    // buffer.
    return im.Laplacian8(work, reduced, w, h, 120) && im.ExtractBack(work, work, w, h, R, G, B, skinHue, blueHue) &&
           im.RemoveLap(work, w, h) && im.ContractBack(work, reduced, w, h, 3) &&
           im.ExpandBack(work, reduced, w, h, R, G, B) && im.GaussBlur(work, reduced, w, h, 7.0f);
}

// Reduction: rows through the frame-size array into the work buffer, then
// columns through the column array back into it. Enlargement: bilinear
// through the reduced array, or (a side that does not grow) rows into the
// plate and columns through the second frame-size array, which holds any
// W x h' intermediate.
ImagingQNVCuda::ResizeArrays Reduction(cudaArray* buf, cudaArray* column, cudaArray* reduced, uchar4* work) {
    // Here work is both the row-pass intermediate and the final destination. This works because
    // the column pass copies the intermediate into the column array before writing. work must hold
    // r.w x H pixels, for example 320 x 1080 for a 1920 x 1080 frame.
    return {buf, column, reduced, work};
}
ImagingQNVCuda::ResizeArrays Enlargement(cudaArray* buf, cudaArray* buf2, cudaArray* reduced, uchar4* plate) {
    // Here the plate serves as the W x r.h intermediate of a Lanczos enlargement, before the
    // column pass writes into it.
    return {buf, buf2, reduced, plate};
}

}  // namespace

bool ImagingQNVCuda::MakeBGColorImage(uchar4* frame, uchar4* plate, cudaArray* buf, cudaArray* buf2,
                                      cudaArray* column, cudaArray* reduced, uchar4* work, int W, int H, int R, int G,
                                      int B, int skinHue, int blueHue, void* /*context*/) {
    const ReducedSize r = ReducedPlateSize(W, H);
    // Both resizes use 2 Lanczos lobes.
    return Resize(frame, W, H, work, r.w, r.h, Reduction(buf, column, reduced, work), 2) &&
           PlateSteps(*this, work, reduced, r.w, r.h, R, G, B, skinHue, blueHue) &&
           Resize(work, r.w, r.h, plate, W, H, Enlargement(buf, buf2, reduced, plate), 2);
}

bool ImagingQNVCuda::MakeBGColorImage_64bit(ushort4* frame, ushort4* plate, cudaArray* buf, cudaArray* buf2,
                                            cudaArray* column, cudaArray* reduced, uchar4* work, int W, int H, int R,
                                            int G, int B, int skinHue, int blueHue, void* /*context*/) {
    const ReducedSize r = ReducedPlateSize(W, H);
    // The 16-bit plate comes back only by enlarging both ways: find out
    // before any work.
    if (!EnlargesBothWays(r.w, r.h, W, H)) return false;
    return Resize64to32(frame, W, H, work, r.w, r.h, Reduction(buf, column, reduced, work), 2) &&
           PlateSteps(*this, work, reduced, r.w, r.h, R, G, B, skinHue, blueHue) &&
           Resize32to64(work, r.w, r.h, plate, W, H, Enlargement(buf, buf2, reduced, nullptr));
}
