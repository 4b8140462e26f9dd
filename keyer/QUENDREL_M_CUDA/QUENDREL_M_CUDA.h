// The GPU library's host object: allocates and frees the device buffers
// recorded in a CUDA_BUFFER_Param and reaches the launch layer. One instance
// exists, g_QuendrelCuda, made at static initialisation.
#pragma once
#include "CudaBufferParam.h"
#include "CudaCommonBase.h"
#include "ComposeCudaParam.h"
#include "ImagingQnvCuda.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

class CQUENDREL_M_CUDA : public CudaLibraryObject<ImagingQNVCuda> {
public:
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

    // Frees whatever device memory the block still holds before the block
    // itself is given up, and clears its pointers. A free that fails is kept
    // on a list and tried again by every later call (and by Initialize), so
    // no allocation is ever forgotten. True when nothing is left over.
    bool ReleaseLeftovers(CUDA_BUFFER_Param* b);
    // Device allocations whose free failed and that are still to be retried.
    std::size_t UnfreedCount() const;
    void RetryUnfreed();

    // True when the block holds every buffer a W x H frame of pixelBytes a
    // pixel needs, as this object allocated them: the frame pipeline runs only
    // on such a block.
    bool Serves(const CUDA_BUFFER_Param& b, int32_t W, int32_t H, std::size_t pixelBytes) const;

    // Bookkeeping of what this object allocated (bytes of a linear buffer;
    // width, height and element size of an array).
    void TrackLinear(const void* p, std::size_t bytes);
    void TrackArray(const cudaArray* a, std::size_t w, std::size_t h, std::size_t element);
    void Untrack(const void* p);
    bool FreeLinear(unsigned char*& p);
    bool FreeArray(cudaArray*& a);

    // The key of one GPU frame: upload, pre-blur, key (with the plate key
    // when deleteIrregular), contraction, mask blur, download. False on any
    // failure, with nothing written to the host destination.
    bool MakeMask32bitGreen(COMPOSE_GREEN_CUDA_Param* p, void* context, bool deleteIrregular);
    bool MakeMask64bitGreen_AE(COMPOSE_GREEN_CUDA_Param* p, void* context, bool deleteIrregular);
    bool MakeMask32bitBlue(COMPOSE_BLUE_CUDA_Param* p, void* context, bool deleteIrregular);
    bool MakeMask64bitBlue_AE(COMPOSE_BLUE_CUDA_Param* p, void* context, bool deleteIrregular);
    // Host pixels into pOrgDst_device, reordered (and, at 16 bits, rescaled)
    // for the device. False for a padded host row or a failed copy.
    bool memcpyAEtoCUDA(const void* host, const CUDA_BUFFER_Param& view);
    bool memcpyAEtoCUDA_64bit(const void* host, const CUDA_BUFFER_Param& view);

private:
    struct Extent {
        std::size_t bytes, w, h, element;
    };
    mutable std::mutex mutex_;
    std::map<const void*, Extent> tracked_;
    std::vector<void*> unfreedLinear_;
    std::vector<cudaArray*> unfreedArrays_;
};

extern CQUENDREL_M_CUDA g_QuendrelCuda;

// Channel formats of the texture arrays: 8 bits x 4 and 16 bits x 4, unsigned.
extern cudaChannelFormatDesc g_ChannelDescUchar4;
extern cudaChannelFormatDesc g_ChannelDescUshort4;
