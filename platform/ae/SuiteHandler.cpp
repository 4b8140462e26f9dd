#include "SuiteHandler.h"

#include <utility>

const void* SuiteHandler::TryAcquire(const char* name, A_long version) {
    for (const Held& h : held_)
        if (h.version == version && h.name == name) return h.suite;
    if (!basic_ || !basic_->AcquireSuite) return nullptr;
    // Everything that can fail to allocate happens before the host hands out the
    // suite, so an acquired suite is always recorded and later released.
    Held entry{name, version, nullptr};
    held_.reserve(held_.size() + 1);
    if (basic_->AcquireSuite(name, version, &entry.suite) != 0 || !entry.suite) return nullptr;
    held_.push_back(std::move(entry));
    return held_.back().suite;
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
