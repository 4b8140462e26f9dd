/*
 * Checks the CUDA front entries: the readiness query, the memory check, and CheckCudaParam, which
 * fits the device buffer block kept in the keyer's global data to each frame. Readiness tests
 * reshape the simulated device with SetDevice, FailNthCall and ThrowOnNthCall and read both the
 * return code and the status. BufferCheck keeps a locked host handle holding the global data and
 * an initialized 64 x 64 8-bit block, and counts device calls by kind around each check. The
 * expected codes are 0 on success, 1 on an unexpected exception, 2 for missing or unreadable data,
 * 3 on out of memory or a failed memory query, and 5 on a failed allocation.
 */
#include "AeHost.h"
#include "CudaFront.h"
#include "CudaTestSupport.h"
#include "KeyerGlobalData.h"
#include "QUENDREL_M_CUDA.h"
#include "afx_exceptions.h"

#include <stdexcept>

namespace {

using qn_cuda::Call;

class Readiness : public SimulatedDevice {};

TEST_F(Readiness, WithoutADeviceNothingIsReady) {
    qn_cuda::SetDevice({});
    CudaReadyStatus ready{};
    // The readiness query gives 0 even without a device; only the status tells the outcome.
    EXPECT_EQ(IsCudaReady(&ready), 0);
    EXPECT_EQ(ready, CUDA_READY_NO_DEVICE);
    CudaMemoryStatus memory{};
    // The memory query instead gives 1 when there is no device, and the status stays unknown.
    EXPECT_EQ(IsCudaGlobalMemorySufficient(&memory, false), 1);
    EXPECT_EQ(memory, CUDA_MEMORY_UNKNOWN);
}

TEST_F(Readiness, ADeviceIsReady) {
    CudaReadyStatus ready{};
    EXPECT_EQ(IsCudaReady(&ready), 0);
    EXPECT_EQ(ready, CUDA_READY);
}

TEST_F(Readiness, FreeMemoryMustExceedTheThresholdOfTheDepth) {
    struct Case {
        std::size_t free;
        bool is16;
        CudaMemoryStatus status;
    };
    // Free memory must strictly exceed the depth's threshold: 0xE000000 bytes at 8 bits and twice
    // that, 0x1C000000, at 16 bits. So 0xE000001 is enough for an 8-bit frame but short for a
    // 16-bit one.
    const Case cases[] = {
        {0xE000000, false, CUDA_MEMORY_SHORT},  {0xE000001, false, CUDA_MEMORY_ENOUGH},
        {0xE000001, true, CUDA_MEMORY_SHORT},   {0x1C000000, true, CUDA_MEMORY_SHORT},
        {0x1C000001, true, CUDA_MEMORY_ENOUGH}, {0, false, CUDA_MEMORY_SHORT},
    };
    for (const Case& c : cases) {
        qn_cuda::SetDevice({1, kTotal, c.free});
        CudaMemoryStatus status{};
        EXPECT_EQ(IsCudaGlobalMemorySufficient(&status, c.is16), 0);
        EXPECT_EQ(status, c.status) << std::hex << c.free << (c.is16 ? " 16-bit" : " 8-bit");
    }
}

TEST_F(Readiness, FailingQueries) {
    qn_cuda::FailNthCall(Call::DeviceCount, 1);
    CudaReadyStatus ready{};
    EXPECT_EQ(IsCudaReady(&ready), 0);
    EXPECT_EQ(ready, CUDA_READY_NO_DEVICE);

    CudaMemoryStatus memory{};
    qn_cuda::FailNthCall(Call::DeviceCount, 1);
    EXPECT_EQ(IsCudaGlobalMemorySufficient(&memory, false), 1);
    EXPECT_EQ(memory, CUDA_MEMORY_UNKNOWN);
    qn_cuda::FailNthCall(Call::MemGetInfo, 1);
    EXPECT_EQ(IsCudaGlobalMemorySufficient(&memory, false), 1);
    EXPECT_EQ(memory, CUDA_MEMORY_UNKNOWN);
    // A total of zero counts as unknown, not as short.
    qn_cuda::SetDevice({1, 0, 0});  // a device that reports no memory at all
    EXPECT_EQ(IsCudaGlobalMemorySufficient(&memory, false), 1);
    EXPECT_EQ(memory, CUDA_MEMORY_UNKNOWN);
}

TEST_F(Readiness, ExceptionsMapToOutOfMemoryOrFailure) {
    struct Case {
        Call kind;
        void (*thrower)();
        int32_t result;
    };
    // A memory exception maps to 3, and anything else maps to 1, whether a thrown CException
    // pointer, a standard exception or an int. Readiness reports an error while the memory status
    // stays unknown.
    const Case cases[] = {
        {Call::DeviceCount, [] { AfxThrowMemoryException(); }, 3},
        {Call::DeviceCount, [] { throw new CException; }, 1},
        {Call::DeviceCount, [] { throw std::runtime_error("host failure"); }, 1},
        {Call::MemGetInfo, [] { AfxThrowMemoryException(); }, 3},
        {Call::MemGetInfo, [] { throw 7; }, 1},
    };
    for (const Case& c : cases) {
        if (c.kind == Call::DeviceCount) {
            qn_cuda::ThrowOnNthCall(c.kind, 1, c.thrower);
            CudaReadyStatus ready{};
            EXPECT_EQ(IsCudaReady(&ready), c.result);
            EXPECT_EQ(ready, CUDA_READY_ERROR);
        }
        // Armed again for the memory query, because in the device-count cases the readiness query
        // above has already met the first arming.
        qn_cuda::ThrowOnNthCall(c.kind, 1, c.thrower);
        CudaMemoryStatus memory{};
        EXPECT_EQ(IsCudaGlobalMemorySufficient(&memory, false), c.result);
        EXPECT_EQ(memory, CUDA_MEMORY_UNKNOWN);
    }
}

// ---- CheckCudaParam ----

// The keyer's global data in a host handle, set up as global set-up leaves it
// under After Effects: a block made for 64 x 64 8-bit frames.
class BufferCheck : public SimulatedDevice {
protected:
    void SetUp() override {
        SimulatedDevice::SetUp();
        handles_ = static_cast<const PF_HandleSuite2*>(Suite(kPFHandleSuite, kPFHandleSuiteVersion2));
        handle_ = handles_->host_new_handle(sizeof(KeyerGlobalData));
        g_ = static_cast<KeyerGlobalData*>(handles_->host_lock_handle(handle_));
        *g_ = KeyerGlobalData{};
        g_->bCudaReady = 1;
        g_->bGpuUsable = 1;
        // The two -1 fields after the size are the next-line markers, set as the frame tests set
        // them.
        g_->pCudaBuffer = new CUDA_BUFFER_Param{64, 64, -1, -1, {}, {}, {}, {}, {}, {}, {}, {}, {}};
        ASSERT_EQ(InitializeCuda(g_->pCudaBuffer), CUDA_FRONT_DONE);
        g_->nAllocWidth = g_->nAllocHeight = 64;
        // The handle stays locked for the whole test, so g_ stays valid while CheckCudaParam reads
        // the same record through in_data.
        host_.InData().global_data = handle_;
    }
    void TearDown() override {
        // A failed check may already have deleted the block. When it is still there, its device
        // memory is released before the delete so the base tear-down finds no live allocation.
        if (g_->pCudaBuffer) {
            g_QuendrelCuda.ReleaseLeftovers(g_->pCudaBuffer);
            delete g_->pCudaBuffer;
        }
        handles_->host_unlock_handle(handle_);
        handles_->host_dispose_handle(handle_);
        EXPECT_EQ(host_.LiveHandles(), 0u);
        SimulatedDevice::TearDown();
    }
    const void* Suite(const char* name, A_long version) {
        const void* s = nullptr;
        host_.InData().pica_basicP->AcquireSuite(name, version, &s);
        return s;
    }
    uint32_t Check(int w, int h, bool is16 = false) {
        return CheckCudaParam(&host_.InData(), &host_.OutData(), w, h, -1, -1, is16);
    }

    // Device calls that a check made, by kind.
    struct Calls {
        std::size_t malloc, free, arrays, arrayFrees, memsets;
        bool operator==(const Calls&) const = default;
    };
    static Calls Count() {
        return {qn_cuda::CallCount(Call::Malloc), qn_cuda::CallCount(Call::Free), qn_cuda::CallCount(Call::MallocArray),
                qn_cuda::CallCount(Call::FreeArray), qn_cuda::CallCount(Call::Memset)};
    }
    // Call counts accumulate over the whole device, so the difference from a snapshot gives the
    // calls of one check.
    static Calls Since(const Calls& before) {
        const Calls now = Count();
        return {now.malloc - before.malloc, now.free - before.free, now.arrays - before.arrays,
                now.arrayFrees - before.arrayFrees, now.memsets - before.memsets};
    }

    AeHost host_;
    const PF_HandleSuite2* handles_ = nullptr;
    PF_Handle handle_ = nullptr;
    KeyerGlobalData* g_ = nullptr;
};

TEST_F(BufferCheck, TransitionsBetweenFrames) {
    struct Step {
        int w, h;
        bool is16;
        Calls calls;  // device calls the check makes
        int allocW, allocH, blockW, blockH;
        bool alloc16;
    };
    // Recreating frees and remakes the 5 linear buffers (clearing each) and the 4 arrays; a
    // smaller frame remakes only the 4 arrays.
    const Calls kNone{0, 0, 0, 0, 0}, kArrays{0, 0, 4, 4, 0}, kRecreate{5, 5, 4, 4, 5};
    // A frame larger in either direction, or at another depth, recreates everything. A smaller one
    // keeps the allocation size while the block takes the frame size: after 200 x 100, a 120 x 90
    // frame keeps 200 x 100 allocated, so 200 x 100 afterwards needs only arrays. At 50 x 50 the
    // change to 8 bits recreates even though the frame is smaller.
    const Step steps[] = {
        {64, 64, false, kNone, 64, 64, 64, 64, false},        // the size the block was made for
        {200, 100, false, kRecreate, 200, 100, 200, 100, false},  // larger: finalize, initialize
        {200, 100, false, kNone, 200, 100, 200, 100, false},  // the same size again
        {120, 90, false, kArrays, 200, 100, 120, 90, false},  // smaller: only the arrays
        {200, 100, false, kArrays, 200, 100, 200, 100, false},  // back: the linear buffers were kept
        {200, 101, false, kRecreate, 200, 101, 200, 101, false},
        {200, 101, true, kRecreate, 200, 101, 200, 101, true},  // another depth
        {50, 50, true, kArrays, 200, 101, 50, 50, true},
        {50, 50, false, kRecreate, 50, 50, 50, 50, false},
    };
    for (const Step& s : steps) {
        const Calls before = Count();
        ASSERT_EQ(Check(s.w, s.h, s.is16), 0u) << s.w << "x" << s.h;
        EXPECT_EQ(Since(before), s.calls) << s.w << "x" << s.h << (s.is16 ? " 16-bit" : "");
        EXPECT_EQ(g_->nAllocWidth, s.allocW);
        EXPECT_EQ(g_->nAllocHeight, s.allocH);
        EXPECT_EQ(g_->pCudaBuffer->nW, s.blockW);
        EXPECT_EQ(g_->pCudaBuffer->nH, s.blockH);
        EXPECT_EQ(g_->bAlloc16bit != 0, s.alloc16);
        // A pixel is 8 bytes at 16 bits and 4 bytes at 8 bits.
        EXPECT_EQ(g_->pCudaBuffer->pBuf_device->elementBytes, s.is16 ? 8u : 4u);
        // After every step the block holds 9 allocations: 5 linear buffers and 4 arrays.
        EXPECT_EQ(qn_cuda::LiveAllocations(), 9u);
    }
}

TEST_F(BufferCheck, AZeroedBlockAsUnderPremiereIsInitializedWithoutAFinalize) {
    g_QuendrelCuda.ReleaseLeftovers(g_->pCudaBuffer);
    *g_->pCudaBuffer = CUDA_BUFFER_Param{};
    g_->nAllocWidth = g_->nAllocHeight = 0;
    const Calls before = Count();
    EXPECT_EQ(Check(32, 16), 0u);
    // With nothing recorded there is nothing to free: only the 5 allocations, their 5 clears and
    // the 4 arrays.
    EXPECT_EQ(Since(before), (Calls{5, 0, 4, 0, 5}));
}

TEST_F(BufferCheck, MemoryAtTheThresholdTurnsTheGpuOffForTheFrame) {
    // The free memory is set to the threshold plus the bytes the block already holds, and at that
    // level the check turns the GPU off without any device call.
    qn_cuda::SetFreeMemory(0xE000000 + qn_cuda::LiveDeviceBytes());
    const Calls before = Count();
    EXPECT_EQ(Check(200, 100), 0u);
    EXPECT_EQ(g_->bGpuUsable, 0);
    EXPECT_EQ(Since(before), (Calls{0, 0, 0, 0, 0}));
    EXPECT_EQ(g_->nAllocWidth, 64);
    // Not usable: the next check changes nothing at all.
    qn_cuda::SetFreeMemory(kTotal);
    EXPECT_EQ(Check(200, 100), 0u);
    EXPECT_EQ(g_->nAllocWidth, 64);
}

TEST_F(BufferCheck, NothingHappensWithoutCuda) {
    g_->bCudaReady = 0;
    const auto queries = qn_cuda::CallCount(Call::MemGetInfo);
    EXPECT_EQ(Check(200, 100), 0u);
    // Without bCudaReady the check does not even query the memory.
    EXPECT_EQ(qn_cuda::CallCount(Call::MemGetInfo), queries);
}

TEST_F(BufferCheck, AFailedMemoryCheckGivesThree) {
    qn_cuda::FailNthCall(Call::MemGetInfo, 1);
    EXPECT_EQ(Check(200, 100), 3u);
    // A failed memory query gives 3 and also turns the GPU off.
    EXPECT_EQ(g_->bGpuUsable, 0);
}

TEST_F(BufferCheck, AMissingBlockGivesTwo) {
    g_QuendrelCuda.ReleaseLeftovers(g_->pCudaBuffer);
    delete g_->pCudaBuffer;
    g_->pCudaBuffer = nullptr;
    EXPECT_EQ(Check(200, 100), 2u);
    // A missing block gives 2 but leaves the GPU usable.
    EXPECT_EQ(g_->bGpuUsable, 1);
}

TEST_F(BufferCheck, ANegativeSizeInTheBlockGivesTwoAndTheBlockIsDeleted) {
    g_->pCudaBuffer->nH = -1;
    EXPECT_EQ(Check(200, 100), 2u);
    EXPECT_EQ(g_->pCudaBuffer, nullptr);
    // A block with a negative size is deleted, and its device memory goes with it.
    EXPECT_EQ(qn_cuda::LiveAllocations(), 0u);
}

TEST_F(BufferCheck, AFailingAllocationGivesFiveAndTheBlockIsDeleted) {
    struct Case {
        Call kind;
        int n, w, h;  // w x h smaller than 64 x 64: only the arrays are remade
    };
    // The Malloc and Free cases use 200 x 100 so the check must recreate the block; for Free, that
    // is the first free of the finalize.
    for (const Case c : {Case{Call::Malloc, 3, 200, 100}, Case{Call::MallocArray, 2, 32, 32},
                         Case{Call::Free, 1, 200, 100}, Case{Call::FreeArray, 4, 32, 32}}) {
        // Each earlier case deleted the block, so it is remade before the next failure is armed.
        if (!g_->pCudaBuffer) {
            g_->pCudaBuffer = new CUDA_BUFFER_Param{64, 64, -1, -1, {}, {}, {}, {}, {}, {}, {}, {}, {}};
            ASSERT_EQ(InitializeCuda(g_->pCudaBuffer), CUDA_FRONT_DONE);
            g_->nAllocWidth = g_->nAllocHeight = 64;
        }
        qn_cuda::FailNthCall(c.kind, c.n);
        EXPECT_EQ(Check(c.w, c.h), 5u) << qn_cuda::CallName(c.kind);
        EXPECT_EQ(g_->pCudaBuffer, nullptr);
        EXPECT_EQ(qn_cuda::LiveAllocations(), 0u) << qn_cuda::CallName(c.kind);
        // Cleared so that an armed failure the check did not reach cannot fire in the next case.
        qn_cuda::ClearFailures();
    }
}

TEST_F(BufferCheck, ExceptionsInsideAFrontKeepTheBlock) {
    qn_cuda::ThrowOnNthCall(Call::Malloc, 2, [] { AfxThrowMemoryException(); });
    // The memory exception on the second allocation gives 3, yet the block is kept, unlike a
    // failed call.
    EXPECT_EQ(Check(200, 100), 3u);
    ASSERT_NE(g_->pCudaBuffer, nullptr);
    qn_cuda::ThrowOnNthCall(Call::MallocArray, 1, [] { throw std::runtime_error("host failure"); });
    EXPECT_EQ(Check(20, 20), 1u);
    EXPECT_NE(g_->pCudaBuffer, nullptr);
}

TEST_F(BufferCheck, NoGlobalDataGivesTwo) {
    host_.InData().global_data = nullptr;
    EXPECT_EQ(Check(200, 100), 2u);
    // A null in_data is refused the same way as null global data.
    EXPECT_EQ(CheckCudaParam(nullptr, nullptr, 200, 100, -1, -1, false), 2u);
}

TEST_F(BufferCheck, GlobalDataTheHostCannotHandOverIsNotRead) {
    // A handle too small for the record gives 2, as a missing one does.
    PF_Handle small = handles_->host_new_handle(sizeof(KeyerGlobalData) - 1);
    host_.InData().global_data = small;
    EXPECT_EQ(Check(200, 100), 2u);
    handles_->host_dispose_handle(small);
    // Without the handle suite the check fails as on any unexpected exception.
    host_.InData().global_data = handle_;
    host_.RemoveSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    EXPECT_EQ(Check(200, 100), 1u);
    // The allocation size is unchanged because the check failed before touching the block.
    EXPECT_EQ(g_->nAllocWidth, 64);
}

}  // namespace
