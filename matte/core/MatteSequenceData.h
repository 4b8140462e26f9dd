// The alpha-matte effect's per-instance record: the settings of the last
// render, the Make Mask buttons and the outline preview of the last two frames.
// It lives in a host handle for as long as the instance; the host saves its
// bytes, but a reopened project replaces it, so pointers in it never outlive
// the process.
#pragma once
#include "MatteParams.h"
#include "Outline.h"

#include <cstdint>

struct PreviewCacheEntry {
    int32_t time;                      // the frame's current time; -1 = no entry
    int32_t left, top, right, bottom;  // sheet rectangle, full-resolution layer pixels, inclusive
    ContourList* outlines;             // owned; null when none
};

// An entry with no frame: time -1, an empty rectangle, no outlines.
constexpr PreviewCacheEntry kEmptyPreview{-1, 0, 0, -1, -1, nullptr};

// Deletes the entry's outlines and empties it.
inline void ClearPreview(PreviewCacheEntry& e) {
    delete e.outlines;
    e = kEmptyPreview;
}

struct MakeMaskButtonTable {
    static constexpr int kCapacity = 100;
    uint8_t bPressed;
    int32_t nPressedIndex;
    uint8_t bInside;
    int32_t nCount;
    uint8_t bHidden[kCapacity];
    int32_t nParamIndex[kCapacity];
    const uint8_t* pNormalImage[kCapacity];
    const uint8_t* pPressedImage[kCapacity];
};

struct MatteSequenceData {
    int32_t nRequestType;  // 0 none, 1 Auto Keyframes, 2 Current Frame
    int32_t nRequestTime;
    uint8_t bRequestPending;
    MatteParamValues renderValues;
    MakeMaskButtonTable buttons;
    PreviewCacheEntry previewA;  // the newer
    PreviewCacheEntry previewB;
};
