// MortavineVideoFilter's filter object: the alpha matte as an EDIUS video filter.
#pragma once
#include "EdiusFilter.h"
#include "MortavineDialog.h"
#include "MortavineParameter.h"

class CVideoFilterSampleModule : public CComModule {};
CVideoFilterSampleModule& MortavineModule();

// A compile-time description that CVideoFilterT turns into the filter class CMortavineVideoFilter.
struct MortavineTraits {
    using Param = CVideoFilterParameter;
    using Dialog = CVideoFilterDialog;
    static constexpr bool kSecondGeneration = true;
    // MakeGuid must be constexpr because it initialises a constexpr member, so the string is
    // parsed at compile time.
    static constexpr IID kClassId = MakeGuid("{44450ACD-2F9C-4FD0-8239-3DEE1E6851B0}");
    static constexpr IID kRegistrarId = IID_ICtsPlugInRegistrar2;
    static constexpr std::int32_t kPlugInType = 1;
    // The same number the parameter record carries in nVersion.
    static constexpr std::uint32_t kVersion = kMortavineVersion;
    static constexpr std::uint32_t kCapabilities = 0x2401;
    static constexpr std::uint32_t kInfoFlags = 0x2C;

    // The same text as the IDS_DISPLAY_NAME string.
    static const WCHAR* UniqueName() { return u"Mortavine v1.2"; }
    static const WCHAR* LoadStringResource(std::uint32_t id);
    static CComModule& Module() { return MortavineModule(); }
    static void OnConstruct() {}
    static void SetDefaults(Param& p) { SetMortavineDefaults(p); }
    // Defined in MortavineFilter.cpp, where it forwards to RenderMortavineFrame.
    static void Render(const Param& param, ICtsVideoFrame* source, ICtsVideoFrame* destination, const CtsRect& rect,
                       CMortavineRenderContext& context, std::atomic<bool>& refusalShown);
};

using CMortavineVideoFilter = CVideoFilterT<MortavineTraits>;
