/*
 * Holds the out-of-line parts of MortavineTraits that CVideoFilterT<MortavineTraits> uses: the
 * single module object, the strings the host asks for by ID, the render hook that forwards to
 * RenderMortavineFrame, and the default parameters.
 */
#include "MortavineFilter.h"

#include "MortavineRender.h"


CVideoFilterSampleModule& MortavineModule() {
    // Built on the first call and shared by every later caller.
    static CVideoFilterSampleModule module;
    return module;
}

const WCHAR* MortavineTraits::LoadStringResource(std::uint32_t id) {
    switch (id) {
        case IDS_DISPLAY_NAME: return u"Mortavine v1.2";
        case IDS_CATEGORY: return u"\\QNV\\";
        case IDS_DESCRIPTION: return u"Auto Garbage Matte";
        case IDS_VENDOR_NAME: return u"QNV";
        // Any other ID gets a null pointer.
        default: return nullptr;
    }
}

void MortavineTraits::Render(const Param& param, ICtsVideoFrame* source, ICtsVideoFrame* destination,
                             const CtsRect& rect, CMortavineRenderContext& context, std::atomic<bool>&) {
    RenderMortavineFrame(param, source, destination, rect, context);
}

// The same values the dialog's OnReset sets, with reserved also set to 0 here.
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
