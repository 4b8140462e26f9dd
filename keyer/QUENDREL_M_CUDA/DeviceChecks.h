// The checks both GPU libraries run before they use the GPU, over the
// library's own count and memory fronts (0 done, 6 the query failed).
// Each returns 0 when *status is valid, 1 for a failed query or an unexpected
// exception, 3 for out of memory.
#pragma once
#include "GuardedCall.h"

#include <cstddef>
#include <cstdint>

namespace device_check {

inline constexpr std::int32_t kFrontDone = 0, kFrontQueryFailed = 6;
inline constexpr std::int32_t kReady = 0, kNoDevice = 2, kError = 4;  // Ready's status
inline constexpr std::int32_t kEnough = 0, kShort = 1, kUnknown = 2;  // MemorySufficient's status

// Whether there is a device: a failed count query counts as none.
template <class Status, class CountFront>
std::int32_t Ready(Status* status, CountFront countFront) {
    *status = static_cast<Status>(kError);
    std::int32_t count = 0, front = 0;
    if (const std::int32_t e = Guarded([&] { return countFront(&count); }, front)) return e;
    if (front == kFrontQueryFailed) {
        *status = static_cast<Status>(kNoDevice);
        return 0;
    }
    if (front != kFrontDone || count < 0) return 1;
    *status = static_cast<Status>(count == 0 ? kNoDevice : kReady);
    return 0;
}

// Whether the device's free memory exceeds `needed` bytes (exactly `needed`
// is not enough). No device or a device reporting no memory at all fails.
template <class Status, class CountFront, class MemoryFront>
std::int32_t MemorySufficient(Status* status, std::size_t needed, CountFront countFront, MemoryFront memoryFront) {
    *status = static_cast<Status>(kUnknown);
    std::int32_t count = 0, front = 0;
    if (const std::int32_t e = Guarded([&] { return countFront(&count); }, front)) return e;
    if (front != kFrontDone || count <= 0) return 1;
    std::size_t freeBytes = 0, totalBytes = 0;
    if (const std::int32_t e = Guarded([&] { return memoryFront(&freeBytes, &totalBytes); }, front)) return e;
    if (front != kFrontDone || totalBytes == 0) return 1;
    *status = static_cast<Status>(freeBytes <= needed ? kShort : kEnough);
    return 0;
}

}  // namespace device_check
