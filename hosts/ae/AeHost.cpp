/*
 * Implements an in-process effect host: suites looked up by name and version with a count of each
 * acquire, and handles backed by real byte vectors whose size, locks and disposal are all
 * recorded. The plain callbacks in the input data carry no host, so each forwards through a
 * thread-local pointer that the constructor sets and the destructor hands back. Injected faults
 * are checked inside the same calls the plug-in makes.
 */
#include "AeHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Per thread: hosts on two threads each answer their own plug-in calls.
thread_local AeHost* g_current = nullptr;

// vsnprintf stops at 255 characters plus the terminator but returns the full text's length, so a
// longer message yields a count above 255.
int AnsiSprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The host's callback has no size; the plug-ins write into their 256-byte messages.
    int n = std::vsnprintf(buffer, 256, format, args);
    va_end(args);
    return n;
}
char* AnsiStrcpy(char* dst, const char* src) { return std::strcpy(dst, src); }
}  // namespace

// A disposed record stays in the map with its bytes freed, so its address is never reused and a
// second dispose is recognised.
struct AeHost::HandleRecord {
    std::vector<unsigned char> bytes;
    A_u_long size = 0;
    int locks = 0;
    bool disposed = false;
};

// The API's callbacks are plain functions; they forward to the current host.
struct AeHostCallbacks {
    // With no current host on this thread, every callback fails: errors return 1, allocations and
    // locks return null, sizes return 0, and unlock and dispose do nothing.
    static SPErr Acquire(const char* name, A_long version, const void** suite) {
        return g_current ? g_current->Acquire(name, version, suite) : 1;
    }
    static SPErr Release(const char* name, A_long version) {
        return g_current ? g_current->Release(name, version) : 1;
    }
    static PF_Handle NewHandle(A_u_long size) { return g_current ? g_current->NewHandle(size) : nullptr; }
    static void* Lock(PF_Handle h) { return g_current ? g_current->Lock(h) : nullptr; }
    static void Unlock(PF_Handle h) { if (g_current) g_current->Unlock(h); }
    static void Dispose(PF_Handle h) { if (g_current) g_current->Dispose(h); }
    static A_u_long Size(PF_Handle h) { return g_current ? g_current->Size(h) : 0; }
};

AeHost::AeHost(App app) : previous_(g_current) {
    basic_.AcquireSuite = &AeHostCallbacks::Acquire;
    basic_.ReleaseSuite = &AeHostCallbacks::Release;
    basic_.host_refcon = this;

    handle_suite_.host_new_handle = &AeHostCallbacks::NewHandle;
    handle_suite_.host_lock_handle = &AeHostCallbacks::Lock;
    handle_suite_.host_unlock_handle = &AeHostCallbacks::Unlock;
    handle_suite_.host_dispose_handle = &AeHostCallbacks::Dispose;
    handle_suite_.host_get_handle_size = &AeHostCallbacks::Size;
    AddSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &handle_suite_);

    ansi_suite_.sprintf = &AnsiSprintf;
    ansi_suite_.strcpy = &AnsiStrcpy;
    AddSuite(kPFANSISuite, kPFANSISuiteVersion1, &ansi_suite_);

    utils_.ansi.sprintf = &AnsiSprintf;
    utils_.ansi.strcpy = &AnsiStrcpy;
    utils_.host_new_handle = &AeHostCallbacks::NewHandle;
    utils_.host_lock_handle = &AeHostCallbacks::Lock;
    utils_.host_unlock_handle = &AeHostCallbacks::Unlock;
    utils_.host_dispose_handle = &AeHostCallbacks::Dispose;

    in_data_.pica_basicP = &basic_;
    in_data_.utils = &utils_;
    in_data_.appl_id = app == App::Premiere ? PF_APPL_ID_PREMIERE : PF_FourCC('F', 'X', 'T', 'C');
    in_data_.time_scale = 1;
    in_data_.time_step = 1;
    in_data_.downsample_x = {1, 1};
    in_data_.downsample_y = {1, 1};
    in_data_.version = {13, 28};  // a current host; tests set older ones
    // The host that was current is kept in previous_ for the destructor.
    g_current = this;
}

AeHost::~AeHost() {
    // It restores the previous host only if this one is still current, so a newer living host
    // keeps answering.
    if (g_current == this) g_current = previous_;
}

AeHost* AeHost::Current() { return g_current; }

void AeHost::AddSuite(const std::string& name, A_long version, const void* suite) {
    suites_[{name, version}] = suite;
}

void AeHost::RemoveSuite(const std::string& name, A_long version) { suites_.erase({name, version}); }

int AeHost::SuitesHeld() const {
    int n = 0;
    for (const auto& [key, count] : held_) n += count;
    return n;
}

SPErr AeHost::Acquire(const char* name, A_long version, const void** suite) {
    if (!name || !suite) return 1;
    auto it = suites_.find({name, version});
    if (it == suites_.end()) {
        *suite = nullptr;
        return 1;
    }
    *suite = it->second;
    ++held_[{name, version}];
    return 0;
}

SPErr AeHost::Release(const char* name, A_long version) {
    // A refused release leaves the held count unchanged, so the suite still shows as held.
    if (name && !fail_release_.empty() && fail_release_ == name) return 1;
    auto it = held_.find({name ? name : "", version});
    if (it == held_.end() || it->second == 0) return 1;
    --it->second;
    return 0;
}

PF_Handle AeHost::NewHandle(A_u_long size) {
    // The hook runs and the call is counted before any failure check, so a failed call still
    // advances FailNthNewHandle.
    if (new_handle_hook_) new_handle_hook_();
    ++new_calls_;
    if (fail_new_at_ > 0 && new_calls_ == fail_new_at_) return nullptr;
    // For example, with a limit of 100 and 60 live bytes, a 50-byte request is refused because 110
    // exceeds 100.
    if (live_bytes_ + size > memory_limit_) return nullptr;
    auto rec = std::make_unique<HandleRecord>();
    try {
        // A zero-size handle still gets one byte so that locking it gives a non-null pointer,
        // while its recorded size and the live bytes stay 0.
        rec->bytes.resize(size ? size : 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    rec->size = size;
    // The record's own address is the handle: unique while the host lives.
    PF_Handle h = reinterpret_cast<PF_Handle>(rec.get());
    handles_[h] = std::move(rec);
    ++handles_made_;
    live_bytes_ += size;
    if (live_bytes_ > peak_bytes_) peak_bytes_ = live_bytes_;
    return h;
}

AeHost::HandleRecord* AeHost::Find(PF_Handle h) {
    auto it = handles_.find(h);
    if (it == handles_.end()) {
        ++unknown_handles_;
        return nullptr;
    }
    return it->second.get();
}

void* AeHost::Lock(PF_Handle h) {
    // The call is counted before the lookup, so locks on unknown or disposed handles also advance
    // FailNthLock. An injected failure leaves the lock count unchanged.
    ++lock_calls_;
    HandleRecord* rec = Find(h);
    if (!rec || rec->disposed) return nullptr;
    if (fail_lock_at_ > 0 && lock_calls_ == fail_lock_at_) return nullptr;
    ++rec->locks;
    return rec->bytes.data();
}

void AeHost::Unlock(PF_Handle h) {
    HandleRecord* rec = Find(h);
    // Extra unlocks are ignored.
    if (rec && !rec->disposed && rec->locks > 0) --rec->locks;
}

void AeHost::Dispose(PF_Handle h) {
    HandleRecord* rec = Find(h);
    if (!rec) return;
    // A second dispose is counted and changes nothing else.
    if (rec->disposed) {
        ++double_disposals_;
        return;
    }
    rec->disposed = true;
    disposals_.push_back({h, rec->size});
    live_bytes_ -= rec->size;
    rec->bytes.clear();
    rec->bytes.shrink_to_fit();
}

A_u_long AeHost::Size(PF_Handle h) {
    HandleRecord* rec = Find(h);
    return rec && !rec->disposed ? rec->size : 0;
}

std::size_t AeHost::LiveHandles() const {
    std::size_t n = 0;
    for (const auto& [h, rec] : handles_) n += rec->disposed ? 0 : 1;
    return n;
}

std::size_t AeHost::LiveBytes() const { return live_bytes_; }
