/*
 * Checks CAEMemBYTE against the AeHost fake: buffer sizes from inclusive areas, host handles
 * versus heap memory, views that own nothing, and host failures that must throw the host's error
 * code without leaking handles or suites.
 */
#include "AEMemBYTE.h"
#include "AeHost.h"

#include <gtest/gtest.h>

namespace {

TEST(AEMemBYTE, OnePixelBuffersFromHostHandles) {
    AeHost host;
    {
        CAEMemBYTE a(&host.InData()), b(&host.InData());
        // Areas are inclusive left, top, right, bottom, so {5, 7, 5, 7} is one pixel: 4 bytes at
        // 32 bits, 8 at 64.
        a.Alloc32bit({5, 7, 5, 7});
        b.Alloc64bit({5, 7, 5, 7});
        EXPECT_EQ(a.nSize, 4u);
        EXPECT_EQ(a.nRowBytes, 4);
        EXPECT_EQ(b.nSize, 8u);
        EXPECT_EQ(b.nRowBytes, 8);
        EXPECT_EQ(a.nWidth, 1);
        EXPECT_EQ(a.pData, a.pOrigin);
        EXPECT_NE(a.hMem, nullptr);
        EXPECT_EQ(host.LiveHandles(), 2u);
    }
    // Leaving the scope must dispose both handles, each once, and release every suite taken.
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.DoubleDisposals(), 0u);
    EXPECT_EQ(host.SuitesHeld(), 0);
}

TEST(AEMemBYTE, AreaSizeAndHeapMode) {
    AeHost host;
    CAEMemBYTE heap;  // no input data: the heap
    // A 3 by 4 area at 4 bytes per pixel gives 48 bytes.
    heap.Alloc32bit({10, 20, 12, 23});
    EXPECT_EQ(heap.nWidth, 3);
    EXPECT_EQ(heap.nHeight, 4);
    EXPECT_EQ(heap.nSize, 48u);
    EXPECT_EQ(heap.hMem, nullptr);
    EXPECT_EQ(host.HandlesMade(), 0u);
}

TEST(AEMemBYTE, ViewOwnsNothing) {
    AeHost host;
    uint8_t pixels[2 * 12] = {};
    pixels[0] = 77;
    {
        CAEMemBYTE view(&host.InData());
        // The 2 by 2 area uses the caller's pixels with a 12-byte row; pOrigin stays at the buffer
        // start.
        view.AttachWorld(pixels, 12, {3, 4, 4, 5});
        EXPECT_EQ(view.nWidth, 2);
        EXPECT_EQ(view.nHeight, 2);
        EXPECT_EQ(view.pOrigin, pixels);
        view.ClearView();
        EXPECT_EQ(view.pData, nullptr);
        EXPECT_EQ(view.nWidth, 0);
    }
    EXPECT_EQ(pixels[0], 77);
    EXPECT_EQ(host.HandlesMade(), 0u);
    EXPECT_EQ(host.UnknownHandles(), 0u);
}

struct Fault {
    const char* what;
    void (*inject)(AeHost&);
    A_long code;
};

TEST(AEMemBYTE, FailuresThrowTheHostCodesAndLeakNothing) {
    const Fault faults[] = {
        {"no handle", [](AeHost& h) { h.FailNthNewHandle(1); }, PF_Err_OUT_OF_MEMORY},
        {"no lock", [](AeHost& h) { h.FailNthLock(1); }, PF_Err_OUT_OF_MEMORY},
        {"memory limit", [](AeHost& h) { h.SetMemoryLimit(100); }, PF_Err_OUT_OF_MEMORY},
        {"no handle suite", [](AeHost& h) { h.RemoveSuite(kPFHandleSuite, kPFHandleSuiteVersion2); },
         PF_Err_BAD_CALLBACK_PARAM},
        {"no suite access", [](AeHost& h) { h.RemoveSuiteAccess(); }, PF_Err_BAD_CALLBACK_PARAM},
    };
    // A fresh host per fault; the 10 by 10 area needs 400 bytes, above the memory limit of 100.
    for (const Fault& f : faults) {
        AeHost host;
        f.inject(host);
        try {
            CAEMemBYTE buf(&host.InData());
            buf.Alloc32bit({0, 0, 9, 9});
            ADD_FAILURE() << f.what << ": no throw";
        } catch (A_long code) {
            EXPECT_EQ(code, f.code) << f.what;
        }
        EXPECT_EQ(host.LiveHandles(), 0u) << f.what;
        EXPECT_EQ(host.SuitesHeld(), 0) << f.what;
    }
}

TEST(AEMemBYTE, InvertedAreaIsRefused) {
    CAEMemBYTE heap;
    // A right edge left of the left edge must throw.
    EXPECT_THROW(heap.Alloc32bit({5, 5, 3, 9}), A_long);
}

}  // namespace
