// The shadow curve and the 16-bit curves the engine keeps between calls.
#include "GreenKey.h"
#include "GreenTestBlock.h"
#include "ShadowCurve.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(ShadowCurveTest, FollowsThePowerWithItsRounding) {
    // Shadow 0: the square. 32768² / 65535 = 16384.25, + 0.499 → 16384;
    // 65534² / 65535 = 65533.00002 → 65533; the top and the entry beyond it 65535.
    const ShadowCurve c16 = MakeShadowCurve(0, 65535);
    ASSERT_EQ(c16.size(), 65537u);
    EXPECT_EQ(c16[0], 0);
    EXPECT_EQ(c16[32768], 16384);
    EXPECT_EQ(c16[65534], 65533);
    EXPECT_EQ(c16[65535], 65535);
    EXPECT_EQ(c16[65536], 65535);
    // 8 bits, shadow 50: 255 × (128 / 255)^1.5 = 90.68 → 91 (with the 0.499);
    // 254: 253.505 + 0.499 → 254; the top 255.
    const ShadowCurve c8 = MakeShadowCurve(50, 255);
    ASSERT_EQ(c8.size(), 257u);
    EXPECT_EQ(c8[128], 91);
    EXPECT_EQ(c8[254], 254);
    EXPECT_EQ(c8[255], 255);
    EXPECT_EQ(c8[256], 255);
}

TEST(ShadowCurveTest, SixteenBitCurvesAreKeptAndBounded) {
    // Kept: the same table for the same Shadow value while it is in use lately.
    std::shared_ptr<const ShadowCurve> first = ShadowCurve16(37);
    EXPECT_EQ(ShadowCurve16(37), first);
    EXPECT_EQ(*first, MakeShadowCurve(37, 65535));
    const std::weak_ptr<const ShadowCurve> kept = first;
    // Bounded: after as many other values as are kept, the first is given up
    // (nothing else holds it) and made again when asked for.
    for (int i = 0; i < kKeptShadowCurves; ++i) ShadowCurve16(static_cast<uint16_t>(60 + i));
    EXPECT_FALSE(kept.expired());  // still held here
    const ShadowCurve copy = *first;
    first.reset();
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(*ShadowCurve16(37), copy);
}

class ShadowCurveThreadsTest : public HostedPassTest {};

// Renders key on several threads at once, each with its own Shadow value and
// the kept curves shared: every thread's result is what it keys alone.
TEST_F(ShadowCurveThreadsTest, KeysOnSeveralThreadsAsAlone) {
    constexpr int kW = 61, kH = 17, kThreads = 6;
    std::vector<uint16_t> src(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>((i * 7919u + (i / 4) * 104729u) % 65536u);
    auto key = [&](uint16_t shadow) {
        std::vector<uint16_t> dst(src.size());
        COMPOSE_GREEN_Param64 p = GreenBlock<COMPOSE_GREEN_Param64>(src, dst, kW, kH);
        p.nShadow1 = p.nShadow2 = shadow;
        EXPECT_EQ(CpuMakeMaskGreen64bit(&p), 0);
        return dst;
    };
    std::vector<std::vector<uint16_t>> alone, together(kThreads);
    for (int t = 0; t < kThreads; ++t) alone.push_back(key(static_cast<uint16_t>(10 * t)));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) together[t] = key(static_cast<uint16_t>(10 * ((t + round) % kThreads)));
            together[t] = key(static_cast<uint16_t>(10 * t));
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(together[t], alone[t]) << "shadow " << 10 * t;
}

}  // namespace
