// A key job for the dispatcher's tests: a w x h frame of packed pixels, the
// GPU asked for, scale 1, the given key colour, shadow and white clip at 100
// and screen gain 33; every pass and despill off unless the test sets it.
#pragma once
#include "KeyerDispatcher.h"

#include <cstdint>
#include <vector>

inline KeyerJob TestJob(const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, int w, int h,
                        std::uint8_t R, std::uint8_t G, std::uint8_t B) {
    KeyerJob j{};
    j.bGpuOn = true;
    j.dScale = 1.0;
    j.pSrc = src.data();
    j.pDst = dst.data();
    j.nW = w;
    j.nH = h;
    j.R = R;
    j.G = G;
    j.B = B;
    j.nShadow = 100;
    j.nClipWhite = 100;
    j.nScreenGain = 33;
    return j;
}
