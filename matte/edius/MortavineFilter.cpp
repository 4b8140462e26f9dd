#include "MortavineFilter.h"

#include "MortavineRender.h"

#include <algorithm>

CVideoFilterSampleModule& MortavineModule() {
    static CVideoFilterSampleModule module;
    return module;
}

const WCHAR* MortavineTraits::LoadStringResource(std::uint32_t id) {
    switch (id) {
        case IDS_DISPLAY_NAME: return u"Mortavine v1.2";
        case IDS_CATEGORY: return u"\\QNV\\";
        case IDS_DESCRIPTION: return u"Auto Garbage Matte";
        case IDS_VENDOR_NAME: return u"QNV";
        default: return nullptr;
    }
}

void MortavineTraits::Render(const Param& param, ICtsVideoFrame* source, ICtsVideoFrame* destination,
                             const CtsRect& rect, CMortavineRenderContext& context) {
    RenderMortavineFrame(param, source, destination, rect, context);
}

void SetMortavineDefaults(CVideoFilterParameter& p) {
    p.nView = 0;
    p.nMatting = 0;
    p.nKeyR = p.nKeyG = p.nKeyB = 0;
    p.reserved = 0;
    p.nScreenArea = 90;
    p.nKeyingThreshold = 127;
    p.nExpandMask = 50;
    p.nFGObjectCount = 1;
    p.nBlockSize = 16;
}

void ClampMortavine(CVideoFilterParameter& p) {
    p.nView = std::clamp(p.nView, 0, 2);
    p.nMatting = std::clamp(p.nMatting, 0, 1);
    p.nScreenArea = std::clamp(p.nScreenArea, 0, 100);
    p.nKeyingThreshold = std::clamp(p.nKeyingThreshold, 0, 255);
    p.nExpandMask = std::clamp(p.nExpandMask, 0, 200);
    p.nFGObjectCount = std::clamp(p.nFGObjectCount, 1, 10);
    p.nBlockSize = std::clamp(p.nBlockSize, 1, 64);
}
