/*
 * Replaces the global operator new and delete with malloc and free, and lets a test arm a
 * countdown so that one chosen allocation of at least a minimum size throws std::bad_alloc.
 * FailNth resets the fired flag and size floor, then arms the countdown; Disarm clears it; Fired
 * reports whether the failure happened. The array and nothrow forms go through the single-object
 * new, so the countdown sees all of them.
 */
#include "FailingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> g_countdown{0};
std::atomic<bool> g_fired{false};
std::atomic<std::size_t> g_minBytes{0};
}  // namespace

namespace failing_new {
void FailNth(int n, std::size_t minBytes) {
    g_fired = false;
    g_minBytes = minBytes;
    // The countdown is set last, so the flag and size floor are already in place when it arms.
    g_countdown = n;
}
void Disarm() { g_countdown = 0; }
bool Fired() { return g_fired; }
}  // namespace failing_new

void* operator new(std::size_t size) {
    // Smaller allocations leave the count alone. With FailNth(2, 1024), the first allocation of
    // 1024 bytes or more takes it from 2 to 1, and the second takes it to 0 and throws. After that
    // the count stays 0, so later allocations succeed.
    if (g_countdown.load(std::memory_order_relaxed) > 0 && size >= g_minBytes && --g_countdown == 0) {
        g_fired = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, so a zero-size request asks for 1 byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The other forms go through the ones above, so that every allocation and
// release meets the same pair (the sanitizers check that they match).
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        // The armed failure is turned into nullptr here and still uses up the countdown.
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
