// The kernel tests built over kernels compiled with fused multiply-adds: a
// processor without them cannot run those kernels, and every test is skipped.
#include <gtest/gtest.h>

namespace {

class NeedsFusedMultiplyAdd : public ::testing::Environment {
public:
    void SetUp() override {
        if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "this processor has no fused multiply-add";
    }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new NeedsFusedMultiplyAdd);

}  // namespace
