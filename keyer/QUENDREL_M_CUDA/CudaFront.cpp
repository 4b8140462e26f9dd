/*
 * Wraps the calls on the global CQUENDREL_M_CUDA object g_QuendrelCuda into fronts that return
 * CudaFrontResult codes. It also runs the per-frame check that keeps the device buffers of the
 * keyer's global data in step with the frame. CheckCudaParam locks the global data through the
 * host's handle suite; CheckWithGlobalData then asks for free memory and keeps, re-sizes or
 * re-creates the buffer block through the fronts. Calls that may throw go through Guarded, so
 * exceptions become code 1 or 3. A block whose set-up fails is released on the device and deleted,
 * leaving pCudaBuffer null.
 */
#include "CudaFront.h"

#include "AE_EffectSuites.h"
#include "DebugLogger.h"
#include "DeviceChecks.h"
#include "GuardedCall.h"
#include "KeyerGlobalData.h"
#include "QUENDREL_M_CUDA.h"
#include "SuiteHandler.h"
#include "afx_exceptions.h"

namespace {

// These codes must match device_check's, because its templates compare front results and write
// statuses by these numbers.
static_assert(CUDA_FRONT_DONE == device_check::kFrontDone &&
              CUDA_FRONT_QUERY_FAILED == device_check::kFrontQueryFailed);
static_assert(CUDA_READY == device_check::kReady && CUDA_READY_NO_DEVICE == device_check::kNoDevice &&
              CUDA_READY_ERROR == device_check::kError);
static_assert(CUDA_MEMORY_ENOUGH == device_check::kEnough && CUDA_MEMORY_SHORT == device_check::kShort &&
              CUDA_MEMORY_UNKNOWN == device_check::kUnknown);

CudaFrontResult Map(bool ok, CudaFrontResult failure) { return ok ? CUDA_FRONT_DONE : failure; }

// A buffer front: one call on the library object. No exception is caught here.
CudaFrontResult BufferFront(const char* name, CUDA_BUFFER_Param* b,
                            bool (CQUENDREL_M_CUDA::*op)(CUDA_BUFFER_Param*)) {
    g_DebugLogger.writeLog(name, __LINE__, "start");
    // A null block is a failure, and the member is not called.
    if (!b) return CUDA_FRONT_FAILED;
    return Map((g_QuendrelCuda.*op)(b), CUDA_FRONT_FAILED);
}

// The keyer's global data, locked through the host's handle suite for the
// length of one check.
class GlobalData {
public:
    // Without input data or a global-data handle, data_ stays null, which the caller reports as
    // code 2.
    explicit GlobalData(PF_InData* in) : suites_(in ? in->pica_basicP : nullptr) {
        if (!in || !in->global_data) return;
        handles_ = suites_.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
        // A handle too short for KeyerGlobalData is left unlocked, so it is never cast to the
        // struct.
        if (handles_->host_get_handle_size(in->global_data) < sizeof(KeyerGlobalData)) return;
        handle_ = in->global_data;
        data_ = static_cast<KeyerGlobalData*>(handles_->host_lock_handle(handle_));
    }
    // Unlocks only what the constructor locked: data_ is set only after handles_ and handle_ are.
    ~GlobalData() {
        if (data_) handles_->host_unlock_handle(handle_);
    }
    GlobalData(const GlobalData&) = delete;
    GlobalData& operator=(const GlobalData&) = delete;
    KeyerGlobalData* get() const { return data_; }

private:
    SuiteHandler suites_;
    const PF_HandleSuite2* handles_ = nullptr;
    PF_Handle handle_ = nullptr;
    KeyerGlobalData* data_ = nullptr;
};

// Gives the block up: its device memory first, so that nothing stays allocated
// on the device once nobody holds the pointers.
void DeleteBlock(KeyerGlobalData& g) {
    // With no block it does nothing, so a second call after a deletion has no effect.
    if (!g.pCudaBuffer) return;
    g_QuendrelCuda.ReleaseLeftovers(g.pCudaBuffer);
    delete g.pCudaBuffer;
    g.pCudaBuffer = nullptr;
}

uint32_t CheckWithGlobalData(KeyerGlobalData& g, int32_t W, int32_t H, int32_t inLen, int32_t outLen, bool is16) {
    // With the GPU off or marked unusable, 0 lets the render go on without the GPU, and the block
    // is left untouched.
    if (!g.bCudaReady || !g.bGpuUsable) return 0;

    CudaMemoryStatus status = CUDA_MEMORY_UNKNOWN;
    // A failed check, or a status other than the two expected, disables the GPU for later frames
    // and reports 3.
    if (IsCudaGlobalMemorySufficient(&status, is16) != 0 || (status != CUDA_MEMORY_ENOUGH && status != CUDA_MEMORY_SHORT)) {
        g.bGpuUsable = 0;
        return 3;
    }
    // Too little free memory turns the GPU off, yet 0 is returned so that the frame goes on
    // without it.
    if (status == CUDA_MEMORY_SHORT) {
        g.bGpuUsable = 0;
        return 0;
    }
    g.bGpuUsable = 1;

    CUDA_BUFFER_Param* b = g.pCudaBuffer;
    if (!b) return 2;
    // A block with a negative size is given up; the next check finds no block and reports 2.
    if (b->nW < 0 || b->nH < 0) {
        DeleteBlock(g);
        return 2;
    }

    // A row length of -1 in the block matches every argument.
    const bool recreate = is16 != (g.bAlloc16bit != 0) || (b->nNextLineIn != -1 && inLen > b->nNextLineIn) ||
                          (b->nNextLineOut != -1 && outLen > b->nNextLineOut) || W > g.nAllocWidth ||
                          H > g.nAllocHeight;
    int32_t result = 0;
    // Example: with buffers made for 1920x1080 8-bit, a 1280x720 8-bit frame only remakes the
    // textures, while a 16-bit frame or a 3840-wide one re-creates everything.
    if (!recreate) {
        // Same size as the block: there is nothing to do.
        if (W == b->nW && H == b->nH) return 0;
        // Same depth, not larger: new texture arrays, the linear buffers keep their larger size.
        b->nW = W;
        b->nH = H;
        // An exception code (1 or 3) is returned as is, and the block is kept.
        if (const int32_t e = Guarded([&] { return is16 ? RemallocTextureMemory_AE64bit(b) : RemallocTextureMemory(b); },
                                      result))
            return static_cast<uint32_t>(e);
        // A failed re-size (5) frees and deletes the block and passes the 5 on.
        if (result == 0) return 0;
        DeleteBlock(g);
        return static_cast<uint32_t>(result);
    }

    // Only a block that holds device buffers is finalized first.
    if (b->pOrg_device) {
        // Released by the depth the buffers were made with.
        if (const int32_t e = Guarded([&] { return g.bAlloc16bit ? FinalizeCuda_AE64bit(b) : FinalizeCuda(b); }, result))
            return static_cast<uint32_t>(e);
        if (result != 0) {
            DeleteBlock(g);
            return static_cast<uint32_t>(result);
        }
    }
    // The new size, row lengths and depth are recorded before the block is handed to the
    // initialization.
    b->nW = W;
    b->nH = H;
    b->nNextLineIn = inLen;
    b->nNextLineOut = outLen;
    g.nAllocWidth = W;
    g.nAllocHeight = H;
    g.bAlloc16bit = is16 ? 1 : 0;
    if (const int32_t e = Guarded([&] { return is16 ? InitializeCuda_AE64bit(b) : InitializeCuda(b); }, result))
        return static_cast<uint32_t>(e);
    if (result == 0) return 0;
    DeleteBlock(g);
    return static_cast<uint32_t>(result);
}

}  // namespace

// A failed query maps to 6, so that device_check can tell it apart from other failures.
CudaFrontResult GetCudaDeviceCount(int32_t* count) {
    QN_LOG("GetCudaDeviceCount start");
    return Map(g_QuendrelCuda.getCudaDeviceCount(count), CUDA_FRONT_QUERY_FAILED);
}

CudaFrontResult GetCudaMemoryInfo(std::size_t* freeBytes, std::size_t* totalBytes) {
    QN_LOG("GetCudaMemoryInfo start");
    return Map(g_QuendrelCuda.getCudaMemoryInfo(freeBytes, totalBytes), CUDA_FRONT_QUERY_FAILED);
}

// The buffer fronts differ only in the member they call and the name they log.
CudaFrontResult InitializeCuda(CUDA_BUFFER_Param* b) {
    return BufferFront("InitializeCuda", b, &CQUENDREL_M_CUDA::InitializeCuda);
}
CudaFrontResult InitializeCuda_AE64bit(CUDA_BUFFER_Param* b) {
    return BufferFront("InitializeCuda_AE64bit", b, &CQUENDREL_M_CUDA::InitializeCuda_AE64bit);
}
CudaFrontResult FinalizeCuda(CUDA_BUFFER_Param* b) {
    return BufferFront("FinalizeCuda", b, &CQUENDREL_M_CUDA::FinalizeCuda);
}
CudaFrontResult FinalizeCuda_AE64bit(CUDA_BUFFER_Param* b) {
    return BufferFront("FinalizeCuda_AE64bit", b, &CQUENDREL_M_CUDA::FinalizeCuda_AE64bit);
}
CudaFrontResult RemallocTextureMemory(CUDA_BUFFER_Param* b) {
    return BufferFront("RemallocTextureMemory", b, &CQUENDREL_M_CUDA::RemallocTextureMemory);
}
CudaFrontResult RemallocTextureMemory_AE64bit(CUDA_BUFFER_Param* b) {
    return BufferFront("RemallocTextureMemory_AE64bit", b, &CQUENDREL_M_CUDA::RemallocTextureMemory_AE64bit);
}

int32_t IsCudaReady(CudaReadyStatus* status) { return device_check::Ready(status, &GetCudaDeviceCount); }

// Example: 300 MiB free is enough at 8 bits (above 224 MiB) but short at 16 (not above 448 MiB).
int32_t IsCudaGlobalMemorySufficient(CudaMemoryStatus* status, bool is16bit) {
    return device_check::MemorySufficient(status, is16bit ? kCudaFreeMemory16bit : kCudaFreeMemory8bit,
                                          &GetCudaDeviceCount, &GetCudaMemoryInfo);
}

uint32_t CheckCudaParam(PF_InData* in_data, PF_OutData* /*out_data*/, int32_t width, int32_t height,
                        int32_t nextLineIn, int32_t nextLineOut, bool is16bit) {
    int32_t result = 0;
    // The global data is locked inside the guarded call, so its destructor unlocks the handle even
    // when the check throws.
    if (const int32_t e = Guarded(
            [&]() -> int32_t {
                GlobalData global(in_data);
                // Global data that cannot be locked reports 2, the same as a missing block.
                if (!global.get()) return 2;
                return static_cast<int32_t>(
                    CheckWithGlobalData(*global.get(), width, height, nextLineIn, nextLineOut, is16bit));
            },
            result))
        return static_cast<uint32_t>(e);
    return static_cast<uint32_t>(result);
}
