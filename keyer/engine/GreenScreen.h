// The green screen as the passes written once for both screens see it (the
// KeyScreen contract): its blocks, range check, per-pixel key and plate
// extraction.
#pragma once
#include "BackPlate.h"
#include "KeyParams.h"
#include "KeyScreen.h"

struct GreenScreen {
    using Block8 = COMPOSE_GREEN_Param;
    using Block16 = COMPOSE_GREEN_Param64;

    template <class Block>
    static bool InRange(const Block& p) {
        return p.nHueSkin1 <= p.nHueBlue1 && p.nHueSkin1 >= 120 && p.nHueSkin1 <= 170 && p.nHueBlue1 >= 250 &&
               p.nHueBlue1 <= 330 && p.nBGRange1 <= 30 && p.nShadow1 <= 100 && p.nDespillGray1 <= 100 &&
               p.nDespillHueSkin1 <= 50 && p.nDespillHueBlue1 <= 50 && p.nContractThreshold <= 255 &&
               p.nMaskBlurValue <= 100;
    }

    // The key of every pixel of the block (GreenKey.cpp).
    static void Key(const Block8& p, const uint8_t* plate);
    static void Key(const Block16& p, const uint16_t* plate);
    static void Key(const Block8& p, PlateRows<uint8_t>& rows);
    static void Key(const Block16& p, PlateRows<uint16_t>& rows);

    // The plate pixels inside the wedge between the skin and blue hue lines
    // and near the chroma the key colour has at their luma.
    template <class Block>
    static void ExtractScreen(uint8_t* plate, uint8_t* mask, int maskRowBytes, int w, int h, int rowBytes,
                              const Block& p) {
        const HueWedge wedge = GreenHueWedge(p.nHueSkin1, p.nHueBlue1);
        ::ExtractScreen(plate, mask, maskRowBytes, w, h, rowBytes, KeyColourBytes(p), kGreenScreenDistance, &wedge);
    }
};
static_assert(KeyScreen<GreenScreen>);
