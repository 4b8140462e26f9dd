// What a screen colour (green, blue) supplies to the passes written once for
// both screens: the key driver and the background-plate key. One adapter type
// per screen, with static members over its 8-bit and 16-bit blocks:
//   Block8, Block16          its key parameter blocks
//   InRange(block)           the driver's range check (pointers are not looked at)
//   Key(block, plate)        the per-pixel key of the whole block; plate null:
//                            the block's key colour, else the key colour of
//                            the full-size plate pixel at the same place
//   Key(block, rows)         the same against a full-size plate made a row at
//                            a time (PlateRows)
//   ExtractScreen(plate, mask, maskRowBytes, w, h, rowBytes, block)
//                            keep the plate's lit screen, blacken the rest
#pragma once
#include "KeyParams.h"

#include <concepts>
#include <cstddef>
#include <cstdint>

// A full-size plate handed to the key a row at a time, top row first: Row(y)
// returns row y (B, G, R, A, the frame's width), good until the next call.
template <class T>
class PlateRows {
public:
    virtual const T* Row(int y) = 0;

protected:
    ~PlateRows() = default;
};

template <class S>
concept KeyScreen = requires(const typename S::Block8& b8, const typename S::Block16& b16, const uint8_t* plate8,
                             const uint16_t* plate16, PlateRows<uint8_t>& rows8, PlateRows<uint16_t>& rows16,
                             uint8_t* plate, uint8_t* mask, int n) {
    { S::InRange(b8) } -> std::same_as<bool>;
    { S::InRange(b16) } -> std::same_as<bool>;
    { S::Key(b8, plate8) } -> std::same_as<void>;
    { S::Key(b16, plate16) } -> std::same_as<void>;
    { S::Key(b8, rows8) } -> std::same_as<void>;
    { S::Key(b16, rows16) } -> std::same_as<void>;
    { S::ExtractScreen(plate, mask, n, n, n, n, b8) } -> std::same_as<void>;
    { S::ExtractScreen(plate, mask, n, n, n, n, b16) } -> std::same_as<void>;
};

// MakeMask_InvalidParam for a null block, or for null buffers (or a missing
// plate) under a non-empty frame; else MakeMask_Done.
template <class Block, class T>
MakeMaskResult CheckKeyBlock(const Block* pParam, const T* pPlate, bool withPlate) {
    if (!pParam) return MakeMask_InvalidParam;
    if (static_cast<size_t>(pParam->nW) * pParam->nH == 0) return MakeMask_Done;
    if (!pParam->pOrg || !pParam->pDst || (withPlate && !pPlate)) return MakeMask_InvalidParam;
    return MakeMask_Done;
}

// A screen's named per-pixel keys: the block checked, then the screen's key.
template <KeyScreen Screen, class Block, class T>
int KeyBlockChecked(const Block* p, const T* plate, bool withPlate) {
    if (const MakeMaskResult rc = CheckKeyBlock(p, plate, withPlate); rc != MakeMask_Done) return rc;
    Screen::Key(*p, plate);
    return MakeMask_Done;
}
