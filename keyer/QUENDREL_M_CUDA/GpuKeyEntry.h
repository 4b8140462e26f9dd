// Entries of one GPU frame: the green and the blue key of a whole frame on the
// device, called by the render after CheckCudaParam has matched the device
// buffers to the frame.
#pragma once
#include "BlueKeyParams.h"
#include "CudaBufferParam.h"
#include "KeyParams.h"

#include <cstdint>

// Keys pParam->pOrg into pParam->pDst on the device. The frame size is the
// buffer block's (nW x nH); nNextLine holds the input and output row lengths
// in pixels. 8-bit pixels are A, R, G, B bytes; 16-bit ones four 16-bit values
// in the same order on the host's 0..32768 scale (the key colour stays in
// bytes). nReserved and pContext are not read.
// Returns 0 done, 1 unexpected exception, 2 invalid block (nothing touched),
// 3 out of memory, 5 GPU failure (the destination is left as it was; the
// caller keys the frame on the CPU).
int32_t QUENDREL_MakeMaskGreenBack32bit_for_CUDA(COMPOSE_GREEN_Param* pParam, int32_t nNextLine[2], int32_t nReserved,
                                                 CUDA_BUFFER_Param* pBuffers, void* pContext, bool is16bit);
// The same for the blue-screen build.
int32_t QUENDREL_MakeMaskBlueBack32bit_for_CUDA(COMPOSE_BLUE_Param* pParam, int32_t nNextLine[2], int32_t nReserved,
                                                CUDA_BUFFER_Param* pBuffers, void* pContext, bool is16bit);

// The key fronts: one call of the library object each, 0 done or 5 failed;
// no exception is caught here.
#include "ComposeCudaParam.h"
#include "CudaFront.h"

CudaFrontResult MakeMask32bit_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context);     // plate key off
CudaFrontResult MakeMask64bit_Green_v32_AE(COMPOSE_GREEN_CUDA_Param* p, void* context);  // the record's choice
CudaFrontResult MakeMask32bitRevIrr_Green_v32(COMPOSE_GREEN_CUDA_Param* p, void* context);  // plate key on
CudaFrontResult MakeMask32bit_Blue_v32(COMPOSE_BLUE_CUDA_Param* p, void* context);
CudaFrontResult MakeMask64bit_Blue_v32_AE(COMPOSE_BLUE_CUDA_Param* p, void* context);
CudaFrontResult MakeMask32bitRevIrr_Blue_v32(COMPOSE_BLUE_CUDA_Param* p, void* context);
