// The key driver, written once for both screens and both depths. A screen
// supplies, for its 8-bit and 16-bit blocks:
//   Valid(block)              the range check
//   PlateKey(p), PreBlur(p), MainKey(p)   its passes
//   Copy(src, dst)            the block copy that keeps the buffers
#pragma once
#include "EngineScratch.h"
#include "KeyParams.h"
#include "PassDepth.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace keydriver {

// 16-bit frames arrive on the host's 0..32768 scale and are keyed on 0..65535.
// A value above 32768 is out of the host's range; it saturates rather than wraps.
inline void ToEngineRange(uint16_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) p[i] = static_cast<uint16_t>(std::min(p[i] * 65535u / 32768u, 65535u));
}
inline void ToHostRange(uint16_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) p[i] = static_cast<uint16_t>(p[i] * 32768u / 65535u);
}

// The key of one image: against a background plate, or the main key after an
// optional pre-blur. Returns what the key pass returned.
template <class Block, class Screen>
int KeyImage(const Block* p, const Screen& screen) {
    if (p->bDeleteIrregular) return screen.PlateKey(p);
    if (p->nChromaBlur > 0) screen.PreBlur(p);
    return screen.MainKey(p);
}

// Keys the two fields of an interlaced frame as two images: the odd rows
// first, then the even rows. Returns what the second field's key returned.
template <class Block, class Screen>
int KeyFields(const Block& b, const Screen& screen) {
    using T = BlockPixel<Block>;
    const int w = b.nW, h = b.nH;
    Block odd{}, even{};
    screen.Copy(&b, &odd);
    screen.Copy(&b, &even);
    odd.nH = static_cast<uint16_t>(h >> 1);
    even.nH = static_cast<uint16_t>(h / 2 + (h & 1));
    EngineTemp<T> oddSrc, oddDst, evenSrc, evenDst;
    odd.pOrg = oddSrc.Take(ScratchCount(w, odd.nH, 4));
    odd.pDst = oddDst.Take(ScratchCount(w, odd.nH, 4));
    even.pOrg = evenSrc.Take(ScratchCount(w, even.nH, 4));
    even.pDst = evenDst.Take(ScratchCount(w, even.nH, 4));

    const size_t rowValues = static_cast<size_t>(w) * 4;
    auto fieldRow = [&](T* oddImg, T* evenImg, int y) {
        return (y & 1 ? oddImg : evenImg) + static_cast<size_t>(y / 2) * rowValues;
    };
    for (int y = 0; y < h; ++y)
        std::memcpy(fieldRow(odd.pOrg, even.pOrg, y), b.pOrg + y * rowValues, rowValues * sizeof(T));
    KeyImage(&odd, screen);
    const int result = KeyImage(&even, screen);
    for (int y = 0; y < h; ++y)
        std::memcpy(b.pDst + y * rowValues, fieldRow(odd.pDst, even.pDst, y), rowValues * sizeof(T));

    evenDst.Release();
    evenSrc.Release();
    oddDst.Release();
    oddSrc.Release();
    return result;
}

// Validates the block, keys it (whole or by fields), contracts the matte and
// blurs its edge. Results: 0 done, 1 an unexpected failure (host memory or
// services among them), 2 an invalid block with nothing touched, 3 out of memory.
// After 1 or 3 the destination holds what the passes wrote and a 16-bit source
// stays on the engine's scale.
template <class Block, class Screen>
int Run(Block* p, const COMPOSE_Options* pOptions, const Screen& screen) {
    if (!p || !pOptions || !p->pOrg || !p->pDst || !screen.Valid(*p)) return MakeMask_InvalidParam;
    using T = BlockPixel<Block>;
    const size_t values = static_cast<size_t>(p->nW) * p->nH * 4;
    if constexpr (sizeof(T) == 2) ToEngineRange(p->pOrg, values);
    int result = MakeMask_Done;
    try {
        result = pOptions->nFieldMode == 0 ? KeyImage(p, screen) : KeyFields(*p, screen);
        const int threshold = p->nContractThreshold * AlphaStep(T{});
        for (int i = 0; i < p->nContractMask; ++i) {
            if (i % 2 == 0)
                pass::Contract4(p->nW, p->nH, p->pDst, threshold);
            else
                pass::Contract8(p->nW, p->nH, p->pDst, threshold);
        }
        if (p->nMaskBlurRadius != 0)
            pass::MaskBlur(p->nW, p->nH, p->pDst, p->nMaskBlurRadius, p->nMaskBlurValue, p->nMaskBlurThreshold);
    } catch (const std::bad_alloc&) {
        return MakeMask_OutOfMemory;
    } catch (...) {
        return MakeMask_Failed;
    }
    if constexpr (sizeof(T) == 2) ToHostRange(p->pDst, values);
    return result;
}

}  // namespace keydriver
