#include "JudgeBGArea.h"
#include "MatteTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(Outline, SingleBlockWithEvenAndOddVertexCounts) {
    CDividedLayer l(nullptr);
    l.Init(16, 16, 80, 80, 0, 0);
    l.Fill(0);
    l.At(2, 3) = 5;
    CJudgeBGAreaForPicWithBGSheet judge;
    bool failed = true;
    Contour c;
    judge.TraceObjectOutline(failed, c, 6, l, 5);
    EXPECT_FALSE(failed);
    EXPECT_EQ(c, (Contour{{32, 48}, {32, 56}, {32, 64}, {48, 64}, {48, 56}, {48, 48}}));
    judge.TraceObjectOutline(failed, c, 7, l, 5);
    EXPECT_EQ(c, (Contour{{39, 48}, {32, 48}, {32, 56}, {32, 64}, {48, 64}, {48, 56}, {48, 48}}));

    judge.TraceObjectOutline(failed, c, 6, l, 4);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(c.empty());
}

TEST(Outline, SheetRectangle) {
    Contour c;
    MakeRectOutline(10, 20, 49, 59, c);
    EXPECT_EQ(c, (Contour{{10, 20}, {49, 20}, {49, 59}, {10, 59}}));
}

// 4-pixel blocks; the object's left side steps out by three blocks at row 2.
const Drawing kStep = {"0000110", "0000110", "0111110", "0111110"};

TEST(Outline, SideWeightsAndVertexRows) {
    CDividedLayer l(nullptr);
    DrawGrid(l, kStep, 4);
    EXPECT_EQ(CountSideStep(l, 1, 0, kSideDirLeft), 1);
    EXPECT_EQ(CountSideStep(l, 1, 1, kSideDirLeft), 4);  // the row below reaches 3 blocks further out
    EXPECT_EQ(CountSideStep(l, 1, 2, kSideDirLeft), 1);
    EXPECT_EQ(CountSideStep(l, 1, 1, kSideDirRight), 1);
    CJudgeBGAreaForPicWithBGSheet judge;
    bool failed = true;
    std::vector<SideRow> rows;
    // Weights 1, 4, 1, 1 (total 7): the middle vertex aims at 3.5, inside row 1:
    // 4 + 0.5 + 3 * (3.5 - 1) / 4 = 6.375.
    judge.PlaceSideVertices(failed, rows, kSideDirLeft, 3, l, 1);
    EXPECT_FALSE(failed);
    EXPECT_EQ(rows, (std::vector<SideRow>{{0, 0}, {1, 6}, {3, 16}}));
}

TEST(Outline, VertexOnAHalfPixelRoundsUp) {
    // 16-pixel blocks; the left side's outermost columns 2, 0, 2 weigh 3, 1, 3
    // (total 7). With 11 vertices the second aims at 7 / 10 = 0.7, inside row 0:
    // 0 + 0.5 + 15 * 0.7 / 3 = 4 exactly, so the vertex lies at y 4.
    CDividedLayer l(nullptr);
    DrawGrid(l, {"0011", "1111", "0011"}, 16);
    CJudgeBGAreaForPicWithBGSheet judge;
    bool failed = true;
    std::vector<SideRow> rows;
    judge.PlaceSideVertices(failed, rows, kSideDirLeft, 11, l, 1);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[1], (SideRow{0, 4}));
}

TEST(Outline, OutwardStepMovesTheEarlierVertex) {
    CDividedLayer l(nullptr);
    DrawGrid(l, kStep, 4);
    CJudgeBGAreaForPicWithBGSheet judge;
    bool failed = true;
    Contour c;
    // The edge from (16, 0) to the step's corner (4, 8) would leave by 1.5
    // pixels a row: the top vertex moves out to 4 + 0.5 + 0.5 * 8 -> 8, after
    // which the edge to (4, 8) slopes by -0.5 and ends at (0, 16).
    judge.TraceObjectOutline(failed, c, 4, l, 1);
    EXPECT_FALSE(failed);
    EXPECT_EQ(c, (Contour{{8, 0}, {0, 16}, {24, 16}, {24, 0}}));
}

}  // namespace
