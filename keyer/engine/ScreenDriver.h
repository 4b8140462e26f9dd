// The key driver, written once for both screens and both depths over a
// screen adapter (KeyScreen.h). The named drivers are one-line exports.
#pragma once
#include "ChromaBlur.h"
#include "EngineScratch.h"
#include "KeyParams.h"
#include "KeyScreen.h"
#include "MaskPasses.h"
#include "PlateKey.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace keydriver {

// Contraction thresholds are given in 8-bit alpha units.
template <class T>
inline constexpr int kAlphaStep = sizeof(T) == 1 ? 1 : 257;

// 16-bit frames arrive on the host's 0..32768 scale and are keyed on 0..65535.
// A value above 32768 is out of the host's range; it saturates rather than wraps.
inline void ToEngineRange(uint16_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) p[i] = static_cast<uint16_t>(std::min(p[i] * 65535u / 32768u, 65535u));
}
inline void ToHostRange(uint16_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) p[i] = static_cast<uint16_t>(p[i] * 32768u / 65535u);
}

// The two fields of an interlaced frame as two blocks over scratch images:
// the odd rows first, then the even rows. Join copies the keyed rows back.
template <class Block>
class Fields {
public:
    using T = BlockPixel<Block>;
    explicit Fields(const Block& b) : m_rowValues(static_cast<size_t>(b.nW) * 4) {
        CopyParamKeepingBuffers(&b, &odd);
        CopyParamKeepingBuffers(&b, &even);
        odd.nH = static_cast<uint16_t>(b.nH >> 1);
        even.nH = static_cast<uint16_t>(b.nH / 2 + (b.nH & 1));
        odd.pOrg = m_oddSrc.Take(ScratchCount(b.nW, odd.nH, 4));
        odd.pDst = m_oddDst.Take(ScratchCount(b.nW, odd.nH, 4));
        even.pOrg = m_evenSrc.Take(ScratchCount(b.nW, even.nH, 4));
        even.pDst = m_evenDst.Take(ScratchCount(b.nW, even.nH, 4));
        for (int y = 0; y < b.nH; ++y)
            std::memcpy(Row(odd.pOrg, even.pOrg, y), b.pOrg + y * m_rowValues, m_rowValues * sizeof(T));
    }
    void Join(const Block& b) {
        for (int y = 0; y < b.nH; ++y)
            std::memcpy(b.pDst + y * m_rowValues, Row(odd.pDst, even.pDst, y), m_rowValues * sizeof(T));
        m_evenDst.Release();
        m_evenSrc.Release();
        m_oddDst.Release();
        m_oddSrc.Release();
    }
    Block odd{}, even{};

private:
    T* Row(T* oddImage, T* evenImage, int y) const {
        return (y & 1 ? oddImage : evenImage) + static_cast<size_t>(y / 2) * m_rowValues;
    }
    size_t m_rowValues;
    EngineTemp<T> m_oddSrc, m_oddDst, m_evenSrc, m_evenDst;
};

// Validates the block, keys it (whole or by fields: against a background
// plate, or the main key after an optional pre-blur), contracts the matte
// and blurs its edge. After MakeMask_Failed or MakeMask_OutOfMemory the
// destination holds what the passes wrote and a 16-bit source stays on the
// engine's scale.
template <KeyScreen Screen, class Block>
MakeMaskResult Run(Block* p, const COMPOSE_Options* pOptions) {
    if (!p || !pOptions || !p->pOrg || !p->pDst || !Screen::InRange(*p)) return MakeMask_InvalidParam;
    using T = BlockPixel<Block>;
    const size_t values = static_cast<size_t>(p->nW) * p->nH * 4;
    if constexpr (sizeof(T) == 2) ToEngineRange(p->pOrg, values);
    MakeMaskResult result = MakeMask_Done;
    try {
        // An empty frame has no rows to split into fields (and nothing to copy).
        const bool byFields = pOptions->nFieldMode != 0 && values != 0;
        std::optional<Fields<Block>> fields;
        if (byFields) fields.emplace(*p);
        Block* const images[2] = {byFields ? &fields->odd : p, byFields ? &fields->even : nullptr};
        for (Block* image : images) {
            // The empty odd field of a one-row frame has nothing to key.
            if (!image || (byFields && image->nH == 0 && p->nH != 0)) continue;
            if (image->bDeleteIrregular) {
                result = KeyAgainstPlate<Screen>(*image);
                if (result != MakeMask_Done) break;
                continue;
            }
            if (image->nChromaBlur > 0) PreBlur(*image);
            Screen::Key(*image, static_cast<const T*>(nullptr));
        }
        if (fields) fields->Join(*p);

        const int threshold = p->nContractThreshold * kAlphaStep<T>;
        for (int i = 0; i < p->nContractMask; ++i)
            ContractMatte(p->nW, p->nH, p->pDst, threshold, i % 2 == 0 ? Neighbours::Four : Neighbours::Eight);
        if (p->nMaskBlurRadius != 0)
            BlurMatte(p->nW, p->nH, p->pDst, p->nMaskBlurRadius, p->nMaskBlurValue, p->nMaskBlurThreshold);
    } catch (const std::bad_alloc&) {
        return MakeMask_OutOfMemory;
    } catch (...) {
        return MakeMask_Failed;
    }
    if constexpr (sizeof(T) == 2) ToHostRange(p->pDst, values);
    return result;
}

}  // namespace keydriver
