// The key block each build fills from its render record: every slider at the
// ends of its range and in between (odd values where the rounding shows), one
// slider moved at a time from the defaults, with the block field it lands in.
// Expected values are worked out by hand from each conversion.
#include "KeyerBlueBuild.h"
#include "KeyerGreenBuild.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// The green record at the parameter defaults, with every checkbox on so that
// the pixel radii and thresholds reach the block.
KeyerRenderParams GreenDefaults() {
    // Value-initialised, so every field not set below is zero.
    KeyerRenderParams p{};
    p.nView = 3;
    p.dClipBlack = 0, p.dClipWhite = 100;
    p.bEdgeContract = p.bEdgeBlur = p.bDeBlocking = p.bSmoothBG = 1;
    p.dContractMask = 2, p.dContractThreshold = 10;
    p.dMaskBlurRadius = 2, p.dMaskBlurValue = 50;
    // Components 1 to 3 are red, green and blue, as DefaultsKeyColourAndCheckboxes reads them
    // back: 45/255 becomes R1 = 45 after x 255 + 0.5. Component 0 stays zero.
    p.fKeyColor[1] = 45 / 255.0f, p.fKeyColor[2] = 190 / 255.0f, p.fKeyColor[3] = 75 / 255.0f;
    p.dShadow = 100, p.dHueSkin = 0, p.dHueBlue = 0;
    p.dDeBlockValue = 1, p.dDespillGray = 20, p.dDespillSkin = 20, p.dDespillBlue = 0, p.dScreenGain = 33;
    return p;
}

KeyerRenderParamsBlue BlueDefaults() {
    // Holds the same shared sliders as the green record but its own despill, transparency and key
    // colour fields; these values give the blue block expected in DefaultsKeyColourAndCheckboxes,
    // e.g. nBackRange 10 from Screen Gain 10.
    KeyerRenderParamsBlue p{};
    p.nView = 3;
    p.dClipBlack = 0, p.dClipWhite = 100;
    p.bEdgeContract = p.bEdgeBlur = p.bDeBlocking = p.bSmoothBG = 1;
    p.dContractMask = 2, p.dContractThreshold = 10;
    p.dMaskBlurRadius = 2, p.dMaskBlurValue = 50;
    p.fKeyColor[1] = 30 / 255.0f, p.fKeyColor[2] = 70 / 255.0f, p.fKeyColor[3] = 200 / 255.0f;
    p.dShadow = 100;
    p.dDespillSkin = 10, p.dDespillWhite = 50, p.dDespillBlack = 50;
    p.dDeBlockValue = 1, p.dScreenGain = 10, p.dTransparency = 20;
    return p;
}

// One table row holds four things. The slider is a member pointer into the render record, and
// value is what it is set to. The divisor is passed to FillBlock. The block field, and its twin,
// is where the converted value must appear. Member pointers let one loop serve every slider of
// both builds.
template <class RP, class Block>
struct Row {
    double RP::*slider;
    double value;
    double divisor;  // downsample divisor
    uint16_t Block::*field;
    uint16_t Block::*twin;  // the second copy of a green field (the same field where there is none)
    uint16_t expected;
};

using G = KeyerRenderParams;
using GB = COMPOSE_GREEN_Param;
using GRow = Row<G, GB>;

// Each expected value is the converted double plus 0.5, truncated to an integer, so exact halves
// round up: Shadow 37.5 gives 38.0 and so 38, while 37.4 gives 37.9 and so 37. Only pixel radii
// are divided by the divisor: Contract Mask 7 at divisor 2 is 3.5 + 0.5 = 4, while Contract
// Threshold 10.5 at divisor 2 stays 10.5 + 0.5 = 11. Fields the green block holds twice are
// checked in both copies.
const GRow kGreenRows[] = {
    // Screen Gain x 30 / 100 + 0.5
    {&G::dScreenGain, 0, 1, &GB::nBGRange1, &GB::nBGRange2, 0},
    {&G::dScreenGain, 100, 1, &GB::nBGRange1, &GB::nBGRange2, 30},
    {&G::dScreenGain, 5, 1, &GB::nBGRange1, &GB::nBGRange2, 2},     // 1.5 + 0.5
    {&G::dScreenGain, 33, 1, &GB::nBGRange1, &GB::nBGRange2, 10},   // 9.9 + 0.5
    {&G::dScreenGain, 51, 1, &GB::nBGRange1, &GB::nBGRange2, 15},   // 15.3 + 0.5
    // Shadow + 0.5
    {&G::dShadow, 0, 1, &GB::nShadow1, &GB::nShadow2, 0},
    {&G::dShadow, 100, 1, &GB::nShadow1, &GB::nShadow2, 100},
    {&G::dShadow, 37.5, 1, &GB::nShadow1, &GB::nShadow2, 38},
    {&G::dShadow, 37.4, 1, &GB::nShadow1, &GB::nShadow2, 37},
    // Hue skin: (v + 50) x 0.5 + 120 + 0.5
    {&G::dHueSkin, -50, 1, &GB::nHueSkin1, &GB::nHueSkin2, 120},
    {&G::dHueSkin, 50, 1, &GB::nHueSkin1, &GB::nHueSkin2, 170},
    {&G::dHueSkin, 1, 1, &GB::nHueSkin1, &GB::nHueSkin2, 146},    // 145.5 + 0.5
    {&G::dHueSkin, -1, 1, &GB::nHueSkin1, &GB::nHueSkin2, 145},   // 144.5 + 0.5
    {&G::dHueSkin, 17, 1, &GB::nHueSkin1, &GB::nHueSkin2, 154},   // 153.5 + 0.5
    // Hue blue: (v + 50) x 0.8 + 250 + 0.5
    {&G::dHueBlue, -50, 1, &GB::nHueBlue1, &GB::nHueBlue2, 250},
    {&G::dHueBlue, 50, 1, &GB::nHueBlue1, &GB::nHueBlue2, 330},
    {&G::dHueBlue, 1, 1, &GB::nHueBlue1, &GB::nHueBlue2, 291},    // 290.8 + 0.5
    {&G::dHueBlue, -7, 1, &GB::nHueBlue1, &GB::nHueBlue2, 284},   // 284.4 + 0.5
    // Despill white, gray + 0.5
    {&G::dDespillGray, 0, 1, &GB::nDespillGray1, &GB::nDespillGray2, 0},
    {&G::dDespillGray, 100, 1, &GB::nDespillGray1, &GB::nDespillGray2, 100},
    {&G::dDespillGray, 20.5, 1, &GB::nDespillGray1, &GB::nDespillGray2, 21},
    // Despill skin, hair color x 50 / 100 + 0.5
    {&G::dDespillSkin, 0, 1, &GB::nDespillHueSkin1, &GB::nDespillHueSkin2, 0},
    {&G::dDespillSkin, 100, 1, &GB::nDespillHueSkin1, &GB::nDespillHueSkin2, 50},
    {&G::dDespillSkin, 21, 1, &GB::nDespillHueSkin1, &GB::nDespillHueSkin2, 11},  // 10.5 + 0.5
    {&G::dDespillSkin, 3, 1, &GB::nDespillHueSkin1, &GB::nDespillHueSkin2, 2},    // 1.5 + 0.5
    // Despill blue x 50 / 100 + 0.5
    {&G::dDespillBlue, 0, 1, &GB::nDespillHueBlue1, &GB::nDespillHueBlue2, 0},
    {&G::dDespillBlue, 100, 1, &GB::nDespillHueBlue1, &GB::nDespillHueBlue2, 50},
    {&G::dDespillBlue, 9, 1, &GB::nDespillHueBlue1, &GB::nDespillHueBlue2, 5},    // 4.5 + 0.5
    // Pixel radii / d + 0.5; thresholds + 0.5, never scaled
    {&G::dDeBlockValue, 1, 1, &GB::nChromaBlur, &GB::nChromaBlur, 1},
    {&G::dDeBlockValue, 10, 1, &GB::nChromaBlur, &GB::nChromaBlur, 10},
    {&G::dDeBlockValue, 2.5, 1, &GB::nChromaBlur, &GB::nChromaBlur, 3},
    {&G::dDeBlockValue, 3, 2, &GB::nChromaBlur, &GB::nChromaBlur, 2},
    {&G::dContractMask, 1, 1, &GB::nContractMask, &GB::nContractMask, 1},
    {&G::dContractMask, 10, 1, &GB::nContractMask, &GB::nContractMask, 10},
    {&G::dContractMask, 7, 2, &GB::nContractMask, &GB::nContractMask, 4},
    {&G::dContractThreshold, 0, 1, &GB::nContractThreshold, &GB::nContractThreshold, 0},
    {&G::dContractThreshold, 50, 1, &GB::nContractThreshold, &GB::nContractThreshold, 50},
    {&G::dContractThreshold, 10.5, 2, &GB::nContractThreshold, &GB::nContractThreshold, 11},
    {&G::dMaskBlurRadius, 1, 1, &GB::nMaskBlurRadius, &GB::nMaskBlurRadius, 1},
    {&G::dMaskBlurRadius, 100, 1, &GB::nMaskBlurRadius, &GB::nMaskBlurRadius, 100},
    {&G::dMaskBlurRadius, 3, 2, &GB::nMaskBlurRadius, &GB::nMaskBlurRadius, 2},
    {&G::dMaskBlurRadius, 100, 4, &GB::nMaskBlurRadius, &GB::nMaskBlurRadius, 25},  // 25 + 0.5
    {&G::dMaskBlurValue, 0, 1, &GB::nMaskBlurValue, &GB::nMaskBlurValue, 0},
    {&G::dMaskBlurValue, 100, 1, &GB::nMaskBlurValue, &GB::nMaskBlurValue, 100},
    {&G::dMaskBlurValue, 49.5, 2, &GB::nMaskBlurValue, &GB::nMaskBlurValue, 50},
};

using L = KeyerRenderParamsBlue;
using LB = COMPOSE_BLUE_Param;
using LRow = Row<L, LB>;

// The blue block has one copy of each field, so field and twin name the same member. Screen Gain
// goes straight through with + 0.5 (10.5 gives 11) instead of the green x 30 / 100. Radii are
// again divided (Mask Blur Radius 5 at divisor 2: 2.5 + 0.5 = 3), and thresholds are not (Contract
// Threshold 20 at divisor 2 stays 20).
const LRow kBlueRows[] = {
    // Screen Gain + 0.5, not scaled like the green range
    {&L::dScreenGain, 0, 1, &LB::nBackRange, &LB::nBackRange, 0},
    {&L::dScreenGain, 100, 1, &LB::nBackRange, &LB::nBackRange, 100},
    {&L::dScreenGain, 10, 1, &LB::nBackRange, &LB::nBackRange, 10},
    {&L::dScreenGain, 10.5, 1, &LB::nBackRange, &LB::nBackRange, 11},
    // Despill skin, white and black + 0.5 each
    {&L::dDespillSkin, 0, 1, &LB::nSpillSkin, &LB::nSpillSkin, 0},
    {&L::dDespillSkin, 100, 1, &LB::nSpillSkin, &LB::nSpillSkin, 100},
    {&L::dDespillSkin, 12.5, 1, &LB::nSpillSkin, &LB::nSpillSkin, 13},
    {&L::dDespillWhite, 0, 1, &LB::nSpillWhite, &LB::nSpillWhite, 0},
    {&L::dDespillWhite, 100, 1, &LB::nSpillWhite, &LB::nSpillWhite, 100},
    {&L::dDespillWhite, 37.5, 1, &LB::nSpillWhite, &LB::nSpillWhite, 38},
    {&L::dDespillBlack, 0, 1, &LB::nSpillBlack, &LB::nSpillBlack, 0},
    {&L::dDespillBlack, 100, 1, &LB::nSpillBlack, &LB::nSpillBlack, 100},
    {&L::dDespillBlack, 62.4, 1, &LB::nSpillBlack, &LB::nSpillBlack, 62},
    // Transparency + 0.5
    {&L::dTransparency, 0, 1, &LB::nDespill, &LB::nDespill, 0},
    {&L::dTransparency, 100, 1, &LB::nDespill, &LB::nDespill, 100},
    {&L::dTransparency, 20.5, 1, &LB::nDespill, &LB::nDespill, 21},
    // Shadow + 0.5
    {&L::dShadow, 0, 1, &LB::nBackShadow, &LB::nBackShadow, 0},
    {&L::dShadow, 100, 1, &LB::nBackShadow, &LB::nBackShadow, 100},
    {&L::dShadow, 71.5, 1, &LB::nBackShadow, &LB::nBackShadow, 72},
    // Pixel radii / d + 0.5; thresholds + 0.5, never scaled
    {&L::dDeBlockValue, 1, 1, &LB::nChromaBlur, &LB::nChromaBlur, 1},
    {&L::dDeBlockValue, 10, 1, &LB::nChromaBlur, &LB::nChromaBlur, 10},
    {&L::dDeBlockValue, 10, 2, &LB::nChromaBlur, &LB::nChromaBlur, 5},  // 5 + 0.5
    {&L::dContractMask, 1, 1, &LB::nContractMask, &LB::nContractMask, 1},
    {&L::dContractMask, 10, 1, &LB::nContractMask, &LB::nContractMask, 10},
    {&L::dContractMask, 3, 2, &LB::nContractMask, &LB::nContractMask, 2},
    {&L::dContractThreshold, 0, 1, &LB::nContractThreshold, &LB::nContractThreshold, 0},
    {&L::dContractThreshold, 50, 1, &LB::nContractThreshold, &LB::nContractThreshold, 50},
    {&L::dContractThreshold, 20, 2, &LB::nContractThreshold, &LB::nContractThreshold, 20},
    {&L::dMaskBlurRadius, 1, 1, &LB::nMaskBlurRadius, &LB::nMaskBlurRadius, 1},
    {&L::dMaskBlurRadius, 100, 1, &LB::nMaskBlurRadius, &LB::nMaskBlurRadius, 100},
    {&L::dMaskBlurRadius, 5, 2, &LB::nMaskBlurRadius, &LB::nMaskBlurRadius, 3},  // 2.5 + 0.5
    {&L::dMaskBlurValue, 0, 1, &LB::nMaskBlurValue, &LB::nMaskBlurValue, 0},
    {&L::dMaskBlurValue, 100, 1, &LB::nMaskBlurValue, &LB::nMaskBlurValue, 100},
    {&L::dMaskBlurValue, 40, 2, &LB::nMaskBlurValue, &LB::nMaskBlurValue, 40},
};

// Runs every row through Build::FillBlock and checks the field and its twin; RP, Block and N are
// deduced from the table, so only the build is named at the call.
template <class Build, class RP, class Block, std::size_t N>
void ExpectRows(const Row<RP, Block> (&rows)[N], RP (*defaults)()) {
    for (const auto& r : rows) {
        // A fresh default record for each row, so exactly one slider differs from the defaults and
        // no earlier row leaks into this one.
        RP p = defaults();
        p.*r.slider = r.value;
        // A zeroed block each time, so a field the fill never writes reads 0 and cannot carry a
        // value over from an earlier row.
        Block b{};
        Build::FillBlock(p, r.divisor, b);
        EXPECT_EQ(b.*r.field, r.expected) << "value " << r.value << " divisor " << r.divisor;
        EXPECT_EQ(b.*r.twin, r.expected) << "value " << r.value << " divisor " << r.divisor;
    }
}

TEST(KeyBlock, GreenSliderConversions) { ExpectRows<KeyerGreenBuild>(kGreenRows, &GreenDefaults); }

TEST(KeyBlock, BlueSliderConversions) { ExpectRows<KeyerBlueBuild>(kBlueRows, &BlueDefaults); }

// The defaults themselves, every field of both blocks, and what the checkboxes
// switch off.
TEST(KeyBlock, DefaultsKeyColourAndCheckboxes) {
    // Worked defaults: Screen Gain 33 x 30 / 100 = 9.9, + 0.5 gives nBGRange1 10; Hue skin (0 +
    // 50) x 0.5 + 120 = 145, + 0.5 gives 145; Hue blue 50 x 0.8 + 250 = 290, + 0.5 gives 290;
    // Despill skin 20 x 50 / 100 = 10 gives 10.
    COMPOSE_GREEN_Param g{};
    KeyerRenderParams gp = GreenDefaults();
    KeyerGreenBuild::FillBlock(gp, 1, g);
    EXPECT_EQ(g.R1, 45);
    EXPECT_EQ(g.G2, 190);
    EXPECT_EQ(g.B1, 75);
    EXPECT_EQ(g.nBGRange1, 10);
    EXPECT_EQ(g.nShadow1, 100);
    EXPECT_EQ(g.nHueSkin1, 145);
    EXPECT_EQ(g.nHueBlue1, 290);
    EXPECT_EQ(g.nDespillGray1, 20);
    EXPECT_EQ(g.nDespillHueSkin1, 10);
    EXPECT_EQ(g.nDespillHueBlue1, 0);
    // bDeleteIrregular is 1 with every checkbox on, and 0 once they are all off below.
    EXPECT_EQ(g.bDeleteIrregular, 1);
    EXPECT_EQ(g.nMaskBlurThreshold, 0);

    COMPOSE_BLUE_Param b{};
    KeyerRenderParamsBlue bp = BlueDefaults();
    KeyerBlueBuild::FillBlock(bp, 1, b);
    EXPECT_EQ(b.R1, 30);
    EXPECT_EQ(b.G1, 70);
    EXPECT_EQ(b.B1, 200);
    EXPECT_EQ(b.nBackRange, 10);
    EXPECT_EQ(b.nSpillSkin, 10);
    EXPECT_EQ(b.nSpillWhite, 50);
    EXPECT_EQ(b.nSpillBlack, 50);
    EXPECT_EQ(b.nDespill, 20);
    EXPECT_EQ(b.nBackShadow, 100);
    EXPECT_EQ(b.nMaskBlurThreshold, 0);

    // A key colour component of 0.5 is 127.5 + 0.5.
    gp.fKeyColor[1] = 0.5f;
    // 1.0 x 255 + 0.5 = 255.5, which truncates to 255, the top of the range.
    bp.fKeyColor[3] = 1.0f;
    // With every checkbox off, the radii, thresholds and bDeleteIrregular must reach the block as
    // 0 even where their sliders are non-zero, as Deblock Value 5 is set to show.
    gp.bDeBlocking = gp.bEdgeContract = gp.bEdgeBlur = gp.bSmoothBG = 0;
    bp.bDeBlocking = bp.bEdgeContract = bp.bEdgeBlur = bp.bSmoothBG = 0;
    gp.dDeBlockValue = bp.dDeBlockValue = 5;
    // Filled into the same blocks as above, not fresh ones, so the zeros checked below must be
    // written by FillBlock and not merely left from initialisation; before this call nChromaBlur
    // held 1.
    KeyerGreenBuild::FillBlock(gp, 1, g);
    KeyerBlueBuild::FillBlock(bp, 1, b);
    EXPECT_EQ(g.R1, 128);
    EXPECT_EQ(g.R2, 128);
    EXPECT_EQ(b.B1, 255);
    // Both blocks' switched fields go through one loop as tuples, so each check runs once per
    // block.
    for (const auto& [chroma, mask, threshold, radius, value, plate] :
         {std::tuple{g.nChromaBlur, g.nContractMask, g.nContractThreshold, g.nMaskBlurRadius, g.nMaskBlurValue,
                     g.bDeleteIrregular},
          std::tuple{b.nChromaBlur, b.nContractMask, b.nContractThreshold, b.nMaskBlurRadius, b.nMaskBlurValue,
                     b.bDeleteIrregular}}) {
        EXPECT_EQ(chroma, 0);
        EXPECT_EQ(mask, 0);
        EXPECT_EQ(threshold, 0);
        EXPECT_EQ(radius, 0);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(plate, 0);
    }
}

}  // namespace
