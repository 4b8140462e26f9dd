/*
 * Backs the host-neutral byte buffer with the caller's MatteAllocator or the process heap, and
 * frees it the same way. The divided-layer policy's failures become thrown exceptions.
 */
#include "MatteMemory.h"

#include "win_system.h"

#include <new>
#include <stdexcept>

CMortavineMemBYTE::~CMortavineMemBYTE() {
    if (!pMem) return;
    // Blocks from the allocator go back with the handle it filled in. Otherwise they go to the
    // process heap.
    if (pAllocator)
        pAllocator->Free(pMem, hMem);
    else
        HeapFree(GetProcessHeap(), 0, pMem);
}

void* CMortavineMemBYTE::AllocBytes(uint32_t bytes) {
    if (pAllocator) {
        void* handle = nullptr;
        void* p = pAllocator->Allocate(bytes, &handle);
        // A null from the allocator is turned into std::bad_alloc, just as a failed HeapAlloc is.
        if (!p) throw std::bad_alloc();
        pMem = p;
        hMem = handle;
    } else {
        pMem = HeapAlloc(GetProcessHeap(), 0, bytes);
        if (!pMem) throw std::bad_alloc();
    }
    nSize = bytes;
    return pMem;
}

// Each of these handlers throws, as their [[noreturn]] declarations require.
void HeapMattePolicy::InitTwice() { throw std::runtime_error("CDividedLayer::Init was called twice."); }
void HeapMattePolicy::BadCorner() {
    throw std::runtime_error("CDividedLayer::GetPixelPosInLayerCoord Invalid direction.");
}
void HeapMattePolicy::NoMemory() { throw std::bad_alloc(); }
