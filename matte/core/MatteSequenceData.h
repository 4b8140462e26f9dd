// The alpha-matte effect's per-instance record: the settings of the last
// render, the Make Mask buttons and the outline preview of the last two frames.
// It lives in a host handle for as long as the instance; the host saves its
// bytes, but a reopened project replaces it, so pointers in it never outlive
// the process.
#pragma once
#include "AE_EffectSuites.h"
#include "MatteParams.h"
#include "Outline.h"

#include <cstdint>
#include <mutex>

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

// The host may render an instance on one thread while its interface handlers
// run on another: every reading or replacing of the preview entries (and of
// the outline lists they own) holds this lock.
std::mutex& PreviewMutex();

// Drops both preview entries, under the preview lock.
void DropPreviews(MatteSequenceData& seq);

// The sequence data of a handle, locked through the handle suite for as long
// as the object lives; null when there is no handle or it holds no memory.
class SequenceLock {
public:
    SequenceLock(const PF_HandleSuite2* suite, PF_Handle h) : suite_(suite), h_(h) {
        if (suite_ && h_) data_ = static_cast<MatteSequenceData*>(suite_->host_lock_handle(h_));
    }
    ~SequenceLock() {
        if (data_) suite_->host_unlock_handle(h_);
    }
    SequenceLock(const SequenceLock&) = delete;
    SequenceLock& operator=(const SequenceLock&) = delete;
    MatteSequenceData* Get() const { return data_; }

private:
    const PF_HandleSuite2* suite_;
    PF_Handle h_;
    MatteSequenceData* data_ = nullptr;
};
