#include "GpuKeyEntry.h"

#include "CudaFront.h"

// The device pipeline is not wired yet: every frame reports a GPU failure, so
// the render keys it on the CPU.
int32_t QUENDREL_MakeMaskGreenBack32bit_for_CUDA(COMPOSE_GREEN_Param*, int32_t*, int32_t, CUDA_BUFFER_Param*, void*,
                                                 bool) {
    return CUDA_FRONT_FAILED;
}

int32_t QUENDREL_MakeMaskBlueBack32bit_for_CUDA(COMPOSE_BLUE_Param*, int32_t*, int32_t, CUDA_BUFFER_Param*, void*,
                                                bool) {
    return CUDA_FRONT_FAILED;
}
