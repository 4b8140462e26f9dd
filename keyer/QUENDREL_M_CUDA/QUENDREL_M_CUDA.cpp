/*
 * Manages the device buffers of one CUDA_BUFFER_Param block for 8-bit and 16-bit frames:
 * Initialize allocates five linear buffers and four CUDA arrays, zeroing the linear ones, and
 * Finalize frees them. Every allocation is recorded in tracked_ with its size, so Serves can check
 * whether a block still fits a given frame size. A free that fails is queued in unfreedLinear_ or
 * unfreedArrays_ and retried by RetryUnfreed, which each Initialize runs first. mutex_ guards
 * tracked_ and both queues.
 */
#include "QUENDREL_M_CUDA.h"

#include "RecordFill.h"

#include <cstddef>
#include <initializer_list>

namespace {

// Zero and negative sizes become 0, so a bad dimension gives a zero-sized request instead of a
// huge size_t.
std::size_t Dim(int32_t v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

bool MallocArray(CQUENDREL_M_CUDA& lib, cudaArray*& a, const cudaChannelFormatDesc& desc, std::size_t w,
                 std::size_t h) {
    if (!QN_CUDA_OK(cudaMallocArray(&a, &desc, w, h, 0))) return false;
    // Element bytes come from the channel bits: uchar4 gives (8+8+8+8)/8 = 4 and ushort4 gives
    // 64/8 = 8, which is the pixelBytes that Serves compares.
    lib.TrackArray(a, w, h, static_cast<std::size_t>(desc.x + desc.y + desc.z + desc.w) / 8);
    return true;
}

bool MallocArrays(CQUENDREL_M_CUDA& lib, CUDA_BUFFER_Param* b, const cudaChannelFormatDesc& frame) {
    const ReducedSize r = ReducedPlateSize(b->nW, b->nH);
    const std::size_t W = Dim(b->nW), H = Dim(b->nH);
    // Short-circuits at the first failure; arrays made before it stay allocated and tracked until
    // ReleaseLeftovers frees them.
    return MallocArray(lib, b->pBuf_device, frame, W, H) && MallocArray(lib, b->pBuf_device2, frame, W, H) &&
           MallocArray(lib, b->pBufColumn_device, g_ChannelDescUchar4, Dim(r.w), H) &&
           MallocArray(lib, b->pBufReduced_device, g_ChannelDescUchar4, Dim(r.w), Dim(r.h));
}

bool FreeArrays(CQUENDREL_M_CUDA& lib, CUDA_BUFFER_Param* b) {
    // The first free that fails stops the chain, leaving that array and the later ones in place.
    return lib.FreeArray(b->pBuf_device) && lib.FreeArray(b->pBuf_device2) && lib.FreeArray(b->pBufColumn_device) &&
           lib.FreeArray(b->pBufReduced_device);
}

// Byte counts are computed in size_t: a frame large enough to overflow 32 bits
// must fail to allocate, not get a buffer that is too small.
bool Initialize(CQUENDREL_M_CUDA& lib, CUDA_BUFFER_Param* b, std::size_t pixelBytes,
                bool (CQUENDREL_M_CUDA::*makeArrays)(CUDA_BUFFER_Param*)) {
    const ReducedSize r = ReducedPlateSize(b->nW, b->nH);
    const std::size_t W = Dim(b->nW), H = Dim(b->nH);
    const std::size_t plateBytes = 4;  // the plate work buffer is 8-bit in both depths
    unsigned char** const linear[] = {&b->pOrg_device, &b->pDst_device, &b->pOrgDst_device, &b->pBGColor_device,
                                      &b->pBGColorBuf_device};
    // The input and output buffers use the row width from MemWidth and the line strides; the plate
    // buffer uses the reduced width at full height.
    const std::size_t sizes[] = {H * Dim(MemWidth(b->nNextLineIn, b->nW)) * pixelBytes,
                                 H * Dim(MemWidth(b->nNextLineOut, b->nW)) * pixelBytes, W * H * pixelBytes,
                                 W * H * pixelBytes, H * Dim(r.w) * plateBytes};
    cudaArray** const arrays[] = {&b->pBuf_device, &b->pBuf_device2, &b->pBufColumn_device, &b->pBufReduced_device};
    // Runs before the pointers are cleared, so frees left pending from earlier attempts get
    // another try.
    lib.RetryUnfreed();
    // Whatever the block held before has been finalized; its pointers are overwritten.
    for (unsigned char** p : linear) *p = nullptr;
    for (cudaArray** a : arrays) *a = nullptr;

    bool ok = true;
    for (std::size_t i = 0; i < 5 && ok; ++i) {
        void* p = nullptr;
        ok = QN_CUDA_OK(cudaMalloc(&p, sizes[i]));
        *linear[i] = static_cast<unsigned char*>(p);
        // Only a successful allocation is tracked, so Serves never accepts an entry for a buffer
        // that failed.
        if (ok) lib.TrackLinear(p, sizes[i]);
        ok = ok && QN_CUDA_OK(cudaMemset(p, 0, sizes[i]));
    }
    if (ok) ok = (lib.*makeArrays)(b);
    // Leave nothing behind: the caller gives the block up after a failure.
    if (!ok) lib.ReleaseLeftovers(b);
    return ok;
}

// As in FreeArrays, a failed free ends the chain and leaves the later buffers allocated.
bool Finalize(CQUENDREL_M_CUDA& lib, CUDA_BUFFER_Param* b) {
    return lib.FreeLinear(b->pOrg_device) && lib.FreeLinear(b->pDst_device) && lib.FreeLinear(b->pOrgDst_device) &&
           lib.FreeLinear(b->pBGColor_device) && lib.FreeLinear(b->pBGColorBuf_device) && FreeArrays(lib, b);
}

}  // namespace

bool CQUENDREL_M_CUDA::InitializeCuda(CUDA_BUFFER_Param* b) {
    return Initialize(*this, b, 4, &CQUENDREL_M_CUDA::mallocTextureMemory);
}
bool CQUENDREL_M_CUDA::InitializeCuda_AE64bit(CUDA_BUFFER_Param* b) {
    return Initialize(*this, b, 8, &CQUENDREL_M_CUDA::mallocTextureMemory_AE64bit);
}
bool CQUENDREL_M_CUDA::FinalizeCuda(CUDA_BUFFER_Param* b) { return Finalize(*this, b); }
bool CQUENDREL_M_CUDA::FinalizeCuda_AE64bit(CUDA_BUFFER_Param* b) { return Finalize(*this, b); }
bool CQUENDREL_M_CUDA::mallocTextureMemory(CUDA_BUFFER_Param* b) { return MallocArrays(*this, b, g_ChannelDescUchar4); }
bool CQUENDREL_M_CUDA::mallocTextureMemory_AE64bit(CUDA_BUFFER_Param* b) {
    return MallocArrays(*this, b, g_ChannelDescUshort4);
}
bool CQUENDREL_M_CUDA::freeTextureMemory(CUDA_BUFFER_Param* b) { return FreeArrays(*this, b); }
bool CQUENDREL_M_CUDA::freeTextureMemory_AE64bit(CUDA_BUFFER_Param* b) { return FreeArrays(*this, b); }
// A failed free skips the new allocation and returns false.
bool CQUENDREL_M_CUDA::RemallocTextureMemory(CUDA_BUFFER_Param* b) {
    return freeTextureMemory(b) && mallocTextureMemory(b);
}
bool CQUENDREL_M_CUDA::RemallocTextureMemory_AE64bit(CUDA_BUFFER_Param* b) {
    return freeTextureMemory_AE64bit(b) && mallocTextureMemory_AE64bit(b);
}

void CQUENDREL_M_CUDA::TrackLinear(const void* p, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // w = 0 marks a linear buffer, and Serves uses it to tell linear entries from array entries.
    tracked_[p] = Extent{bytes, 0, 0, 0};
}
void CQUENDREL_M_CUDA::TrackArray(const cudaArray* a, std::size_t w, std::size_t h, std::size_t element) {
    std::lock_guard<std::mutex> lock(mutex_);
    tracked_[a] = Extent{w * h * element, w, h, element};
}
void CQUENDREL_M_CUDA::Untrack(const void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    tracked_.erase(p);
}

bool CQUENDREL_M_CUDA::FreeLinear(unsigned char*& p) {
    if (!QN_CUDA_OK(cudaFree(p))) return false;
    Untrack(p);
    p = nullptr;
    return true;
}
bool CQUENDREL_M_CUDA::FreeArray(cudaArray*& a) {
    if (!QN_CUDA_OK(cudaFreeArray(a))) return false;
    Untrack(a);
    a = nullptr;
    return true;
}

// Checks only the buffers whose sizes follow from W and H alone; pOrg_device and pDst_device
// depend on line strides and are not checked. Example: W = 1920, H = 1080, pixelBytes = 8 needs at
// least 16,588,800 bytes in pOrgDst_device.
bool CQUENDREL_M_CUDA::Serves(const CUDA_BUFFER_Param& b, int32_t W, int32_t H, std::size_t pixelBytes) const {
    if (W <= 0 || H <= 0 || b.nW != W || b.nH != H) return false;
    const ReducedSize r = ReducedPlateSize(W, H);
    const std::size_t w = Dim(W), h = Dim(H), frame = w * h * pixelBytes;
    std::lock_guard<std::mutex> lock(mutex_);
    auto linear = [&](const void* p, std::size_t bytes) {
        auto it = tracked_.find(p);
        // A linear buffer may be larger than needed, but an array must match its width, height and
        // element size exactly.
        return p && it != tracked_.end() && it->second.w == 0 && it->second.bytes >= bytes;
    };
    auto array = [&](const cudaArray* a, std::size_t aw, std::size_t ah, std::size_t element) {
        auto it = tracked_.find(a);
        return a && it != tracked_.end() && it->second.w == aw && it->second.h == ah && it->second.element == element;
    };
    return linear(b.pOrgDst_device, frame) && linear(b.pBGColor_device, frame) &&
           linear(b.pBGColorBuf_device, h * Dim(r.w) * 4) && array(b.pBuf_device, w, h, pixelBytes) &&
           array(b.pBuf_device2, w, h, pixelBytes) && array(b.pBufColumn_device, Dim(r.w), h, 4) &&
           array(b.pBufReduced_device, Dim(r.w), Dim(r.h), 4);
}

// The queues are taken out under the lock and freed outside it, because FreeLinear and FreeArray
// lock mutex_ through Untrack, and std::mutex would deadlock if locked twice.
void CQUENDREL_M_CUDA::RetryUnfreed() {
    std::vector<void*> linear;
    std::vector<cudaArray*> arrays;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        linear.swap(unfreedLinear_);
        arrays.swap(unfreedArrays_);
    }
    for (void* p : linear) {
        unsigned char* q = static_cast<unsigned char*>(p);
        // A free that fails again goes back on the queue, keeping the original pointer, because q
        // is left unchanged on failure.
        if (!FreeLinear(q)) {
            std::lock_guard<std::mutex> lock(mutex_);
            unfreedLinear_.push_back(p);
        }
    }
    for (cudaArray* a : arrays) {
        cudaArray* q = a;
        if (!FreeArray(q)) {
            std::lock_guard<std::mutex> lock(mutex_);
            unfreedArrays_.push_back(a);
        }
    }
}

std::size_t CQUENDREL_M_CUDA::UnfreedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unfreedLinear_.size() + unfreedArrays_.size();
}

// Each pointer is nulled even when its free fails, so the block holds no stale handles; the failed
// ones stay only in the queues.
bool CQUENDREL_M_CUDA::ReleaseLeftovers(CUDA_BUFFER_Param* b) {
    RetryUnfreed();
    for (unsigned char** p : {&b->pOrg_device, &b->pDst_device, &b->pOrgDst_device, &b->pBGColor_device,
                              &b->pBGColorBuf_device}) {
        if (*p && !FreeLinear(*p)) {
            std::lock_guard<std::mutex> lock(mutex_);
            unfreedLinear_.push_back(*p);
        }
        *p = nullptr;
    }
    for (cudaArray** a : {&b->pBuf_device, &b->pBuf_device2, &b->pBufColumn_device, &b->pBufReduced_device}) {
        if (*a && !FreeArray(*a)) {
            std::lock_guard<std::mutex> lock(mutex_);
            unfreedArrays_.push_back(*a);
        }
        *a = nullptr;
    }
    // True only when no free is pending for any block, including queue entries from earlier calls.
    return UnfreedCount() == 0;
}
