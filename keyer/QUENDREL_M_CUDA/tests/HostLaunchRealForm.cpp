// Compiled by nvcc only (a CTest step where it is installed): the real
// runtime's forms of the launch and the texture bind, instantiated as the
// launch wrappers use them, against the kernels' own declarations.
#include "ImagingQnvCuda_kernel.h"
#include "QnHostLaunch.h"

cudaError_t LaunchAndBindAsTheWrappersDo(uchar4* frame, cudaArray* array, Chromakey_Param p) {
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<uchar4>();
    if (const cudaError_t e = qnBindTexture(texOrgDst, array, desc, cudaFilterModePoint)) return e;
    if (const cudaError_t e = qnLaunchKernel<&MakeMask_Kernel_V32_mod>(dim3(1, 1), dim3(192), 0, frame, p)) return e;
    if (const cudaError_t e = qnLaunchKernel<&ContractMask4_Kernel_Texture>(dim3(1, 1), dim3(16, 16), 0, frame, 4, 4, 0))
        return e;
    if (const cudaError_t e = qnUnbindTexture(texOrgDst)) return e;
    if (const cudaError_t e = qnBindTexture(texfOrgDst, array, desc, cudaFilterModeLinear)) return e;
    return qnUnbindTexture(texfOrgDst);
}
