// The blue screen as the passes written once for both screens see it (the
// KeyScreen contract): its blocks, range check, per-pixel key and plate
// extraction.
#pragma once
#include "BackPlate.h"
#include "BlueKeyParams.h"
#include "KeyScreen.h"

struct BlueScreen {
    using Block8 = COMPOSE_BLUE_Param;
    using Block16 = COMPOSE_BLUE_Param64;

    // nBackRange is not checked.
    template <class Block>
    static bool InRange(const Block& p) {
        return p.nSpillSkin <= 100 && p.nSpillWhite <= 100 && p.nSpillBlack <= 100 && p.nDespill <= 100 &&
               p.nBackShadow <= 100 && p.wReserved0 <= 100 && p.nMaskGamma <= 100 && p.nChromaBlur <= 100 &&
               p.nContractThreshold <= 255 && p.nMaskBlurValue <= 100;
    }

    // The key of every pixel of the block (BlueKey.cpp).
    static void Key(const Block8& p, const uint8_t* plate);
    static void Key(const Block16& p, const uint16_t* plate);
    static void Key(const Block8& p, PlateRows<uint8_t>& rows);
    static void Key(const Block16& p, PlateRows<uint16_t>& rows);

    // A blue screen's spill runs along the warm side of the I axis, so no hue
    // wedge; the tighter distance keeps blue subjects out of the plate.
    template <class Block>
    static void ExtractScreen(uint8_t* plate, uint8_t* mask, int maskRowBytes, int w, int h, int rowBytes,
                              const Block& p) {
        ::ExtractScreen(plate, mask, maskRowBytes, w, h, rowBytes, KeyColourBytes(p), kBlueScreenDistance, nullptr);
    }
};
static_assert(KeyScreen<BlueScreen>);
