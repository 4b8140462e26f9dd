#include "SuiteHandler.h"

const void* SuiteHandler::TryAcquire(const char* name, A_long version) {
    for (const Held& h : held_)
        if (h.version == version && h.name == name) return h.suite;
    if (!basic_ || !basic_->AcquireSuite) return nullptr;
    const void* suite = nullptr;
    if (basic_->AcquireSuite(name, version, &suite) != 0 || !suite) return nullptr;
    held_.push_back({name, version, suite});
    return suite;
}

PF_Err SuiteHandler::ReleaseAll() {
    PF_Err err = PF_Err_NONE;
    // Last acquired first.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if (basic_->ReleaseSuite(it->name.c_str(), it->version) != 0) err = PF_Err_BAD_CALLBACK_PARAM;
    held_.clear();
    return err;
}

SuiteHandler::~SuiteHandler() { ReleaseAll(); }
