// Green key blocks for the driver and plate-key tests.
#pragma once
#include "KeyParams.h"
#include "PassTestSupport.h"

// A green block over the given buffers with everyday settings and the key
// colour (40, 200, 60).
const Rgb kGreenKey{40, 200, 60};
template <class Block, class T>
Block GreenBlock(std::vector<T>& src, std::vector<T>& dst, int w, int h) {
    Block p{};
    const int scale = sizeof(T) == 2 ? 257 : 1;
    p.pOrg = src.data();
    p.pDst = dst.data();
    p.nW = static_cast<uint16_t>(w);
    p.nH = static_cast<uint16_t>(h);
    p.R1 = p.R2 = static_cast<decltype(p.R1)>(kGreenKey.r * scale);
    p.G1 = p.G2 = static_cast<decltype(p.G1)>(kGreenKey.g * scale);
    p.B1 = p.B2 = static_cast<decltype(p.B1)>(kGreenKey.b * scale);
    p.nBGRange1 = p.nBGRange2 = 10;
    p.nShadow1 = p.nShadow2 = 100;
    p.nHueSkin1 = p.nHueSkin2 = 150;
    p.nHueBlue1 = p.nHueBlue2 = 290;
    return p;
}
