// The device code module of the EDIUS keyer's GPU library, registered when the
// filter is loaded, and the library object made after it. The statics below
// run in the order they are written.
#include "EdiusQuendrelCuda.h"
#include "ModuleRegistration.h"
#include "QUENDREL_M_CUDA.h"

namespace {

void** g_kernelModule = nullptr;

// The kernels this library launches, then those it carries and never launches.
const KernelRegistration kKernels[] = {
    QN_KERNEL(MakeMask_Kernel_V32, true),
    QN_KERNEL(MakeMask_Kernel_RemoveIrregular_V32, false),
    QN_KERNEL(Laplacian8_Kernel_Texture, false),
    QN_KERNEL(ExtractBack_Kernel, false),
    QN_KERNEL(RemoveLap_Kernel, false),
    QN_KERNEL(ContractBack_Kernel_Texture, false),
    QN_KERNEL(ExpandBack_Kernel_Texture, false),
    QN_KERNEL(Resize_Row_Down_Kernel_Texture, false),
    QN_KERNEL(Resize_Row_Up_Kernel_Texture, false),
    QN_KERNEL(Resize_Column_Down_Kernel_Texture, false),
    QN_KERNEL(Resize_Column_Up_Kernel_Texture, false),
    QN_KERNEL(Resize_Up_Kernel_Texture, false),
    QN_KERNEL(ContractMask4_Kernel_Texture, false),
    QN_KERNEL(ContractMask8_Kernel_Texture, false),
    QN_KERNEL(average_blur_column_texture_kernel, false),
    QN_KERNEL(average_blur_row_texture_kernel, false),
    QN_KERNEL(bgra_to_ycbcr_texture_kernel, false),
    QN_KERNEL(ycbcr_to_bgra_texture_kernel, false),
    QN_KERNEL(invert_alph_texture_channel, false),
    QN_KERNEL(averageblur_alpha_column_texture_kernel, false),
    QN_KERNEL(averageblur_alpha_row_texture_kernel, false),
    QN_KERNEL(inner_grow_softer_kernel, false),
    QN_KERNEL(argb64_to_bgra64_kernel, false),
    QN_KERNEL(bgra64_to_argb64_kernel, false),
    QN_KERNEL(argb4_to_bgra64_kernel, false),
    QN_KERNEL(bgra64_to_argb4_kernel, false),
    QN_KERNEL(copyrectangle_host_to_device, false),
    QN_KERNEL(copyrectangle_device_to_host, false),
    QN_KERNEL(MakeMask_Blue_Kernel_V32, false),
    QN_KERNEL(MakeMask_Blue_RemoveIrregular_Kernel_V32, false),
};
#undef QN_KERNEL

const qnFatBinary kKernelBinary{"EdiusQnvCuda_kernel"};

struct ModuleRegistration {
    ModuleRegistration() {
        InitTextures8bit(g_ChannelDescUchar4);
        void** m = RegisterModule(kKernelBinary, g_kernelModule, [] { cudaUnregisterFatBinary(g_kernelModule); });
        for (KernelRegistration r : kKernels) r(m);
        RegisterTextures8bit(m);
        RegisterConstants(m);
    }
};
const ModuleRegistration g_registration;

}  // namespace

namespace edius_gpu {
// Made last: the library object and its launch layer.
CQUENDREL_M_CUDA g_QuendrelCuda;
}  // namespace edius_gpu
