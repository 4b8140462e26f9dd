// The layer masks of an effect host as people and scripts read them: JSON of
// every mask (name, mode, keyframes with their times and vertices), and the
// outlines of the masks at a time drawn over a picture.
#pragma once
#include "AeEffectServices.h"

#include <cstdint>
#include <string>
#include <vector>

// {"masks":[{"name":…,"mode":"none"|"add",…,"keyframes":[{"time":v,"scale":s,"closed":b,"vertices":[[x,y],…]},…]},…]}
std::string MasksAsJson(const AeEffectServices& services);

// Draws the outline of every mask at `time` (its keyframe there, or the value
// it holds) into packed R, G, B, A rows with a pen `pen` pixels wide: the
// sheet mask (mode None) in one colour, the others in another, opaque.
void DrawMaskOutlines(const AeEffectServices& services, const A_Time& time, std::vector<uint8_t>& rgba, int width,
                      int height, double pen = 1);
// Sets the alpha of packed R, G, B, A rows to what the masks at `time` keep
// of the layer: 255 inside any mask of mode Add, 0 elsewhere; 255 everywhere
// when there is no such mask.
void FillMaskCoverage(const AeEffectServices& services, const A_Time& time, std::vector<uint8_t>& rgba, int width,
                      int height);
