/*
 * Tests the contract and mask-blur passes on packed four-value pixels whose colour stays (1, 2,
 * 3), so only alpha changes. WithAlpha builds an image from an alpha list, and AlphaOf reads the
 * alphas back in pixel order for comparison. HoleInTheMiddle gives the 5 × 5 matte the contract
 * tests start from. Each test runs under HostedPassTest, whose teardown fails the test if host
 * handles leak or are disposed of twice.
 */
#include "MaskPasses.h"
#include "PassTestSupport.h"

namespace {

using ContractTest = HostedPassTest;
using MaskBlurTest = HostedPassTest;

// A w × h image with colour (1, 2, 3) and the given alphas, row by row.
template <class T = uint8_t>
std::vector<T> WithAlpha(int w, int h, const std::vector<int>& alpha) {
    auto img = FlatImage<T>(w, h, 1, 2, 3, 0);
    // The alpha list must hold at least w × h entries; i × 4 + 3 is the fourth value of pixel i.
    for (int i = 0; i < w * h; ++i) img[i * 4 + 3] = static_cast<T>(alpha[i]);
    return img;
}
template <class T>
std::vector<int> AlphaOf(const std::vector<T>& img) {
    std::vector<int> a;
    // Starting at 3 and stepping by 4 takes one alpha per pixel, in row order.
    for (size_t i = 3; i < img.size(); i += 4) a.push_back(img[i]);
    return a;
}

// A 5 × 5 opaque matte with one transparent pixel in the middle.
std::vector<int> HoleInTheMiddle(int opaque) {
    std::vector<int> a(25, opaque);
    // Index 12 is row 2, column 2: the centre of the 5 × 5 grid.
    a[12] = 0;
    return a;
}

TEST_F(ContractTest, FourNeighboursGrowAPlusEightNeighboursABlock) {
    auto img = WithAlpha(5, 5, HoleInTheMiddle(255));
    // With four neighbours the hole spreads only to indices 7, 11, 13 and 17, making a plus; the
    // pass reports 1 here.
    EXPECT_EQ(CpuContractMask4_32bit(5, 5, img.data(), 0), 1);
    EXPECT_EQ(AlphaOf(img), (std::vector<int>{255, 255, 255, 255, 255,  //
                                              255, 255, 0,   255, 255,  //
                                              255, 0,   0,   0,   255,  //
                                              255, 255, 0,   255, 255,  //
                                              255, 255, 255, 255, 255}));
    img = WithAlpha(5, 5, HoleInTheMiddle(255));
    // Eight neighbours add the diagonals, so the whole 3 × 3 block round index 12 goes to 0.
    CpuContractMask8_32bit(5, 5, img.data(), 0);
    EXPECT_EQ(AlphaOf(img), (std::vector<int>{255, 255, 255, 255, 255,  //
                                              255, 0,   0,   0,   255,  //
                                              255, 0,   0,   0,   255,  //
                                              255, 0,   0,   0,   255,  //
                                              255, 255, 255, 255, 255}));
    // The third value of each pixel must still be 3 after both passes.
    for (size_t i = 0; i < img.size(); i += 4) ASSERT_EQ(img[i + 2], 3) << "colour kept";
}

TEST_F(ContractTest, ThresholdLimitsTheStep) {
    // Alpha may exceed its smallest neighbour by the threshold and no more.
    auto img = WithAlpha(5, 5, HoleInTheMiddle(255));
    CpuContractMask4_32bit(5, 5, img.data(), 50);
    // Index 7 touches the hole, so it may sit at most 0 + 50; index 6 touches only opaque pixels
    // and keeps 255.
    EXPECT_EQ(AlphaOf(img)[7], 50);
    EXPECT_EQ(AlphaOf(img)[6], 255);
    auto img16 = WithAlpha<uint16_t>(5, 5, HoleInTheMiddle(65535));
    // 50 × 257 is the same threshold on the 0..65535 scale.
    CpuContractMask8_64bit(5, 5, img16.data(), 50 * 257);
    EXPECT_EQ(AlphaOf(img16)[6], 50 * 257);
    EXPECT_EQ(AlphaOf(img16)[12], 0);
    EXPECT_EQ(AlphaOf(img16)[0], 65535) << "border kept";
}

TEST_F(ContractTest, ThresholdsOutsideTheDepthsRangeClampAndNeverWrap) {
    // 3 × 3: neighbours 40 round a centre of 200, both depths (16-bit values × 257).
    const struct {
        int threshold, centre8;
    } cases[] = {
        {-10, 30},        // below the minimum by the threshold
        {-40, 0},         // exactly to 0
        {-1000, 0},       // would be negative: stops at 0
        {INT32_MIN, 0},
        {INT32_MAX, 200}, // no limit: unchanged
    };
    for (const auto& c : cases) {
        std::vector<int> a(9, 40);
        a[4] = 200;
        auto img = WithAlpha(3, 3, a);
        CpuContractMask4_32bit(3, 3, img.data(), c.threshold);
        EXPECT_EQ(AlphaOf(img)[4], c.centre8) << c.threshold;
        for (int& v : a) v *= 257;
        auto img16 = WithAlpha<uint16_t>(3, 3, a);
        // Multiplying INT32_MIN or INT32_MAX by 257 would overflow int, so the extremes are passed
        // as they are.
        const int threshold16 = c.threshold == INT32_MIN || c.threshold == INT32_MAX ? c.threshold : c.threshold * 257;
        CpuContractMask8_64bit(3, 3, img16.data(), threshold16);
        EXPECT_EQ(AlphaOf(img16)[4], c.centre8 * 257) << c.threshold;
    }
}

TEST_F(ContractTest, ImagesBelowThreeByThreeAreUnchanged) {
    // The 6 × 2 image is only two rows high, so both passes must leave it alone and take no host
    // handle.
    std::vector<int> a = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
    auto img = WithAlpha(6, 2, a);
    CpuContractMask4_32bit(6, 2, img.data(), 0);
    CpuContractMask8_32bit(6, 2, img.data(), 0);
    EXPECT_EQ(AlphaOf(img), a);
    EXPECT_EQ(host.HandlesMade(), 0u);
}

TEST_F(MaskBlurTest, OpaqueMatteIsUnchanged) {
    auto img = WithAlpha(7, 4, std::vector<int>(28, 255));
    // A radius of 3 on a fully opaque matte finds no transparency, so every alpha stays at full.
    EXPECT_EQ(CpuMaskBlur32bit(7, 4, img.data(), 3, 100, 0), 1);
    EXPECT_EQ(AlphaOf(img), std::vector<int>(28, 255));
    auto img16 = WithAlpha<uint16_t>(7, 4, std::vector<int>(28, 65535));
    EXPECT_EQ(CpuMaskBlur64bit(7, 4, img16.data(), 3, 100, 0), 1);
    EXPECT_EQ(AlphaOf(img16), std::vector<int>(28, 65535));
}

TEST_F(MaskBlurTest, AlphaBesideTransparencyComesDownByTheValue) {
    // 3 × 3 transparent round an alpha-200 centre, radius 1: the centre's
    // inverted window mean is (8 × 255 + 55) / 9 = 232, grown to 255; the
    // reduction is then 200 × value% less the threshold.
    struct Case {
        int value, threshold, expect;
    } cases[] = {{100, 0, 0}, {50, 0, 100}, {50, 30, 130}, {0, 0, 200}, {100, 250, 200}};
    for (const Case& c : cases) {
        auto img = WithAlpha(3, 3, {0, 0, 0, 0, 200, 0, 0, 0, 0});
        CpuMaskBlur32bit(3, 3, img.data(), 1, c.value, c.threshold);
        EXPECT_EQ(AlphaOf(img)[4], c.expect) << c.value << "% threshold " << c.threshold;
        // Corner index 0 starts at 0 and stays 0 in every case.
        EXPECT_EQ(AlphaOf(img)[0], 0);
    }
    // Radius 0: the centre's own 55 grows to int(4 × 55² / 255) = 47 and takes
    // int(200.499 − 200 × 47/255) = 163.
    auto img = WithAlpha(3, 3, {0, 0, 0, 0, 200, 0, 0, 0, 0});
    CpuMaskBlur32bit(3, 3, img.data(), 0, 100, 0);
    EXPECT_EQ(AlphaOf(img)[4], 163);
    // 16-bit: the same geometry on the 65535 scale.
    auto img16 = WithAlpha<uint16_t>(3, 3, {0, 0, 0, 0, 200 * 257, 0, 0, 0, 0});
    CpuMaskBlur64bit(3, 3, img16.data(), 1, 50, 0);
    // Half of 200 × 257 is 100 × 257, matching the 8-bit case of value 50 and threshold 0.
    EXPECT_EQ(AlphaOf(img16)[4], 100 * 257);
}

TEST_F(MaskBlurTest, NegativeRadiusChangesNothing) {
    auto img = WithAlpha(3, 3, {0, 0, 0, 0, 200, 0, 0, 0, 0});
    const auto before = img;
    // A negative radius returns 0, unlike the 1 of a pass that runs, and leaves every byte as it
    // was.
    EXPECT_EQ(CpuMaskBlur32bit(3, 3, img.data(), -1, 100, 0), 0);
    EXPECT_EQ(img, before);
}

}  // namespace
