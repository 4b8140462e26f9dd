// The keyer's render of one 8-bit 4:2:2 frame: converted to a B, G, R, A image,
// keyed by the key dispatcher, and converted back with its alpha plane.
#pragma once
#include "EdiusRenderContext.h"
#include "KeyerDispatcher.h"
#include "QuendrelParameter.h"

#include <atomic>

// A frame of another depth is refused; `refusalShown` (the instance's) makes its
// error box come once.
void RenderQuendrelFrame(KeyerDispatcher& dispatcher, const CVideoFilterParameter& param, ICtsVideoFrame* source,
                         ICtsVideoFrame* destination, const CtsRect& rect, CMortavineRenderContext& context,
                         std::atomic<bool>& refusalShown);

// The request for one frame from the record.
KeyerJob MakeJob(const CVideoFilterParameter& param, const std::uint8_t* src, std::uint8_t* dst, std::int32_t w,
                 std::int32_t h);
