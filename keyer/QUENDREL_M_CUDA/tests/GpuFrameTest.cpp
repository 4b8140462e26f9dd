// One GPU frame through its entries: validation as the CPU driver validates,
// the buffer block matched to the frame, the byte-order and range conversions,
// failures of every kind of device call, thin frames, and the whole frame
// against the CPU driver.
#include "AETemp.h"
#include "AeHost.h"
#include "BlueKeyDriver.h"
#include "CudaTestSupport.h"
#include "GpuKeyEntry.h"
#include "KeyDriver.h"
#include "QUENDREL_M_CUDA.h"
#include "TestFrames.h"
#include "afx_exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <array>
#include <vector>

namespace {

using qn_cuda::Call;

constexpr int kNoPlate = 0, kPlate = 1;

// The whole-frame comparisons run at full HD; under the sanitizers, where the
// emulated device is many times slower, at a quarter of it (the bounds below
// hold for both; the figures in the comments are full HD's).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFrameW = 480, kFrameH = 270;
#else
constexpr int kFrameW = 1920, kFrameH = 1080;
#endif

COMPOSE_GREEN_Param GreenBlock(void* src, void* dst, int w, int h, int plate) {
    COMPOSE_GREEN_Param p{};
    p.pOrg = static_cast<uint8_t*>(src);
    p.pDst = static_cast<uint8_t*>(dst);
    p.nW = static_cast<uint16_t>(w);
    p.nH = static_cast<uint16_t>(h);
    p.R1 = p.R2 = 45;
    p.G1 = p.G2 = 190;
    p.B1 = p.B2 = 75;
    p.nBGRange1 = p.nBGRange2 = 10;
    p.nShadow1 = p.nShadow2 = 100;
    p.nHueSkin1 = p.nHueSkin2 = 150;
    p.nHueBlue1 = p.nHueBlue2 = 290;
    p.nDespillGray1 = p.nDespillGray2 = 20;
    p.nDespillHueSkin1 = p.nDespillHueSkin2 = 20;
    p.nDespillHueBlue1 = p.nDespillHueBlue2 = 20;
    p.bDeleteIrregular = plate;
    return p;
}

COMPOSE_BLUE_Param BlueBlock(void* src, void* dst, int w, int h, int plate) {
    COMPOSE_BLUE_Param p{};
    p.pOrg = static_cast<uint8_t*>(src);
    p.pDst = static_cast<uint8_t*>(dst);
    p.nW = static_cast<uint16_t>(w);
    p.nH = static_cast<uint16_t>(h);
    p.R1 = 30;
    p.G1 = 60;
    p.B1 = 200;
    p.nBackRange = 10;
    p.nSpillSkin = 20;
    p.nDespill = 20;
    p.nBackShadow = 100;
    p.bDeleteIrregular = plate;
    return p;
}

class GpuFrame : public SimulatedDevice {
protected:
    void SetUp() override {
        SimulatedDevice::SetUp();
        s_pCurrentInData = &host_.InData();
    }
    void TearDown() override {
        for (CUDA_BUFFER_Param& b : blocks_) g_QuendrelCuda.ReleaseLeftovers(&b);
        s_pCurrentInData = nullptr;
        SimulatedDevice::TearDown();
    }
    // Device buffers made for a w x h frame, as CheckCudaParam makes them.
    CUDA_BUFFER_Param& Buffers(int w, int h, bool is16) {
        CUDA_BUFFER_Param b{};
        b.nW = w;
        b.nH = h;
        b.nNextLineIn = b.nNextLineOut = -1;
        EXPECT_TRUE(is16 ? g_QuendrelCuda.InitializeCuda_AE64bit(&b) : g_QuendrelCuda.InitializeCuda(&b));
        blocks_.push_back(b);
        return blocks_.back();
    }
    std::deque<CUDA_BUFFER_Param> blocks_;
    AeHost host_;
};

// The synthetic frame as host pixels (A, R, G, B).
std::vector<uint8_t> HostFrame8(const ScreenFrameSpec& s) { return Reversed(MakeScreenFrame8(s)); }

// ---- validation and the buffer block ----

TEST_F(GpuFrame, ABlockOutOfRangeIsRefusedBeforeTheDeviceIsTouched) {
    CUDA_BUFFER_Param& b = Buffers(32, 16, false);
    std::vector<uint8_t> src(32 * 16 * 4, 7), dst(src.size(), 9);
    int32_t lines[2] = {32, 32};
    COMPOSE_GREEN_Param g = GreenBlock(src.data(), dst.data(), 32, 16, kNoPlate);
    g.nHueSkin1 = 171;
    const std::size_t launches = qn_cuda::CallCount(Call::Launch), copies = qn_cuda::CallCount(Call::Memcpy);
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, &b, nullptr, false), 2);
    g = GreenBlock(nullptr, dst.data(), 32, 16, kNoPlate);
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, &b, nullptr, false), 2);
    COMPOSE_BLUE_Param k = BlueBlock(src.data(), dst.data(), 32, 16, kNoPlate);
    k.nDespill = 101;
    EXPECT_EQ(QUENDREL_MakeMaskBlueBack32bit_for_CUDA(&k, lines, 0, &b, nullptr, false), 2);
    EXPECT_EQ(qn_cuda::CallCount(Call::Launch), launches);
    EXPECT_EQ(qn_cuda::CallCount(Call::Memcpy), copies);
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 9));
}

// Buffers made for another size, another depth, or none at all (the block a
// Premiere Pro frame leaves cleared) send the frame to the CPU untouched.
TEST_F(GpuFrame, BuffersThatDoNotFitTheFrameGiveFiveAndWriteNothing) {
    std::vector<uint8_t> src(48 * 32 * 8, 7), dst(src.size(), 9);
    int32_t lines[2] = {48, 48};
    CUDA_BUFFER_Param cleared{};
    CUDA_BUFFER_Param* const blocks[] = {&Buffers(32, 32, false), &Buffers(48, 32, false), &cleared};
    const bool depths[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        COMPOSE_GREEN_Param g = GreenBlock(src.data(), dst.data(), 48, 32, kNoPlate);
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, blocks[i], nullptr, depths[i]), 5) << i;
        COMPOSE_BLUE_Param k = BlueBlock(src.data(), dst.data(), 48, 32, kNoPlate);
        EXPECT_EQ(QUENDREL_MakeMaskBlueBack32bit_for_CUDA(&k, lines, 0, blocks[i], nullptr, depths[i]), 5) << i;
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 9));
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(nullptr, lines, 0, blocks[0], nullptr, false), 2);
}

TEST_F(GpuFrame, PaddedHostRowsFailTheFrame) {
    std::vector<uint8_t> src(40 * 20 * 4, 7), dst(src.size(), 9);
    for (const auto& lines : {std::array<int32_t, 2>{41, 40}, std::array<int32_t, 2>{40, 41}}) {
        CUDA_BUFFER_Param& b = Buffers(40, 20, false);
        int32_t l[2] = {lines[0], lines[1]};
        COMPOSE_GREEN_Param g = GreenBlock(src.data(), dst.data(), 40, 20, kNoPlate);
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, l, 0, &b, nullptr, false), 5);
        EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 9));
        // The failed frame gave its device memory back.
        EXPECT_EQ(b.pOrgDst_device, nullptr);
    }
    EXPECT_EQ(qn_cuda::LiveAllocations(), 0u);
}

// ---- conversions ----

TEST_F(GpuFrame, SixteenBitValuesCrossToTheDeviceRangeAndBack) {
    CUDA_BUFFER_Param& b = Buffers(4, 1, true);
    // A, R, G, B on the host's 0..32768 scale.
    const std::vector<uint16_t> host = {32768, 16384, 1, 0, 32768, 32768, 32768, 32768,
                                        0,     0,     0, 0, 100,   200,   300,   400};
    ASSERT_TRUE(g_QuendrelCuda.memcpyAEtoCUDA_64bit(host.data(), b));
    std::vector<uint16_t> dev(16);
    ASSERT_EQ(cudaMemcpy(dev.data(), b.pOrgDst_device, 32, cudaMemcpyDeviceToHost), cudaSuccess);
    // B, G, R, A on 0..65535: v x 65535 / 32768, truncated.
    EXPECT_EQ(dev[0], 0);
    EXPECT_EQ(dev[1], 1);
    EXPECT_EQ(dev[2], 32767);
    EXPECT_EQ(dev[3], 65535);
    ASSERT_TRUE(g_QuendrelCuda.quendrel->BGRA64toARGB64_AE64bit(reinterpret_cast<ushort4*>(b.pOrgDst_device), 4, 1));
    ASSERT_EQ(cudaMemcpy(dev.data(), b.pOrgDst_device, 32, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(dev[0], 32768);
    EXPECT_EQ(dev[1], 16383);
    EXPECT_EQ(dev[2], 0);  // 1 x 32768 / 65535, truncated
    EXPECT_EQ(dev[3], 0);
}

TEST_F(GpuFrame, EightBitBytesAreReversedOnTheWayInAndOut) {
    CUDA_BUFFER_Param& b = Buffers(1, 1, false);
    const uint8_t host[4] = {0x10, 0x20, 0x30, 0x40};
    ASSERT_TRUE(g_QuendrelCuda.memcpyAEtoCUDA(host, b));
    uint8_t dev[4];
    ASSERT_EQ(cudaMemcpy(dev, b.pOrgDst_device, 4, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(std::vector<uint8_t>(dev, dev + 4), (std::vector<uint8_t>{0x40, 0x30, 0x20, 0x10}));
}

// A mask-blur threshold beyond 8-bit alpha (the block's check leaves it
// free) keys as 255 does, at both depths, and never reaches the blur's
// 0..255 contract (it once stopped a debug build's host).
TEST_F(GpuFrame, MaskBlurThresholdsBeyondEightBitAlphaKeyAs255) {
    const int W = 16, H = 8;
    const std::vector<uint8_t> src = HostFrame8(GreenScreenSpec(W, H));
    std::vector<uint16_t> src16(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) src16[i] = static_cast<uint16_t>(src[i] * 32768 / 255);
    for (bool is16 : {false, true}) {
        auto key = [&](int threshold) {
            std::vector<uint8_t> in(src.size() * (is16 ? 2 : 1)), dst(in.size(), 9);
            std::memcpy(in.data(), is16 ? static_cast<const void*>(src16.data()) : src.data(), in.size());
            CUDA_BUFFER_Param& b = Buffers(W, H, is16);
            int32_t lines[2] = {W, W};
            COMPOSE_GREEN_Param g = GreenBlock(in.data(), dst.data(), W, H, kNoPlate);
            g.nMaskBlurRadius = 2;
            g.nMaskBlurValue = 100;
            g.nMaskBlurThreshold = static_cast<uint16_t>(threshold);
            EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, &b, nullptr, is16), 0) << threshold;
            return dst;
        };
        const auto at255 = key(255);
        for (int threshold : {256, 1000, 65535})
            EXPECT_EQ(key(threshold), at255) << threshold << (is16 ? " 16-bit" : "");
    }
}

// ---- failures of the device ----

// Every call of every kind a frame makes, failing in turn: the frame gives 5,
// its destination stays as it was and the device keeps no memory of ours.
TEST_F(GpuFrame, EachFailingDeviceCallGivesFiveWithTheDestinationUntouched) {
    const int W = 40, H = 24;
    ScreenFrameSpec spec = GreenScreenSpec(W, H);
    const std::vector<uint8_t> src = HostFrame8(spec);
    const Call kinds[] = {Call::Memcpy,     Call::MemcpyToArray, Call::MemcpyToSymbol, Call::BindTexture,
                          Call::UnbindTexture, Call::Launch,      Call::Synchronize};
    for (Call kind : kinds) {
        // How many calls of the kind a frame with every pass on makes.
        std::vector<uint8_t> in = src, dst(src.size(), 9);
        auto run = [&](CUDA_BUFFER_Param& b) {
            int32_t lines[2] = {W, W};
            COMPOSE_GREEN_Param g = GreenBlock(in.data(), dst.data(), W, H, kPlate);
            g.nChromaBlur = 1;
            g.nContractMask = 2;
            g.nMaskBlurRadius = 1;
            g.nMaskBlurValue = 50;
            return QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, &b, nullptr, false);
        };
        CUDA_BUFFER_Param& first = Buffers(W, H, false);
        const std::size_t before = qn_cuda::CallCount(kind);
        ASSERT_EQ(run(first), 0);
        const int calls = static_cast<int>(qn_cuda::CallCount(kind) - before);
        ASSERT_GT(calls, 0) << qn_cuda::CallName(kind);
        g_QuendrelCuda.ReleaseLeftovers(&first);
        for (int n = 1; n <= calls; ++n) {
            CUDA_BUFFER_Param& b = Buffers(W, H, false);
            std::fill(dst.begin(), dst.end(), 9);
            qn_cuda::FailNthCall(kind, n);
            EXPECT_EQ(run(b), 5) << qn_cuda::CallName(kind) << " " << n;
            EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 9)) << qn_cuda::CallName(kind) << " " << n;
            EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u) << qn_cuda::CallName(kind) << " " << n;
            qn_cuda::ClearFailures();
            // A kernel fault stays until the device is reset.
            qn_cuda::ResetDevice();
            qn_cuda::SetDevice({1, kTotal, kTotal});
        }
    }
}

// An exception out of the runtime mid-frame gives 3 for out of memory, else
// 1; the destination is untouched and the device memory given back.
TEST_F(GpuFrame, AnExceptionMidFrameMapsToOutOfMemoryOrFailureAndFreesTheDevice) {
    const int W = 40, H = 24;
    std::vector<uint8_t> src = HostFrame8(GreenScreenSpec(W, H));
    const struct {
        void (*thrower)();
        int32_t result;
    } cases[] = {{[] { AfxThrowMemoryException(); }, 3}, {[] { throw std::runtime_error("host failure"); }, 1}};
    for (const auto& c : cases) {
        CUDA_BUFFER_Param& b = Buffers(W, H, false);
        std::vector<uint8_t> dst(src.size(), 9);
        int32_t lines[2] = {W, W};
        COMPOSE_GREEN_Param g = GreenBlock(src.data(), dst.data(), W, H, kNoPlate);
        qn_cuda::ThrowOnNthCall(Call::Launch, 2, c.thrower);  // the key, after the upload's conversion
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, &b, nullptr, false), c.result);
        EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 9));
        EXPECT_EQ(qn_cuda::LiveDeviceBytes(), 0u);
        qn_cuda::ClearFailures();
    }
}

// ---- sizes ----

// Frames far thinner one way than the other still get a plate of at least
// one pixel each way, and a 16-bit frame its reduction cannot serve fails
// cleanly before the device is touched.
TEST_F(GpuFrame, ThinFramesGetAPlateAndSmall16BitPlateFramesFailCleanly) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{1, 321}, Case{1920, 5}, Case{1000, 3}, Case{321, 1}}) {
        CUDA_BUFFER_Param& b = Buffers(c.w, c.h, false);
        std::vector<uint8_t> src(static_cast<std::size_t>(c.w) * c.h * 4, 0), dst(src.size(), 9);
        for (std::size_t i = 0; i < src.size(); i += 4) src[i] = 255, src[i + 1] = 45, src[i + 2] = 190, src[i + 3] = 75;
        int32_t lines[2] = {c.w, c.w};
        COMPOSE_GREEN_Param g = GreenBlock(src.data(), dst.data(), c.w, c.h, kPlate);
        EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, &b, nullptr, false), 0) << c.w << "x" << c.h;
        // A screen of the key colour keys to transparent grey.
        EXPECT_EQ(dst[0], 0) << c.w << "x" << c.h;
        EXPECT_EQ(dst[1], 160) << c.w << "x" << c.h;
    }
    CUDA_BUFFER_Param& b = Buffers(300, 200, true);
    std::vector<uint16_t> src(300 * 200 * 4, 1000), dst(src.size(), 9);
    int32_t lines[2] = {300, 300};
    COMPOSE_GREEN_Param g = GreenBlock(src.data(), dst.data(), 300, 200, kPlate);
    const std::size_t launches = qn_cuda::CallCount(Call::Launch);
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit_for_CUDA(&g, lines, 0, &b, nullptr, true), 5);
    EXPECT_EQ(qn_cuda::CallCount(Call::Launch) - launches, 1u);  // the upload's conversion and nothing of the plate
    EXPECT_EQ(dst, std::vector<uint16_t>(dst.size(), 9));
}

// The blue plate is extracted on the key's side of the line through the hues
// int(angle) - 90 and int(angle) + 90. Key 92, 110, 120 (hue angle 315.99:
// hues 225 and 405, chroma 13.96); a screen 75 degrees off its hue (hue 241,
// chroma 16.5, 12.5 from the key's chroma) lies inside and makes the plate;
// one 105 degrees off (hue 212, chroma 13.6, 16.2 from it) lies outside,
// leaves the plate without screen, and the holes take the key colour. Each of
// the plate's truncating passes may lose a step.
TEST_F(GpuFrame, BluePlateIsExtractedWithinAQuarterTurnOfTheKeyHue) {
    const int W = 64, H = 16;
    CUDA_BUFFER_Param& b = Buffers(W, H, false);
    struct Case {
        uint8_t R, G, B;
        std::array<int, 3> plate;  // B, G, R
    };
    for (const Case& c : {Case{88, 117, 96, {96, 117, 88}}, Case{94, 115, 87, {120, 110, 92}}}) {
        SCOPED_TRACE(testing::Message() << int{c.R} << "," << int{c.G} << "," << int{c.B});
        std::vector<uint8_t> src, dst(static_cast<std::size_t>(W) * H * 4, 0);
        for (int i = 0; i < W * H; ++i) src.insert(src.end(), {255, c.R, c.G, c.B});  // A, R, G, B
        int32_t lines[2] = {W, W};
        COMPOSE_BLUE_Param k = BlueBlock(src.data(), dst.data(), W, H, kPlate);
        k.R1 = 92;
        k.G1 = 110;
        k.B1 = 120;
        ASSERT_EQ(QUENDREL_MakeMaskBlueBack32bit_for_CUDA(&k, lines, 0, &b, nullptr, false), 0);
        std::vector<uchar4> plate(static_cast<std::size_t>(W) * H);
        ASSERT_EQ(cudaMemcpy(plate.data(), b.pBGColor_device, plate.size() * 4, cudaMemcpyDeviceToHost), cudaSuccess);
        for (const uchar4& p : plate) {
            const int got[3] = {p.x, p.y, p.z};
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_LE(got[ch], c.plate[ch]) << ch;
                ASSERT_GE(got[ch], c.plate[ch] - 4) << ch;
            }
        }
    }
}

// ---- against the CPU driver ----

// Where the GPU's rules differ from the CPU's, as one pixel shows it.
enum Difference {
    kWithin1,             // every channel within one step
    kFaintShadowColour,   // a screen shadow too faint to store an alpha
    kKeyLumaTolerance,    // within 1 below the key luma
    kSpillAtExactLuma,    // blue: on a ramp of the spill curve
    kUnexplained,
    kDifferences
};

// What the classification needs of the key: its luma, the knee and, for the
// blue key, the spill curve (amount 0: none).
struct KeyRules {
    float Yk, knee;
    float spill = 0, spillBlack = 0, spillEnd = 255;
    // The blue spill amount at luma Y, as both keys compute it.
    float SpillAt(float Y) const {
        const float top = spillEnd - 50.0f;
        if (Y <= spillBlack) return 0.0f;
        if (Y < spillBlack + 50.0f) return spill * (Y - spillBlack) / 50.0f;
        if (Y <= top) return spill;
        if (Y < spillEnd) return spill - spill * (Y - top) / 50.0f;
        return 0.0f;
    }
};

// Luma as both keys compute it: on differences from G, in single precision.
float Luma(float R, float G, float B) { return G + 0.299f * (R - G) + 0.114f * (B - G); }

// Engine pixels (B, G, R, A) of the GPU and the CPU result and their source.
Difference Classify(const uint8_t* gpu, const uint8_t* cpu, const uint8_t* src, const KeyRules& k) {
    int colour = 0;
    for (int c = 0; c < 3; ++c) colour = std::max(colour, std::abs(int(gpu[c]) - int(cpu[c])));
    const int alpha = std::abs(int(gpu[3]) - int(cpu[3]));
    if (colour <= 1 && alpha <= 1) return kWithin1;
    auto is = [](const uint8_t* px, int v) { return px[0] == v && px[1] == v && px[2] == v; };
    const float Y = Luma(src[2], src[1], src[0]);
    // The screen's shadow fraction below the key luma is above 0 but stores as
    // alpha 0: the GPU paints the pixel black by its unrounded alpha, the CPU
    // grey by the stored one.
    if (Y < k.Yk && gpu[3] == 0 && cpu[3] == 0 && is(gpu, 0) && is(cpu, 160) &&
        (k.Yk - Y) / (k.Yk + 50.0f) / k.knee * 255.0f < 1.0f)
        return kFaintShadowColour;
    // Within 1 below the key luma the GPU keeps the alpha of the ramp where the
    // CPU corrects it upward; where the GPU's alpha is then 0 it paints grey.
    if (Y < k.Yk && k.Yk - Y <= 1.0f && gpu[3] <= cpu[3] && ((gpu[3] == 0 && is(gpu, 160)) || colour <= 1))
        return kKeyLumaTolerance;
    // The blue GPU key takes the spill at the exact luma, the CPU at its
    // integer part: they differ only on the ramps of the spill curve.
    if (k.SpillAt(Y) != k.SpillAt(std::floor(Y))) return kSpillAtExactLuma;
    return kUnexplained;
}

struct Match {
    std::size_t count[kDifferences] = {};
    std::size_t total = 0;
    std::size_t alphaWithin8 = 0, gpuClear = 0, cpuClear = 0;  // alpha within 8 steps; alpha 0
    double alphaDiff = 0;                                      // sum of |alpha difference|
    double Fraction() const { return static_cast<double>(count[kWithin1]) / static_cast<double>(total); }
};

Match Compare(const std::vector<uint8_t>& gpuHost, const std::vector<uint8_t>& cpuEngine,
              const std::vector<uint8_t>& source, const KeyRules& rules) {
    const std::vector<uint8_t> gpu = Reversed(gpuHost);
    Match m;
    for (std::size_t i = 0; i < gpu.size(); i += 4) {
        ++m.total;
        const int da = std::abs(int(gpu[i + 3]) - int(cpuEngine[i + 3]));
        m.alphaDiff += da;
        m.alphaWithin8 += da <= 8;
        m.gpuClear += gpu[i + 3] == 0;
        m.cpuClear += cpuEngine[i + 3] == 0;
        ++m.count[Classify(&gpu[i], &cpuEngine[i], &source[i], rules)];
    }
    return m;
}

KeyRules RulesOf(const COMPOSE_GREEN_Param& p) {
    return {Luma(p.R1, p.G1, p.B1), 1.0f - static_cast<float>(p.nDespillGray2) * 0.01f};
}
KeyRules RulesOf(const COMPOSE_BLUE_Param& p) {
    KeyRules k{Luma(p.R1, p.G1, p.B1), 1.0f - static_cast<float>(p.nDespill) * 0.01f};
    k.spill = p.nSpillSkin;
    k.spillBlack = p.nSpillBlack;
    k.spillEnd = static_cast<float>(255 - p.nSpillWhite);
    return k;
}

// The frame keyed on the GPU and by the CPU driver, 8 bits.
template <class MakeBlock, class Entry, class Cpu>
Match KeyBoth(CUDA_BUFFER_Param& b, const ScreenFrameSpec& spec, MakeBlock makeBlock, Entry entry, Cpu cpu, int plate) {
    const int W = spec.width, H = spec.height;
    std::vector<uint8_t> hostSrc = HostFrame8(spec), hostDst(hostSrc.size(), 0);
    int32_t lines[2] = {W, W};
    auto g = makeBlock(hostSrc.data(), hostDst.data(), W, H, plate);
    EXPECT_EQ(entry(&g, lines, 0, &b, nullptr, false), 0);
    const std::vector<uint8_t> source = MakeScreenFrame8(spec);
    std::vector<uint8_t> cpuSrc = source, cpuDst(cpuSrc.size(), 0);
    auto c = makeBlock(cpuSrc.data(), cpuDst.data(), W, H, plate);
    COMPOSE_Options opts{};
    EXPECT_EQ(cpu(&c, &opts, 0), 0);
    return Compare(hostDst, cpuDst, source, RulesOf(g));
}

int GreenCpu(COMPOSE_GREEN_Param* p, COMPOSE_Options* o, int r) { return QUENDREL_MakeMaskGreenBack32bit(p, o, r); }
int BlueCpu(COMPOSE_BLUE_Param* p, COMPOSE_Options* o, int r) { return QUENDREL_MakeMaskBlueBack32bit(p, o, r); }

// Plate off, the frame matches the CPU driver within one step almost
// everywhere, and every other pixel lies on one of the GPU's own rules.
TEST_F(GpuFrame, GreenFrameMatchesTheCpuDriver) {
    const ScreenFrameSpec spec = GreenScreenSpec(kFrameW, kFrameH);
    CUDA_BUFFER_Param& b = Buffers(spec.width, spec.height, false);
    const Match m = KeyBoth(b, spec, GreenBlock, QUENDREL_MakeMaskGreenBack32bit_for_CUDA, GreenCpu, kNoPlate);
    EXPECT_GE(m.Fraction(), 0.999);
    EXPECT_EQ(m.count[kUnexplained], 0u);
}

// Blue, keyed with the screen's own colour as the green frame is, matches as
// closely; with the spill on, the pixels on the spill curve's ramps differ as
// well. A key colour darker than the screen (G 60 for 70) puts most of the
// screen within a step of the key luma, just where the GPU's rules differ:
// measured at full HD, 97.7 % of the pixels are then within one step, 0.6 %
// are faint screen shadows the GPU paints black and 1.6 % lie within 1 below
// the key luma (96.5 %, 0.7 % and 2.8 % with the spill on) - and still every
// pixel is explained.
TEST_F(GpuFrame, BlueFrameMatchesTheCpuDriver) {
    const ScreenFrameSpec spec = BlueScreenSpec(kFrameW, kFrameH);
    CUDA_BUFFER_Param& b = Buffers(spec.width, spec.height, false);
    struct Case {
        uint8_t keyG;
        uint16_t spill;
        double within1;
    };
    for (const Case c : {Case{70, 0, 0.999}, Case{70, 20, 0.999}, Case{60, 0, 0.97}, Case{60, 20, 0.96}}) {
        auto block = [c](void* s, void* d, int w, int h, int plate) {
            COMPOSE_BLUE_Param p = BlueBlock(s, d, w, h, plate);
            p.G1 = c.keyG;
            p.nSpillSkin = c.spill;
            return p;
        };
        const Match m = KeyBoth(b, spec, block, QUENDREL_MakeMaskBlueBack32bit_for_CUDA, BlueCpu, kNoPlate);
        EXPECT_GE(m.Fraction(), c.within1) << int{c.keyG} << " " << c.spill;
        EXPECT_EQ(m.count[kUnexplained], 0u) << int{c.keyG} << " " << c.spill;
    }
}

// With the plate the two keys differ by design: the GPU plate is built from
// the pre-blurred frame, blurred by a Gaussian and enlarged bilinearly, and
// keyed with the bands 5 and 20 at the plate's own luma; the CPU keys with
// bands 10 and 25 at the plate luma + 1.5, which leaves most of the screen at
// an alpha of a step or two where the GPU clears it. Measured on this frame:
// a third of the pixels differ by more than one step in some channel (mostly
// the colour of transparent or nearly transparent screen), while the alphas
// stay within 8 steps on 99.7 % of the pixels, 0.9 steps apart on average.
TEST_F(GpuFrame, GreenFrameWithThePlateAgainstTheCpuDriver) {
    const ScreenFrameSpec spec = GreenScreenSpec(kFrameW, kFrameH);
    CUDA_BUFFER_Param& b = Buffers(spec.width, spec.height, false);
    const Match m = KeyBoth(b, spec, GreenBlock, QUENDREL_MakeMaskGreenBack32bit_for_CUDA, GreenCpu, kPlate);
    EXPECT_GE(m.Fraction(), 0.6);
    EXPECT_GE(static_cast<double>(m.alphaWithin8) / static_cast<double>(m.total), 0.99);
    EXPECT_LE(m.alphaDiff / static_cast<double>(m.total), 1.5);
    EXPECT_GT(m.gpuClear, m.cpuClear);
}

// The blue plate keys differ further: the GPU extracts its plate in the
// green plate's hue wedge, takes the boundary normals and the key luma from
// each plate pixel and its spill from the exact luma. Measured: alphas within
// 8 steps on 84 % of the pixels, 4 steps apart on average, the GPU clearing
// twice as many screen pixels.
TEST_F(GpuFrame, BlueFrameWithThePlateAgainstTheCpuDriver) {
    const ScreenFrameSpec spec = BlueScreenSpec(kFrameW, kFrameH);
    CUDA_BUFFER_Param& b = Buffers(spec.width, spec.height, false);
    const Match m = KeyBoth(b, spec, BlueBlock, QUENDREL_MakeMaskBlueBack32bit_for_CUDA, BlueCpu, kPlate);
    EXPECT_GE(static_cast<double>(m.alphaWithin8) / static_cast<double>(m.total), 0.75);
    EXPECT_LE(m.alphaDiff / static_cast<double>(m.total), 6.0);
    EXPECT_GT(m.gpuClear, m.cpuClear);
}

}  // namespace
