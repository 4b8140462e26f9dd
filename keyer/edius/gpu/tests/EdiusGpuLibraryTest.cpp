// The EDIUS keyer's GPU library against the Adobe keyers' on the emulated
// device: with the background plate off both key a frame alike, padding or not.
#include "CudaTestSupport.h"
#include "EdiusCudaFront.h"
#include "GpuKeyEntry.h"
#include "QUENDREL_M_CUDA.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

struct Settings {
    const char* name;
    int chromaBlur, contract, contractThreshold, blurRadius, blurValue, blurThreshold;
};

COMPOSE_GREEN_Param Block(const Pixels& src, Pixels& dst, int w, int h, const Settings& s) {
    COMPOSE_GREEN_Param p{};
    p.pOrg = const_cast<std::uint8_t*>(src.data());
    p.pDst = dst.data();
    p.nW = static_cast<std::uint16_t>(w);
    p.nH = static_cast<std::uint16_t>(h);
    p.R1 = p.R2 = 45;
    p.G1 = p.G2 = 190;
    p.B1 = p.B2 = 75;
    p.nBGRange1 = p.nBGRange2 = 10;
    p.nShadow1 = p.nShadow2 = 100;
    p.nHueSkin1 = p.nHueSkin2 = 145;
    p.nHueBlue1 = p.nHueBlue2 = 290;
    p.nDespillGray1 = p.nDespillGray2 = 60;
    p.nDespillHueSkin1 = p.nDespillHueSkin2 = 20;
    p.nDespillHueBlue1 = p.nDespillHueBlue2 = 20;
    p.nChromaBlur = static_cast<std::uint16_t>(s.chromaBlur);
    p.nContractMask = static_cast<std::uint16_t>(s.contract);
    p.nContractThreshold = static_cast<std::uint16_t>(s.contractThreshold);
    p.nMaskBlurRadius = static_cast<std::uint16_t>(s.blurRadius);
    p.nMaskBlurValue = static_cast<std::uint16_t>(s.blurValue);
    p.nMaskBlurThreshold = static_cast<std::uint16_t>(s.blurThreshold);
    return p;
}

const Settings kSettings[] = {
    {"key only", 0, 0, 0, 0, 0, 0},
    {"every pass", 2, 3, 10, 4, 60, 0},
    // Past 8-bit alpha the mask blur keys as at 255, in both libraries.
    {"mask blur threshold past 255", 2, 3, 10, 4, 60, 300},
};

// A frame of host pixels (A, R, G, B): h rows across the middle of the
// synthetic green screen, through the subject.
Pixels HostFrame(int w, int h) {
    const int full = std::max(h, w * 9 / 16);
    const Pixels f = MakeScreenFrame8(GreenScreenSpec(w, full));
    const std::size_t row = static_cast<std::size_t>(w) * 4, top = static_cast<std::size_t>(full - h) / 2;
    return Reversed(Pixels(f.begin() + top * row, f.begin() + (top + h) * row));
}

// The same frame with `extra` transparent black columns on the right.
Pixels Widened(const Pixels& f, int w, int h, int extra) {
    Pixels out(static_cast<std::size_t>(w + extra) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        std::copy_n(f.begin() + std::size_t(y) * w * 4, w * 4, out.begin() + std::size_t(y) * (w + extra) * 4);
    return out;
}
Pixels Cropped(const Pixels& f, int w, int h, int keep) {
    Pixels out(static_cast<std::size_t>(keep) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(f.begin() + std::size_t(y) * w * 4, keep * 4, out.begin() + std::size_t(y) * keep * 4);
    return out;
}

// One frame through the Adobe keyers' library, buffers made and freed around it.
Pixels AdobeKey(const Pixels& src, int w, int h, const Settings& s) {
    Pixels dst(src.size(), 0xEE);
    CUDA_BUFFER_Param b{};
    b.nW = w;
    b.nH = h;
    b.nNextLineIn = b.nNextLineOut = -1;
    EXPECT_TRUE(g_QuendrelCuda.InitializeCuda(&b));
    COMPOSE_GREEN_Param k = Block(src, dst, w, h, s);
    std::int32_t lines[2] = {w, w};
    EXPECT_EQ(::QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&k, lines, 0, &b, nullptr, false), 0);
    EXPECT_TRUE(g_QuendrelCuda.FinalizeCuda(&b));
    return dst;
}

// One frame through the EDIUS library as the dispatcher drives it. Host rows
// of inRow / outRow pixels (-1: packed).
Pixels EdiusKey(const Pixels& src, int w, int h, const Settings& s, int inRow = -1, int outRow = -1,
                bool plate = false) {
    const int outPixels = outRow > 0 ? outRow : w;
    Pixels dst(static_cast<std::size_t>(outPixels) * h * 4, 0xEE);
    edius_gpu::CUDA_BUFFER_Param b{};
    b.nW = w;
    b.nH = h;
    b.nNextLineIn = inRow;
    b.nNextLineOut = outRow;
    EXPECT_EQ(edius_gpu::InitializeCuda(&b), 0);
    COMPOSE_GREEN_Param k = Block(src, dst, w, h, s);
    k.bDeleteIrregular = plate ? 1 : 0;
    std::int32_t lines[2] = {inRow, outRow};
    double context = -1.0;
    EXPECT_EQ(edius_gpu::QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&k, lines, 0, &b, &context), 0);
    EXPECT_EQ(edius_gpu::FinalizeCuda(&b), 0);
    EXPECT_EQ(qn_cuda::LiveAllocations(), 0u) << "device memory outlived the frame";
    return dst;
}

std::size_t DistinctAlphas(const Pixels& argb) {
    std::set<std::uint8_t> a;
    for (std::size_t i = 0; i < argb.size(); i += 4) a.insert(argb[i]);
    return a.size();
}

using EdiusGpuLibrary = SimulatedDevice;

TEST_F(EdiusGpuLibrary, AFrame1920WideKeysAsTheAdobeGpuPathByteForByte) {
    const int w = 1920, h = 3;
    const Pixels src = HostFrame(w, h);
    for (const Settings& s : kSettings) {
        const Pixels edius = EdiusKey(src, w, h, s);
        ASSERT_GT(DistinctAlphas(edius), 10u) << s.name << ": the frame must hold screen, subject and edges";
        EXPECT_TRUE(edius == AdobeKey(src, w, h, s)) << s.name;
    }
}

// 1918 pixels are keyed in rows padded to 1920: the two zero columns take
// part in every pass and are dropped on the way back.
TEST_F(EdiusGpuLibrary, AFrame1918WideKeysAsTheFrameWidenedByTwoZeroColumnsThenCropped) {
    const int w = 1918, h = 3;
    const Pixels src = HostFrame(w, h);
    for (const Settings& s : kSettings) {
        const Pixels widened = AdobeKey(Widened(src, w, h, 2), w + 2, h, s);
        EXPECT_TRUE(EdiusKey(src, w, h, s) == Cropped(widened, w + 2, h, w)) << s.name;
    }
}

// Host rows longer than the frame on either side go through the staging
// buffers; the frame's pixels come out as from packed rows.
TEST_F(EdiusGpuLibrary, PaddedHostRowsOnBothSidesKeyAsPackedRows) {
    const int w = 21, h = 4, inRow = 26, outRow = 24;
    const Pixels packed = HostFrame(w, h);
    Pixels padded(static_cast<std::size_t>(inRow) * h * 4, 0x5A);
    for (int y = 0; y < h; ++y)
        std::copy_n(packed.begin() + std::size_t(y) * w * 4, w * 4, padded.begin() + std::size_t(y) * inRow * 4);
    const Settings& s = kSettings[1];
    const Pixels out = EdiusKey(padded, w, h, s, inRow, outRow);
    EXPECT_TRUE(Cropped(out, outRow, h, w) == EdiusKey(packed, w, h, s));
}

// With the plate on, the plate builder and every resampling pass make their
// device memory for the call; the frame keys and leaves nothing behind.
TEST_F(EdiusGpuLibrary, ThePlateKeyRunsOnMemoryOfTheCallAlone) {
    for (int w : {48, 350}) {
        const Pixels src = HostFrame(w, 24);
        const Pixels out = EdiusKey(src, w, 24, kSettings[1], -1, -1, true);
        EXPECT_GT(DistinctAlphas(out), 2u) << w;
        EXPECT_GE(qn_cuda::CallCount(qn_cuda::Call::MallocArray), 6u) << "per-call arrays of the plate";
    }
}

TEST_F(EdiusGpuLibrary, BuffersThatDoNotFitTheBlockGiveFiveAndTouchNothing) {
    const Pixels src = HostFrame(32, 2);
    Pixels dst(src.size(), 0xEE);
    edius_gpu::CUDA_BUFFER_Param b{};
    b.nW = 32;
    b.nH = 2;
    b.nNextLineIn = b.nNextLineOut = -1;
    ASSERT_EQ(edius_gpu::InitializeCuda(&b), 0);
    COMPOSE_GREEN_Param k = Block(src, dst, 32, 3, kSettings[0]);  // one row more than the buffers
    std::int32_t lines[2] = {-1, -1};
    EXPECT_EQ(edius_gpu::QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&k, lines, 0, &b, nullptr), 5);
    k = Block(src, dst, 32, 2, kSettings[0]);
    k.nHueSkin1 = 171;
    EXPECT_EQ(edius_gpu::QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&k, lines, 0, &b, nullptr), 2);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](std::uint8_t v) { return v == 0xEE; }));
    EXPECT_EQ(edius_gpu::FinalizeCuda(&b), 0);
}

// Packed rows (-1): the staging buffers hold one packed frame, the frame and
// the plate rows padded to 16 pixels.
TEST_F(EdiusGpuLibrary, BuffersOfAFrameAreSizedForPaddedRows) {
    edius_gpu::CUDA_BUFFER_Param b{};
    b.nW = 1918;
    b.nH = 2;
    b.nNextLineIn = b.nNextLineOut = -1;
    ASSERT_EQ(edius_gpu::InitializeCuda(&b), 0);
    EXPECT_EQ(qn_cuda::AllocationSize(b.pOrg_device), 1918u * 2 * 4);
    EXPECT_EQ(qn_cuda::AllocationSize(b.pDst_device), 1918u * 2 * 4);
    EXPECT_EQ(qn_cuda::AllocationSize(b.pOrgDst_device), 1920u * 2 * 4);
    EXPECT_EQ(qn_cuda::AllocationSize(b.pBGColor_device), 1920u * 2 * 4);
    EXPECT_EQ(qn_cuda::LiveAllocations(), 6u);
    EXPECT_EQ(edius_gpu::FinalizeCuda(&b), 0);
    EXPECT_EQ(b.pOrgDst_device, nullptr);
    EXPECT_EQ(b.pBuf_device, nullptr);
}

TEST_F(EdiusGpuLibrary, FreeMemoryAtTheThresholdIsShort) {
    struct Case {
        int devices;
        std::size_t free;
        std::int32_t result, status;
    } cases[] = {{1, 0xE000000, 0, 1}, {1, 0xE000001, 0, 0}, {0, kTotal, 1, 2}};
    for (const Case& c : cases) {
        qn_cuda::SetDevice({c.devices, kTotal, c.free});
        std::int32_t status = -1;
        EXPECT_EQ(edius_gpu::IsCudaGlobalMemorySufficient(&status), c.result) << c.free;
        EXPECT_EQ(status, c.status) << c.free;
    }
    EXPECT_EQ(qn_cuda::CallCount(qn_cuda::Call::Malloc), 0u);
}

// The filter's own module: the 8-bit textures and tables, the padded-row
// kernels and the key kernel that waits at a barrier.
TEST(EdiusGpuModule, RegistersItsOwnKernelsTexturesAndTables) {
    const auto modules = qn_cuda::Modules();
    auto m = std::find_if(modules.begin(), modules.end(), [](const auto& x) { return x.name == "EdiusQnvCuda_kernel"; });
    ASSERT_NE(m, modules.end());
    EXPECT_EQ(m->textures, (std::vector<std::string>{"texOrgDst", "texCalcBuff", "texfOrgDst"}));
    EXPECT_EQ(m->variables, (std::vector<std::string>{"constI", "constQ", "Res_weight"}));
    for (const char* k : {"MakeMask_Kernel_V32", "argb4_to_bgra64_kernel", "bgra64_to_argb4_kernel",
                          "copyrectangle_host_to_device", "copyrectangle_device_to_host"})
        EXPECT_NE(std::find(m->functions.begin(), m->functions.end(), k), m->functions.end()) << k;
    for (const std::string& f : m->functions) EXPECT_EQ(f.find("64bit"), std::string::npos) << f;
}

}  // namespace
