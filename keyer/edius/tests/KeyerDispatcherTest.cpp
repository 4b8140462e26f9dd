// The key dispatcher: the block it fills, the finishing steps, and the choice
// between a fake GPU library and the CPU key.
#include "KeyerDispatcher.h"
#include "KeyerTestJob.h"
#include "win_standin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {

// ---- a fake device library: every call counted, every answer set by the test ----
struct FakeDevice {
    // Each answer field is what the matching fake writes or returns, so a test sets a device's
    // behaviour by storing into these before the dispatcher calls. The call counters only ever
    // rise. Atomics let the four-thread test share one device.
    std::atomic<int> readyResult{0}, readyStatus{0};
    std::atomic<int> memoryResult{0}, memoryStatus{0};
    std::atomic<int> initResult{0}, keyResult{0}, finalResult{0};
    // Only FakeMemory, FakeInit, FakeFinal and FakeKey are counted; FakeReady leaves no trace.
    std::atomic<int> memoryCalls{0}, initCalls{0}, keyCalls{0}, finalCalls{0};
    // inFlight rises in FakeInit and falls in FakeFinal, so it counts buffer sets not yet
    // finalized; maxInFlight keeps the largest count seen, and 1 means no two frames overlapped on
    // the device.
    std::atomic<int> inFlight{0}, maxInFlight{0};
    // Stays true only while every init and key call sees packed rows (-1 on both sides), a buffer
    // block with no device pointer yet and a context of -1.0.
    std::atomic<bool> sawArgb{true};
};
// The fakes are plain function pointers with no context argument, so they reach the test's device
// through this global; it is null outside a fixture's SetUp and TearDown, and any fake called then
// would dereference null.
FakeDevice* g_device = nullptr;

std::int32_t FakeReady(std::int32_t* status) {
    *status = g_device->readyStatus;
    return g_device->readyResult;
}
std::int32_t FakeMemory(std::int32_t* status) {
    ++g_device->memoryCalls;
    *status = g_device->memoryStatus;
    return g_device->memoryResult;
}
// Counts the init even when initResult reports a failure, so a failed init still needs a FakeFinal
// to bring inFlight back to 0.
std::int32_t FakeInit(edius_gpu::CUDA_BUFFER_Param* b) {
    ++g_device->initCalls;
    // A buffer block that arrives with row lengths set or a device pointer already filled means
    // the dispatcher did not hand over a fresh block for a packed frame.
    if (b->nNextLineIn != -1 || b->nNextLineOut != -1 || b->pOrg_device) g_device->sawArgb = false;
    const int now = ++g_device->inFlight;
    int seen = g_device->maxInFlight;
    // On failure compare_exchange_weak reloads `seen`; the loop stops once the swap succeeds or
    // another thread has already stored a maximum at least as large. Example: two threads reach
    // now = 1 and now = 2; whichever order they run in, maxInFlight ends at 2.
    while (now > seen && !g_device->maxInFlight.compare_exchange_weak(seen, now)) {
    }
    return g_device->initResult;
}
std::int32_t FakeFinal(edius_gpu::CUDA_BUFFER_Param*) {
    ++g_device->finalCalls;
    // Decrements whatever finalResult says, so a failing finalize still counts as releasing the
    // buffers.
    --g_device->inFlight;
    return g_device->finalResult;
}
// The "GPU key": the frame as it came (A, R, G, B), its alpha byte set to 77.
std::int32_t FakeKey(COMPOSE_GREEN_Param* block, std::int32_t rows[2], std::int32_t, edius_gpu::CUDA_BUFFER_Param*,
                     double* context) {
    ++g_device->keyCalls;
    // Dereferences `context`, so the dispatcher must always pass one; rows of -1 mean packed host
    // rows.
    if (rows[0] != -1 || rows[1] != -1 || *context != -1.0) g_device->sawArgb = false;
    // Takes the size from the block alone, which holds only for packed rows of nW pixels.
    const std::size_t n = std::size_t{block->nW} * block->nH * 4;
    for (std::size_t i = 0; i < n; i += 4) {
        // Byte 0 is alpha in the device's A, R, G, B order; the dispatcher must turn it back into
        // the host's last byte, which is where the tests then look for 77.
        block->pDst[i] = 77;
        for (int c = 1; c < 4; ++c) block->pDst[i + c] = block->pOrg[i + c];
    }
    // Widens the window between init and final so that frames from other threads would overlap,
    // and raise maxInFlight, if the dispatcher did not serialize them.
    std::this_thread::yield();
    return g_device->keyResult;
}
const edius_gpu::Library kFakeLibrary{&FakeReady, &FakeMemory, &FakeInit, &FakeFinal, &FakeKey};

KeyerJob Job(const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, int w, int h) {
    // The key colour 40, 200, 60 is what SettingsMapOntoTheKeyBlock reads back as R, G and B.
    return TestJob(src, dst, w, h, 40, 200, 60);
}

// A tiny frame of distinct pixels, alpha 255.
std::vector<std::uint8_t> Frame(int w, int h) {
    std::vector<std::uint8_t> f(std::size_t(w) * h * 4);
    // Alpha sits at byte 3 of each host pixel; the other bytes come from i * 37 + 11 cut to 8
    // bits, e.g. bytes 0, 1, 2 are 11, 48, 85 and byte 7 is 270 → 14.
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(i * 37 + 11);
    return f;
}

class DispatcherWithDevice : public ::testing::Test {
protected:
    void SetUp() override {
        g_device = &device;
        // Clears message boxes left by earlier tests so that each test checks only the boxes its
        // own calls raised.
        qnwin::ClearMessageBoxes();
    }
    void TearDown() override { g_device = nullptr; }
    FakeDevice device;
};
}  // namespace

TEST(KeyerDispatcherBlock, SettingsMapOntoTheKeyBlock) {
    std::vector<std::uint8_t> none;
    KeyerJob j = Job(none, none, 1920, 1080);
    j.nScreenGain = 33;   // 33 × 30 / 100 = 9.9 → 10
    j.nShadow = 57;
    j.nHueSkin = -50;     // 120
    j.nHueBlue = 50;      // 330
    j.nDespillGray = 20;
    j.nDespillSkin = 21;  // 10.5 → 11
    j.nDespillBlue = 100; // 50
    j.bDeBlocking = true;
    j.nDeBlockValue = 7;
    j.bEdgeContract = false;
    j.nContractMask = 4;
    j.bEdgeBlur = true;
    j.nMaskBlurRadius = 9;
    j.nMaskBlurValue = 50;
    j.bSmoothBG = true;
    const COMPOSE_GREEN_Param b = KeyerDispatcher::FillBlock(j);
    EXPECT_EQ(b.nW, 1920);
    EXPECT_EQ(b.nH, 1080);
    EXPECT_EQ(b.R1, 40);
    EXPECT_EQ(b.R2, 40);
    EXPECT_EQ(b.G2, 200);
    EXPECT_EQ(b.B1, 60);
    EXPECT_EQ(b.nBGRange1, 10);
    EXPECT_EQ(b.nBGRange2, 10);
    EXPECT_EQ(b.nShadow1, 57);
    EXPECT_EQ(b.nHueSkin1, 120);
    EXPECT_EQ(b.nHueBlue2, 330);
    EXPECT_EQ(b.nDespillGray1, 20);
    EXPECT_EQ(b.nDespillHueSkin1, 11);
    EXPECT_EQ(b.nDespillHueBlue2, 50);
    // The deblocking value reaches nChromaBlur because bDeBlocking is on.
    EXPECT_EQ(b.nChromaBlur, 7);
    EXPECT_EQ(b.nContractMask, 0);  // edge contraction off
    EXPECT_EQ(b.nContractThreshold, 0);
    // bSmoothBG on turns on the block's background plate flag.
    EXPECT_EQ(b.bDeleteIrregular, 1);
    EXPECT_EQ(b.nMaskBlurRadius, 9);
    EXPECT_EQ(b.nMaskBlurValue, 50);
    EXPECT_EQ(b.nMaskBlurThreshold, 0);
    EXPECT_EQ(b.nParamHigh, 0);
    EXPECT_EQ(b.pReserved, nullptr);
    j.nHueSkin = 0;  // 145.5 → 145
    j.nHueBlue = 0;  // 290.5 → 290
    EXPECT_EQ(KeyerDispatcher::FillBlock(j).nHueSkin1, 145);
    EXPECT_EQ(KeyerDispatcher::FillBlock(j).nHueBlue1, 290);
}

// A stored setting outside its dialog range: the conversion's value, brought to
// the nearest the key takes (a hue 120..170 and 250..330, a range 0..30, a
// despill hue 0..50, the rest 0..100, a threshold 0..255); a size beyond the
// frame to its larger side (radii) or twice that (passes), never below the
// dialog's maximum.
TEST(KeyerDispatcherBlock, SettingsOutOfRangeGiveTheNearestValueTheKeyTakes) {
    using F = std::uint16_t COMPOSE_GREEN_Param::*;
    // A member pointer to any 16-bit block field lets a single loop check a different field for
    // each case.
    struct Case {
        const char* name;
        int w, h;
        void (*set)(KeyerJob&);
        F field;
        int expected;
    };
    // Frame sizes set the size limits: at 1920 × 1080 radii stop at 1920 and contraction passes at
    // 3840. At 4 × 2 those limits would be 4 and 8, so the dialog maxima of 10 and 100 apply
    // instead.
    const Case cases[] = {
        {"Screen Gain 101: 30.8", 1920, 1080, [](KeyerJob& j) { j.nScreenGain = 101; }, &COMPOSE_GREEN_Param::nBGRange1, 30},
        {"Screen Gain 102: 31.1", 1920, 1080, [](KeyerJob& j) { j.nScreenGain = 102; }, &COMPOSE_GREEN_Param::nBGRange2, 30},
        {"Screen Gain -10: -2.5", 1920, 1080, [](KeyerJob& j) { j.nScreenGain = -10; }, &COMPOSE_GREEN_Param::nBGRange1, 0},
        {"Shadow 101", 1920, 1080, [](KeyerJob& j) { j.nShadow = 101; }, &COMPOSE_GREEN_Param::nShadow1, 100},
        {"Shadow -2: -1.5", 1920, 1080, [](KeyerJob& j) { j.nShadow = -2; }, &COMPOSE_GREEN_Param::nShadow2, 0},
        {"skin hue 51: 171", 1920, 1080, [](KeyerJob& j) { j.nHueSkin = 51; }, &COMPOSE_GREEN_Param::nHueSkin1, 170},
        {"skin hue at the int limit", 1920, 1080, [](KeyerJob& j) { j.nHueSkin = INT32_MAX; }, &COMPOSE_GREEN_Param::nHueSkin2, 170},
        {"blue hue 51: 331.3", 1920, 1080, [](KeyerJob& j) { j.nHueBlue = 51; }, &COMPOSE_GREEN_Param::nHueBlue1, 330},
        {"blue hue -52: 248.9", 1920, 1080, [](KeyerJob& j) { j.nHueBlue = -52; }, &COMPOSE_GREEN_Param::nHueBlue2, 250},
        {"despill grey 150", 1920, 1080, [](KeyerJob& j) { j.nDespillGray = 150; }, &COMPOSE_GREEN_Param::nDespillGray1, 100},
        {"despill skin 101: 51", 1920, 1080, [](KeyerJob& j) { j.nDespillSkin = 101; }, &COMPOSE_GREEN_Param::nDespillHueSkin1, 50},
        {"despill blue -5: -2", 1920, 1080, [](KeyerJob& j) { j.nDespillBlue = -5; }, &COMPOSE_GREEN_Param::nDespillHueBlue2, 0},
        {"DeBlock Value 70000", 1920, 1080, [](KeyerJob& j) { j.bDeBlocking = true, j.nDeBlockValue = 70000; }, &COMPOSE_GREEN_Param::nChromaBlur, 1920},
        {"DeBlock Value -5: -4", 1920, 1080, [](KeyerJob& j) { j.bDeBlocking = true, j.nDeBlockValue = -5; }, &COMPOSE_GREEN_Param::nChromaBlur, 0},
        {"DeBlock Value 11, small frame", 4, 2, [](KeyerJob& j) { j.bDeBlocking = true, j.nDeBlockValue = 11; }, &COMPOSE_GREEN_Param::nChromaBlur, 10},
        {"Contract Mask 100000", 1920, 1080, [](KeyerJob& j) { j.bEdgeContract = true, j.nContractMask = 100000; }, &COMPOSE_GREEN_Param::nContractMask, 3840},
        {"Contract Mask 1000, small frame", 4, 2, [](KeyerJob& j) { j.bEdgeContract = true, j.nContractMask = 1000; }, &COMPOSE_GREEN_Param::nContractMask, 10},
        {"Contract Threshold 300", 1920, 1080, [](KeyerJob& j) { j.bEdgeContract = true, j.nContractThreshold = 300; }, &COMPOSE_GREEN_Param::nContractThreshold, 255},
        {"Contract Threshold -4: -3.5", 1920, 1080, [](KeyerJob& j) { j.bEdgeContract = true, j.nContractThreshold = -4; }, &COMPOSE_GREEN_Param::nContractThreshold, 0},
        {"Mask Blur Radius 70000", 1920, 1080, [](KeyerJob& j) { j.bEdgeBlur = true, j.nMaskBlurRadius = 70000; }, &COMPOSE_GREEN_Param::nMaskBlurRadius, 1920},
        {"Mask Blur Radius 150, small frame", 4, 2, [](KeyerJob& j) { j.bEdgeBlur = true, j.nMaskBlurRadius = 150; }, &COMPOSE_GREEN_Param::nMaskBlurRadius, 100},
        {"Mask Blur Value 101", 1920, 1080, [](KeyerJob& j) { j.bEdgeBlur = true, j.nMaskBlurValue = 101; }, &COMPOSE_GREEN_Param::nMaskBlurValue, 100},
    };
    std::vector<std::uint8_t> none;
    for (const Case& c : cases) {
        KeyerJob j = Job(none, none, c.w, c.h);
        // Each captureless lambda in the table converts to the plain function pointer `set`.
        c.set(j);
        EXPECT_EQ(KeyerDispatcher::FillBlock(j).*c.field, c.expected) << c.name;
    }
}

TEST(KeyerDispatcherFinish, SourceAlphaMergeClipAndMatte) {
    // The source alpha: 0 restores the source pixel, else the smaller alpha.
    const std::vector<std::uint8_t> src = {1, 2, 3, 0, 4, 5, 6, 90, 7, 8, 9, 255};
    std::vector<std::uint8_t> dst = {9, 9, 9, 200, 9, 9, 9, 200, 9, 9, 9, 30};
    // Traced: pixel 0 has source alpha 0 and becomes the source pixel 1, 2, 3, 0; pixel 1 keeps
    // its colour with min(200, 90) = 90; pixel 2 keeps min(30, 255) = 30.
    MergeSourceAlpha(src.data(), dst.data(), 3);
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{1, 2, 3, 0, 9, 9, 9, 90, 9, 9, 9, 30}));

    struct Case {
        int black, white;
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {0, 100, {0, 1, 128, 254, 255}, {0, 1, 128, 254, 255}},       // no clip
        {50, 50, {128, 129, 130, 255}, {0, 0, 255, 255}},             // lo = hi = 128, lo becomes 129
        {20, 80, {51, 52, 100, 203, 204}, {0, 1, 81, 253, 255}},      // 51..204 spread over 0..255
        {90, 10, {0, 229, 230, 231, 255}, {0, 0, 0, 255, 255}},       // black above white: up to lo 0, the rest 255
        {1, 100, {2, 3, 4, 254}, {0, 0, 1, 253}},                     // one percent is enough to clip
        // Stored percentages far out of range, by the same rule: lo far above every alpha,
        // hi far below every alpha.
        {INT32_MAX, 100, {0, 128, 255}, {0, 0, 0}},
        {0, INT32_MIN, {0, 1, 255}, {0, 255, 255}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> px;
        for (int a : c.in) px.insert(px.end(), {0, 0, 0, static_cast<std::uint8_t>(a)});
        // The count passed is in pixels, and only byte 3 of each pixel is rewritten.
        ClipAlpha(px.data(), c.in.size(), c.black, c.white);
        std::vector<int> out;
        for (std::size_t i = 0; i < c.in.size(); ++i) out.push_back(px[4 * i + 3]);
        EXPECT_EQ(out, c.out) << c.black << "/" << c.white;
    }

    std::vector<std::uint8_t> m = {10, 20, 30, 0, 10, 20, 30, 129};
    // Each pixel's alpha is copied into its three colour bytes and the alpha set to 255: alpha 0
    // gives black and alpha 129 gives grey 129.
    ShowMatte(m.data(), 2);
    EXPECT_EQ(m, (std::vector<std::uint8_t>{0, 0, 0, 255, 129, 129, 129, 255}));
}

TEST_F(DispatcherWithDevice, AKeyColourOfAtMostOneIsCopiedOnTheCpu) {
    KeyerDispatcher d(kFakeLibrary);
    d.Init();
    ASSERT_TRUE(d.CudaReady());
    std::vector<std::uint8_t> src = Frame(6, 2), dst(src.size());
    src[3] = 0;
    KeyerJob j = Job(src, dst, 6, 2);
    // A key colour whose channels are all at most one never reaches the device (initCalls stays
    // 0); the frame comes out with its source alpha untouched.
    j.R = j.G = j.B = 1;
    j.nView = 1;
    ASSERT_TRUE(d.MakeMask(j));
    EXPECT_EQ(device.initCalls, 0);
    std::vector<std::uint8_t> expected = src;
    // Twelve pixels: the 6 × 2 frame in the matte view (nView 1), with pixel 0 black because its
    // source alpha was cleared.
    ShowMatte(expected.data(), 12);
    EXPECT_EQ(dst, expected);
}

TEST_F(DispatcherWithDevice, TheGpuKeysWhenReadyAndLeavesNothingOnTheDevice) {
    KeyerDispatcher d(kFakeLibrary);
    // Init reports 1 for a ready device and can be called again without harm.
    EXPECT_EQ(d.Init(), 1);
    EXPECT_EQ(d.Init(), 1);  // a second filter object: no effect
    std::vector<std::uint8_t> src = Frame(6, 2), dst(src.size());
    ASSERT_TRUE(d.MakeMask(Job(src, dst, 6, 2)));
    EXPECT_EQ(device.keyCalls, 1);
    EXPECT_EQ(device.finalCalls, 1);
    // One frame gave one key call and one finalize, each with packed rows, so the device holds no
    // buffers afterwards.
    EXPECT_TRUE(device.sawArgb);
    for (std::size_t i = 0; i < dst.size(); i += 4) {
        EXPECT_EQ(dst[i], src[i]);  // bytes back in B, G, R, A order
        EXPECT_EQ(dst[i + 2], src[i + 2]);
        EXPECT_EQ(dst[i + 3], 77);
    }
    EXPECT_TRUE(d.CudaReady());
    EXPECT_TRUE(qnwin::MessageBoxes().empty());
}

TEST_F(DispatcherWithDevice, ShortDeviceMemoryKeysThisFrameOnTheCpuAndKeepsTheGpu) {
    KeyerDispatcher d(kFakeLibrary);
    d.Init();
    // A short-memory status skips the GPU for this frame only: no init, and the device stays
    // chosen for the next frame, which does key there.
    device.memoryStatus = edius_gpu::kMemoryShort;
    std::vector<std::uint8_t> src = Frame(6, 2), dst(src.size());
    KeyerJob j = Job(src, dst, 6, 2);
    j.nView = 2;  // the CPU's Source copy, so that the CPU frame is plain to see
    ASSERT_TRUE(d.MakeMask(j));
    EXPECT_EQ(device.initCalls, 0);
    EXPECT_EQ(dst, src);
    EXPECT_TRUE(d.CudaReady());
    device.memoryStatus = edius_gpu::kMemoryEnough;
    ASSERT_TRUE(d.MakeMask(j));
    EXPECT_EQ(device.keyCalls, 1);
}

TEST_F(DispatcherWithDevice, AnyGpuFailureKeysTheFrameOnTheCpuAndSwitchesTheGpuOff) {
    enum class Fault { Query, Status, Init, Key, Final };
    // Each fault gets a fresh FakeDevice so that counts and inFlight start at zero; g_device is
    // pointed back at the fixture's device after the loop.
    for (Fault fault : {Fault::Query, Fault::Status, Fault::Init, Fault::Key, Fault::Final}) {
        FakeDevice fresh;
        g_device = &fresh;
        KeyerDispatcher d(kFakeLibrary);
        d.Init();
        switch (fault) {
            case Fault::Query: fresh.memoryResult = 6; break;
            case Fault::Status: fresh.memoryStatus = 2; break;
            case Fault::Init: fresh.initResult = 5; break;
            case Fault::Key: fresh.keyResult = 5; break;
            case Fault::Final: fresh.finalResult = 5; break;
        }
        std::vector<std::uint8_t> src = Frame(6, 2), dst(src.size());
        KeyerJob j = Job(src, dst, 6, 2);
        j.nView = 2;
        ASSERT_TRUE(d.MakeMask(j));
        const int f = static_cast<int>(fault);
        if (fault == Fault::Final)
            EXPECT_EQ(dst[3], 77) << f;  // the frame keeps its GPU result
        else
            EXPECT_EQ(dst, src) << f;  // keyed on the CPU
        EXPECT_FALSE(d.CudaReady()) << f;
        // For the init fault this holds only if the dispatcher still finalizes after a failed
        // init; for the query and status faults init never ran.
        EXPECT_EQ(fresh.inFlight, 0) << f << ": device buffers left behind";
        const int keys = fresh.keyCalls;
        ASSERT_TRUE(d.MakeMask(j));
        // Once switched off, the dispatcher keys later frames on the CPU without asking the device
        // again.
        EXPECT_EQ(fresh.keyCalls, keys) << f << ": the GPU is not asked again";
        EXPECT_TRUE(qnwin::MessageBoxes().empty()) << f << ": GPU failures are silent";
    }
    g_device = &device;
}

TEST_F(DispatcherWithDevice, WithoutADeviceTheGpuIsNeverChosen) {
    // A ready status of 2 from the library leaves the GPU unchosen, as does a dispatcher built
    // without a library.
    device.readyStatus = 2;
    KeyerDispatcher d(kFakeLibrary);
    d.Init();
    EXPECT_FALSE(d.CudaReady());
    KeyerDispatcher none;  // the library of a build without a GPU
    none.Init();
    EXPECT_FALSE(none.CudaReady());
}

TEST_F(DispatcherWithDevice, FourThreadsShareOneDeviceOneFrameAtATime) {
    KeyerDispatcher d(kFakeLibrary);
    d.Init();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> src = Frame(8, 4), dst(src.size());
            KeyerJob j = Job(src, dst, 8, 4);
            // Threads 0 and 2 use the GPU, 20 frames each, giving the 40 key calls; maxInFlight 1
            // shows every init-to-final span ran alone.
            j.bGpuOn = t % 2 == 0;  // half the frames take the CPU without the lock
            j.nView = 2;
            for (int n = 0; n < 20; ++n)
                if (!d.MakeMask(j)) ++failures;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(device.maxInFlight, 1);
    EXPECT_EQ(device.keyCalls, 40);
}
