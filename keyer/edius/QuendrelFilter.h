// QuendrelVideoFilter's filter object: the green keyer as an EDIUS video filter.
#pragma once
#include "EdiusFilter.h"
#include "QuendrelDialog.h"
#include "KeyerDispatcher.h"
#include "QuendrelParameter.h"

class CVideoFilterSampleModule : public CComModule {};
CVideoFilterSampleModule& QuendrelModule();

// The traits that CVideoFilterT reads to build the keyer filter: its identity, its strings, its
// module, and its construct, defaults and render hooks.
struct QuendrelTraits {
    using Param = CVideoFilterParameter;
    using Dialog = CVideoFilterDialog;
    static constexpr bool kSecondGeneration = false;
    static constexpr IID kClassId = MakeGuid("{1FD29282-8DEC-4CA8-A907-69EF997B6C11}");
    static constexpr IID kRegistrarId = IID_ICtsPlugInRegistrar;
    static constexpr std::int32_t kPlugInType = 1;
    // The same constant that the parameter record carries in nVersion.
    static constexpr std::uint32_t kVersion = kQuendrelVersion;
    static constexpr std::uint32_t kCapabilities = 0x21;

    static const WCHAR* UniqueName() { return u"QUENDREL Green GPU v1.0"; }
    static const WCHAR* LoadStringResource(std::uint32_t id);
    static CComModule& Module() { return QuendrelModule(); }
    // Runs on every construction, but Init's call_once means only the first call creates the lock
    // and checks the device.
    static void OnConstruct() { KeyerDispatcher::Instance().Init(); }
    static void SetDefaults(Param& p) { SetQuendrelDefaults(p); }
    static void Render(const Param& param, ICtsVideoFrame* source, ICtsVideoFrame* destination, const CtsRect& rect,
                       CMortavineRenderContext& context, std::atomic<bool>& refusalShown);
};

using CQuendrelVideoFilter = CVideoFilterT<QuendrelTraits>;
