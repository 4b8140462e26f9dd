// Test hook: a replacement of the global operator new that can be armed to
// throw std::bad_alloc, as an exhausted heap would, at the n-th allocation.
#pragma once
#include <cstddef>

namespace failing_new {
// The n-th allocation from now (1 = the next) of at least minBytes throws;
// the ones after it succeed.
void FailNth(int n, std::size_t minBytes = 0);
void Disarm();
// Whether the armed failure has happened.
bool Fired();
}  // namespace failing_new
