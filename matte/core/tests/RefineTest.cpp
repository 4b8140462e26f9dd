/*
 * Checks how a judged grid turns into alpha. ApplyBackgroundLayer clears the pixels of background
 * cells, and RefineBorderCells moves some border cells into the foreground. Each test fills an
 * Opaque image, draws a grid over it with DrawGrid, applies the grid, and compares the alpha bytes
 * as a drawing where '#' is 255 and '.' is 0. A corner cell between foreground above and to the
 * left is cut on its diagonal, or tapered along runs of background cells. With 4-pixel blocks, and
 * for cells not wholly inside the image, the cell is cleared whole.
 */
#include "AeHost.h"
#include "JudgeBGArea.h"
#include "MatteCoreNeutral.h"
#include "MatteTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An opaque image of w x h pixels at layer (x, y), alpha at `alphaByte`.
struct Opaque {
    // Every byte starts at 255, so only the pixels the grid clears change.
    Opaque(int32_t w, int32_t h, int32_t x, int32_t y, int32_t alphaByte)
        : px(static_cast<size_t>(w * h * 4), 255), img{px.data(), w * 4, w, h, x, y, alphaByte} {}
    Drawing Alpha() const { return AlphaDrawing(img.origin, img.rowBytes, img.width, img.height, img.alphaByte); }
    std::vector<uint8_t> px;
    MatteImage img;
};

// 5-pixel blocks; the corner cell (2, 2) has foreground above and left and no runs.
const Drawing kOneCorner = {"FFFBB", "FFFBB", "FFBBB", "BBBBB"};

TEST(Refine, CornerWithoutRunsLosesTheTriangleOnItsBackgroundSide) {
    AeHost host;
    {
        Opaque o(25, 20, 100, 200, 0);
        CDividedLayer e(&host.InData());
        // The grid sits at the image's own layer position (100, 200), so cells and pixels line up.
        DrawGrid(e, kOneCorner, 5, 100, 200);
        JudgeCore<AeMattePolicy>::ApplyBackgroundLayer(o.img, e, &host.InData());
        // Rows 10 to 14 show the corner cell cut on its diagonal: the bottom-right triangle,
        // diagonal included, is cleared and the top-left part stays.
        const Drawing expected = {
            "###############..........", "###############..........", "###############..........",
            "###############..........", "###############..........", "###############..........",
            "###############..........", "###############..........", "###############..........",
            "###############..........", "##############...........", "#############............",
            "############.............", "###########..............", "##########...............",
            ".........................", ".........................", ".........................",
            ".........................", ".........................",
        };
        EXPECT_EQ(o.Alpha(), expected);
    }
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.SuitesHeld(), 0);
}

TEST(Refine, CornerWithTwoRunsStaysWholeAndTheRunsTaper) {
    // Host-neutral build, B, G, R, A pixels. The corner (2, 2) has a run of two
    // cells to its right (foreground above) and two below (foreground left).
    Opaque o(30, 30, 0, 0, 3);
    matte_edius::CDividedLayer e;
    DrawGrid(e, {"FFFFFF", "FFFFFF", "FFBBBB", "FFBBBB", "FFBBBB", "FFBBBB"}, 5);
    // The heap policy runs with no host data.
    JudgeCore<HeapMattePolicy>::ApplyBackgroundLayer(o.img, e, nullptr);
    const Drawing expected = {
        "##############################", "##############################", "##############################",
        "##############################", "##############################", "##############################",
        "##############################", "##############################", "##############################",
        "##############################", "########################......", "#####################.........",
        "###################...........", "################..............", "##############................",
        "##############................", "##############................", "#############.................",
        "#############.................", "############..................", "############..................",
        "############..................", "###########...................", "###########...................",
        "##########....................", "##########....................", "##########....................",
        "##########....................", "##########....................", "##########....................",
    };
    EXPECT_EQ(o.Alpha(), expected);
}

TEST(Refine, BlocksOfFourAreClearedWhole) {
    Opaque o(20, 16, 0, 0, 0);
    CDividedLayer e(nullptr);
    // With 4-pixel blocks the corner is not cut, so every cell is all 255 or all 0.
    DrawGrid(e, kOneCorner, 4);
    JudgeCore<AeMattePolicy>::ApplyBackgroundLayer(o.img, e, nullptr);
    Drawing expected;
    for (int y = 0; y < 16; ++y) {
        std::string row;
        for (int x = 0; x < 20; ++x) row += kOneCorner[static_cast<size_t>(y / 4)][static_cast<size_t>(x / 4)] == 'F' ? '#' : '.';
        expected.push_back(row);
    }
    EXPECT_EQ(o.Alpha(), expected);
}

TEST(Refine, CellsEnclosedOnThreeSidesJoinTheForeground) {
    // (2, 1) has foreground up, left and right; then (2, 2) too, counting (2, 1).
    Opaque o(25, 20, 0, 0, 0);
    CDividedLayer e(nullptr), d(nullptr);
    DrawGrid(e, {"FFFFF", "FFBFF", "FFBFF", "BBBBB"}, 5);
    d.Init(5, 5, 25, 20, 0, 0);
    d.Fill(0);
    // d marks with 1 the two cells that joined the foreground.
    JudgeCore<AeMattePolicy>::RefineBorderCells(o.img, d, e, nullptr);
    EXPECT_EQ(GridDrawing(d, false), (Drawing{"00000", "00100", "00100", "00000"}));
    // The apply that follows keeps those two cells opaque, and only the bottom row of cells is
    // cleared.
    JudgeCore<AeMattePolicy>::ApplyBackgroundLayer(o.img, e, nullptr);
    Drawing expected(15, std::string(25, '#'));
    expected.insert(expected.end(), 5, std::string(25, '.'));
    EXPECT_EQ(o.Alpha(), expected);
}

TEST(Refine, CellsReachingPastTheImageAreNotCut) {
    // The image covers only the left 12 columns of the grid's rectangle: the
    // corner cell (x 10..14) is not wholly inside and is cleared whole.
    Opaque o(12, 20, 0, 0, 0);
    CDividedLayer e(nullptr);
    // The grid is 25 pixels wide over a 12-pixel image, and only pixels inside the image are
    // written.
    DrawGrid(e, kOneCorner, 5);
    JudgeCore<AeMattePolicy>::ApplyBackgroundLayer(o.img, e, nullptr);
    // Rows 10 to 14 lose x 10 and 11, the part of the corner cell that lies inside the image.
    Drawing expected(10, std::string(12, '#'));
    expected.insert(expected.end(), 5, "##########..");
    expected.insert(expected.end(), 5, std::string(12, '.'));
    EXPECT_EQ(o.Alpha(), expected);
}

}  // namespace
