/*
 * Tests of the GPU library's buffer handling, run against the simulated device through the shared
 * g_QuendrelCuda object. They check the reduced plate size, the sizes of the linear buffers and
 * texture arrays that initialisation makes from a block, and that remaking the arrays keeps the
 * linear buffers. They also inject failing allocations, clears and frees, then count live
 * allocations to confirm that nothing is leaked. Failed frees are checked for being kept and
 * retried later.
 */
#include "CudaTestSupport.h"
#include "QUENDREL_M_CUDA.h"

namespace {

using qn_cuda::AllocationSize;

TEST(ReducedPlateSize, LongSideIsAtMost320) {
    struct Case {
        int w, h, rw, rh;
    };
    // Scaling keeps the aspect and truncates: 321x100 becomes 320 by 100*320/321 = 99.7, so 99.
    // Frames whose long side is at most 320 are unchanged.
    const Case cases[] = {
        {1920, 1080, 320, 180}, {1080, 1920, 180, 320}, {300, 200, 300, 200},
        {320, 320, 320, 320},   {321, 100, 320, 99},    {64, 64, 64, 64},
    };
    for (const Case& c : cases) {
        const ReducedSize r = ReducedPlateSize(c.w, c.h);
        EXPECT_EQ(r.w, c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.rh) << c.w << "x" << c.h;
    }
}

class BufferBlock : public SimulatedDevice {
protected:
    CUDA_BUFFER_Param Block(int w, int h, int inLen, int outLen) {
        CUDA_BUFFER_Param b{};
        b.nW = w;
        b.nH = h;
        b.nNextLineIn = inLen;
        b.nNextLineOut = outLen;
        return b;
    }
    static void ExpectArray(const cudaArray* a, std::size_t w, std::size_t h, std::size_t element) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->width, w);
        EXPECT_EQ(a->height, h);
        EXPECT_EQ(a->elementBytes, element);
    }
    CQUENDREL_M_CUDA& lib = g_QuendrelCuda;
};

TEST_F(BufferBlock, FullHdFrameGetsItsBuffersAndAReducedPlate) {
    // A row length of -1 or 0 falls back to the width, because MemWidth takes only a positive
    // value at least as long as the width.
    CUDA_BUFFER_Param b = Block(1920, 1080, -1, 0);
    ASSERT_TRUE(lib.InitializeCuda(&b));
    const std::size_t frame = 1920u * 1080u * 4u;
    EXPECT_EQ(AllocationSize(b.pOrg_device), frame);  // -1 and 0 size by width
    EXPECT_EQ(AllocationSize(b.pDst_device), frame);
    EXPECT_EQ(AllocationSize(b.pOrgDst_device), frame);
    EXPECT_EQ(AllocationSize(b.pBGColor_device), frame);
    // The plate work buffer is the frame height times the reduced width: 1080 rows of 320 pixels
    // at 4 bytes.
    EXPECT_EQ(AllocationSize(b.pBGColorBuf_device), 1080u * 320u * 4u);
    ExpectArray(b.pBuf_device, 1920, 1080, 4);
    ExpectArray(b.pBuf_device2, 1920, 1080, 4);
    ExpectArray(b.pBufColumn_device, 320, 1080, 4);
    ExpectArray(b.pBufReduced_device, 320, 180, 4);
    // Nine live allocations: five linear buffers and four texture arrays.
    EXPECT_EQ(qn_cuda::LiveAllocations(), 9u);
    ASSERT_TRUE(lib.FinalizeCuda(&b));
    EXPECT_EQ(b.pOrgDst_device, nullptr);
}

TEST_F(BufferBlock, HostRowLengthsSizeTheRowBuffersOnlyWhenLongerThanTheFrame) {
    CUDA_BUFFER_Param b = Block(300, 200, 350, 250);
    ASSERT_TRUE(lib.InitializeCuda(&b));
    EXPECT_EQ(AllocationSize(b.pOrg_device), 200u * 350u * 4u);
    // The input row of 350 is longer than the width and sizes pOrg_device; the output row of 250
    // is shorter, so pDst_device uses the width of 300.
    EXPECT_EQ(AllocationSize(b.pDst_device), 200u * 300u * 4u);  // 250 < width
    ExpectArray(b.pBufReduced_device, 300, 200, 4);            // not reduced
    ASSERT_TRUE(lib.FinalizeCuda(&b));
}

// The portrait frame reduces to 180x320. Only the frame-size buffers and the two full arrays grow
// to 8 bytes a pixel.
TEST_F(BufferBlock, SixteenBitsDoubleOnlyTheFourFrameSizeBuffers) {
    CUDA_BUFFER_Param b = Block(1080, 1920, -1, -1);
    ASSERT_TRUE(lib.InitializeCuda_AE64bit(&b));
    const std::size_t frame = 1080u * 1920u * 8u;
    EXPECT_EQ(AllocationSize(b.pOrg_device), frame);
    EXPECT_EQ(AllocationSize(b.pDst_device), frame);
    EXPECT_EQ(AllocationSize(b.pOrgDst_device), frame);
    EXPECT_EQ(AllocationSize(b.pBGColor_device), frame);
    EXPECT_EQ(AllocationSize(b.pBGColorBuf_device), 1920u * 180u * 4u);
    ExpectArray(b.pBuf_device, 1080, 1920, 8);
    ExpectArray(b.pBuf_device2, 1080, 1920, 8);
    ExpectArray(b.pBufColumn_device, 180, 1920, 4);
    ExpectArray(b.pBufReduced_device, 180, 320, 4);
    ASSERT_TRUE(lib.FinalizeCuda_AE64bit(&b));
}

TEST_F(BufferBlock, TextureArraysAreRemadeForTheBlocksCurrentSize) {
    CUDA_BUFFER_Param b = Block(640, 480, -1, -1);
    ASSERT_TRUE(lib.InitializeCuda(&b));
    // Kept to show that RemallocTextureMemory leaves the linear buffers at their old addresses.
    unsigned char* const frame = b.pOrgDst_device;
    b.nW = 100;
    b.nH = 50;
    ASSERT_TRUE(lib.RemallocTextureMemory(&b));
    EXPECT_EQ(b.pOrgDst_device, frame);
    ExpectArray(b.pBuf_device, 100, 50, 4);
    ExpectArray(b.pBufReduced_device, 100, 50, 4);
    ASSERT_TRUE(lib.FinalizeCuda(&b));
}

// Runs 1 to 5 fail the nth linear allocation; runs 6 to 9 fail the (n-5)th array allocation.
TEST_F(BufferBlock, AFailedAllocationLeavesNoDeviceMemory) {
    // Every allocation step in turn: five linear buffers, then four arrays.
    for (int n = 1; n <= 9; ++n) {
        CUDA_BUFFER_Param b = Block(64, 48, -1, -1);
        if (n <= 5)
            qn_cuda::FailNthCall(qn_cuda::Call::Malloc, n);
        else
            qn_cuda::FailNthCall(qn_cuda::Call::MallocArray, n - 5);
        EXPECT_FALSE(lib.InitializeCuda(&b)) << n;
        EXPECT_EQ(qn_cuda::LiveAllocations(), 0u) << n;
        EXPECT_EQ(b.pOrg_device, nullptr);
    }
    CUDA_BUFFER_Param b = Block(64, 48, -1, -1);
    // The third clear fails after the allocations have been made, so the 16-bit form must free
    // them again.
    qn_cuda::FailNthCall(qn_cuda::Call::Memset, 3);
    EXPECT_FALSE(lib.InitializeCuda_AE64bit(&b));
    EXPECT_EQ(qn_cuda::LiveAllocations(), 0u);
}

TEST_F(BufferBlock, FinalizeStopsAtTheFirstFailureAndKeepsWhatIsLeft) {
    CUDA_BUFFER_Param b = Block(64, 48, -1, -1);
    ASSERT_TRUE(lib.InitializeCuda(&b));
    // Two frees succeed, so seven of the nine allocations stay live; the pointers not yet freed
    // stay set in the block.
    qn_cuda::FailNthCall(qn_cuda::Call::Free, 3);
    EXPECT_FALSE(lib.FinalizeCuda(&b));
    EXPECT_EQ(b.pOrg_device, nullptr);
    EXPECT_NE(b.pOrgDst_device, nullptr);
    EXPECT_EQ(qn_cuda::LiveAllocations(), 7u);
    // Frees the rest, so that the shared library object holds nothing when the next test starts.
    lib.ReleaseLeftovers(&b);
}

TEST(GpuLibrary, HasItsLaunchLayer) { EXPECT_NE(g_QuendrelCuda.quendrel, nullptr); }

}  // namespace

namespace {

// A free that fails keeps the allocation on the library's list; the next
// release (or initialisation) frees it, so nothing is ever forgotten.
TEST_F(BufferBlock, AFailedFreeIsRetriedLater) {
    CUDA_BUFFER_Param b = Block(32, 16, -1, -1);
    ASSERT_TRUE(lib.InitializeCuda(&b));
    // The first free fails and goes on the retry list; every other buffer is freed, and its
    // pointer is cleared.
    qn_cuda::FailNthCall(qn_cuda::Call::Free, 1);
    EXPECT_FALSE(lib.ReleaseLeftovers(&b));
    EXPECT_EQ(b.pOrg_device, nullptr);
    EXPECT_EQ(lib.UnfreedCount(), 1u);
    EXPECT_EQ(qn_cuda::LiveAllocations(), 1u);
    CUDA_BUFFER_Param empty{};
    // A block with nothing in it still retries the list, which empties it.
    EXPECT_TRUE(lib.ReleaseLeftovers(&empty));
    EXPECT_EQ(lib.UnfreedCount(), 0u);
    EXPECT_EQ(qn_cuda::LiveAllocations(), 0u);
}

}  // namespace
