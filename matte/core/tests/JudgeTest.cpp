/*
 * Exercises the background judge step by step on small hand-drawn grids, then end to end. Settings
 * become a block size, a threshold and an expansion radius, and blocks become background or
 * foreground by their mean alpha. A scan from each edge finds the sheet rectangle. Foreground
 * cells get region labels, which are counted, ranked and cut down to the largest objects.
 * Background is then carried outside the sheet and foreground grown by a radius. Grids are built
 * with DrawGrid and compared with GridDrawing; most tests use the AE policy without a host, and
 * the last runs the host-neutral build on a whole frame.
 */
#include "AeHost.h"
#include "JudgeBGArea.h"
#include "MatteCoreNeutral.h"
#include "MatteTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Core = JudgeCore<AeMattePolicy>;

TEST(Judge, DefaultSettingsOnAFullHdFrame) {
    const JudgeSettings defaults{16, 127, 90, 1, 50};
    const JudgeGeometry full = DeriveJudgeGeometry(defaults, 1.0);
    EXPECT_EQ(full.blockSize, 16);
    // The keying threshold of 127 becomes 255 - 127 = 128.
    EXPECT_EQ(full.threshold, 128);
    EXPECT_EQ(full.radius, 4);  // (50 + 15) / 16
    CDividedLayer grid(nullptr);
    grid.Init(full.blockSize, full.blockSize, 1920, 1080, 0, 0);
    // 1080 / 16 = 67.5, so the last row is partial and still counts.
    EXPECT_EQ(grid.Cols(), 120);
    EXPECT_EQ(grid.Rows(), 68);

    const double half = DownsampleScale(1, 2, 1, 2);
    EXPECT_DOUBLE_EQ(half, 2.0);
    const JudgeGeometry h = DeriveJudgeGeometry(defaults, half);
    EXPECT_EQ(h.blockSize, 8);
    EXPECT_EQ(h.radius, 4);  // (25 + 7) / 8
    // With 0 as the first argument, the scale falls back to 1.0 instead of the 2.0 above.
    EXPECT_DOUBLE_EQ(DownsampleScale(0, 2, 1, 2), 1.0);
}

TEST(Judge, SheetScanStopsAtTheTwoHundredAndFourthCell) {
    // 120 x 68 cells with the defaults: k = (int)(0.025 * 8160) = 204. Rows 0 and 1
    // hold 203 background cells, so the top is the next row with one.
    CDividedLayer g(nullptr);
    // One-pixel blocks make a 120 x 68 grid, the cell count of a full-HD frame with 16-pixel
    // blocks.
    g.Init(1, 1, 120, 68, 0, 0);
    g.Fill(kCellForeground);
    for (int32_t j = 0; j < 120; ++j) g.At(j, 0) = g.At(j, 67) = kCellBackground;
    // The bottom mirrors the top: rows 67 and 66 hold 203 background cells, so the bottom is row
    // 65, whose first cell is background.
    for (int32_t j = 0; j < 83; ++j) g.At(j, 1) = g.At(j, 66) = kCellBackground;
    for (int32_t i : {2, 3, 64, 65}) g.At(0, i) = kCellBackground;
    // Left: column 0 holds 8, the next 82 columns 4 each: 8 + 4 * 49 = 204 at column 49.
    // Right: columns 119..83 hold 2 each (74), then 4 each: 74 + 4 * 33 = 206 at column 50.
    EXPECT_EQ(Core::FindSheetRect(g, 0.025), (SheetRect{49, 2, 50, 65}));
}

TEST(Judge, SheetFallsBackToTheWholeGrid) {
    CDividedLayer none(nullptr), crossed(nullptr), byOne(nullptr);
    DrawGrid(none, {"FFF", "FFF"});
    // Every cell is foreground, so no edge scan finds a background cell and the rectangle is the
    // whole grid.
    EXPECT_EQ(Core::FindSheetRect(none, 0.0), (SheetRect{0, 0, 2, 1}));
    // k = 3: top row 1, bottom row 0, left column 2, right column 1: inverted
    // by one each way, kept as found.
    DrawGrid(byOne, {"FBBF", "FBBF"});
    EXPECT_EQ(Core::FindSheetRect(byOne, 0.375), (SheetRect{2, 1, 1, 0}));
    // k = 2 over 3 rows: top row 2, bottom row 0: inverted by two, whole grid.
    DrawGrid(crossed, {"BFFF", "FFFF", "FFFB", "FFFF", "FFFF", "FFFF"});
    EXPECT_EQ(Core::FindSheetRect(crossed, 0.1), (SheetRect{0, 0, 3, 5}));
}

TEST(Judge, BlockWhoseMeanEqualsTheThresholdIsBackground) {
    // Two 2 x 2 blocks: means 128 and 128.25; c = 255 - 127 = 128.
    std::vector<uint8_t> px(4 * 2 * 4, 0);
    const uint8_t alphas[2][4] = {{128, 128, 128, 128}, {128, 128, 128, 129}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px[static_cast<size_t>((y * 4 + x) * 4)] = alphas[y][x];
    const MatteImage img{px.data(), 16, 4, 2, 0, 0, 0};
    CDividedLayer g(nullptr);
    g.Init(2, 2, 4, 2, 0, 0);
    Core::BlockMask(g, img, 128);
    // A mean of 128 equals the threshold and is background; 128.25 is above it and is foreground.
    EXPECT_EQ(GridDrawing(g, true), (Drawing{"BF"}));
}

TEST(Judge, LabelsNameEachRegionByItsFirstCell) {
    struct Case { Drawing mask, labels; };
    const Case cases[] = {
        {{"FBF", "FBF", "FFF"}, {"101", "101", "111"}},  // a U closes at its bottom
        {{"FBBF", "BBBF", "FBFF", "FFFB"}, {"1002", "0002", "2022", "2220"}},
    };
    for (const Case& c : cases) {
        CDividedLayer g(nullptr), l(nullptr);
        DrawGrid(g, c.mask);
        const SheetRect all{0, 0, g.Cols() - 1, g.Rows() - 1};
        // Labels are written into l across the whole rectangle, and background cells get 0.
        Core::LabelBlocks(l, g, all);
        EXPECT_EQ(GridDrawing(l, false), c.labels);
    }
}

TEST(Judge, EqualRegionsKeepTheSmallerLabel) {
    CDividedLayer g(nullptr), l(nullptr);
    DrawGrid(g, {"FFBFF", "BBBBB"});
    const SheetRect all{0, 0, 4, 1};
    Core::LabelBlocks(l, g, all);
    std::map<int32_t, int32_t> counts;
    Core::CountLabelCells(counts, l, all);
    LabelCountList list;
    SortLabelsBySize(list, counts);
    // Both regions hold 2 cells, so the tie puts the smaller label first.
    EXPECT_EQ(list, (LabelCountList{{1, 2}, {2, 2}}));
    // Keeping one object turns region 2 into background and clears its labels to 0.
    Core::KeepLargestObjects(g, l, all, list, 1);
    EXPECT_EQ(GridDrawing(g, true), (Drawing{"FFBBB", "BBBBB"}));
    EXPECT_EQ(GridDrawing(l, false), (Drawing{"11000", "00000"}));
}

TEST(Judge, LongRankingsKeepAscendingLabelsForEqualCounts) {
    std::map<int32_t, int32_t> counts;
    for (int32_t label = 1; label <= 80; label += 2) counts[label] = 1;  // 40 entries
    counts[41] = 3;
    counts[77] = 3;
    LabelCountList list;
    SortLabelsBySize(list, counts);
    // Labels are ranked by count, highest first, and equal counts stay in ascending label order.
    // So 41 and 77 lead, and the other odd labels follow without them.
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list[0], (std::pair<int32_t, int32_t>{41, 3}));
    EXPECT_EQ(list[1], (std::pair<int32_t, int32_t>{77, 3}));
    int32_t expected = 1;
    for (size_t i = 2; i < list.size(); ++i, expected += 2) {
        if (expected == 41 || expected == 77) expected += 2;
        EXPECT_EQ(list[i].first, expected);
    }
}

TEST(Judge, RegionsCarriedAcrossTheSheetEdge) {
    CDividedLayer g(nullptr), l(nullptr);
    DrawGrid(g, {"BFBFB", "BFBBB", "BFFBB", "BBFBB", "FBFBB", "BBBBB"});
    // The sheet spans columns 1 to 3 of rows 2 and 3, given as left, top, right, bottom.
    const SheetRect rect{1, 2, 3, 3};
    Core::LabelBlocks(l, g, rect);
    Core::ExtendBackgroundOutsideSheet(g, l, rect);
    // Column 1 continues upward with the label; column 3's cell above the sheet
    // is cut off by a background edge; the cell left of the sheet in row 4 too.
    EXPECT_EQ(GridDrawing(g, true), (Drawing{"BFBBB", "BFBBB", "BFFBB", "BBFBB", "BBFBB", "BBBBB"}));
    EXPECT_EQ(GridDrawing(l, false), (Drawing{"01000", "01000", "01100", "00100", "00100", "00000"}));
}

TEST(Judge, ExpansionByRadius) {
    struct Case { Drawing mask, labels; int32_t r; Drawing expanded, labelsAfter; };
    const Case cases[] = {
        {{"BBB", "BFB", "BBB"}, {"000", "010", "000"}, 0, {"BBB", "BFB", "BBB"}, {"000", "010", "000"}},
        {{"BBBBB", "BBBBB", "BBFBB", "BBBBB", "BBBBB"}, {"00000", "00000", "00100", "00000", "00000"}, 2,
         {"BBFBB", "BFFFB", "FFFFF", "BFFFB", "BBFBB"}, {"00100", "01110", "11111", "01110", "00100"}},
        // Each cell reaches only toward its background sides.
        {{"BBBBB", "BBBBB", "BFFBB", "BBBBB", "BBBBB"}, {"00000", "00000", "01200", "00000", "00000"}, 1,
         {"BBBBB", "BFFBB", "FFFFB", "BFFBB", "BBBBB"}, {"00000", "01200", "11220", "01200", "00000"}},
    };
    for (const Case& c : cases) {
        CDividedLayer g(nullptr), l(nullptr), e(nullptr);
        DrawGrid(g, c.mask);
        DrawGrid(l, c.labels);
        // e is written fresh. l is updated so that each grown cell takes the label of the cell it
        // grew from, as in the third case's row 2, "11220".
        Core::ExpandForeground(e, l, g, c.r);
        EXPECT_EQ(GridDrawing(e, true), c.expanded) << c.r;
        EXPECT_EQ(GridDrawing(l, false), c.labelsAfter) << c.r;
    }
}

TEST(Judge, OutputsMustBeFresh) {
    AeHost host;
    {
        std::vector<uint8_t> px(16 * 16 * 4, 255);
        CAEMemBYTE img;
        img.AttachWorld(px.data(), 64, {0, 0, 15, 15});
        CDividedLayer e(&host.InData()), l(&host.InData());
        // e is already Init'd, so JudgeBackground throws 515, and every handle is still returned
        // afterwards.
        e.Init(1, 1, 1, 1, 0, 0);
        SheetRect rect{};
        LabelCountList list;
        MatteParamValues v{};
        v.select = 1;
        v.blockSize = 4;
        CJudgeBGAreaForPicWithBGSheet judge;
        try {
            judge.JudgeBackground(e, rect, l, list, img, v, &host.InData());
            ADD_FAILURE();
        } catch (A_long code) {
            EXPECT_EQ(code, 515);
        }
    }
    EXPECT_EQ(host.LiveHandles(), 0u);
}

TEST(Judge, HostNeutralGridOfA720x480Frame) {
    std::vector<uint8_t> px(720 * 480 * 4, 0);
    const MatteImageDesc img{px.data(), 720 * 4, 720, 480, 0, 0};
    MatteCoreParams p{1, 1, {{16, 127, 90, 1, 50}, {}}};
    matte_edius::CJudgeBGAreaForPicWithBGSheet judge;
    matte_edius::CDividedLayer e, l;
    SheetRect rect{};
    LabelCountList list;
    judge.JudgeBackground(e, rect, l, list, img, p, 1.0);
    // With the default 16-pixel block: 720 / 16 = 45 columns and 480 / 16 = 30 rows.
    EXPECT_EQ(e.Cols(), 45);
    EXPECT_EQ(e.Rows(), 30);
    EXPECT_TRUE(list.empty());  // alpha 0 everywhere: no foreground
}

}  // namespace
