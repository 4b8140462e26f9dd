/*
 * Runs one whole-frame green or blue key on the GPU. Each entry checks the key parameter block and
 * whether the library's buffers serve the frame. It then copies the parameter block and the buffer
 * block into a device record and hands that record to the key front chosen by depth and plate-key
 * setting. KeyFrame holds the shared path and turns exceptions into codes through Guarded; each
 * colour's entry supplies its range check and record builder. Any failure after the buffers are
 * accepted releases their leftovers at once.
 */
#include "GpuKeyEntry.h"

#include "BlueKeyDriver.h"
#include "DebugLogger.h"
#include "GuardedCall.h"
#include "KeyDriver.h"
#include "QUENDREL_M_CUDA.h"
#include "RecordFill.h"

namespace {

CudaFrontResult Map(bool ok) { return ok ? CUDA_FRONT_DONE : CUDA_FRONT_FAILED; }

// The fields both records take alike from the buffer block and the row lengths.
template <class Record>
void FromBuffers(Record& r, const CUDA_BUFFER_Param& b, const int32_t nNextLine[2]) {
    FrameBuffersFrom(r, b);
    // The row lengths come from the caller's array, not from the buffer block's nNextLineIn and
    // nNextLineOut.
    r.nNextLineIn = nNextLine[0];
    r.nNextLineOut = nNextLine[1];
    r.pBGColorBuf_device = b.pBGColorBuf_device;
    r.pBufColumn_device = b.pBufColumn_device;
    r.pBufReduced_device = b.pBufReduced_device;
}

COMPOSE_GREEN_CUDA_Param GreenRecord(const COMPOSE_GREEN_Param& k, const CUDA_BUFFER_Param& b,
                                     const int32_t nNextLine[2]) {
    // Value-initialized, so every field the fills leave alone is zero.
    COMPOSE_GREEN_CUDA_Param r{};
    FromBuffers(r, b, nNextLine);
    GreenSettingsFromBlock(r, k);
    return r;
}

// Each "1"/"2" pair of the blue record takes the block's one value.
COMPOSE_BLUE_CUDA_Param BlueRecord(const COMPOSE_BLUE_Param& k, const CUDA_BUFFER_Param& b,
                                   const int32_t nNextLine[2]) {
    COMPOSE_BLUE_CUDA_Param r{};
    FromBuffers(r, b, nNextLine);
    r.R1 = r.R2 = k.R1;
    r.G1 = r.G2 = k.G1;
    r.B1 = r.B2 = k.B1;
    r.nBackRange1 = r.nBackRange2 = k.nBackRange;
    r.nBackShadow1 = r.nBackShadow2 = k.nBackShadow;
    r.nDespill1 = r.nDespill2 = k.nDespill;
    r.nSpillSkin1 = r.nSpillSkin2 = k.nSpillSkin;
    r.nSpillWhite1 = r.nSpillWhite2 = k.nSpillWhite;
    r.nSpillBlack1 = r.nSpillBlack2 = k.nSpillBlack;
    r.nMaskGamma1 = r.nMaskGamma2 = k.nMaskGamma;
    // Unlike the green record, the blue one takes no high or low value from the block here: both
    // start at 0, and PassSettingsFromBlock runs after this line.
    r.nParamHigh = r.nParamLow = 0;
    PassSettingsFromBlock(r, k);
    return r;
}

// One GPU frame behind the checks both entries share: the block validated as
// the CPU driver validates it (2, nothing touched), the device buffers matched
// to the frame (else 5, nothing touched: the frame goes to the CPU). After a
// failure on the device its memory is given back at once, as the GPU is not
// used again. Exceptions: 3 for out of memory, else 1.
template <class Block, class InRange, class Run>
int32_t KeyFrame(const Block* k, const int32_t* nNextLine, CUDA_BUFFER_Param* b, bool is16bit, InRange inRange,
                 Run run) {
    // Overwritten whenever the call returns; on an exception, e is returned instead.
    int32_t result = MakeMask_Failed;
    const int32_t e = Guarded(
        [&]() -> int32_t {
            // Missing frame pointers or out-of-range settings return before any device work, so
            // nothing is touched.
            if (!k || !k->pOrg || !k->pDst || !inRange(*k)) return MakeMask_InvalidParam;
            // Serves matches the block against the frame size and the bytes of one pixel (8 at 16
            // bits, 4 at 8 bits); a mismatch returns 5 without releasing anything.
            if (!b || !nNextLine || !g_QuendrelCuda.Serves(*b, k->nW, k->nH, is16bit ? 8 : 4))
                return CUDA_FRONT_FAILED;
            const int32_t r = run();
            // A failed key gives the buffers' leftovers back at once.
            if (r != CUDA_FRONT_DONE) g_QuendrelCuda.ReleaseLeftovers(b);
            return r;
        },
        result);
    // After an exception the leftovers are also released when there is a block, and then 1 or 3 is
    // returned.
    if (e == 0) return result;
    if (b) g_QuendrelCuda.ReleaseLeftovers(b);
    return e;
}

}  // namespace

CudaFrontResult MakeMask32bit_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context) {
    QN_LOG("start");
    // The 8-bit fronts pass the plate-key choice as a constant; the 16-bit ones read it from the
    // record.
    return Map(g_QuendrelCuda.MakeMask32bitGreen(p, context, false));
}
CudaFrontResult MakeMask64bit_Green_v32_AE(COMPOSE_GREEN_CUDA_Param* p, void* context) {
    QN_LOG("start");
    // A null record fails without calling the library.
    return Map(p && g_QuendrelCuda.MakeMask64bitGreen_AE(p, context, p->bDeleteIrregular));
}
CudaFrontResult MakeMask32bitRevIrr_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context) {
    QN_LOG("start");
    return Map(g_QuendrelCuda.MakeMask32bitGreen(p, context, true));
}
CudaFrontResult MakeMask32bit_Blue_v32(COMPOSE_BLUE_CUDA_Param* p, void* context) {
    QN_LOG("start");
    return Map(g_QuendrelCuda.MakeMask32bitBlue(p, context, false));
}
CudaFrontResult MakeMask64bit_Blue_v32_AE(COMPOSE_BLUE_CUDA_Param* p, void* context) {
    QN_LOG("start");
    return Map(p && g_QuendrelCuda.MakeMask64bitBlue_AE(p, context, p->bDeleteIrregular));
}
CudaFrontResult MakeMask32bitRevIrr_Blue_v32(COMPOSE_BLUE_CUDA_Param* p, void* context) {
    QN_LOG("start");
    return Map(g_QuendrelCuda.MakeMask32bitBlue(p, context, true));
}

int32_t QUENDREL_MakeMaskGreenBack32bit_for_CUDA(COMPOSE_GREEN_Param* pParam, int32_t nNextLine[2],
                                                 int32_t /*nReserved*/, CUDA_BUFFER_Param* pBuffers, void* pContext,
                                                 bool is16bit) {
    // is16bit picks the 16-bit front; otherwise bDeleteIrregular picks the plate-key front or the
    // plain one.
    return KeyFrame(pParam, nNextLine, pBuffers, is16bit,
                    [](const COMPOSE_GREEN_Param& k) { return GreenParamInRange(k); },
                    [&] {
                        // Built inside run, after KeyFrame has checked pParam, pBuffers and
                        // nNextLine for null.
                        COMPOSE_GREEN_CUDA_Param r = GreenRecord(*pParam, *pBuffers, nNextLine);
                        if (is16bit) return MakeMask64bit_Green_v32_AE(&r, pContext);
                        return r.bDeleteIrregular ? MakeMask32bitRevIrr_Green_v32(&r, pContext)
                                                  : MakeMask32bit_Green_v32(&r, pContext);
                    });
}

int32_t QUENDREL_MakeMaskBlueBack32bit_for_CUDA(COMPOSE_BLUE_Param* pParam, int32_t nNextLine[2],
                                                int32_t /*nReserved*/, CUDA_BUFFER_Param* pBuffers, void* pContext,
                                                bool is16bit) {
    // Same path as the green entry, with the blue range check and record.
    return KeyFrame(pParam, nNextLine, pBuffers, is16bit,
                    [](const COMPOSE_BLUE_Param& k) { return BlueParamInRange(k); },
                    [&] {
                        COMPOSE_BLUE_CUDA_Param r = BlueRecord(*pParam, *pBuffers, nNextLine);
                        if (is16bit) return MakeMask64bit_Blue_v32_AE(&r, pContext);
                        return r.bDeleteIrregular ? MakeMask32bitRevIrr_Blue_v32(&r, pContext)
                                                  : MakeMask32bit_Blue_v32(&r, pContext);
                    });
}
