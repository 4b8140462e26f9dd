/*
 * Methods of the library object for one GPU frame. InitializeCuda allocates four cleared linear
 * buffers and two arrays of padded width; after any failure FinalizeCuda takes back what the call
 * made. The upload and download each pick one of three paths from the host row length and the
 * padding. MakeMask32bitGreen uploads the frame, keys it over the padded width through
 * gpu_pass::KeyOnDevice, restores the width and then downloads.
 */
#include "EdiusQuendrelCuda.h"

#include "EdiusDeviceMemory.h"
#include "ImagingQnvCudaDepth.h"
#include "RecordFill.h"

#include <cstddef>

namespace edius_gpu {

namespace {

// A negative or zero dimension becomes 0, so its sizes come out as 0 bytes.
std::size_t Dim(std::int32_t v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

uchar4* Px(void* p) { return static_cast<uchar4*>(p); }

// There are four bytes per pixel, so 1920x1080 copies 8,294,400 bytes.
bool Copy(void* dst, const void* src, std::int32_t w, std::int32_t h, cudaMemcpyKind kind) {
    return QN_CUDA_OK(cudaMemcpy(dst, src, Dim(w) * Dim(h) * 4, kind));
}

}  // namespace

bool CQUENDREL_M_CUDA::InitializeCuda(CUDA_BUFFER_Param* b) {
    // A non-positive size is refused before any pointer is cleared.
    if (b->nW <= 0 || b->nH <= 0) return false;
    const std::size_t H = Dim(b->nH), padded = Dim(PaddedWidth(b->nW));
    void** const linear[] = {&b->pOrg_device, &b->pDst_device, &b->pOrgDst_device, &b->pBGColor_device};
    // A 1918x1080 frame pads to 1920, so the frame and the plate take 1080*1920*4 = 8,294,400
    // bytes each.
    const std::size_t sizes[] = {H * Dim(MemWidth(b->nNextLineIn, b->nW)) * 4,
                                 H * Dim(MemWidth(b->nNextLineOut, b->nW)) * 4, H * padded * 4, H * padded * 4};
    // All pointers are nulled first, so a FinalizeCuda after a partial failure frees only what
    // this call made.
    for (void** p : linear) *p = nullptr;
    b->pBuf_device = b->pBuf_device2 = nullptr;
    bool ok = true;
    // The loop stops at the first failed allocation and leaves the rest null.
    for (std::size_t i = 0; i < 4 && ok; ++i) ok = MallocLinear(*linear[i], sizes[i], true);
    if (ok) ok = mallocTextureMemory(b);
    // Whatever this call made goes back at once: the dispatcher gives the
    // block up after a failure.
    if (!ok) FinalizeCuda(b);
    return ok;
}

bool CQUENDREL_M_CUDA::mallocTextureMemory(CUDA_BUFFER_Param* b) {
    const std::size_t W = Dim(PaddedWidth(b->nW)), H = Dim(b->nH);
    return MallocArray(b->pBuf_device, W, H) && MallocArray(b->pBuf_device2, W, H);
}

bool CQUENDREL_M_CUDA::FinalizeCuda(CUDA_BUFFER_Param* b) {
    // Every buffer is freed, whatever an earlier free said.
    bool ok = FreeLinear(b->pOrg_device);
    // The free is called before && ok is checked, so each buffer is freed even after an earlier
    // refusal.
    ok = FreeLinear(b->pDst_device) && ok;
    ok = FreeLinear(b->pOrgDst_device) && ok;
    ok = FreeLinear(b->pBGColor_device) && ok;
    return freeTextureMemory(b) && ok;
}

bool CQUENDREL_M_CUDA::freeTextureMemory(CUDA_BUFFER_Param* b) {
    const bool first = FreeArray(b->pBuf_device);
    // The second array is freed even when the first free was refused.
    return FreeArray(b->pBuf_device2) && first;
}

bool CQUENDREL_M_CUDA::memcpyAEtoCUDA(const void* host, const CUDA_BUFFER_Param& v) {
    if (!host || !quendrel) return false;
    const std::int32_t W = v.nW, H = v.nH, padded = PaddedWidth(W), inRow = MemWidth(v.nNextLineIn, W);
    // Host rows of another length go raw into staging; a kernel then copies the first W pixels of
    // each row into the padded frame.
    if (inRow != W) {
        return Copy(v.pOrg_device, host, inRow, H, cudaMemcpyHostToDevice) &&
               quendrel->CopyRectHostToDevice(Px(v.pOrgDst_device), Px(v.pOrg_device), W, H, padded, inRow);
    }
    // A width that is already a multiple of 16 is copied straight into the frame and converted
    // there in place.
    if (W == padded) {
        return Copy(v.pOrgDst_device, host, W, H, cudaMemcpyHostToDevice) &&
               quendrel->ARGB64toBGRA64(Px(v.pOrgDst_device), W, H);
    }
    // Packed rows narrower than the padding are staged, then spread into padded rows by the
    // converting kernel.
    return Copy(v.pOrg_device, host, W, H, cudaMemcpyHostToDevice) &&
           quendrel->ARGB4toBGRA64(Px(v.pOrgDst_device), Px(v.pOrg_device), W, H, padded);
}

bool CQUENDREL_M_CUDA::memcpyCUDAtoAE(void* host, const CUDA_BUFFER_Param& v) {
    if (!host || !quendrel) return false;
    const std::int32_t W = v.nW, H = v.nH, padded = PaddedWidth(W);
    // Output rows longer than W are first built in the download staging buffer at that row length,
    // then copied whole to the host.
    if (v.nNextLineOut > W) {
        return quendrel->CopyRectDeviceToHost(Px(v.pDst_device), Px(v.pOrgDst_device), W, H, padded,
                                              v.nNextLineOut) &&
               Copy(host, v.pDst_device, v.nNextLineOut, H, cudaMemcpyDeviceToHost);
    }
    if (W == padded) {
        return quendrel->BGRA64toARGB64(Px(v.pOrgDst_device), W, H) &&
               Copy(host, v.pOrgDst_device, W, H, cudaMemcpyDeviceToHost);
    }
    return quendrel->BGRA64toARGB4(Px(v.pDst_device), Px(v.pOrgDst_device), W, H, padded) &&
           Copy(host, v.pDst_device, W, H, cudaMemcpyDeviceToHost);
}

bool CQUENDREL_M_CUDA::MakeMask32bitGreen(COMPOSE_GREEN_CUDA_Param* p, void* context, bool deleteIrregular) {
    if (!p || !quendrel || !p->pDst_host) return false;
    ImagingQNVCuda& im = *quendrel;
    const auto view = ViewOf<CUDA_BUFFER_Param>(*p);
    if (!memcpyAEtoCUDA(p->pOrg_host, view)) return false;

    // Every device pass works on the padded rows: the padding columns, zero
    // from the start, are keyed, blurred and contracted with the frame, and
    // the download drops them.
    const std::int32_t W = p->nW, H = p->nH, padded = PaddedWidth(W);
    uchar4* frame = Px(p->pOrgDst_device);
    // The key runs with nW set to the padded width, so the passes also cover the padding columns.
    p->nW = padded;
    const bool keyed = gpu_pass::KeyOnDevice(im, frame, *p, padded, H, deleteIrregular,
                                             [&](COMPOSE_GREEN_CUDA_Param& r) { return im.MakeMask_Green(&r, context); });
    // nW goes back to the frame width whether or not the key succeeded.
    p->nW = W;
    // The download runs only when the key succeeded.
    return keyed && memcpyCUDAtoAE(p->pDst_host, view);
}

}  // namespace edius_gpu
