/*
 * Allocation and free helpers for device memory, each leaving its pointer null on failure or after
 * a free. FreeTwice tries a refused free once more, always clears the pointer, and reports only
 * the first attempt.
 */
#include "EdiusDeviceMemory.h"

#include "CudaCommonBase.h"
#include "QUENDREL_M_CUDA.h"

namespace edius_gpu {

namespace {
template <class Free, class P>
bool FreeTwice(Free free, P& p) {
    if (!p) return true;
    const bool first = QN_CUDA_OK(free(p));
    // The retry's outcome is dropped; the first refusal is what the caller sees.
    if (!first) QN_CUDA_OK(free(p));
    p = nullptr;
    return first;
}
}  // namespace

bool MallocLinear(void*& p, std::size_t bytes, bool clear) {
    p = nullptr;
    if (!QN_CUDA_OK(cudaMalloc(&p, bytes))) {
        p = nullptr;
        return false;
    }
    // A failed clear frees the block, so a false return never leaves memory allocated.
    if (clear && !QN_CUDA_OK(cudaMemset(p, 0, bytes))) {
        FreeLinear(p);
        return false;
    }
    return true;
}

bool MallocArray(cudaArray*& a, std::size_t w, std::size_t h) {
    a = nullptr;
    if (QN_CUDA_OK(cudaMallocArray(&a, &g_ChannelDescUchar4, w, h, 0))) return true;
    a = nullptr;
    return false;
}

bool FreeLinear(void*& p) { return FreeTwice([](void* q) { return cudaFree(q); }, p); }
bool FreeArray(cudaArray*& a) { return FreeTwice([](cudaArray* q) { return cudaFreeArray(q); }, a); }

}  // namespace edius_gpu
