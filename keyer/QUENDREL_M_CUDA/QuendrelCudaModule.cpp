// The device code module of the GPU key path and everything the plug-in
// registers with the runtime when it is loaded. The statics below run in the
// order they are written: the two host-only modules, the channel formats and
// texture references, the kernel module, then the library object.
#include "ModuleRegistration.h"
#include "QUENDREL_M_CUDA.h"

#include <iterator>

namespace {

void** g_loggerModule = nullptr;
void** g_baseModule = nullptr;
void** g_kernelModule = nullptr;

// The kernels in the module's order (the passes around the key, the plate,
// the green and then the blue key); they are registered from the last back to
// the first.
const KernelRegistration kKernels[] = {
    QN_KERNEL(argb64_to_bgra64_kernel, false),
    QN_KERNEL(argb64_to_bgra64_AE64bit_kernel, false),
    QN_KERNEL(bgra64_to_argb64_kernel, false),
    QN_KERNEL(bgra64_to_argb64_AE64bit_kernel, false),
    // The padded-row conversions: carried, launched only by the EDIUS keyer's own module.
    QN_KERNEL(argb4_to_bgra64_kernel, false),
    QN_KERNEL(bgra64_to_argb4_kernel, false),
    QN_KERNEL(copyrectangle_host_to_device, false),
    QN_KERNEL(copyrectangle_device_to_host, false),
    QN_KERNEL(bgra_to_ycbcr_texture_kernel, false),
    QN_KERNEL(average_blur_column_texture_kernel, false),
    QN_KERNEL(average_blur_row_texture_kernel, false),
    QN_KERNEL(ycbcr_to_bgra_texture_kernel, false),
    QN_KERNEL(bgra_to_ycbcr_texture_kernel_64bit, false),
    QN_KERNEL(average_blur_column_texture_kernel_64bit, false),
    QN_KERNEL(average_blur_row_texture_kernel_64bit, false),
    QN_KERNEL(ycbcr_to_bgra_texture_kernel_64bit, false),
    QN_KERNEL(ContractMask4_Kernel_Texture, false),
    QN_KERNEL(ContractMask8_Kernel_Texture, false),
    QN_KERNEL(ContractMask4_Kernel_Texture_64bit, false),
    QN_KERNEL(ContractMask8_Kernel_Texture_64bit, false),
    QN_KERNEL(invert_alph_texture_channel, false),
    QN_KERNEL(averageblur_alpha_column_texture_kernel, false),
    QN_KERNEL(averageblur_alpha_row_texture_kernel, false),
    QN_KERNEL(inner_grow_softer_kernel, false),
    QN_KERNEL(invert_alph_texture_channel_64bit, false),
    QN_KERNEL(averageblur_alpha_column_texture_kernel_64bit, false),
    QN_KERNEL(averageblur_alpha_row_texture_kernel_64bit, false),
    QN_KERNEL(inner_grow_softer_kernel_64bit, false),
    QN_KERNEL(Laplacian8_Kernel_Texture, false),
    QN_KERNEL(ExtractBack_Kernel, false),
    QN_KERNEL(RemoveLap_Kernel, false),
    QN_KERNEL(ContractBack_Kernel_Texture, false),
    QN_KERNEL(ExpandBack_Kernel_Texture, false),
    QN_KERNEL(Resize_Row_Down_Kernel_Texture, false),
    QN_KERNEL(Resize_Row_Down_Kernel_Texture64to32, false),
    QN_KERNEL(Resize_Row_Up_Kernel_Texture, false),
    QN_KERNEL(Resize_Column_Down_Kernel_Texture, false),
    QN_KERNEL(Resize_Column_Up_Kernel_Texture, false),
    QN_KERNEL(Resize_Up_Kernel_Texture, false),
    QN_KERNEL(Resize_Up_Kernel_Texture32to64, false),
    QN_KERNEL(MakeMask_Kernel_V32, true),  // the earlier form of the key, not launched here
    QN_KERNEL(MakeMask_Kernel_V32_mod, false),
    QN_KERNEL(MakeMask_Kernel_V32_mod_AE64bit, false),
    QN_KERNEL(MakeMask_Kernel_RemoveIrregular_V32, false),
    QN_KERNEL(MakeMask_Kernel_RemoveIrregular_V32_AE64bit, false),
    QN_KERNEL(MakeMask_Blue_Kernel_V32, false),
    QN_KERNEL(MakeMask_Blue_Kernel_V32_64bit, false),
    QN_KERNEL(MakeMask_Blue_RemoveIrregular_Kernel_V32, false),
    QN_KERNEL(MakeMask_Blue_RemoveIrregular_Kernel_V32_64bit, false),
};
#undef QN_KERNEL

const qnFatBinary kLoggerBinary{"DebugLogger"};
const qnFatBinary kBaseBinary{"CudaCommonBase"};
const qnFatBinary kKernelBinary{"ImagingQnvCuda_kernel"};

struct ModuleRegistration {
    ModuleRegistration() {
        RegisterModule(kLoggerBinary, g_loggerModule, [] { cudaUnregisterFatBinary(g_loggerModule); });
        RegisterModule(kBaseBinary, g_baseModule, [] { cudaUnregisterFatBinary(g_baseModule); });

        g_ChannelDescUchar4 = cudaCreateChannelDesc(8, 8, 8, 8, cudaChannelFormatKindUnsigned);
        InitTextures8bit(g_ChannelDescUchar4);
        g_ChannelDescUshort4 = cudaCreateChannelDesc(16, 16, 16, 16, cudaChannelFormatKindUnsigned);
        InitTexture(texOrgDst_ushort, g_ChannelDescUshort4);
        InitTexture(texCalcBuff_ushort, g_ChannelDescUshort4);

        void** m = RegisterModule(kKernelBinary, g_kernelModule, [] { cudaUnregisterFatBinary(g_kernelModule); });
        for (auto it = std::rbegin(kKernels); it != std::rend(kKernels); ++it) (*it)(m);
        RegisterTextures8bit(m);
        cudaRegisterTexture(m, &texOrgDst_ushort, "texOrgDst_ushort", 2, 0, 0);
        cudaRegisterTexture(m, &texCalcBuff_ushort, "texCalcBuff_ushort", 2, 0, 0);
        RegisterConstants(m);
    }
};
const ModuleRegistration g_registration;

}  // namespace

// Made last: the library object and its launch layer.
CQUENDREL_M_CUDA g_QuendrelCuda;
