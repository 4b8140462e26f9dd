// The EDIUS keyer's GPU library object: makes and frees the device buffers
// of one frame and runs the GPU key of that frame. Nothing it allocates lives
// past the frame. One instance exists, edius_gpu::g_QuendrelCuda.
#pragma once
#include "CudaCommonBase.h"
#include "EdiusCudaParam.h"
#include "EdiusGpu.h"
#include "EdiusImagingQnvCuda.h"

namespace edius_gpu {

class CQUENDREL_M_CUDA : public ::CudaLibraryObject<ImagingQNVCuda> {
public:
    // Allocate and clear the staging buffers, the frame and the plate (rows
    // padded to 16 pixels), then the two arrays. After a failure nothing of
    // this call stays allocated.
    bool InitializeCuda(CUDA_BUFFER_Param* b);
    bool mallocTextureMemory(CUDA_BUFFER_Param* b);
    // Free all of it, also past a refused free; each pointer is cleared.
    // False when the runtime refused any free.
    bool FinalizeCuda(CUDA_BUFFER_Param* b);
    bool freeTextureMemory(CUDA_BUFFER_Param* b);

    // Host A, R, G, B pixels into the padded device frame (B, G, R, A).
    bool memcpyAEtoCUDA(const void* host, const CUDA_BUFFER_Param& view);
    // The device frame back into host pixels; false when any step failed, the
    // host pixels then being of no use.
    bool memcpyCUDAtoAE(void* host, const CUDA_BUFFER_Param& view);

    // One GPU frame: upload, pre-blur, key (against the plate when
    // deleteIrregular), contraction, mask blur, download.
    bool MakeMask32bitGreen(COMPOSE_GREEN_CUDA_Param* p, void* context, bool deleteIrregular);
};

extern CQUENDREL_M_CUDA g_QuendrelCuda;

}  // namespace edius_gpu
