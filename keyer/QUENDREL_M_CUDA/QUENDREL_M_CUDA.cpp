#include "QUENDREL_M_CUDA.h"

#include <cstddef>
#include <initializer_list>
#include <new>

ReducedSize ReducedPlateSize(int32_t nW, int32_t nH) {
    constexpr float kLongSide = 320.0f;
    const float w = static_cast<float>(nW), h = static_cast<float>(nH);
    if (nW >= nH) {
        if (nW > 320) return {320, static_cast<int32_t>(h / w * kLongSide)};
    } else if (nH > 320) {
        return {static_cast<int32_t>(kLongSide / (h / w)), 320};
    }
    return {nW, nH};
}

namespace {

std::size_t Dim(int32_t v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

// Row length in pixels of a buffer sized by a host row length: the frame
// width unless the host gives a longer row.
std::size_t MemWidth(int32_t nextLine, int32_t width) {
    return (nextLine <= 0 || nextLine < width) ? Dim(width) : Dim(nextLine);
}

bool FreeLinear(unsigned char*& p) {
    if (!QN_CUDA_OK(cudaFree(p))) return false;
    p = nullptr;
    return true;
}

bool FreeArray(cudaArray*& a) {
    if (!QN_CUDA_OK(cudaFreeArray(a))) return false;
    a = nullptr;
    return true;
}

bool MallocArrays(CUDA_BUFFER_Param* b, const cudaChannelFormatDesc& frame) {
    const ReducedSize r = ReducedPlateSize(b->nW, b->nH);
    const std::size_t W = Dim(b->nW), H = Dim(b->nH);
    return QN_CUDA_OK(cudaMallocArray(&b->pBuf_device, &frame, W, H, 0)) &&
           QN_CUDA_OK(cudaMallocArray(&b->pBuf_device2, &frame, W, H, 0)) &&
           QN_CUDA_OK(cudaMallocArray(&b->pBufColumn_device, &g_ChannelDescUchar4, Dim(r.w), H, 0)) &&
           QN_CUDA_OK(cudaMallocArray(&b->pBufReduced_device, &g_ChannelDescUchar4, Dim(r.w), Dim(r.h), 0));
}

bool FreeArrays(CUDA_BUFFER_Param* b) {
    return FreeArray(b->pBuf_device) && FreeArray(b->pBuf_device2) && FreeArray(b->pBufColumn_device) &&
           FreeArray(b->pBufReduced_device);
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
    const std::size_t sizes[] = {H * MemWidth(b->nNextLineIn, b->nW) * pixelBytes,
                                 H * MemWidth(b->nNextLineOut, b->nW) * pixelBytes, W * H * pixelBytes,
                                 W * H * pixelBytes, H * Dim(r.w) * plateBytes};
    cudaArray** const arrays[] = {&b->pBuf_device, &b->pBuf_device2, &b->pBufColumn_device, &b->pBufReduced_device};
    // Whatever the block held before has been finalized; its pointers are overwritten.
    for (unsigned char** p : linear) *p = nullptr;
    for (cudaArray** a : arrays) *a = nullptr;

    bool ok = true;
    for (std::size_t i = 0; i < 5 && ok; ++i) {
        void* p = nullptr;
        ok = QN_CUDA_OK(cudaMalloc(&p, sizes[i]));
        *linear[i] = static_cast<unsigned char*>(p);
        ok = ok && QN_CUDA_OK(cudaMemset(p, 0, sizes[i]));
    }
    if (ok) ok = (lib.*makeArrays)(b);
    // Leave nothing behind: the caller gives the block up after a failure.
    if (!ok) lib.ReleaseLeftovers(b);
    return ok;
}

bool Finalize(CUDA_BUFFER_Param* b) {
    return FreeLinear(b->pOrg_device) && FreeLinear(b->pDst_device) && FreeLinear(b->pOrgDst_device) &&
           FreeLinear(b->pBGColor_device) && FreeLinear(b->pBGColorBuf_device) && FreeArrays(b);
}

}  // namespace

CQUENDREL_M_CUDA::CQUENDREL_M_CUDA() : quendrel(new (std::nothrow) ImagingQNVCuda) {}

CQUENDREL_M_CUDA::~CQUENDREL_M_CUDA() {
    delete quendrel;
    quendrel = nullptr;
}

bool CQUENDREL_M_CUDA::InitializeCuda(CUDA_BUFFER_Param* b) {
    return Initialize(*this, b, 4, &CQUENDREL_M_CUDA::mallocTextureMemory);
}
bool CQUENDREL_M_CUDA::InitializeCuda_AE64bit(CUDA_BUFFER_Param* b) {
    return Initialize(*this, b, 8, &CQUENDREL_M_CUDA::mallocTextureMemory_AE64bit);
}
bool CQUENDREL_M_CUDA::FinalizeCuda(CUDA_BUFFER_Param* b) { return Finalize(b); }
bool CQUENDREL_M_CUDA::FinalizeCuda_AE64bit(CUDA_BUFFER_Param* b) { return Finalize(b); }
bool CQUENDREL_M_CUDA::mallocTextureMemory(CUDA_BUFFER_Param* b) { return MallocArrays(b, g_ChannelDescUchar4); }
bool CQUENDREL_M_CUDA::mallocTextureMemory_AE64bit(CUDA_BUFFER_Param* b) {
    return MallocArrays(b, g_ChannelDescUshort4);
}
bool CQUENDREL_M_CUDA::freeTextureMemory(CUDA_BUFFER_Param* b) { return FreeArrays(b); }
bool CQUENDREL_M_CUDA::freeTextureMemory_AE64bit(CUDA_BUFFER_Param* b) { return FreeArrays(b); }
bool CQUENDREL_M_CUDA::RemallocTextureMemory(CUDA_BUFFER_Param* b) {
    return freeTextureMemory(b) && mallocTextureMemory(b);
}
bool CQUENDREL_M_CUDA::RemallocTextureMemory_AE64bit(CUDA_BUFFER_Param* b) {
    return freeTextureMemory_AE64bit(b) && mallocTextureMemory_AE64bit(b);
}

void CQUENDREL_M_CUDA::ReleaseLeftovers(CUDA_BUFFER_Param* b) {
    for (unsigned char** p : {&b->pOrg_device, &b->pDst_device, &b->pOrgDst_device, &b->pBGColor_device,
                              &b->pBGColorBuf_device}) {
        if (*p) cudaFree(*p);
        *p = nullptr;
    }
    for (cudaArray** a : {&b->pBuf_device, &b->pBuf_device2, &b->pBufColumn_device, &b->pBufReduced_device}) {
        if (*a) cudaFreeArray(*a);
        *a = nullptr;
    }
}
