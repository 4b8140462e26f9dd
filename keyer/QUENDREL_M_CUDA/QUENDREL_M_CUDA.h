// The GPU library's host object: allocates and frees the device buffers
// recorded in a CUDA_BUFFER_Param and reaches the launch layer. One instance
// exists, g_QuendrelCuda, made at static initialisation.
#pragma once
#include "CudaBufferParam.h"
#include "CudaCommonBase.h"
#include "ImagingQnvCuda.h"

class CQUENDREL_M_CUDA : public CudaCommonBase {
public:
    CQUENDREL_M_CUDA();
    ~CQUENDREL_M_CUDA();
    CQUENDREL_M_CUDA(const CQUENDREL_M_CUDA&) = delete;
    CQUENDREL_M_CUDA& operator=(const CQUENDREL_M_CUDA&) = delete;

    // Allocate and clear the five linear buffers, then the four texture arrays,
    // for the block's size (4 bytes a pixel; the 16-bit form 8, the plate work
    // buffer staying at 4). On a failure whatever this call made is freed again.
    bool InitializeCuda(CUDA_BUFFER_Param* b);
    bool InitializeCuda_AE64bit(CUDA_BUFFER_Param* b);
    // Free the linear buffers, then the arrays; stops at the first failure.
    // Each freed pointer is cleared in the block.
    bool FinalizeCuda(CUDA_BUFFER_Param* b);
    bool FinalizeCuda_AE64bit(CUDA_BUFFER_Param* b);
    bool mallocTextureMemory(CUDA_BUFFER_Param* b);
    bool mallocTextureMemory_AE64bit(CUDA_BUFFER_Param* b);
    bool freeTextureMemory(CUDA_BUFFER_Param* b);
    bool freeTextureMemory_AE64bit(CUDA_BUFFER_Param* b);
    // The texture arrays again for the block's current nW x nH; the linear buffers stay.
    bool RemallocTextureMemory(CUDA_BUFFER_Param* b);
    bool RemallocTextureMemory_AE64bit(CUDA_BUFFER_Param* b);

    // Frees whatever device memory the block still holds, ignoring failures,
    // before the block itself is given up.
    void ReleaseLeftovers(CUDA_BUFFER_Param* b);

    ImagingQNVCuda* quendrel;  // the launch layer; null only if its allocation failed
};

extern CQUENDREL_M_CUDA g_QuendrelCuda;

// Channel formats of the texture arrays: 8 bits x 4 and 16 bits x 4, unsigned.
extern cudaChannelFormatDesc g_ChannelDescUchar4;
extern cudaChannelFormatDesc g_ChannelDescUshort4;
