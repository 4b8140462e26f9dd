/*
 * Wraps the GPU library object g_QuendrelCuda in flat functions that return status codes, and
 * gives the key dispatcher their table through DeviceLibrary(). Each wrapper turns the object's
 * bool into kFrontDone or a failure code with Map. The two device checks are built from the count
 * and memory fronts by device_check. The key entry checks the block and the buffers, builds a
 * per-frame record from both, and runs the plate or plain key variant. It runs all of this inside
 * Guarded.
 */
#include "EdiusCudaFront.h"

#include "DeviceChecks.h"
#include "EdiusQuendrelCuda.h"
#include "GuardedCall.h"
#include "KeyDriver.h"
#include "RecordFill.h"

namespace edius_gpu {

namespace {

// The fronts' codes must equal device_check's, because IsCudaReady and
// IsCudaGlobalMemorySufficient hand these fronts to device_check, which reads their returns by its
// own constants.
static_assert(kFrontDone == device_check::kFrontDone && kFrontQueryFailed == device_check::kFrontQueryFailed);
static_assert(kReady == device_check::kReady && kMemoryEnough == device_check::kEnough &&
              kMemoryShort == device_check::kShort);

// Map(true, x) is 0 whatever x is; Map(false, kFrontQueryFailed) is 6.
std::int32_t Map(bool ok, std::int32_t failure) { return ok ? kFrontDone : failure; }

// The buffers hold all a frame of the block's size needs.
bool Serves(const CUDA_BUFFER_Param& b, const COMPOSE_GREEN_Param& k) {
    // The sizes must match the block's exactly, so buffers made for another frame size are refused
    // with kFrontFailed, not reused.
    return b.nW == k.nW && b.nH == k.nH && b.pOrg_device && b.pOrgDst_device && b.pDst_device &&
           b.pBGColor_device && b.pBuf_device && b.pBuf_device2;
}

// The record takes its size and device pointers from the buffer block, its row lengths from
// nNextLine (index 0 in, 1 out), and its key settings from the block.
COMPOSE_GREEN_CUDA_Param GreenRecord(const COMPOSE_GREEN_Param& k, const CUDA_BUFFER_Param& b,
                                     const std::int32_t nNextLine[2]) {
    COMPOSE_GREEN_CUDA_Param r{};
    FrameBuffersFrom(r, b);
    r.nNextLineIn = nNextLine[0];
    r.nNextLineOut = nNextLine[1];
    GreenSettingsFromBlock(r, k);
    return r;
}

}  // namespace

std::int32_t GetCudaDeviceCount(std::int32_t* count) {
    return Map(g_QuendrelCuda.getCudaDeviceCount(count), kFrontQueryFailed);
}
std::int32_t GetCudaMemoryInfo(std::size_t* freeBytes, std::size_t* totalBytes) {
    return Map(g_QuendrelCuda.getCudaMemoryInfo(freeBytes, totalBytes), kFrontQueryFailed);
}
// A null block gives kFrontFailed without reaching the library, because && stops first.
std::int32_t InitializeCuda(CUDA_BUFFER_Param* b) { return Map(b && g_QuendrelCuda.InitializeCuda(b), kFrontFailed); }
std::int32_t FinalizeCuda(CUDA_BUFFER_Param* b) { return Map(b && g_QuendrelCuda.FinalizeCuda(b), kFrontFailed); }
std::int32_t MakeMask32bit_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context) {
    // Both key fronts call the same method; only the deleteIrregular flag differs (false here,
    // true below).
    return Map(g_QuendrelCuda.MakeMask32bitGreen(p, context, false), kFrontFailed);
}
std::int32_t MakeMask32bitRevIrr_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context) {
    return Map(g_QuendrelCuda.MakeMask32bitGreen(p, context, true), kFrontFailed);
}

std::int32_t IsCudaReady(std::int32_t* status) { return device_check::Ready(status, &GetCudaDeviceCount); }

std::int32_t IsCudaGlobalMemorySufficient(std::int32_t* status) {
    return device_check::MemorySufficient(status, kCudaFreeMemory, &GetCudaDeviceCount, &GetCudaMemoryInfo);
}

std::int32_t QUENDREL_MakeMaskGreenBack32bit_for_CUDA(COMPOSE_GREEN_Param* pParam, std::int32_t nNextLine[2],
                                                     std::int32_t /*nReserved*/, CUDA_BUFFER_Param* pBuffers,
                                                     double* pContext) {
    std::int32_t result = MakeMask_Failed;
    const std::int32_t e = Guarded(
        [&]() -> std::int32_t {
            // An invalid block returns before the buffers are looked at, so nothing on the device
            // is touched.
            if (!pParam || !pParam->pOrg || !pParam->pDst || !GreenParamInRange(*pParam)) return MakeMask_InvalidParam;
            // Missing or mismatched buffers give 5, the GPU-failure code, not the invalid-block
            // code.
            if (!pBuffers || !nNextLine || !Serves(*pBuffers, *pParam)) return kFrontFailed;
            COMPOSE_GREEN_CUDA_Param r = GreenRecord(*pParam, *pBuffers, nNextLine);
            return r.bDeleteIrregular ? MakeMask32bitRevIrr_Green_v32(&r, pContext)
                                      : MakeMask32bit_Green_v32(&r, pContext);
        },
        result);
    // A nonzero value from Guarded is returned as it is; otherwise result, which starts at
    // MakeMask_Failed, is returned.
    return e ? e : result;
}

// The table is a function-local static, built on the first call; every call returns the same
// object.
const Library& DeviceLibrary() {
    static const Library library{&IsCudaReady, &IsCudaGlobalMemorySufficient, &InitializeCuda, &FinalizeCuda,
                                 &QUENDREL_MakeMaskGreenBack32bit_for_CUDA};
    return library;
}

}  // namespace edius_gpu
