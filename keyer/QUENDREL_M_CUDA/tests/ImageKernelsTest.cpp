/*
 * Tests the CUDA imaging passes against host references written straight from their formulas:
 * channel-order swaps, the 16-bit rescale, mask contraction, mask blur and chroma blur. Images are
 * held on the host as int B, G, R, A pixels and converted to uchar4 or ushort4 by ToDevice.
 * RunPass uploads them through DeviceImage, runs one ImagingQNVCuda or gpu_pass call, and
 * downloads the result with FromDevice. Results are compared exactly, or within a rounding
 * tolerance where kernels fuse steps. The last tests inject failures through qn_cuda to check that
 * failed copies, launches and synchronizations make a pass return false and leave no texture
 * bound.
 */
#include "CudaTestSupport.h"
#include "ImagingQnvCuda.h"
#include "ImagingQnvCudaDepth.h"
#include "ImagingQnvCuda_kernel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace {

// Images in the tests: B, G, R, A as ints, row-major.
using Pixel = std::array<int, 4>;
// Holds w*h pixels in row-major order. at() does no bounds check, and it widens y to size_t before
// multiplying, so the index is computed in size_t.
struct Image {
    int w, h;
    std::vector<Pixel> px;
    Pixel& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    const Pixel& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // Edge pixels repeat outside the image.
    const Pixel& clamped(int x, int y) const { return at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); }
};

// Casts each int channel to the device component type. For the unsigned types used here, an
// out-of-range value wraps rather than saturating, so callers keep values within the type's range.
template <class Px>
std::vector<Px> ToDevice(const Image& img) {
    std::vector<Px> out;
    for (const Pixel& p : img.px) {
        using C = decltype(Px{}.x);
        out.push_back(Px{static_cast<C>(p[0]), static_cast<C>(p[1]), static_cast<C>(p[2]), static_cast<C>(p[3])});
    }
    return out;
}
// Expects v to hold exactly w*h pixels in row-major order; the size is not checked.
template <class Px>
Image FromDevice(const std::vector<Px>& v, int w, int h) {
    Image img{w, h, {}};
    for (const Px& p : v) img.px.push_back({p.x, p.y, p.z, p.w});
    return img;
}

// Draws B, G, R, A for each pixel, in that order, uniformly from [0, maxValue] inclusive, so the
// same seed always gives the same image.
Image Noise(int w, int h, int maxValue, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, maxValue);
    Image img{w, h, {}};
    for (int i = 0; i < w * h; ++i) img.px.push_back({d(rng), d(rng), d(rng), d(rng)});
    return img;
}

Image Flat(int w, int h, Pixel p) { return Image{w, h, std::vector<Pixel>(static_cast<std::size_t>(w) * h, p)}; }

// Mirrors a float-to-int store: zero, negatives and NaN (which fails v > 0) give 0, anything at or
// above maxValue gives maxValue, and everything else truncates. For example, 254.9 gives 254 and
// -3 gives 0.
int ClampTrunc(float v, int maxValue) {
    if (!(v > 0.0f)) return 0;
    return v >= static_cast<float>(maxValue) ? maxValue : static_cast<int>(v);
}

// Runs one pass of ImagingQNVCuda on the image at the depth of Px.
template <class Px, class Pass>
Image RunPass(const Image& in, Pass pass) {
    // A failing pass is only recorded by EXPECT_TRUE, so the image is still downloaded and
    // compared.
    DeviceImage<Px> dev(ToDevice<Px>(in), in.w, in.h);
    ImagingQNVCuda imaging;
    EXPECT_TRUE(pass(imaging, dev));
    return FromDevice(dev.Download(), in.w, in.h);
}

// ---- references, straight from the formulas ----

Image RefChromaBlur(const Image& in, int r, bool deep) {
    const int M = deep ? 65535 : 255;
    // off is the chroma offset added going forward; centre is subtracted coming back, so a flat
    // colour does not survive unchanged.
    const float off = deep ? 32768.0f : 128.0f, centre = deep ? 32768.5f : 127.5f;
    const float back = deep ? 65535.0f / 65536.0f : 255.0f / 256.0f;
    // Forward conversion to Y, Cb, Cr in channels 0 to 2; alpha passes through untouched.
    Image ycc = in;
    for (Pixel& p : ycc.px) {
        const float B = p[0], G = p[1], R = p[2];
        p = {ClampTrunc(0.299f * R + 0.587f * G + 0.114f * B + 0.5f, M),
             ClampTrunc(-0.1687f * R - 0.3313f * G + 0.5f * B + off, M),
             ClampTrunc(0.5f * R - 0.4187f * G - 0.0813f * B + off, M), p[3]};
    }
    const float weight = 1.0f / static_cast<float>(2 * r + 1);
    // Box filter of 2r+1 taps along (dx, dy) over channels 1 to 3 only, so Y (channel 0) is never
    // blurred. Each output is the int sum times the reciprocal weight, truncated.
    auto blur = [&](const Image& src, int dx, int dy) {
        Image out = src;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 1; c < 4; ++c) {
                    int sum = 0;
                    for (int i = -r; i <= r; ++i) sum += src.clamped(x + i * dx, y + i * dy)[c];
                    out.at(x, y)[c] = ClampTrunc(static_cast<float>(sum) * weight, M);
                }
        return out;
    };
    // Vertical pass first, then horizontal. Each pass truncates, so swapping the order can change
    // the low bits.
    Image blurred = blur(blur(ycc, 0, 1), 1, 0);
    for (Pixel& p : blurred.px) {
        const float Y = p[0], Cb = p[1] - centre, Cr = p[2] - centre;
        p = {ClampTrunc((Y + 1.772f * Cb) * back + 0.5f, M),
             ClampTrunc((Y - 0.34414f * Cb - 0.71414f * Cr) * back + 0.5f, M),
             ClampTrunc((Y + 1.402f * Cr) * back + 0.5f, M), p[3]};
    }
    return blurred;
}

// Passes alternate from the 4-neighbour one; every pixel, clamp at the edges.
Image RefContract(Image img, int passes, int threshold, bool deep) {
    // At 16 bits the threshold is scaled by 257, so a threshold of 40 becomes 10280.
    const int M = deep ? 65535 : 255, t = threshold * (deep ? 257 : 1);
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass reads a snapshot of the previous pass, so values lowered earlier in the same
        // pass do not feed their neighbours.
        const Image before = img;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                int m = M;
                // Even passes (the first is pass 0) take the minimum over the 4 edge neighbours,
                // odd passes over all 8.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && (pass % 2 == 1 || dx == 0 || dy == 0))
                            m = std::min(m, before.clamped(x + dx, y + dy)[3]);
                int& a = img.at(x, y)[3];
                // Only ever lowers alpha. With a=200, m=50 and t=40, alpha becomes 90. A negative
                // t can push alpha below the neighbour minimum: m=10 and t=-30 give a clamped 0.
                if (a - m - t > 0) a = std::clamp(m + t, 0, M);
            }
    }
    return img;
}

// Inverts alpha, box-blurs it vertically then horizontally, squares the result into a gain g =
// 4*b*b/M, and lowers alpha by k*a0 minus the scaled threshold. Example at 8 bits with b=64, value
// 100, threshold 20 and a0=200: g=64, k*a0 is about 50.2, v is about 30.2, and the result is
// 200-30.2+0.499, which truncates to 170.
Image RefMaskBlur(const Image& in, int r, int value, int threshold, bool deep) {
    const int M = deep ? 65535 : 255;
    const float Mf = static_cast<float>(M);
    Image inv = in;
    for (Pixel& p : inv.px) p[3] = M - p[3];
    const float weight = 1.0f / static_cast<float>(2 * r + 1);
    auto blur = [&](const Image& src, int dx, int dy) {
        Image out = src;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                int sum = 0;
                for (int i = -r; i <= r; ++i) sum += src.clamped(x + i * dx, y + i * dy)[3];
                out.at(x, y)[3] = ClampTrunc(static_cast<float>(sum) * weight, M);
            }
        return out;
    };
    const Image b = blur(blur(inv, 0, 1), 1, 0);
    Image out = in;
    for (std::size_t i = 0; i < out.px.size(); ++i) {
        const float bv = static_cast<float>(b.px[i][3]), a0 = static_cast<float>(in.px[i][3]);
        const float g = static_cast<float>(ClampTrunc(4.0f * bv * bv / Mf, M));
        const float k = g * (static_cast<float>(value) / 100.0f) / Mf;
        // v is floored at 0, so the threshold can only hold alpha back, never raise it.
        const float v = std::max(k * a0 - static_cast<float>(threshold * (deep ? 257 : 1)), 0.0f);
        out.px[i][3] = ClampTrunc(a0 - v + 0.499f, M);
    }
    return out;
}

// Fixture for all tests below; each one runs under SimulatedDevice.
class ImageKernels : public SimulatedDevice {};

// ARGB64toBGRA64 reverses the four bytes of every pixel, and BGRA64toARGB64 reverses them back to
// the original image.
TEST_F(ImageKernels, ByteOrderIsReversedOnUploadAndBackOnDownload) {
    // 70 pixels a row: the last block of each row is partly outside the image.
    Image img = Flat(70, 3, {0x10, 0x20, 0x30, 0x40});
    // The one distinct pixel sits in the last column of the last row, inside the partly covered
    // block.
    img.at(69, 2) = {1, 2, 3, 4};
    DeviceImage<uchar4> dev(ToDevice<uchar4>(img), img.w, img.h);
    ImagingQNVCuda imaging;
    ASSERT_TRUE(imaging.ARGB64toBGRA64(dev.data(), img.w, img.h));
    const Image device = FromDevice(dev.Download(), img.w, img.h);
    EXPECT_EQ(device.at(0, 0), (Pixel{0x40, 0x30, 0x20, 0x10}));
    EXPECT_EQ(device.at(69, 2), (Pixel{4, 3, 2, 1}));
    imaging.BGRA64toARGB64(dev.data(), img.w, img.h);
    EXPECT_EQ(FromDevice(dev.Download(), img.w, img.h).px, img.px);
}

// Only host channel 0 is set. After the swap it lands in device channel 3, and after the swap back
// it returns to channel 0. Example: 16384 gives 16384*65535/32768 = 32767.5, truncated to 32767,
// which maps back to 16383.
TEST_F(ImageKernels, SixteenBitUploadRescalesToTheFullRangeAndDownloadBack) {
    struct Case {
        int host, device, back;
    };
    // v x 65535 / 32768 and v x 32768 / 65535, truncated; above the host's range stays at the top.
    const Case cases[] = {{32768, 65535, 32768}, {1, 1, 0}, {0, 0, 0}, {16384, 32767, 16383}, {65535, 65535, 32768}};
    Image img{5, 1, {}};
    for (const Case& c : cases) img.px.push_back({c.host, 0, 0, 0});
    DeviceImage<ushort4> dev(ToDevice<ushort4>(img), img.w, img.h);
    ImagingQNVCuda imaging;
    ASSERT_TRUE(imaging.ARGB64toBGRA64_AE64bit(dev.data(), img.w, img.h));
    const Image device = FromDevice(dev.Download(), img.w, img.h);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(device.px[i][3], cases[i].device) << cases[i].host;
    imaging.BGRA64toARGB64_AE64bit(dev.data(), img.w, img.h);
    const Image back = FromDevice(dev.Download(), img.w, img.h);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back.px[i][0], cases[i].back) << cases[i].host;
}

// Noise is capped at 32768 so every value is in the host range. The products in int stay below
// 2^31: 32768*65535 is 2147450880.
TEST_F(ImageKernels, SixteenBitConversionOfRowsWiderThanABlock) {
    // Every thread of the first block of a row has a pixel to stage.
    const Image img = Noise(300, 2, 32768, 4);
    DeviceImage<ushort4> dev(ToDevice<ushort4>(img), img.w, img.h);
    ImagingQNVCuda imaging;
    ASSERT_TRUE(imaging.ARGB64toBGRA64_AE64bit(dev.data(), img.w, img.h));
    const Image device = FromDevice(dev.Download(), img.w, img.h);
    imaging.BGRA64toARGB64_AE64bit(dev.data(), img.w, img.h);
    const Image back = FromDevice(dev.Download(), img.w, img.h);
    for (std::size_t i = 0; i < img.px.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            // Device channel c holds host channel 3-c, scaled up; the round trip must then equal
            // the scaled-down value exactly.
            const int up = img.px[i][3 - c] * 65535 / 32768;
            ASSERT_EQ(device.px[i][c], up) << i << "," << c;
            ASSERT_EQ(back.px[i][3 - c], up * 32768 / 65535) << i << "," << c;
        }
}

template <class Px>
Image Contract(const Image& in, int passes, int threshold) {
    return RunPass<Px>(in, [&](ImagingQNVCuda& im, DeviceImage<Px>& d) {
        return gpu_pass::ContractMask(im, d.data(), d.array(), in.w, in.h, passes, threshold);
    });
}

// With threshold 0, one pass (4-neighbour) spreads the hole to a cross with dx+dy <= 1. A second
// pass (8-neighbour) grows that cross into the 5x5 square minus its four corners.
TEST_F(ImageKernels, ContractionGrowsASingleHoleByTheNeighbourhoodOfEachPass) {
    for (const bool deep : {false, true}) {
        const int M = deep ? 65535 : 255;
        Image img = Flat(9, 9, {10, 20, 30, M});
        img.at(4, 4)[3] = 0;
        const Image one = deep ? Contract<ushort4>(img, 1, 0) : Contract<uchar4>(img, 1, 0);
        const Image two = deep ? Contract<ushort4>(img, 2, 0) : Contract<uchar4>(img, 2, 0);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const int dx = std::abs(x - 4), dy = std::abs(y - 4);
                EXPECT_EQ(one.at(x, y)[3], dx + dy <= 1 ? 0 : M) << x << "," << y << " deep " << deep;
                const bool inSquareLessCorners = dx <= 2 && dy <= 2 && !(dx == 2 && dy == 2);
                EXPECT_EQ(two.at(x, y)[3], inSquareLessCorners ? 0 : M) << x << "," << y << " deep " << deep;
                EXPECT_EQ(two.at(x, y)[0], 10);  // colour untouched
            }
    }
}

// The cases cover one pass, three alternating passes with a positive threshold, and a negative
// threshold that drives alpha below the neighbour minimum. The 8-bit and 16-bit images use
// different seeds.
TEST_F(ImageKernels, ContractionMatchesTheReferenceOnANoisyMatte) {
    struct Case {
        int passes, threshold;
    };
    for (const Case c : {Case{1, 0}, Case{3, 40}, Case{2, -30}}) {
        const Image img8 = Noise(23, 17, 255, 7);
        EXPECT_EQ(Contract<uchar4>(img8, c.passes, c.threshold).px, RefContract(img8, c.passes, c.threshold, false).px)
            << c.passes << " passes, threshold " << c.threshold;
        const Image img16 = Noise(23, 17, 65535, 8);
        EXPECT_EQ(Contract<ushort4>(img16, c.passes, c.threshold).px, RefContract(img16, c.passes, c.threshold, true).px)
            << c.passes << " passes, threshold " << c.threshold;
    }
}

template <class Px>
Image MaskBlur(const Image& in, int r, int value, int threshold) {
    return RunPass<Px>(in, [&](ImagingQNVCuda& im, DeviceImage<Px>& d) {
        return gpu_pass::MaskBlur(im, d.data(), d.array(), d.array2(), in.w, in.h, r, value, threshold);
    });
}

// With value 0, k is 0, so alpha is a0+0.499 truncated, which is a0. On an opaque frame the
// inverted alpha blurs to 0, so g and v are both 0.
TEST_F(ImageKernels, MaskBlurWithValueZeroOrOnAnOpaqueFrameChangesNothing) {
    const Image noisy = Noise(19, 13, 255, 3);
    EXPECT_EQ(MaskBlur<uchar4>(noisy, 3, 0, 0).px, noisy.px);
    const Image opaque = Flat(19, 13, {1, 2, 3, 255});
    EXPECT_EQ(MaskBlur<uchar4>(opaque, 4, 100, 0).px, opaque.px);
    const Image opaque16 = Flat(19, 13, {1, 2, 3, 65535});
    EXPECT_EQ(MaskBlur<ushort4>(opaque16, 4, 100, 0).px, opaque16.px);
}

TEST_F(ImageKernels, MaskBlurMatchesTheReferenceOnASoftMatte) {
    // A disc of opaque foreground with a soft edge, plus noise in the alpha.
    Image img = Noise(31, 21, 40, 5);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float d = std::hypot(x - 15.0f, y - 10.0f);
            // A disc centred at (15, 10) with radius 9, falling off by 60 per pixel. It is fully
            // opaque where d <= 4.75, and its colour noise stays within 0 to 40.
            img.at(x, y)[3] = std::clamp(static_cast<int>((9.0f - d) * 60.0f), 0, 255);
        }
    EXPECT_EQ(MaskBlur<uchar4>(img, 3, 70, 20).px, RefMaskBlur(img, 3, 70, 20, false).px);
    Image deep = img;
    // Scaling by 257 maps 255 to 65535, giving the same matte at 16 bits.
    for (Pixel& p : deep.px) p[3] *= 257;
    EXPECT_EQ(MaskBlur<ushort4>(deep, 2, 100, 5).px, RefMaskBlur(deep, 2, 100, 5, true).px);
}

template <class Px>
Image ChromaBlur(const Image& in, int r) {
    return RunPass<Px>(in, [&](ImagingQNVCuda& im, DeviceImage<Px>& d) {
        return gpu_pass::ChromaBlur(im, d.data(), d.array(), in.w, in.h, r);
    });
}

// A box blur of a constant with clamped edges is that constant. The whole frame must therefore
// equal one pixel's round trip, which the reference computes on a 1x1 image.
TEST_F(ImageKernels, ChromaBlurOfAFlatFrameIsTheColoursRoundTrip) {
    const Pixel colour{40, 200, 90, 255};
    const Image flat = Flat(12, 9, colour);
    const Pixel roundTrip = RefChromaBlur(Flat(1, 1, colour), 1, false).px[0];
    // Not the identity: 255/256 and the 127.5 centre move some channels.
    EXPECT_NE(roundTrip, colour);
    for (const Pixel& p : ChromaBlur<uchar4>(flat, 5).px) ASSERT_EQ(p, roundTrip);

    const Image flat16 = Flat(12, 9, {10000, 50000, 23000, 65535});
    const Pixel roundTrip16 = RefChromaBlur(Flat(1, 1, flat16.px[0]), 1, true).px[0];
    for (const Pixel& p : ChromaBlur<ushort4>(flat16, 2).px) ASSERT_EQ(p, roundTrip16);
}

// Every channel equal to the reference; over fused kernels within `steps`.
void ExpectMatches(const Image& got, const Image& want, int steps) {
    if (steps == 0) {
        EXPECT_EQ(got.px, want.px);
        return;
    }
    ASSERT_EQ(got.px.size(), want.px.size());
    for (std::size_t i = 0; i < got.px.size(); ++i)
        for (int c = 0; c < 4; ++c) ASSERT_LE(std::abs(got.px[i][c] - want.px[i][c]), steps) << i << " " << c;
}

TEST_F(ImageKernels, ChromaBlurMatchesTheReferenceOnANoisyFrame) {
    // Fused rounding may move each of Y, Cb and Cr by a step; the conversion
    // back carries that into at most 1 + 1.772 steps of a channel.
    const int steps = 3 * kFusedRoundingSteps;
    const Image noisy = Noise(21, 15, 255, 11);
    ExpectMatches(ChromaBlur<uchar4>(noisy, 2), RefChromaBlur(noisy, 2, false), steps);
    const Image noisy16 = Noise(21, 15, 65535, 12);
    ExpectMatches(ChromaBlur<ushort4>(noisy16, 3), RefChromaBlur(noisy16, 3, true), steps);
}

TEST_F(ImageKernels, AFailedCopyFailsThePassAndLeavesNoTextureBound) {
    const Image img = Noise(8, 8, 255, 1);
    DeviceImage<uchar4> dev(ToDevice<uchar4>(img), img.w, img.h);
    ImagingQNVCuda imaging;
    // The second copy to an array fails during the blur; afterwards no texture may remain bound.
    qn_cuda::FailNthCall(qn_cuda::Call::MemcpyToArray, 2);
    EXPECT_FALSE(imaging.ChromaBlur(dev.data(), dev.array(), img.w, img.h, 1));
    EXPECT_EQ(texOrgDst.qnBound, nullptr);
    qn_cuda::FailNthCall(qn_cuda::Call::MemcpyToArray, 3);
    EXPECT_FALSE(imaging.MaskBlur(dev.data(), dev.array(), dev.array2(), img.w, img.h, 1, 50, 0));
    EXPECT_EQ(texOrgDst.qnBound, nullptr);
    EXPECT_EQ(texCalcBuff.qnBound, nullptr);
    // One failed pass of three: the call fails, the other passes still run.
    qn_cuda::FailNthCall(qn_cuda::Call::MemcpyToArray, 2);
    // Launches are counted before the call. With the second of three copies failing, only two
    // launches happen and the call still returns false.
    const auto launches = qn_cuda::CallCount(qn_cuda::Call::Launch);
    EXPECT_FALSE(imaging.ContractMask(dev.data(), dev.array(), img.w, img.h, 3, 0));
    EXPECT_EQ(qn_cuda::CallCount(qn_cuda::Call::Launch) - launches, 2u);
    EXPECT_EQ(texOrgDst.qnBound, nullptr);
}

TEST_F(ImageKernels, AKernelFaultFailsTheContraction) {
    const Image img = Noise(8, 8, 255, 1);
    DeviceImage<uchar4> dev(ToDevice<uchar4>(img), img.w, img.h);
    ImagingQNVCuda imaging;
    // The first synchronization fails, and that alone must make the contraction report failure.
    qn_cuda::FailNthCall(qn_cuda::Call::Synchronize, 1);
    EXPECT_FALSE(imaging.ContractMask(dev.data(), dev.array(), img.w, img.h, 1, 0));
}

TEST_F(ImageKernels, AFailedLaunchFailsThePass) {
    const Image img = Noise(8, 8, 255, 1);
    DeviceImage<uchar4> dev(ToDevice<uchar4>(img), img.w, img.h);
    DeviceImage<ushort4> dev16(ToDevice<ushort4>(img), img.w, img.h);
    ImagingQNVCuda im;
    using Pass = std::function<bool()>;
    const std::pair<const char*, Pass> passes[] = {
        {"byte order", [&] { return im.ARGB64toBGRA64(dev.data(), img.w, img.h); }},
        {"byte order 16", [&] { return im.ARGB64toBGRA64_AE64bit(dev16.data(), img.w, img.h); }},
        {"chroma blur", [&] { return im.ChromaBlur(dev.data(), dev.array(), img.w, img.h, 1); }},
        {"contraction", [&] { return im.ContractMask(dev.data(), dev.array(), img.w, img.h, 2, 0); }},
        {"contraction 16", [&] { return im.ContractMask_64bit(dev16.data(), dev16.array(), img.w, img.h, 2, 0); }},
        {"mask blur", [&] { return im.MaskBlur(dev.data(), dev.array(), dev.array2(), img.w, img.h, 1, 50, 0); }},
    };
    // Each pass is run with its first launch failing. It must return false, and
    // qn_cuda::TakeFaults() must come back empty.
    for (const auto& [name, pass] : passes) {
        qn_cuda::FailNthCall(qn_cuda::Call::Launch, 1);
        EXPECT_FALSE(pass()) << name;
        EXPECT_EQ(qn_cuda::TakeFaults(), std::vector<std::string>{}) << name;
    }
    // Resets the injected failures so later tests start without any armed.
    qn_cuda::ClearFailures();
}

}  // namespace
