/*
 * Supplies the filter's process-wide pieces: one module object, the strings given to the host, a
 * render entry that sends every instance's frames through the single KeyerDispatcher, and the
 * default record.
 */
#include "QuendrelFilter.h"

#include "QuendrelRender.h"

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
        // Any id not listed here gets nullptr.
        default: return nullptr;
    }
}

void QuendrelTraits::Render(const Param& param, ICtsVideoFrame* source, ICtsVideoFrame* destination,
                            const CtsRect& rect, CMortavineRenderContext& context, std::atomic<bool>& refusalShown) {
    // All instances share KeyerDispatcher::Instance, so their GPU frames go through one lock and
    // one GPU-ready flag.
    RenderQuendrelFrame(KeyerDispatcher::Instance(), param, source, destination, rect, context, refusalShown);
}

void SetQuendrelDefaults(CVideoFilterParameter& p) {
    p.nView = 0;
    p.nKeyR = p.nKeyG = p.nKeyB = 0;
    p.reserved = 0;
    // The table must fill the record from bSmoothBG to its end exactly: 88 − 12 = 76 bytes, which
    // is 19 int32 values.
    static_assert(sizeof kQuendrelDefaults == sizeof(CVideoFilterParameter) - offsetof(CVideoFilterParameter, bSmoothBG));
    std::memcpy(reinterpret_cast<unsigned char*>(&p) + offsetof(CVideoFilterParameter, bSmoothBG), kQuendrelDefaults,
                sizeof kQuendrelDefaults);
}
