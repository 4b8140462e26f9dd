// Test hook: a replacement of the global operator new that can be armed to
// throw std::bad_alloc, as an exhausted heap would, at the n-th allocation.
#pragma once

namespace failing_new {
// The n-th allocation from now (1 = the next) throws; the ones after it succeed.
void FailNth(int n);
void Disarm();
// Whether the armed failure has happened.
bool Fired();
}  // namespace failing_new
