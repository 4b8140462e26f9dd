// The engine built over heap scratch memory, as the EDIUS filter carries it:
// no host, out of memory reported as result 3, and frames keyed on several
// threads at once.
#include "EngineScratch.h"
#include "FailingNew.h"
#include "KeyDriver.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

static_assert(std::is_same_v<EngineTemp<uint8_t>, TempBYTE> && std::is_same_v<EngineTemp<uint16_t>, TempWORD>);

TEST(HeapTempTest, TakesAndReleases) {
    TempBYTE b;
    EXPECT_EQ(b.Take(0), nullptr);
    EXPECT_EQ(b.Size(), 0u);
    uint8_t* p = b.Take(300);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b.Data(), p);
    EXPECT_EQ(b.Size(), 300u);
    p[0] = p[299] = 7;  // the whole count is usable
    TempWORD w;
    ASSERT_NE(w.Take(5), nullptr);
    w.Data()[4] = 65535;
    EXPECT_EQ(w.Size(), 5u);
    b.Release();
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Size(), 0u);
    b.Release();  // releasing twice is harmless
}

constexpr int kW = 48, kH = 30;

// Every pass on: plate key with pre-blur, fields, contraction, mask blur.
COMPOSE_GREEN_Param Everything(std::vector<uint8_t>& src, std::vector<uint8_t>& dst) {
    COMPOSE_GREEN_Param p{};
    p.pOrg = src.data();
    p.pDst = dst.data();
    p.nW = kW;
    p.nH = kH;
    p.R1 = p.R2 = 45, p.G1 = p.G2 = 190, p.B1 = p.B2 = 75;
    p.nBGRange1 = 10, p.nShadow1 = 80, p.nHueSkin1 = 140, p.nHueBlue1 = 290, p.nDespillGray1 = 10;
    p.nDespillHueSkin1 = p.nDespillHueBlue1 = 20;
    p.nChromaBlur = 2;
    p.nContractMask = 3, p.nContractThreshold = 20;
    p.bDeleteIrregular = 1;
    p.nMaskBlurRadius = 3, p.nMaskBlurValue = 60;
    return p;
}

struct Keyed {
    int result;
    std::vector<uint8_t> dst;
    bool failed = false;  // the armed allocation failure happened
};
// failAt > 0: the failAt-th allocation of the driver call fails.
Keyed KeyFrame(uint32_t seed, int failAt = 0) {
    ScreenFrameSpec spec = GreenScreenSpec(kW, kH);
    spec.seed = seed;
    Keyed k{0, {}};
    std::vector<uint8_t> src = MakeScreenFrame8(spec);
    k.dst.assign(src.size(), 0x5A);
    COMPOSE_GREEN_Param p = Everything(src, k.dst);
    COMPOSE_Options fields{1};
    if (failAt > 0) failing_new::FailNth(failAt);
    k.result = QUENDREL_MakeMaskGreenBack32bit(&p, &fields, 0);
    if (failAt > 0) {
        k.failed = failing_new::Fired();
        failing_new::Disarm();
    }
    return k;
}

TEST(HeapEngineTest, KeysWithoutAHost) {
    const Keyed k = KeyFrame(1);
    EXPECT_EQ(k.result, MakeMask_Done);
    EXPECT_NE(k.dst, std::vector<uint8_t>(k.dst.size(), 0x5A));
}

TEST(HeapEngineTest, EveryAllocationFailureIsOutOfMemory) {
    const Keyed clean = KeyFrame(1);
    // Fail each allocation in turn, until a call goes through untouched.
    for (int n = 1;; ++n) {
        const Keyed k = KeyFrame(1, n);
        if (!k.failed) {
            EXPECT_EQ(k.result, MakeMask_Done);
            EXPECT_EQ(k.dst, clean.dst);
            EXPECT_GT(n, 5);  // the frame took scratch memory on the way
            break;
        }
        ASSERT_EQ(k.result, MakeMask_OutOfMemory) << "allocation " << n;
    }
}

TEST(HeapEngineTest, ScratchImageBeyondFourGigabytesIsOutOfMemory) {
    std::vector<uint8_t> src(16, 9), dst(16, 0xEE);
    COMPOSE_GREEN_Param p = Everything(src, dst);
    p.nW = p.nH = 65535;
    p.bDeleteIrregular = 0;
    COMPOSE_Options frame{0};
    EXPECT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &frame, 0), MakeMask_OutOfMemory);
    EXPECT_EQ(src, std::vector<uint8_t>(16, 9));
}

TEST(HeapEngineTest, FramesKeyedOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 4, kRounds = 3;
    std::vector<Keyed> serial;
    for (int t = 0; t < kThreads; ++t) serial.push_back(KeyFrame(static_cast<uint32_t>(t + 1)));
    std::vector<std::vector<Keyed>> parallel(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &parallel] {
            for (int r = 0; r < kRounds; ++r) parallel[t].push_back(KeyFrame(static_cast<uint32_t>(t + 1)));
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        for (const Keyed& k : parallel[t]) {
            EXPECT_EQ(k.result, serial[t].result);
            EXPECT_EQ(k.dst, serial[t].dst) << "thread " << t;
        }
}

}  // namespace
