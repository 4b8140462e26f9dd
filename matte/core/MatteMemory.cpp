#include "MatteMemory.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

CMortavineMemBYTE::~CMortavineMemBYTE() {
    if (!pMem) return;
    if (pAllocator)
        pAllocator->Free(pMem, hMem);
    else
        std::free(pMem);
}

void* CMortavineMemBYTE::AllocBytes(uint32_t bytes) {
    if (pAllocator) {
        void* handle = nullptr;
        void* p = pAllocator->Allocate(bytes, &handle);
        if (!p) throw std::bad_alloc();
        pMem = p;
        hMem = handle;
    } else {
        pMem = std::malloc(bytes ? bytes : 1);
        if (!pMem) throw std::bad_alloc();
    }
    nSize = bytes;
    return pMem;
}

void HeapMattePolicy::InitTwice() { throw std::runtime_error("CDividedLayer::Init was called twice."); }
void HeapMattePolicy::BadCorner() {
    throw std::runtime_error("CDividedLayer::GetPixelPosInLayerCoord Invalid direction.");
}
void HeapMattePolicy::NoMemory() { throw std::bad_alloc(); }
