#include "BackPlate.h"
#include "PassTestSupport.h"

#include <cstring>

namespace {

using BackPlateTest = HostedPassTest;

TEST(BackPlateSize, LongSideAtMost320AndAtLeastTwoByTwo) {
    struct Case {
        int w, h, pw, ph;
    } cases[] = {{2, 2, 2, 2},         {300, 200, 300, 200}, {1920, 1080, 320, 180}, {1080, 1920, 180, 320},
                 {1, 1, 2, 2},         {1, 500, 2, 320},     {1000, 1, 320, 2},      {320, 320, 320, 320},
                 {321, 321, 320, 320}, {5, 1, 5, 2}};
    for (const Case& c : cases) {
        const PlateSize s = BackPlateSize(c.w, c.h);
        EXPECT_EQ(s.w, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(s.h, c.ph) << c.w << "x" << c.h;
    }
}

TEST(FixedPointYIQ, MatchesTheFloatingMatrix) {
    const FixedYIQ g = FixedPointYIQ(0, 255, 0);
    EXPECT_EQ(g.Y, 149);   // 0.587 × 255 = 149.7
    EXPECT_EQ(g.I, -71);   // −0.275 × 255 = −70.1, shifted down
    EXPECT_EQ(g.Q, -134);  // −0.523 × 255 = −133.4, shifted down
    EXPECT_EQ(FixedPointYIQ(255, 255, 255).Y, 255);
}

TEST(BuildConstIQ, FollowsTheKeyColourThroughExposure) {
    float constI[256], constQ[256];
    const FixedYIQ k = FixedPointYIQ(40, 200, 60);
    ASSERT_EQ(BuildConstIQ(40, 200, 60, float(k.Y), float(k.I), float(k.Q), constI, constQ), 1);
    // Full exposure gives the key colour back, so at its own luma the table
    // expects its own chroma.
    EXPECT_NEAR(constI[k.Y], k.I, 2);
    EXPECT_NEAR(constQ[k.Y], k.Q, 2);
    // Lumas below 80 expect what luma 80 expects; no entry is left unset.
    for (int i = 0; i < 80; ++i) EXPECT_EQ(constI[i], constI[80]);
    for (int i = 0; i < 256; ++i) EXPECT_NE(constQ[i], -999.0f) << i;
    // Lumas the key colour never reaches expect its own chroma.
    EXPECT_EQ(constI[255], float(k.I));
    EXPECT_EQ(BuildConstIQ(40, 200, 60, 0, 0, 0, nullptr, constQ), 0);
}

TEST_F(BackPlateTest, GreenExtractionKeepsLitScreenInsideTheHueLines) {
    // Key (40, 200, 60), skin line at 150 degrees, blue line at 290: the wedge
    // between them is Q < −0.197 I and Q < 0.394 I (fixed-point I, Q).
    const uint8_t colours[4][3] = {
        {40, 200, 60},  // the key colour: in the wedge, as expected for its luma → kept
        {0, 255, 0},    // I −71, Q −134: in the wedge, some 50 from the expected chroma → hole
        {200, 60, 50},  // I 86, Q 26: outside → black, not a hole
        {60, 60, 60},   // grey, I = Q = 0: on the boundary, outside → black
    };
    uint8_t plate[4 * 4], mask[4] = {9, 9, 9, 9};
    for (int i = 0; i < 4; ++i) {
        plate[i * 4] = colours[i][2], plate[i * 4 + 1] = colours[i][1], plate[i * 4 + 2] = colours[i][0];
        plate[i * 4 + 3] = 77;
    }
    ASSERT_EQ(CpuExtractBack32bit(plate, mask, 4, 1, 16, 40, 200, 60, 150.0f, 290.0f), 1);
    EXPECT_EQ(plate[1], 200);
    EXPECT_EQ(mask[0], 0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(plate[i * 4] + plate[i * 4 + 1] + plate[i * 4 + 2], 0) << i;
    EXPECT_EQ(mask[1], 255);
    EXPECT_EQ(mask[2], 0);
    EXPECT_EQ(mask[3], 0);
    EXPECT_EQ(plate[15], 77) << "the fourth byte is kept";
    EXPECT_EQ(CpuExtractBack32bit(plate, nullptr, 4, 1, 16, 40, 200, 60, 150.0f, 290.0f), 0);
}

TEST_F(BackPlateTest, ExtractionWritesMaskRowsOfTheLengthGiven) {
    // 5 × 2 plate of the key colour with one pure green pixel at (1, 1), and a
    // mask of rows exactly 5 bytes long (not padded to 8) in a longer buffer.
    std::vector<uint8_t> plate(5 * 2 * 4);
    for (size_t i = 0; i < plate.size(); i += 4) plate[i] = 60, plate[i + 1] = 200, plate[i + 2] = 40;
    plate[(5 + 1) * 4] = 0, plate[(5 + 1) * 4 + 1] = 255, plate[(5 + 1) * 4 + 2] = 0;
    std::vector<uint8_t> mask(16, 9);
    ASSERT_EQ(ExtractScreenPixels(plate.data(), mask.data(), 5, 5, 2, 20, 40, 200, 60, 20.0f, nullptr), 1);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 9, 9, 9, 9, 9, 9}));

    // Sizes that cannot be right change nothing.
    const auto before = plate;
    const struct {
        int maskRow, w, h, row;
    } bad[] = {{4, 5, 2, 20}, {5, 5, 2, 19}, {5, -1, 2, 20}, {5, 5, -1, 20}};
    for (const auto& b : bad) {
        std::vector<uint8_t> untouched(16, 9);
        EXPECT_EQ(ExtractScreenPixels(plate.data(), untouched.data(), b.maskRow, b.w, b.h, b.row, 40, 200, 60, 20.0f,
                                      nullptr),
                  0);
        EXPECT_EQ(untouched, std::vector<uint8_t>(16, 9));
        EXPECT_EQ(plate, before);
    }
}

TEST_F(BackPlateTest, ContractionTreatsAZeroRedByteAsAHole) {
    // 4 × 3 plate of grey with one pixel whose red byte alone is 0.
    auto plate = FlatImage<uint8_t>(4, 3, 90, 90, 90, 7);
    uint8_t* odd = &plate[(1 * 4 + 1) * 4];
    odd[0] = 50;
    odd[1] = 60;
    odd[2] = 0;
    EXPECT_EQ(CpuContractBack32bit(plate.data(), 4, 3, 16, 1), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = &plate[(y * 4 + x) * 4];
            const bool neighbour = x <= 2 && !(x == 1 && y == 1);
            if (neighbour) {
                EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
            }
            if (x == 3) {
                EXPECT_EQ(p[2], 90) << x << "," << y;
            }
            EXPECT_EQ(p[3], 7);
        }
    EXPECT_EQ(odd[1], 60) << "the hole's own colour is kept";
}

TEST_F(BackPlateTest, PlateWithoutScreenTakesTheKeyColour) {
    auto plate = FlatImage<uint8_t>(6, 4, 0, 0, 0, 0);
    EXPECT_EQ(CpuExpandBack32bit(plate.data(), 6, 4, 24, 30, 180, 60), 1);
    for (size_t i = 0; i < plate.size(); i += 4) {
        ASSERT_EQ(plate[i + 0], 60);
        ASSERT_EQ(plate[i + 1], 180);
        ASSERT_EQ(plate[i + 2], 30);
    }
    EXPECT_EQ(CpuExpandBack32bit(nullptr, 6, 4, 24, 30, 180, 60), 0);
}

TEST_F(BackPlateTest, RowRunsRampBetweenTheirEnds) {
    // One row: a run at the start, a run between two colours, a run to the end.
    // Two rows alike, so the column refinement averages equal values.
    const int w = 9;
    std::vector<uint8_t> plate(w * 2 * 4, 0);
    auto set = [&](int x, int v) {
        for (int y = 0; y < 2; ++y) std::memset(&plate[(y * w + x) * 4], v, 3);
    };
    set(2, 100);
    set(5, 160);
    CpuExpandBack32bit(plate.data(), w, 2, w * 4, 1, 2, 3);
    // Start run flat at 100 (its left end takes the right colour); the run of
    // 2 between 100 and 160 steps by 60 / 4; the end run repeats 160.
    const int expect[w] = {100, 100, 100, 115, 130, 160, 160, 160, 160};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(plate[(y * w + x) * 4 + c], expect[x]) << x << "," << y;
}

TEST_F(BackPlateTest, HoleBorderIsRefinedFromItsColumn) {
    // 3 × 3 plate: a bright top row, a dark bottom row, a black hole in the
    // middle row. The row fill gives the middle row the fallback (mean of the
    // screen); the refinement then replaces every hole pixel by the mean of
    // the column above and below it.
    std::vector<uint8_t> plate(3 * 3 * 4, 0);
    for (int x = 0; x < 3; ++x) {
        std::memset(&plate[(0 * 3 + x) * 4], 200, 3);
        std::memset(&plate[(2 * 3 + x) * 4], 20 + 10 * x, 3);
    }
    CpuExpandBack32bit(plate.data(), 3, 3, 12, 1, 2, 3);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(plate[(3 + x) * 4], (200 + 20 + 10 * x) / 2) << x;
}

TEST_F(BackPlateTest, HoleRefinementScansRowsDownwardAndWidensTheWindowPerPass) {
    // One-pixel-wide columns (grey values). The row fill gives every hole pixel
    // the fallback, the mean of the screen. A refined pixel marks the deep hole
    // pixels next to it: one below it is still ahead in the scan and is refined
    // in the same pass from the plate as it was (window half-height 1); one
    // above it waits for the next pass, whose window is a row taller.
    struct Case {
        const char* what;
        int in[6];  // 0 = hole
        int out[6];
    } cases[] = {
        // Fallback 160. Pass 1: row 1 = (100 + 160) / 2, rows 2 and 3 follow in
        // the same pass from rows of 160, row 4 = (160 + 220) / 2.
        {"hole between two screens", {100, 0, 0, 0, 0, 220}, {100, 130, 160, 160, 190, 220}},
        // Fallback 120. Pass 1 (k 1): row 2 = (120 + 40) / 2 = 80. Pass 2 (k 2):
        // row 1 = (120 + 80 + 40) / 3 = 80. Pass 3 (k 3): row 0 = (80 + 80 + 40) / 3.
        {"hole above the screen", {0, 0, 0, 40, 100, 220}, {66, 80, 80, 40, 100, 220}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> plate(6 * 4, 0);
        for (int y = 0; y < 6; ++y) std::memset(&plate[y * 4], c.in[y], 3);
        ASSERT_EQ(CpuExpandBack32bit(plate.data(), 1, 6, 4, 1, 2, 3), 1);
        for (int y = 0; y < 6; ++y)
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(plate[y * 4 + ch], c.out[y]) << c.what << ", row " << y;
    }
}

TEST_F(BackPlateTest, EdgesMarkStrongSteps) {
    // A vertical step from 0 to 200 in a 6 × 3 plate: the bright side of the
    // step has 8 × 200 − 5 × 200 = 600 per channel, e = 600, mark 600 / 8 → 75;
    // the dark side and the flat areas have no positive Laplacian.
    std::vector<uint8_t> plate(6 * 3 * 4, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 6; ++x) std::memset(&plate[(y * 6 + x) * 4], 200, 3);
    uint8_t edge[8 * 3];
    BuildPlateEdges(plate.data(), 6, 3, 24, edge, 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(edge[y * 8 + x], x == 3 ? 75 : 0) << x << "," << y;
}

}  // namespace
