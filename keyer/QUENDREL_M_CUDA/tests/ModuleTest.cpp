/*
 * Checks the registration list that qn_cuda::Modules() returns. The first two entries must be
 * DebugLogger and CudaCommonBase, with no functions. The ImagingQnvCuda_kernel entry must be
 * marked registered, and its kernel, texture and variable names must match exactly. Find locates
 * that entry by name, and each list is compared as a whole vector, so any added, missing or
 * reordered name fails the test.
 */
#include "qn_cuda_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Linear search that returns the first module whose name matches exactly, or nullptr if none does.
// The pointer refers into the caller's vector, so it is valid only while that vector lives
// unchanged.
const qn_cuda::RegisteredModule* Find(const std::vector<qn_cuda::RegisteredModule>& modules, const std::string& name) {
    auto it = std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m.name == name; });
    return it == modules.end() ? nullptr : &*it;
}

TEST(DeviceModule, RegistersItsKernelsTexturesAndConstantArraysInOrder) {
    // The list is kept in one local, so the pointer that Find returns stays valid for the rest of
    // the test.
    const auto modules = qn_cuda::Modules();
    // The logger's and the base class's modules come first and hold no code.
    ASSERT_GE(modules.size(), 3u);
    // The ASSERT_GE above ends the test before indexes 0 and 1 are read from a shorter list.
    EXPECT_EQ(modules[0].name, "DebugLogger");
    EXPECT_EQ(modules[1].name, "CudaCommonBase");
    EXPECT_TRUE(modules[0].functions.empty() && modules[1].functions.empty());
    const qn_cuda::RegisteredModule* m = Find(modules, "ImagingQnvCuda_kernel");
    // ASSERT rather than EXPECT, so m is never dereferenced when the module is absent.
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->registered);

    // From the last kernel of the module back to the first.
    const std::vector<std::string> kernels = {
        "MakeMask_Blue_RemoveIrregular_Kernel_V32_64bit",
        "MakeMask_Blue_RemoveIrregular_Kernel_V32",
        "MakeMask_Blue_Kernel_V32_64bit",
        "MakeMask_Blue_Kernel_V32",
        "MakeMask_Kernel_RemoveIrregular_V32_AE64bit",
        "MakeMask_Kernel_RemoveIrregular_V32",
        "MakeMask_Kernel_V32_mod_AE64bit",
        "MakeMask_Kernel_V32_mod",
        "MakeMask_Kernel_V32",
        "Resize_Up_Kernel_Texture32to64",
        "Resize_Up_Kernel_Texture",
        "Resize_Column_Up_Kernel_Texture",
        "Resize_Column_Down_Kernel_Texture",
        "Resize_Row_Up_Kernel_Texture",
        "Resize_Row_Down_Kernel_Texture64to32",
        "Resize_Row_Down_Kernel_Texture",
        "ExpandBack_Kernel_Texture",
        "ContractBack_Kernel_Texture",
        "RemoveLap_Kernel",
        "ExtractBack_Kernel",
        "Laplacian8_Kernel_Texture",
        "inner_grow_softer_kernel_64bit",
        "averageblur_alpha_row_texture_kernel_64bit",
        "averageblur_alpha_column_texture_kernel_64bit",
        "invert_alph_texture_channel_64bit",
        "inner_grow_softer_kernel",
        "averageblur_alpha_row_texture_kernel",
        "averageblur_alpha_column_texture_kernel",
        "invert_alph_texture_channel",
        "ContractMask8_Kernel_Texture_64bit",
        "ContractMask4_Kernel_Texture_64bit",
        "ContractMask8_Kernel_Texture",
        "ContractMask4_Kernel_Texture",
        "ycbcr_to_bgra_texture_kernel_64bit",
        "average_blur_row_texture_kernel_64bit",
        "average_blur_column_texture_kernel_64bit",
        "bgra_to_ycbcr_texture_kernel_64bit",
        "ycbcr_to_bgra_texture_kernel",
        "average_blur_row_texture_kernel",
        "average_blur_column_texture_kernel",
        "bgra_to_ycbcr_texture_kernel",
        "copyrectangle_device_to_host",
        "copyrectangle_host_to_device",
        "bgra64_to_argb4_kernel",
        "argb4_to_bgra64_kernel",
        "bgra64_to_argb64_AE64bit_kernel",
        "bgra64_to_argb64_kernel",
        "argb64_to_bgra64_AE64bit_kernel",
        "argb64_to_bgra64_kernel",
    };
    // Vector equality needs the same count and the same name at every position, so order is
    // checked as well as membership.
    EXPECT_EQ(m->functions, kernels);
    // Texture names are compared in the same position-by-position way.
    EXPECT_EQ(m->textures, (std::vector<std::string>{"texOrgDst", "texCalcBuff", "texfOrgDst", "texOrgDst_ushort",
                                                     "texCalcBuff_ushort"}));
    // The same holds for the constant variable names.
    EXPECT_EQ(m->variables, (std::vector<std::string>{"constI", "constQ", "Res_weight"}));
}

}  // namespace
