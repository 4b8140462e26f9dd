#include "QuendrelFilter.h"

#include "QuendrelRender.h"

#include <algorithm>
#include <cstring>

CVideoFilterSampleModule& QuendrelModule() {
    static CVideoFilterSampleModule module;
    return module;
}

const WCHAR* QuendrelTraits::LoadStringResource(std::uint32_t id) {
    switch (id) {
        case IDS_DISPLAY_NAME: return u"QUENDREL Green v1.0";
        case IDS_CATEGORY: return u"\\QNV\\";
        case IDS_DESCRIPTION: return u"High quality Chroma-Keyer";
        case IDS_VENDOR_NAME: return u"QNV";
        default: return nullptr;
    }
}

void QuendrelTraits::Render(const Param& param, ICtsVideoFrame* source, ICtsVideoFrame* destination,
                            const CtsRect& rect, CMortavineRenderContext& context) {
    RenderQuendrelFrame(KeyerDispatcher::Instance(), param, source, destination, rect, context);
}

void SetQuendrelDefaults(CVideoFilterParameter& p) {
    p.nView = 0;
    p.nKeyR = p.nKeyG = p.nKeyB = 0;
    p.reserved = 0;
    static_assert(sizeof kQuendrelDefaults == sizeof(CVideoFilterParameter) - offsetof(CVideoFilterParameter, bSmoothBG));
    std::memcpy(reinterpret_cast<unsigned char*>(&p) + offsetof(CVideoFilterParameter, bSmoothBG), kQuendrelDefaults,
                sizeof kQuendrelDefaults);
}

void ClampQuendrel(CVideoFilterParameter& p) {
    auto flag = [](std::int32_t& v) { v = v != 0 ? 1 : 0; };
    auto range = [](std::int32_t& v, std::int32_t lo, std::int32_t hi) { v = std::clamp(v, lo, hi); };
    range(p.nView, 0, 2);
    flag(p.bSmoothBG);
    range(p.nShadow, 0, 100);
    range(p.nClipBlack, 0, 100);
    range(p.nClipWhite, 0, 100);
    flag(p.bDeBlocking);
    range(p.nDeBlockValue, 1, 10);
    flag(p.bEdgeContract);
    range(p.nContractMask, 1, 10);
    range(p.nContractThreshold, 0, 50);
    flag(p.bEdgeBlur);
    range(p.nMaskBlurRadius, 1, 100);
    range(p.nMaskBlurValue, 0, 100);
    range(p.nHueSkin, -50, 50);
    range(p.nHueBlue, -50, 50);
    range(p.nDespillGray, 0, 100);
    range(p.nDespillSkin, 0, 100);
    range(p.nDespillBlue, 0, 100);
    range(p.nScreenGain, 0, 100);
    flag(p.bGpuOn);
}
