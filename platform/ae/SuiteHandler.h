// Plug-in-side helper that acquires suites through the input data's basic-suite
// pointer, caches each one, and releases all it acquired when destroyed.
#pragma once
#include "AE_Basic.h"

#include <string>
#include <vector>

class SuiteHandler {
public:
    explicit SuiteHandler(SPBasicSuite* basic) : basic_(basic) {}
    ~SuiteHandler();
    SuiteHandler(const SuiteHandler&) = delete;
    SuiteHandler& operator=(const SuiteHandler&) = delete;

    // The suite, or null when the host cannot give it.
    const void* TryAcquire(const char* name, A_long version);

    // The suite; throws the missing-service code 516 (as an A_long) when the host cannot give it.
    template <class Suite>
    const Suite* Acquire(const char* name, A_long version) {
        const void* s = TryAcquire(name, version);
        if (!s) throw static_cast<A_long>(PF_Err_BAD_CALLBACK_PARAM);
        return static_cast<const Suite*>(s);
    }

    // Releases every suite acquired so far; returns 516 when the host refused a release.
    PF_Err ReleaseAll();

private:
    struct Held { std::string name; A_long version; const void* suite; };
    SPBasicSuite* basic_;
    std::vector<Held> held_;
};
