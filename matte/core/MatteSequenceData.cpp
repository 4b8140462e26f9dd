/*
 * One process-wide preview lock, and a routine that empties both preview entries while holding it.
 */
#include "MatteSequenceData.h"

std::mutex& PreviewMutex() {
    static std::mutex m;
    return m;
}

void DropPreviews(MatteSequenceData& seq) {
    std::lock_guard<std::mutex> guard(PreviewMutex());
    ClearPreview(seq.previewA);
    ClearPreview(seq.previewB);
}
