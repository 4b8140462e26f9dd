// Everyday key settings for the fuzz targets of the key drivers, and the
// hostile host's edit of them: a few bytes after the pointers set to anything.
#pragma once
#include "BlueKeyParams.h"
#include "KeyParams.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace qnfuzz {

template <class Block>
Block GreenBase(int scale) {
    Block p{};
    p.R1 = p.R2 = static_cast<decltype(p.R1)>(40 * scale);
    p.G1 = p.G2 = static_cast<decltype(p.G1)>(200 * scale);
    p.B1 = p.B2 = static_cast<decltype(p.B1)>(60 * scale);
    p.nBGRange1 = p.nBGRange2 = 10;
    p.nShadow1 = p.nShadow2 = 70;
    p.nHueSkin1 = p.nHueSkin2 = 150;
    p.nHueBlue1 = p.nHueBlue2 = 290;
    p.nDespillGray1 = p.nDespillGray2 = 20;
    p.nDespillHueSkin1 = p.nDespillHueSkin2 = 10;
    p.nDespillHueBlue1 = p.nDespillHueBlue2 = 10;
    return p;
}

template <class Block>
Block BlueBase(int scale) {
    Block p{};
    p.R1 = static_cast<decltype(p.R1)>(30 * scale);
    p.G1 = static_cast<decltype(p.G1)>(60 * scale);
    p.B1 = static_cast<decltype(p.B1)>(200 * scale);
    p.nBackRange = 10;
    p.nSpillSkin = 50;
    p.nSpillWhite = 50;
    p.nSpillBlack = 20;
    p.nDespill = 30;
    p.nBackShadow = 70;
    return p;
}

// Up to four bytes of the block after its pointers set to anything. Every
// contraction pass runs the same code as the first: a few show it all, and
// thousands would only slow the search down.
template <class Block>
void EditBlock(FuzzedDataProvider& in, Block& p) {
    auto* fields = reinterpret_cast<unsigned char*>(&p) + key_layout::kPtrs;
    const size_t fieldBytes = sizeof(Block) - key_layout::kPtrs;
    for (int edits = in.ConsumeIntegralInRange(0, 4); edits > 0; --edits)
        fields[in.ConsumeIntegralInRange<size_t>(0, fieldBytes - 1)] = in.ConsumeIntegral<uint8_t>();
    p.nContractMask = static_cast<uint16_t>(p.nContractMask % 4);
}

}  // namespace qnfuzz
