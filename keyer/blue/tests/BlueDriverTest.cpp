/*
 * Tests the blue driver, QUENDREL_MakeMaskBlueBack32bit, and the plate extraction,
 * CpuExtractBackBlue32bit, inside a hosted fixture. BlueBlock builds a valid block with the key
 * colour scaled to the pixel depth, and each test changes fields from there. The cases cover which
 * fields are range-checked and that a rejected call writes nothing, the 16-bit source being
 * rescaled in place, clean keys of an uneven screen against the plate, the extraction's distance
 * limit of 15, and allocation failures that return 1 or 3 without leaking handles.
 */
#include "BackPlate.h"
#include "BlueKeyDriver.h"
#include "BluePasses.h"
#include "FailingNew.h"
#include "PassTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using BlueDriverTest = HostedPassTest;

const Rgb kBlueKey{30, 60, 200};
const Rgb kSkin{210, 150, 120};
// These zeroed options are shared by every driver call in this file.
COMPOSE_Options kFrame{0};

template <class Block, class T>
Block BlueBlock(std::vector<T>& src, std::vector<T>& dst, int w, int h) {
    // Apart from the fields set below, every field stays zero, including all despill amounts
    // except skin.
    Block p{};
    // 16-bit blocks take the key colour times 257, so a blue of 200 becomes 51400.
    const int scale = sizeof(T) == 2 ? 257 : 1;
    p.pOrg = src.data();
    p.pDst = dst.data();
    p.nW = static_cast<uint16_t>(w);
    p.nH = static_cast<uint16_t>(h);
    p.R1 = static_cast<decltype(p.R1)>(kBlueKey.r * scale);
    p.G1 = static_cast<decltype(p.G1)>(kBlueKey.g * scale);
    p.B1 = static_cast<decltype(p.B1)>(kBlueKey.b * scale);
    p.nBackRange = 10;
    p.nSpillSkin = 20;
    p.nBackShadow = 100;
    return p;
}

// Each case sets one field on otherwise valid 8-bit and 16-bit blocks, and expects 0 at the limit
// and 2 one past it.
TEST_F(BlueDriverTest, ValidationBounds) {
    using B8 = COMPOSE_BLUE_Param;
    using B16 = COMPOSE_BLUE_Param64;
    // Member pointers let one case name the same field in both block types.
    struct Case {
        uint16_t B8::*f8;
        uint16_t B16::*f16;
        int value, result;
    } cases[] = {
        {&B8::nChromaBlur, &B16::nChromaBlur, 100, 0},
        {&B8::nChromaBlur, &B16::nChromaBlur, 101, 2},
        {&B8::nSpillSkin, &B16::nSpillSkin, 101, 2},
        {&B8::nSpillWhite, &B16::nSpillWhite, 101, 2},
        {&B8::nSpillBlack, &B16::nSpillBlack, 101, 2},
        {&B8::nDespill, &B16::nDespill, 100, 0},
        {&B8::nDespill, &B16::nDespill, 101, 2},
        {&B8::nBackShadow, &B16::nBackShadow, 101, 2},
        {&B8::wReserved0, &B16::wReserved0, 101, 2},
        {&B8::nMaskGamma, &B16::nMaskGamma, 101, 2},
        {&B8::nContractThreshold, &B16::nContractThreshold, 255, 0},
        {&B8::nContractThreshold, &B16::nContractThreshold, 256, 2},
        {&B8::nMaskBlurValue, &B16::nMaskBlurValue, 101, 2},
        // The screen range is not checked: the render passes the screen gain.
        {&B8::nBackRange, &B16::nBackRange, 1000, 0},
        {&B8::nMaskBlurThreshold, &B16::nMaskBlurThreshold, 60000, 0},
    };
    for (const Case& c : cases) {
        auto src8 = FlatImage<uint8_t>(4, 3, 50, 150, 200, 255);
        // The output is preset to 0xEE so that a rejected call can be seen to have written
        // nothing.
        std::vector<uint8_t> dst8(src8.size(), 0xEE);
        auto p8 = BlueBlock<B8>(src8, dst8, 4, 3);
        p8.*c.f8 = static_cast<uint16_t>(c.value);
        EXPECT_EQ(QUENDREL_MakeMaskBlueBack32bit(&p8, &kFrame, 0), c.result) << c.value;

        // The 16-bit source holds the same 0 to 255 values, widened without scaling.
        std::vector<uint16_t> src16(src8.begin(), src8.end()), dst16(src8.size(), 0xEEEE);
        const auto before16 = src16;
        auto p16 = BlueBlock<B16>(src16, dst16, 4, 3);
        p16.*c.f16 = static_cast<uint16_t>(c.value);
        EXPECT_EQ(QUENDREL_MakeMaskBlueBack32bit(&p16, &kFrame, 0), c.result) << c.value << " (16-bit)";
        // After a rejection, the output is untouched and the 16-bit source keeps its values, so
        // the range check comes before any rescaling.
        if (c.result == 2) {
            EXPECT_EQ(dst8, std::vector<uint8_t>(dst8.size(), 0xEE));
            EXPECT_EQ(src16, before16) << "the source is not rescaled";
        }
    }
    std::vector<uint8_t> src(16), dst(16);
    auto p = BlueBlock<B8>(src, dst, 2, 2);
    // A null output buffer and a null block are both rejected with 2.
    p.pDst = nullptr;
    EXPECT_EQ(QUENDREL_MakeMaskBlueBack32bit(&p, &kFrame, 0), 2);
    EXPECT_EQ(QUENDREL_MakeMaskBlueBack32bit(static_cast<B8*>(nullptr), &kFrame, 0), 2);
}

TEST_F(BlueDriverTest, SixteenBitRoundTrip) {
    // Skin is foreground on a blue screen: copied, 32768 → 65535 → 32768 and
    // 16384 → 32767 → 16383.
    std::vector<uint16_t> src = {16384, 16384, 32768, 32768}, dst(4, 0);
    auto p = BlueBlock<COMPOSE_BLUE_Param64>(src, dst, 1, 1);
    ASSERT_EQ(QUENDREL_MakeMaskBlueBack32bit(&p, &kFrame, 0), 0);
    EXPECT_EQ(dst, (std::vector<uint16_t>{16383, 16383, 32768, 32768}));
    // The caller's source buffer is left scaled to 0 to 65535, while the output returns to the
    // input's scale.
    EXPECT_EQ(src, (std::vector<uint16_t>{32767, 32767, 65535, 65535}));
}

TEST_F(BlueDriverTest, UnevenScreenKeysCleanAgainstThePlate) {
    const UnevenScreen scene(96, 64, kBlueKey, kSkin);
    ExpectPlateKeysUnevenScreenClean(scene, [](auto& src, auto& dst, int plate) {
        auto p = BlueBlock<COMPOSE_BLUE_Param>(src, dst, 96, 64);
        // The lambda's plate argument switches Smooth BG, so the helper can compare keys made with
        // and without the plate.
        p.bDeleteIrregular = plate;
        return QUENDREL_MakeMaskBlueBack32bit(&p, &kFrame, 0);
    });

    // 16-bit, with the pre-blur on.
    auto src16 = scene.Pixels16();
    std::vector<uint16_t> dst16(src16.size());
    auto p16 = BlueBlock<COMPOSE_BLUE_Param64>(src16, dst16, scene.w, scene.h);
    p16.bDeleteIrregular = 1;
    // Turns on the pre-blur so the 16-bit plate path also runs with blurred chroma.
    p16.nChromaBlur = 2;
    ASSERT_EQ(QUENDREL_MakeMaskBlueBack32bit(&p16, &kFrame, 0), 0);
    // MeanAlpha is given 32768 as full scale because the 16-bit output comes back on the 0 to
    // 32768 scale.
    EXPECT_LT(scene.MeanAlpha(dst16, 32768.0), 0.03);
}

TEST_F(BlueDriverTest, ExtractionKeepsOnlyWhatLiesWithinFifteen) {
    // A plate of colours round the key colour, each judged against the chroma
    // the key colour is expected to have at the colour's own luma: within 15
    // it stays (mask 0), beyond it becomes a hole (mask 255), whatever its hue.
    const FixedYIQ k = FixedPointYIQ(kBlueKey.r, kBlueKey.g, kBlueKey.b);
    float constI[256], constQ[256];
    ASSERT_EQ(BuildConstIQ(kBlueKey.r, kBlueKey.g, kBlueKey.b, float(k.Y), float(k.I), float(k.Q), constI, constQ),
              1);
    std::vector<Rgb> colours;
    // Makes a 17 by 17 grid with red from 30 to 110 and green from 20 to 100 in steps of 5, and
    // blue kept at the key's 200, giving 289 pixels in one row.
    for (int dr = -40; dr <= 40; dr += 5)
        for (int dg = -40; dg <= 40; dg += 5) colours.push_back({kBlueKey.r + dr + 40, kBlueKey.g + dg, kBlueKey.b});
    const int w = static_cast<int>(colours.size());
    // The mask is one plane with PlanePitch's pitch, preset to 0xEE so that unwritten bytes show.
    std::vector<uint8_t> plate, mask(PlanePitch(w), 0xEE);
    // The plate is stored as B, G, R, 0 per pixel.
    for (const Rgb& c : colours) plate.insert(plate.end(), {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 0});
    ASSERT_EQ(CpuExtractBackBlue32bit(plate.data(), mask.data(), w, 1, w * 4, uint8_t(kBlueKey.r),
                                      uint8_t(kBlueKey.g), uint8_t(kBlueKey.b)),
              1);
    int kept = 0, holes = 0, between = 0;
    for (int i = 0; i < w; ++i) {
        const Rgb& c = colours[i];
        const FixedYIQ v = FixedPointYIQ(c.r, c.g, c.b);
        // Indexes the tables by the pixel's own luma, so the distance is measured from the key
        // chroma expected at that brightness.
        const double dist = std::hypot(v.I - constI[v.Y], v.Q - constQ[v.Y]);
        const bool black = plate[i * 4] == 0 && plate[i * 4 + 1] == 0 && plate[i * 4 + 2] == 0;
        EXPECT_EQ(black, dist > 15) << c.r << "," << c.g << "," << c.b << " at distance " << dist;
        EXPECT_EQ(mask[i], dist > 15 ? 255 : 0) << i;
        (black ? holes : kept) += 1;
        between += dist > 15 && dist <= 20;  // the green extraction would keep these
    }
    // Requires some kept pixels and some pixels between 15 and 20, so both sides of the limit are
    // exercised.
    EXPECT_GT(kept, 3);
    EXPECT_GT(between, 3);
    // A null plate gives 0.
    EXPECT_EQ(CpuExtractBackBlue32bit(nullptr, mask.data(), 2, 2, 8, 1, 2, 3), 0);
}

TEST_F(BlueDriverTest, FailuresGiveOneOrThreeAndLeakNothing) {
    const UnevenScreen scene(24, 16, kBlueKey, kSkin);
    // failAt > 0: the failAt-th allocation of the heap during the call fails.
    auto key = [&](AeHost* local, int failAt, bool* failed = nullptr) {
        auto src16 = scene.Pixels16();
        std::vector<uint16_t> dst16(src16.size());
        auto p = BlueBlock<COMPOSE_BLUE_Param64>(src16, dst16, scene.w, scene.h);
        // Smooth BG, pre-blur, contract and blur are all switched on so the call takes its
        // allocating paths.
        p.bDeleteIrregular = 1;
        p.nChromaBlur = 1;
        p.nContractMask = 1;
        p.nMaskBlurRadius = 1;
        // On the local host, the second handle allocation fails.
        if (local) local->FailNthNewHandle(2);
        if (failAt > 0) failing_new::FailNth(failAt);
        const int result = QUENDREL_MakeMaskBlueBack32bit(&p, &kFrame, 0);
        if (failed) *failed = failing_new::Fired();
        failing_new::Disarm();
        // The second handle is the pre-blur's: it fails before the source is blurred.
        if (local) {
            EXPECT_EQ(src16[0], scene.Pixels16()[0] * 65535 / 32768) << "the source stays rescaled";
        }
        return result;
    };
    {
        AeHost local;
        // Points the engine at the local host so that its handle failure and its live-handle count
        // apply.
        s_pCurrentInData = &local.InData();
        // The handle failure gives 1, and every handle taken before it is released.
        EXPECT_EQ(key(&local, 0), 1);
        EXPECT_EQ(local.LiveHandles(), 0u);
    }
    // Each heap allocation failing in turn: where the host's handle memory
    // runs out the result is 1, where a work array's does it is 3.
    s_pCurrentInData = &host.InData();
    int ones = 0, threes = 0;
    // Fails the first, second, third allocation and so on, in turn, until a call runs in which the
    // armed failure never fires; that call must succeed.
    for (int n = 1;; ++n) {
        bool failed = false;
        const int result = key(nullptr, n, &failed);
        if (!failed) {
            EXPECT_EQ(result, 0);
            break;
        }
        ASSERT_TRUE(result == 1 || result == 3) << "allocation " << n << " gave " << result;
        (result == 1 ? ones : threes) += 1;
        // No handle may outlive a failed call.
        ASSERT_EQ(host.LiveHandles(), 0u) << "allocation " << n;
    }
    // Both kinds of failure must occur at least once over the run.
    EXPECT_GT(ones, 0);
    EXPECT_GT(threes, 0);
}

}  // namespace
