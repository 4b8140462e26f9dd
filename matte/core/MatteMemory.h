// Where the matte's grids and working images take their memory, and how each
// build reports failures.
//
// After Effects build: the frame's input data (host handles) or, without it,
// the heap; failures are host error codes thrown as A_long.
// Host-neutral (EDIUS) build: an optional MatteAllocator or the heap; failures
// are thrown texts (std::runtime_error) and std::bad_alloc.
#pragma once
#include <cstdint>

// An allocator a host-neutral caller may hand the core; the core gives every
// block back through Free with the handle that Allocate filled in.
class MatteAllocator {
public:
    virtual void* Allocate(uint32_t size, void** handle) = 0;  // null when out of memory
    virtual void Free(void* pixels, void* handle) = 0;

protected:
    ~MatteAllocator() = default;
};

// Byte buffer of the host-neutral build: from the allocator when one is set,
// else from the heap; given back when destroyed.
class CMortavineMemBYTE {
public:
    explicit CMortavineMemBYTE(MatteAllocator* allocator = nullptr) : pAllocator(allocator) {}
    virtual ~CMortavineMemBYTE();
    CMortavineMemBYTE(const CMortavineMemBYTE&) = delete;
    CMortavineMemBYTE& operator=(const CMortavineMemBYTE&) = delete;

    // Throws std::bad_alloc when there is no memory (a null from the allocator too).
    void* AllocBytes(uint32_t bytes);

    MatteAllocator* pAllocator;
    void* hMem = nullptr;
    void* pMem = nullptr;
    uint32_t nSize = 0;
};

struct HeapMattePolicy {
    using Source = MatteAllocator*;
    using Memory = CMortavineMemBYTE;
    [[noreturn]] static void InitTwice();
    [[noreturn]] static void BadCorner();
    [[noreturn]] static void NoMemory();
};
