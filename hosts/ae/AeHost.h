// The host side of the effect API, in-process: suite access by name and
// version, and a handle suite on real memory that keeps account of every
// handle. Fault injection reaches every failure a plug-in must survive.
//
// One AeHost is current at a time on each thread (the API's callbacks carry no
// context); the newest living instance made on the thread is the current one.
#pragma once
#include "AE_EffectSuites.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AeHost {
public:
    enum class App { AfterEffects, Premiere };

    explicit AeHost(App app = App::AfterEffects);
    ~AeHost();
    AeHost(const AeHost&) = delete;
    AeHost& operator=(const AeHost&) = delete;

    static AeHost* Current();

    // The input data a plug-in receives: suite access, application id, callbacks.
    PF_InData& InData() { return in_data_; }
    PF_OutData& OutData() { return out_data_; }

    // ---- suites ----
    // Registers (or replaces) a suite the plug-ins can acquire.
    void AddSuite(const std::string& name, A_long version, const void* suite);
    // Makes a suite unavailable: acquiring it fails.
    void RemoveSuite(const std::string& name, A_long version);
    // Takes suite access away altogether: the input data's basic-suite pointer becomes null.
    void RemoveSuiteAccess() { in_data_.pica_basicP = nullptr; }
    // Suites acquired and not yet released.
    int SuitesHeld() const;

    // ---- handle accounting ----
    std::size_t LiveHandles() const;       // made and not disposed: a leak when a test ends
    std::size_t LiveBytes() const;
    std::size_t HandlesMade() const { return handles_made_; }
    std::size_t DoubleDisposals() const { return double_disposals_; }
    std::size_t UnknownHandles() const { return unknown_handles_; }   // calls on handles this host never made
    std::size_t PeakBytes() const { return peak_bytes_; }
    // Every handle disposed of, in the order of disposal, with its size in bytes.
    struct Disposal { PF_Handle handle; A_u_long size; };
    const std::vector<Disposal>& Disposals() const { return disposals_; }

    // ---- fault injection ----
    // The n-th new-handle call from now (1 = the next) returns null.
    void FailNthNewHandle(int n) { fail_new_at_ = n; new_calls_ = 0; }
    // The n-th lock call from now returns null.
    void FailNthLock(int n) { fail_lock_at_ = n; lock_calls_ = 0; }
    // New handles beyond this many live bytes return null (out of memory).
    void SetMemoryLimit(std::size_t bytes) { memory_limit_ = bytes; }
    // Every release of this suite from now on is refused (empty name: none).
    void FailRelease(const std::string& name) { fail_release_ = name; }
    // Called at every new-handle call, before it is answered (a test's way
    // into the middle of a plug-in's command).
    void SetNewHandleHook(std::function<void()> hook) { new_handle_hook_ = std::move(hook); }

private:
    struct HandleRecord;
    friend struct AeHostCallbacks;

    PF_Handle NewHandle(A_u_long size);
    void* Lock(PF_Handle h);
    void Unlock(PF_Handle h);
    void Dispose(PF_Handle h);
    A_u_long Size(PF_Handle h);
    HandleRecord* Find(PF_Handle h);

    SPErr Acquire(const char* name, A_long version, const void** suite);
    SPErr Release(const char* name, A_long version);

    AeHost* previous_;
    PF_InData in_data_{};
    PF_OutData out_data_{};
    SPBasicSuite basic_{};
    PF_UtilCallbacks utils_{};
    PF_HandleSuite2 handle_suite_{};
    PF_ANSISuite1 ansi_suite_{};

    std::map<std::pair<std::string, A_long>, const void*> suites_;
    std::map<std::pair<std::string, A_long>, int> held_;

    std::map<PF_Handle, std::unique_ptr<HandleRecord>> handles_;  // disposed ones stay, marked
    std::vector<Disposal> disposals_;
    std::size_t handles_made_ = 0, double_disposals_ = 0, unknown_handles_ = 0;
    std::size_t live_bytes_ = 0, peak_bytes_ = 0;
    std::size_t memory_limit_ = static_cast<std::size_t>(-1);
    std::function<void()> new_handle_hook_;
    std::string fail_release_;
    int fail_new_at_ = 0, new_calls_ = 0, fail_lock_at_ = 0, lock_calls_ = 0;
};
