// Shared fixture of the pass tests: a host whose handle suite backs the
// scratch memory, checked for leaks when each test ends.
#pragma once
#include "AETemp.h"
#include "AeHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class HostedPassTest : public ::testing::Test {
protected:
    void SetUp() override { s_pCurrentInData = &host.InData(); }
    void TearDown() override {
        EXPECT_EQ(host.LiveHandles(), 0u) << "leaked host handles";
        EXPECT_EQ(host.DoubleDisposals(), 0u);
        s_pCurrentInData = nullptr;
    }
    AeHost host;
};

// A packed B, G, R, A image of one colour.
template <class T = uint8_t>
std::vector<T> FlatImage(int w, int h, T b, T g, T r, T a) {
    std::vector<T> v(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < v.size(); i += 4) {
        v[i] = b;
        v[i + 1] = g;
        v[i + 2] = r;
        v[i + 3] = a;
    }
    return v;
}
