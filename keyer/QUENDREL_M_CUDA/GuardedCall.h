// Runs a call of the GPU library and turns an exception escaping it into the
// checks' codes: 3 for the framework's out-of-memory exception, 1 for anything
// else; 0 when the call returned (its result in `result`).
#pragma once
#include "afx_exceptions.h"

#include <cstdint>

template <class F>
std::int32_t Guarded(F&& call, std::int32_t& result) {
    try {
        result = call();
        return 0;
    } catch (CMemoryException* e) {
        e->Delete();
        return 3;
    } catch (CException* e) {
        e->Delete();
        return 1;
    } catch (...) {
        return 1;
    }
}
