// The alpha-matte render of one 4:2:2 frame (8-bit or 10-bit samples): the frame
// becomes a B, G, R, A image in row-parallel conversions, the Auto Clip matte is
// computed from it, and the matte is written into the destination's alpha plane.
#pragma once
#include "EdiusRenderContext.h"
#include "MortavineParameter.h"

#include <cstdint>

void RenderMortavineFrame(const CVideoFilterParameter& param, ICtsVideoFrame* source, ICtsVideoFrame* destination,
                          const CtsRect& rect, CMortavineRenderContext& context);

// After the matte: a pixel pair whose matte cleared one pixel of a source that was
// not transparent there clears the other too, so a 4:2:2 pair is never half cleared.
// `matte` and `source` are packed B, G, R, A rows of `width` pixels.
void HarmonisePairs(std::uint8_t* matte, const std::uint8_t* source, std::int32_t width, std::int32_t height);
