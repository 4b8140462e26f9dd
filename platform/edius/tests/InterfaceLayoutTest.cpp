// The interfaces' slots and ids, as the other side of the binary boundary reads them.
#include "cts_atl.h"
#include "cts_interfaces.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The vtable slot of a virtual member (Itanium ABI: a pointer to a virtual member
// holds 1 + its byte offset in the vtable).
template <class M>
std::size_t Slot(M member) {
    // On the Itanium ABI a pointer to a member function is two words; the assertion stops the
    // build where it is not, since the byte read below would then mean something else.
    static_assert(sizeof(M) == 2 * sizeof(void*));
    // Only the first word is used; the second holds the this-adjustment, which is 0 for these
    // single-base interfaces.
    std::uintptr_t raw[2];
    // Member pointers cannot be cast to integers, so their bytes are copied instead.
    std::memcpy(raw, &member, sizeof raw);
    // Only right for virtual members, which every row passes. For example, Release on a 64-bit
    // build: byte offset 16, raw 17, (17 - 1) / 8 = 2.
    return (raw[0] - 1) / sizeof(void*);
}
}  // namespace

// Each row pairs the slot the compiler gave an operation with the slot the other side calls.
// Placeholder slots have no row; their presence is checked through the later slots.
TEST(CtsInterfaces, OperationsSitInTheirSlots) {
    struct Row {
        const char* name;
        std::size_t slot, expected;
    };
    const Row rows[] = {
        {"QueryInterface", Slot(&IUnknown::QueryInterface), 0},
        {"Release", Slot(&IUnknown::Release), 2},
        {"CreateService", Slot(&ICtsPlugInServiceFactory::CreateService), 3},
        {"CreateBuffer", Slot(&ICtsPlugInServiceFactory::CreateBuffer), 5},
        {"RegisterPlugIn", Slot(&ICtsPlugInRegistrar::RegisterPlugIn), 3},
        {"BindContext", Slot(&ICtsRenderContextService::BindContext), 3},
        {"NegotiateLineRange", Slot(&ICtsRenderContextService::NegotiateLineRange), 4},
        {"CopyPixels", Slot(&ICtsPixCopy::CopyPixels), 5},
        {"NotifyParameterChanged", Slot(&ICtsDialogService::NotifyParameterChanged), 3},
        {"NotifyDialogClosed", Slot(&ICtsDialogService::NotifyDialogClosed), 5},
        {"PickColor", Slot(&ICtsColorPicker::PickColor), 3},
        {"GetPickedColor", Slot(&ICtsColorPicker::GetPickedColor), 4},
        {"SetPickerColor", Slot(&ICtsColorPicker::SetPickerColor), 10},
        {"GetBitsPerPixel", Slot(&ICtsVideoFrame::GetBitsPerPixel), 4},
        {"GetRowBytes", Slot(&ICtsVideoFrame::GetRowBytes), 18},
        {"GetAlphaRowBytes", Slot(&ICtsVideoFrame::GetAlphaRowBytes), 19},
        {"GetPixelBase", Slot(&ICtsVideoFrame::GetPixelBase), 22},
        {"GetAlphaBase", Slot(&ICtsVideoFrame::GetAlphaBase), 23},
        {"AllocateData", Slot(&ICtsParameterBuffer::AllocateData), 3},
        {"GetDataSize", Slot(&ICtsParameterBuffer::GetDataSize), 5},
        {"GetDataPointer", Slot(&ICtsParameterBuffer::GetDataPointer), 6},
        {"GetPlugInType", Slot(&ICtsPlugInInfo::GetPlugInType), 3},
        {"GetOptionalObject", Slot(&ICtsPlugInInfo::GetOptionalObject), 10},
        {"CreateFilterInstance", Slot(&ICtsPlugInInfo::CreateFilterInstance), 11},
        {"GetInfoFlags (2)", Slot(&ICtsPlugInInfo2::GetInfoFlags), 11},
        {"CreateFilterInstance (2)", Slot(&ICtsPlugInInfo2::CreateFilterInstance), 12},
        {"OpenSettingsDialog", Slot(&ICtsPlugInRenderer::OpenSettingsDialog), 3},
        {"SaveParameters", Slot(&ICtsPlugInRenderer::SaveParameters), 7},
        {"IsDialogHidden", Slot(&ICtsPlugInRenderer::IsDialogHidden), 9},
        {"CreateRenderContext", Slot(&ICtsPlugInVideoFilter::CreateRenderContext), 3},
        {"RenderFrame", Slot(&ICtsPlugInVideoFilter::RenderFrame), 5},
        {"DestroyRenderContext", Slot(&ICtsPlugInVideoFilter::DestroyRenderContext), 6},
    };
    // EXPECT_EQ, not ASSERT_EQ, so every misplaced operation is reported in one run, named by its
    // row.
    for (const Row& r : rows) EXPECT_EQ(r.slot, r.expected) << r.name;
}

// Most checks are static_assert, so a wrong id or a malformed registry string fails the build
// rather than the run.
TEST(CtsInterfaces, IdsAreReadFromTheirRegistryForm) {
    constexpr GUID id = MakeGuid("{CD0B267F-F3EC-496D-966A-0F847037AFCF}");
    // Data1 is the first eight hex digits read as one number, not as bytes in memory order.
    static_assert(id.Data1 == 0xCD0B267Fu && id.Data2 == 0xF3EC && id.Data3 == 0x496D);
    // Data4[0] and Data4[1] come from the fourth group "966A", and Data4[7] from the last two
    // digits "CF".
    static_assert(id.Data4[0] == 0x96 && id.Data4[1] == 0x6A && id.Data4[7] == 0xCF);
    static_assert(id == IID_ICtsPlugInInfo && !(id == IID_ICtsPlugInRenderer));
    // Ids differing only in their last byte are different.
    static_assert(!(MakeGuid("{CD0B267F-F3EC-496D-966A-0F847037AFCE}") == id));
    // The codes are negative 32-bit values; the unsigned cast compares their bit patterns.
    EXPECT_EQ(static_cast<std::uint32_t>(E_PENDING), 0x8000000Au);
    EXPECT_EQ(static_cast<std::uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
}
