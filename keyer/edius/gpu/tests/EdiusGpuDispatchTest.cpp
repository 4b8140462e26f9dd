// The filter's key dispatcher on its GPU library and the emulated device:
// every device call that fails, whichever it is, gives the CPU frame, turns
// the GPU off and leaves no device memory behind.
#include "CudaTestSupport.h"
#include "KeyerDispatcher.h"
#include "KeyerTestJob.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

KeyerJob Job(const Pixels& src, Pixels& dst, int w, int h, bool plate) {
    KeyerJob j = TestJob(src, dst, w, h, 45, 190, 75);
    j.bSmoothBG = plate;
    j.bDeBlocking = true;
    j.nDeBlockValue = 2;
    j.bEdgeContract = true;
    j.nContractMask = 2;
    j.nContractThreshold = 10;
    j.bEdgeBlur = true;
    j.nMaskBlurRadius = 3;
    j.nMaskBlurValue = 60;
    j.nDespillGray = 60;
    j.nDespillSkin = 40;
    j.nDespillBlue = 40;
    return j;
}

// A key of one frame on a dispatcher of its own; `gpu` false keys on the CPU.
Pixels Key(const Pixels& src, int w, int h, bool plate, bool gpu, KeyerDispatcher& d) {
    Pixels dst(src.size(), 0xEE);
    KeyerJob j = Job(src, dst, w, h, plate);
    j.bGpuOn = gpu;
    EXPECT_TRUE(d.MakeMask(j));
    return dst;
}

using Call = qn_cuda::Call;
const Call kKinds[] = {Call::MemGetInfo, Call::DeviceCount, Call::Malloc,        Call::Free,
                       Call::Memset,     Call::Memcpy,      Call::MallocArray,   Call::FreeArray,
                       Call::MemcpyToArray, Call::MemcpyToSymbol, Call::BindTexture, Call::UnbindTexture,
                       Call::Launch,     Call::Synchronize};

using EdiusGpuDispatch = SimulatedDevice;

TEST_F(EdiusGpuDispatch, AFailedDownloadGivesTheCpuFrame) {
    const int w = 20, h = 5;  // padded rows: the download goes through the staging buffer
    const Pixels src = MakeScreenFrame8(GreenScreenSpec(w, h));
    KeyerDispatcher cpu(edius_gpu::NoDevice());
    cpu.Init();
    const Pixels expected = Key(src, w, h, false, false, cpu);
    for (Call kind : {Call::Memcpy, Call::Launch}) {
        KeyerDispatcher d(edius_gpu::DeviceLibrary());
        d.Init();
        ASSERT_TRUE(d.CudaReady());
        // The last copy and the last launch of a frame are the download's.
        qn_cuda::ResetDevice();
        qn_cuda::SetDevice({1, kTotal, kTotal});
        Key(src, w, h, false, true, d);
        const std::size_t last = qn_cuda::CallCount(kind);
        KeyerDispatcher d2(edius_gpu::DeviceLibrary());
        d2.Init();
        qn_cuda::FailNthCall(kind, static_cast<int>(last));
        EXPECT_TRUE(Key(src, w, h, false, true, d2) == expected) << qn_cuda::CallName(kind);
        EXPECT_FALSE(d2.CudaReady());
        EXPECT_EQ(qn_cuda::LiveAllocations(), 0u);
    }
}

// Every call of every kind that a GPU frame makes, failed in turn.
TEST_F(EdiusGpuDispatch, EachFailingDeviceCallGivesTheCpuFrameAndFreesEverything) {
    const int w = 20, h = 6;
    const Pixels src = MakeScreenFrame8(GreenScreenSpec(w, h));
    for (bool plate : {false, true}) {
        KeyerDispatcher cpu(edius_gpu::NoDevice());
        cpu.Init();
        const Pixels onCpu = Key(src, w, h, plate, false, cpu);

        KeyerDispatcher clean(edius_gpu::DeviceLibrary());
        clean.Init();
        qn_cuda::ResetDevice();
        qn_cuda::SetDevice({1, kTotal, kTotal});
        const Pixels onGpu = Key(src, w, h, plate, true, clean);
        ASSERT_TRUE(clean.CudaReady());
        ASSERT_NE(onGpu, onCpu) << "the two keys must differ for the test to tell them apart";
        std::size_t calls[static_cast<int>(Call::Count_)];
        for (Call kind : kKinds) calls[static_cast<int>(kind)] = qn_cuda::CallCount(kind);

        for (Call kind : kKinds) {
            const std::size_t n = calls[static_cast<int>(kind)];
            for (std::size_t i = 1; i <= n; ++i) {
                KeyerDispatcher d(edius_gpu::DeviceLibrary());
                d.Init();
                qn_cuda::ClearFailures();
                qn_cuda::FailNthCall(kind, static_cast<int>(i));
                const Pixels out = Key(src, w, h, plate, true, d);
                // Frees of the frame's own buffers come last: the frame is
                // keyed by then and keeps the GPU result.
                const std::size_t finalFrees = kind == Call::Free ? 4 : kind == Call::FreeArray ? 2 : 0;
                const bool keyed = i + finalFrees > n;
                const std::string what = std::string(qn_cuda::CallName(kind)) + " #" + std::to_string(i) +
                                         (plate ? " (plate)" : "");
                EXPECT_TRUE(out == (keyed ? onGpu : onCpu)) << what;
                EXPECT_FALSE(d.CudaReady()) << what;
                EXPECT_EQ(qn_cuda::LiveAllocations(), 0u) << what;
                const auto faults = qn_cuda::TakeFaults();
                EXPECT_TRUE(faults.empty()) << what << ": " << faults.front();
            }
        }
    }
}

// Frames keyed on several host threads at once share the one device one
// frame at a time: each comes out as it does alone.
TEST_F(EdiusGpuDispatch, FramesFromFourThreadsKeyAsAlone) {
    const int w = 36, h = 8;
    const Pixels src = MakeScreenFrame8(GreenScreenSpec(w, h));
    KeyerDispatcher d(edius_gpu::DeviceLibrary());
    d.Init();
    const Pixels alone = Key(src, w, h, true, true, d);
    std::vector<Pixels> out(4);
    std::vector<std::thread> threads;
    for (Pixels& o : out)
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) o = Key(src, w, h, true, true, d);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(d.CudaReady());
    for (const Pixels& o : out) EXPECT_TRUE(o == alone);
}

}  // namespace
