/*
 * Manages the image object's storage: a view set by AttachWorld or by an allocation, and owned
 * memory taken from the host's handle suite when the object was built with input data, or from
 * malloc otherwise. AllocArea sizes a packed buffer from an inclusive rectangle and points the
 * view at it. The destructor frees memory through the same source it came from. Failures throw the
 * host error code as an A_long.
 */
#include "AEMemBYTE.h"

#include "AE_EffectSuites.h"
#include "SuiteHandler.h"

#include <cstdlib>

namespace {
[[noreturn]] void Throw(PF_Err code) { throw static_cast<A_long>(code); }
}  // namespace

CAEMemBYTE::CAEMemBYTE(PF_InData* in_data) : pInData(in_data), hMem(nullptr), pMem(nullptr), nSize(0) {
    ClearView();
}

CAEMemBYTE::~CAEMemBYTE() {
    if (pInData) {
        if (!hMem) return;
        // The handle goes back without an unlock: disposal ends the lock too.
        SuiteHandler suites(pInData->pica_basicP);
        auto* hs = static_cast<const PF_HandleSuite2*>(suites.TryAcquire(kPFHandleSuite, kPFHandleSuiteVersion2));
        if (hs) hs->host_dispose_handle(hMem);
    } else if (pMem) {
        std::free(pMem);
    }
}

void CAEMemBYTE::ClearView() {
    pData = nullptr;
    rcArea = {0, 0, 0, 0};
    nRowBytes = 0;
    pOrigin = nullptr;
    nWidth = 0;
    nHeight = 0;
}

void CAEMemBYTE::AttachWorld(void* pixels, int32_t row_bytes, const PF_LRect& area) {
    pData = pOrigin = static_cast<uint8_t*>(pixels);
    rcArea = area;
    nRowBytes = row_bytes;
    // Right and bottom are inclusive, so an area from left 0 to right 9 is 10 pixels wide.
    nWidth = area.right - area.left + 1;
    nHeight = area.bottom - area.top + 1;
}

void* CAEMemBYTE::AllocBytes(uint32_t bytes) {
    if (pInData) {
        if (!pInData->pica_basicP) Throw(PF_Err_BAD_CALLBACK_PARAM);
        SuiteHandler suites(pInData->pica_basicP);
        auto* hs = suites.Acquire<PF_HandleSuite2>(kPFHandleSuite, kPFHandleSuiteVersion2);
        hMem = hs->host_new_handle(bytes);
        if (!hMem) Throw(PF_Err_OUT_OF_MEMORY);
        pMem = hs->host_lock_handle(hMem);  // a failed lock leaves the handle to the destructor
        if (!pMem) Throw(PF_Err_OUT_OF_MEMORY);
    } else {
        // A zero-byte malloc may return null, so asking for one byte keeps an empty request from
        // being reported as out of memory.
        pMem = std::malloc(bytes ? bytes : 1);
        if (!pMem) Throw(PF_Err_OUT_OF_MEMORY);
    }
    nSize = bytes;
    return pMem;
}

void CAEMemBYTE::AllocArea(const PF_LRect& area, int32_t bytes_per_pixel) {
    // The sizes are computed in 64 bits so the product cannot overflow. For example, 1920 × 1080
    // at 8 bytes is 16,588,800.
    const int64_t w = int64_t{area.right} - area.left + 1;
    const int64_t h = int64_t{area.bottom} - area.top + 1;
    // An empty or inverted area, or one beyond 4 GB, cannot be a buffer.
    if (w <= 0 || h <= 0 || w * bytes_per_pixel * h > UINT32_MAX) Throw(PF_Err_OUT_OF_MEMORY);
    AllocBytes(static_cast<uint32_t>(w * bytes_per_pixel * h));
    pData = pOrigin = static_cast<uint8_t*>(pMem);
    rcArea = area;
    nWidth = static_cast<int32_t>(w);
    nHeight = static_cast<int32_t>(h);
    // The rows are packed with no padding.
    nRowBytes = nWidth * bytes_per_pixel;
}

void CAEMemBYTE::Alloc32bit(const PF_LRect& area) { AllocArea(area, 4); }
void CAEMemBYTE::Alloc64bit(const PF_LRect& area) { AllocArea(area, 8); }
