/*
 * Checks the block grid in both builds: the host-handle one (AeLayer, whose memory comes from
 * AeHost's handle suite) and the heap one (HeapLayer, whose memory comes from a MatteAllocator).
 * Each test Inits a grid over a pixel rectangle, then reads its column and row counts, block size
 * and cells, or asks for the layer position of a cell corner by a corner code. The AE build
 * reports failures by throwing an A_long code, and the heap build by std::runtime_error or
 * std::bad_alloc. The tests check that handles and allocations are all returned once the grids are
 * gone, including after a failed Init.
 */
#include "AeHost.h"
#include "JudgeBGArea.h"
#include "MatteCoreNeutral.h"
#include "MatteTestUtil.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using AeLayer = CDividedLayer;
using HeapLayer = matte_edius::CDividedLayer;

TEST(DividedLayer, GeometryAndCorners) {
    AeHost host;
    {
        AeLayer g(&host.InData());
        // 100 x 50 pixels at (10, 20) in 16-pixel blocks: ceil(100 / 16) = 7 columns and ceil(50 /
        // 16) = 4 rows, the last ones partial.
        g.Init(16, 16, 100, 50, 10, 20);
        EXPECT_EQ(g.Cols(), 7);
        EXPECT_EQ(g.Rows(), 4);
        // Cell (6, 3) starts at (106, 68) and is clipped to the image's last pixel (109, 69).
        // Codes 9, 3, 6 and 12 pick its top-left, top-right, bottom-right and bottom-left corners.
        EXPECT_EQ(g.GetPixelPosInLayerCoord(6, 3, 6), (MattePoint{109, 69}));
        EXPECT_EQ(g.GetPixelPosInLayerCoord(6, 3, 9), (MattePoint{106, 68}));
        EXPECT_EQ(g.GetPixelPosInLayerCoord(6, 3, 3), (MattePoint{109, 68}));
        EXPECT_EQ(g.GetPixelPosInLayerCoord(6, 3, 12), (MattePoint{106, 69}));
        // A whole block's far corner lies 15 pixels in from its origin: (10 + 15, 20 + 15).
        EXPECT_EQ(g.GetPixelPosInLayerCoord(0, 0, 6), (MattePoint{25, 35}));
        EXPECT_EQ(host.LiveHandles(), 1u);
        // One handle holds 4 bytes for each of the 28 cells.
        EXPECT_EQ(host.LiveBytes(), 7u * 4u * 4u);
    }
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.SuitesHeld(), 0);
}

TEST(DividedLayer, SmallAndLargeBlocks) {
    AeLayer zero(nullptr), big(nullptr);
    // Block sizes below 1 count as 1, so 5 x 2 pixels give 5 x 2 cells.
    zero.Init(0, -3, 5, 2, 0, 0);
    EXPECT_EQ(zero.Cols(), 5);
    EXPECT_EQ(zero.Rows(), 2);
    EXPECT_EQ(zero.BlockW(), 1);
    big.Init(64, 64, 20, 10, 3, 4);
    EXPECT_EQ(big.Cols(), 1);
    EXPECT_EQ(big.Rows(), 1);
    // A block wider than the image gives one cell, whose far corner is the image's last pixel, (3
    // + 19, 4 + 9).
    EXPECT_EQ(big.GetPixelPosInLayerCoord(0, 0, 6), (MattePoint{22, 13}));
}

TEST(DividedLayer, SecondInitAndCopyFromFailAndLeaveTheGridAlone) {
    AeHost host;
    {
        AeLayer g(&host.InData()), other(&host.InData());
        g.Init(4, 4, 8, 8, 1, 2);
        g.Fill(7);
        other.Init(2, 2, 2, 2, 0, 0);
        // CopyFrom onto a grid that was already Init'd throws 515 and changes neither the geometry
        // nor the cells.
        try {
            g.CopyFrom(other);
            ADD_FAILURE();
        } catch (A_long code) {
            EXPECT_EQ(code, 515);
        }
        EXPECT_EQ(g.Cols(), 2);
        EXPECT_EQ(g.BlockW(), 4);
        EXPECT_EQ(g.X(), 1);
        EXPECT_EQ(g.At(1, 1), 7);
    }
    EXPECT_EQ(host.LiveHandles(), 0u);

    HeapLayer h;
    h.Init(4, 4, 8, 8, 0, 0);
    // A second Init on the heap build throws and keeps the first geometry (8 / 4 = 2 columns).
    try {
        h.Init(1, 1, 1, 1, 0, 0);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CDividedLayer::Init was called twice.");
    }
    EXPECT_EQ(h.Cols(), 2);
}

TEST(DividedLayer, SideCodesAreNotCorners) {
    AeLayer g(nullptr);
    HeapLayer h;
    g.Init(4, 4, 8, 8, 0, 0);
    h.Init(4, 4, 8, 8, 0, 0);
    // A single side code, no side and all four sides are each rejected. The AE build rejects them
    // with code 512 and the heap build with a runtime_error.
    for (int32_t code : {1, 2, 4, 8, 0, 15}) {
        try {
            g.GetPixelPosInLayerCoord(0, 0, code);
            ADD_FAILURE() << code;
        } catch (A_long c) {
            EXPECT_EQ(c, 512);
        }
        try {
            h.GetPixelPosInLayerCoord(0, 0, code);
            ADD_FAILURE() << code;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "CDividedLayer::GetPixelPosInLayerCoord Invalid direction.");
        }
    }
}

TEST(DividedLayer, CopyFromTakesGeometryAndCells) {
    CountingAllocator alloc;
    {
        HeapLayer a(&alloc), b(&alloc);
        a.Init(3, 2, 7, 5, -4, 6);
        for (int32_t i = 0; i < a.Rows(); ++i)
            for (int32_t j = 0; j < a.Cols(); ++j) a.At(j, i) = 10 * i + j;
        // b was never Init'd, so CopyFrom gives it a's geometry (ceil(7 / 3) = 3 columns, ceil(5 /
        // 2) = 3 rows, x -4, block height 2) and a's cells, in an allocation of its own: two
        // blocks are live.
        b.CopyFrom(a);
        EXPECT_EQ(b.Cols(), 3);
        EXPECT_EQ(b.Rows(), 3);
        EXPECT_EQ(b.X(), -4);
        EXPECT_EQ(b.BlockH(), 2);
        EXPECT_EQ(b.At(2, 2), 22);
        EXPECT_EQ(alloc.live, 2);
    }
    EXPECT_EQ(alloc.live, 0);
}

TEST(DividedLayer, NoMemory) {
    AeHost host;
    // The first lock fails, so Init throws code 4 inside the try block.
    host.FailNthLock(1);
    try {
        AeLayer g(&host.InData());
        g.Init(16, 16, 100, 50, 0, 0);
        ADD_FAILURE();
    } catch (A_long code) {
        EXPECT_EQ(code, 4);
    }
    EXPECT_EQ(host.LiveHandles(), 0u);  // the failed grid's destructor gave the handle back

    // Without the handle suite, Init throws 516.
    host.RemoveSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    AeLayer g(&host.InData());
    EXPECT_THROW(
        try { g.Init(16, 16, 100, 50, 0, 0); } catch (A_long code) {
            EXPECT_EQ(code, 516);
            throw;
        },
        A_long);

    CountingAllocator alloc;
    // The heap build surfaces a refused allocation as std::bad_alloc and leaves nothing allocated.
    alloc.failAt = 1;
    HeapLayer h(&alloc);
    EXPECT_THROW(h.Init(1, 1, 4, 4, 0, 0), std::bad_alloc);
    EXPECT_EQ(alloc.live, 0);
}

TEST(DividedLayer, APlacementWhosePositionsPassTheInt32LimitIsRefused) {
    constexpr int32_t kMax = INT32_MAX;
    const struct {
        int32_t block, width, height, x, y;
        bool accepted;
    } cases[] = {
        {16, 100, 50, kMax - 100, 0, true},  // the last pixel sits at kMax - 1
        {16, 100, 50, kMax - 99, 0, false},
        {16, 100, 50, 0, kMax - 49, false},
        {16, 100, 50, INT32_MIN, INT32_MIN, true},
        {kMax, 100, 50, 0, 0, true},         // one block, its far edge at kMax - 1
        {kMax / 2 + 1, kMax / 2 + 2, 1, 0, 0, false},  // two blocks reach past the limit
    };
    // A refused placement must throw before the allocator is called at all. An accepted one must
    // put the far corner of the last cell on the image's last pixel.
    for (const auto& c : cases) {
        CountingAllocator alloc;
        HeapLayer h(&alloc);
        if (!c.accepted) {
            EXPECT_THROW(h.Init(c.block, c.block, c.width, c.height, c.x, c.y), std::bad_alloc) << c.x << " " << c.y;
            EXPECT_EQ(alloc.calls, 0);
            continue;
        }
        ASSERT_NO_THROW(h.Init(c.block, c.block, c.width, c.height, c.x, c.y));
        const MattePoint far = h.GetPixelPosInLayerCoord(h.Cols() - 1, h.Rows() - 1, kCornerBottomRight);
        EXPECT_EQ(far.x, c.x + (c.width - 1));
        EXPECT_EQ(far.y, c.y + (c.height - 1));
    }
    // The AE build refuses the same placement, one past the limit, with code 4.
    AeLayer g(nullptr);
    try {
        g.Init(16, 16, 100, 50, kMax - 99, 0);
        ADD_FAILURE();
    } catch (A_long code) {
        EXPECT_EQ(code, 4);
    }
}

}  // namespace
