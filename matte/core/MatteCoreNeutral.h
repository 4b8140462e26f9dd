// The host-neutral entry of the alpha-matte core, used by the EDIUS build:
// plain image descriptors, one parameter block and an optional allocator.
// Failures come back as false; nothing is thrown out of the entry.
#pragma once
#include "DividedLayer.h"
#include "JudgeCore.h"
#include "MatteMemory.h"

#include <cstdint>

// 4 bytes a pixel, B, G, R, A; x and y are the first pixel's layer position.
struct MatteImageDesc {
    uint8_t* pixels;
    int32_t rowBytes;
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
};

struct MatteCoreParams {
    int32_t select;   // 1: the first set, else the second
    int32_t matting;  // 1 from RGB, 2 from Alpha
    struct Set {
        double blockSize;
        double keyingThreshold;
        double screenArea;  // percent
        int32_t fgObjectCount;
        double expandMask;
    } sets[2];
};

namespace matte_edius {
using CDividedLayer = CDividedLayerT<HeapMattePolicy>;

// The judge of the host-neutral build: every grid it makes comes from its allocator (or the heap).
class CJudgeBGAreaForPicWithBGSheet {
public:
    using Core = JudgeCore<HeapMattePolicy>;

    explicit CJudgeBGAreaForPicWithBGSheet(MatteAllocator* allocator = nullptr) : m_pAllocator(allocator) {}
    virtual ~CJudgeBGAreaForPicWithBGSheet() = default;

    void JudgeBackground(CDividedLayer& expanded, SheetRect& rect, CDividedLayer& labels, LabelCountList& list,
                         const MatteImageDesc& image, const MatteCoreParams& params, double scale);
    void ApplyBackgroundLayer(const MatteImageDesc& image, const CDividedLayer& expanded);

    MatteAllocator* m_pAllocator;
};
}  // namespace matte_edius

// The Auto Clip matte of `input` written into `output` (same size and position):
// the output gets the input with the background's alpha cleared, `sheet` the
// sheet rectangle in pixels. Key colour bytes B, G, R, 0. True when the matte
// was written; false on bad descriptors or any failure inside.
bool RenderAutoClip(const MatteImageDesc& output, MatteRect& sheet, const MatteImageDesc& input,
                    const MatteCoreParams& params, const uint8_t key_bgr0[4], double scale,
                    MatteAllocator* allocator);
