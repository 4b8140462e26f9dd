// One GPU frame of the key: the frame crosses the bus once each way and
// every pass runs in device memory, in this order: upload with the byte-order
// conversion, pre-blur, key (the plate, when on, is built from the pre-blurred
// frame), edge contraction, mask blur, download with the conversion back.
#include "DebugLogger.h"
#include "ImagingQnvCudaDepth.h"
#include "QUENDREL_M_CUDA.h"
#include "RecordFill.h"

#include <cstddef>

namespace {

template <class Px>
bool Upload(CQUENDREL_M_CUDA& lib, const void* host, const CUDA_BUFFER_Param& v) {
    // The device frame has packed rows: a padded host row cannot be copied in one piece.
    if (!host || !lib.quendrel || MemWidth(v.nNextLineIn, v.nW) != v.nW) return false;
    const std::size_t bytes = static_cast<std::size_t>(v.nW) * static_cast<std::size_t>(v.nH) * sizeof(Px);
    Px* frame = reinterpret_cast<Px*>(v.pOrgDst_device);
    return QN_CUDA_OK(cudaMemcpy(frame, host, bytes, cudaMemcpyHostToDevice)) &&
           gpu_pass::ToDevice(*lib.quendrel, frame, v.nW, v.nH);
}

// What a frame record hands the steps; the key step is the screen's own.
template <class Px, class Record, class Key>
bool RunFrame(CQUENDREL_M_CUDA& lib, Record* r, bool deleteIrregular, Key key) {
    if (!r || !lib.quendrel || !r->pDst_host) return false;
    ImagingQNVCuda& im = *lib.quendrel;
    const int W = r->nW, H = r->nH;
    // A padded output row cannot take the packed frame: fail before any work.
    if (r->nNextLineOut > 0 && r->nNextLineOut > W) return false;
    Px* frame = reinterpret_cast<Px*>(r->pOrgDst_device);
    if (!Upload<Px>(lib, r->pOrg_host, ViewOf<CUDA_BUFFER_Param>(*r))) return false;
    if (!gpu_pass::KeyOnDevice(im, frame, *r, W, H, deleteIrregular, [&](Record& rec) { return key(im, &rec); }))
        return false;
    // The host destination is written once, by a copy that either succeeds
    // whole or leaves it as it was.
    const std::size_t bytes = static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * sizeof(Px);
    return gpu_pass::ToHost(im, frame, W, H) &&
           QN_CUDA_OK(cudaMemcpy(r->pDst_host, frame, bytes, cudaMemcpyDeviceToHost));
}

void DumpComposeGreenCudaParam(const COMPOSE_GREEN_CUDA_Param& p) {
    g_DebugLogger.writeLog(__func__, __LINE__, "============= START DUMP COMPOSE_GREEN_CUDA_Param =============");
    g_DebugLogger.writeLogf("nW=%d nH=%d nNextLineIn=%d nNextLineOut=%d", p.nW, p.nH, p.nNextLineIn, p.nNextLineOut);
    g_DebugLogger.writeLogf("R1=%d R2=%d G1=%d G2=%d B1=%d B2=%d", p.R1, p.R2, p.G1, p.G2, p.B1, p.B2);
    g_DebugLogger.writeLogf("nBGRange1=%d nBGRange2=%d nShadow1=%d nShadow2=%d", p.nBGRange1, p.nBGRange2, p.nShadow1,
                            p.nShadow2);
    g_DebugLogger.writeLogf("nHueSkin1=%d nHueBlue1=%d", p.nHueSkin1, p.nHueBlue1);
    g_DebugLogger.writeLogf("nDespillGray1=%d nDespillGray2=%d", p.nDespillGray1, p.nDespillGray2);
    g_DebugLogger.writeLogf("nContractMask=%d nContractThreshold=%d nChromaBlur=%d", p.nContractMask,
                            p.nContractThreshold, p.nChromaBlur);
    g_DebugLogger.writeLogf("nMaskBlurRadius=%d nMaskBlurValue=%d nMaskBlurThreshold=%d", p.nMaskBlurRadius,
                            p.nMaskBlurValue, p.nMaskBlurThreshold);
    g_DebugLogger.writeLogf("bDeleteIrregular=%d", p.bDeleteIrregular ? 1 : 0);
    g_DebugLogger.writeLog(__func__, __LINE__, "============= FINISH DUMP COMPOSE_GREEN_CUDA_Param ============");
}

void DumpComposeBlueCudaParam(const COMPOSE_BLUE_CUDA_Param& p) {
    g_DebugLogger.writeLog(__func__, __LINE__, "============= START DUMP COMPOSE_BLUE_CUDA_Param =============");
    g_DebugLogger.writeLogf("nW=%d nH=%d nNextLineIn=%d nNextLineOut=%d", p.nW, p.nH, p.nNextLineIn, p.nNextLineOut);
    g_DebugLogger.writeLogf("R1=%d G1=%d B1=%d", p.R1, p.G1, p.B1);
    g_DebugLogger.writeLogf("nBackRange1=%d nBackShadow1=%d nDespill1=%d", p.nBackRange1, p.nBackShadow1,
                            p.nDespill1);
    g_DebugLogger.writeLogf("nSpillSkin1=%d nSpillWhite1=%d nSpillBlack1=%d", p.nSpillSkin1, p.nSpillWhite1,
                            p.nSpillBlack1);
    g_DebugLogger.writeLog(__func__, __LINE__, "============= FINISH DUMP COMPOSE_BLUE_CUDA_Param ============");
}

}  // namespace

bool CQUENDREL_M_CUDA::memcpyAEtoCUDA(const void* host, const CUDA_BUFFER_Param& view) {
    return Upload<uchar4>(*this, host, view);
}
bool CQUENDREL_M_CUDA::memcpyAEtoCUDA_64bit(const void* host, const CUDA_BUFFER_Param& view) {
    return Upload<ushort4>(*this, host, view);
}

bool CQUENDREL_M_CUDA::MakeMask32bitGreen(COMPOSE_GREEN_CUDA_Param* p, void* context, bool deleteIrregular) {
    if (p) DumpComposeGreenCudaParam(*p);
    return RunFrame<uchar4>(*this, p, deleteIrregular,
                            [context](ImagingQNVCuda& im, COMPOSE_GREEN_CUDA_Param* r) { return im.MakeMask_Green(r, context); });
}
bool CQUENDREL_M_CUDA::MakeMask64bitGreen_AE(COMPOSE_GREEN_CUDA_Param* p, void* context, bool deleteIrregular) {
    return RunFrame<ushort4>(*this, p, deleteIrregular, [context](ImagingQNVCuda& im, COMPOSE_GREEN_CUDA_Param* r) {
        return im.MakeMask_Green_AE64bit(r, context);
    });
}
bool CQUENDREL_M_CUDA::MakeMask32bitBlue(COMPOSE_BLUE_CUDA_Param* p, void* context, bool deleteIrregular) {
    if (p) DumpComposeBlueCudaParam(*p);
    return RunFrame<uchar4>(*this, p, deleteIrregular,
                            [context](ImagingQNVCuda& im, COMPOSE_BLUE_CUDA_Param* r) { return im.MakeMask_Blue(r, context); });
}
bool CQUENDREL_M_CUDA::MakeMask64bitBlue_AE(COMPOSE_BLUE_CUDA_Param* p, void* context, bool deleteIrregular) {
    return RunFrame<ushort4>(*this, p, deleteIrregular, [context](ImagingQNVCuda& im, COMPOSE_BLUE_CUDA_Param* r) {
        return im.MakeMask_Blue_64bit(r, context);
    });
}
