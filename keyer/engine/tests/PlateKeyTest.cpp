#include "FailingNew.h"
#include "GreenPasses.h"
#include "KeyDriver.h"
#include "GreenScreen.h"
#include "GreenTestBlock.h"

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

using PlateKeyTest = HostedPassTest;

const Rgb kKey = kGreenKey;

const Rgb kSkin{210, 150, 120};

COMPOSE_Options kFrame{0};

TEST_F(PlateKeyTest, UnevenScreenKeysCleanAgainstThePlate) {
    ExpectPlateKeysUnevenScreenClean(UnevenScreen(96, 64, kKey, kSkin), [](auto& src, auto& dst, int plate) {
        auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, 96, 64);
        p.bDeleteIrregular = plate;
        return QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0);
    });
}

TEST_F(PlateKeyTest, SixteenBitPlateKeyAgreesWithEightBit) {
    const UnevenScreen scene(64, 40, kKey, kSkin);
    auto src8 = scene.pixels;
    std::vector<uint8_t> dst8(src8.size());
    auto p8 = GreenBlock<COMPOSE_GREEN_Param>(src8, dst8, scene.w, scene.h);
    p8.bDeleteIrregular = 1;
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p8, &kFrame, 0), 0);
    std::vector<uint16_t> src16 = scene.Pixels16(), dst16(src8.size());
    auto p16 = GreenBlock<COMPOSE_GREEN_Param64>(src16, dst16, scene.w, scene.h);
    p16.bDeleteIrregular = 1;
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p16, &kFrame, 0), 0);
    EXPECT_NEAR(scene.MeanAlpha(dst16, 32768.0), scene.MeanAlpha(dst8, 255.0), 0.01);
}

TEST_F(PlateKeyTest, PlateSizeOfTheFrame) {
    // The plate is the first scratch image the pass takes: plate width × 4 × plate height bytes.
    struct Case {
        int w, h, pw, ph;
    } cases[] = {{2, 2, 2, 2}, {300, 200, 300, 200}, {640, 90, 320, 45}, {45, 640, 22, 320}};
    for (const Case& c : cases) {
        AeHost local;
        s_pCurrentInData = &local.InData();
        auto src = FlatImage<uint8_t>(c.w, c.h, 60, 200, 40, 255);
        std::vector<uint8_t> dst(src.size());
        auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, c.w, c.h);
        ASSERT_EQ(CpuMakeMaskGreenRevIrr32bit(&p), 0);
        ASSERT_FALSE(local.Disposals().empty());
        // Released last taken first, so the plate is disposed of last.
        EXPECT_EQ(local.Disposals().back().size, static_cast<A_u_long>(c.pw * 4 * c.ph)) << c.w << "x" << c.h;
        EXPECT_EQ(local.LiveHandles(), 0u);
    }
    s_pCurrentInData = &host.InData();
}

TEST_F(PlateKeyTest, FramesOnePixelWideOrHigh) {
    // The plate is 2 pixels across and is enlarged back to 1.
    struct Case {
        int w, h;
    } cases[] = {{1, 1}, {1, 7}, {9, 1}, {1, 700}, {500, 1}};
    for (const Case& c : cases) {
        auto src = FlatImage<uint8_t>(c.w, c.h, uint8_t(kKey.b), uint8_t(kKey.g), uint8_t(kKey.r), 255);
        std::vector<uint8_t> dst(src.size(), 0xEE);
        auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, c.w, c.h);
        p.bDeleteIrregular = 1;
        ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 0) << c.w << "x" << c.h;
        // The plate comes back a step or so below the screen (the resampler
        // truncates), so the screen keys to nearly, not exactly, 0.
        for (size_t i = 3; i < dst.size(); i += 4) ASSERT_LE(dst[i], 8) << c.w << "x" << c.h << " pixel " << i / 4;

        std::vector<uint16_t> src16(src.begin(), src.end()), dst16(src.size());
        for (auto& v : src16) v = static_cast<uint16_t>(v * 32768 / 255);
        auto q = GreenBlock<COMPOSE_GREEN_Param64>(src16, dst16, c.w, c.h);
        q.bDeleteIrregular = 1;
        ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&q, &kFrame, 0), 0) << c.w << "x" << c.h;
    }
}

TEST_F(PlateKeyTest, PlateIsBuiltBeforeThePreBlur) {
    // Pre-blur on: the source comes back as its chroma round trip, and the
    // screen still keys clean.
    const UnevenScreen scene(48, 32, kKey, kSkin);
    auto src = scene.pixels;
    std::vector<uint8_t> dst(src.size());
    auto p = GreenBlock<COMPOSE_GREEN_Param>(src, dst, scene.w, scene.h);
    p.bDeleteIrregular = 1;
    p.nChromaBlur = 3;
    ASSERT_EQ(QUENDREL_MakeMaskGreenBack32bit(&p, &kFrame, 0), 0);
    EXPECT_NE(src, scene.pixels);
    EXPECT_LT(scene.MeanAlpha(dst, 255.0), 0.03);
}

// Every pass on, by fields, so every scratch image of every pass is taken.
template <class Block, class T>
int KeyWithEverything(std::vector<T>& src, std::vector<T>& dst, int w, int h, bool plate) {
    auto p = GreenBlock<Block>(src, dst, w, h);
    p.bDeleteIrregular = plate;
    p.nChromaBlur = 2;
    p.nContractMask = 2;
    p.nContractThreshold = 10;
    p.nMaskBlurRadius = 2;
    p.nMaskBlurValue = 50;
    COMPOSE_Options fields{1};
    return QUENDREL_MakeMaskGreenBack32bit(&p, &fields, 0);
}

TEST_F(PlateKeyTest, OutOfHostMemoryAnywhereGivesOneAndLeaksNothing) {
    const UnevenScreen scene(24, 16, kKey, kSkin);
    for (bool plate : {false, true}) {
        for (int depth : {8, 16}) {
            for (bool lock : {false, true}) {
                int result = -1;
                for (int n = 1; result != 0; ++n) {
                    AeHost local;
                    s_pCurrentInData = &local.InData();
                    lock ? local.FailNthLock(n) : local.FailNthNewHandle(n);
                    std::vector<uint8_t> src8 = scene.pixels, dst8(src8.size());
                    std::vector<uint16_t> src16(src8.begin(), src8.end()), dst16(src8.size());
                    result = depth == 8 ? KeyWithEverything<COMPOSE_GREEN_Param>(src8, dst8, 24, 16, plate)
                                        : KeyWithEverything<COMPOSE_GREEN_Param64>(src16, dst16, 24, 16, plate);
                    ASSERT_TRUE(result == 0 || result == 1) << n;
                    EXPECT_EQ(local.LiveHandles(), 0u) << "failure at handle " << n;
                    EXPECT_EQ(local.SuitesHeld(), 0) << "failure at handle " << n;
                    if (result == 1 && depth == 16) {
                        // The source stays on the engine's scale (each value × 65535 / 32768).
                        EXPECT_EQ(src16[0], scene.pixels[0] * 65535 / 32768);
                    }
                    ASSERT_LT(n, 100);
                }
            }
        }
    }
    s_pCurrentInData = &host.InData();
}

TEST_F(PlateKeyTest, FailedWorkArrayGivesThree) {
    // The plate of a 200 × 2 frame is 200 × 2; the resampler's work array
    // (plate width × frame height × 3 ints = 12 bytes a pixel) is then larger
    // than any host buffer of the call (at most 8 bytes a pixel), so failing
    // the first allocation of 10 bytes a pixel fails the engine's own array.
    const int w = 200, h = 2;
    for (int depth : {8, 16}) {
        auto src8 = FlatImage<uint8_t>(w, h, 60, 200, 40, 255);
        std::vector<uint8_t> dst8(src8.size());
        std::vector<uint16_t> src16(src8.begin(), src8.end()), dst16(src8.size());
        failing_new::FailNth(1, static_cast<size_t>(w) * h * 10);
        const int result = depth == 8 ? KeyWithEverything<COMPOSE_GREEN_Param>(src8, dst8, w, h, true)
                                      : KeyWithEverything<COMPOSE_GREEN_Param64>(src16, dst16, w, h, true);
        EXPECT_TRUE(failing_new::Fired());
        failing_new::Disarm();
        EXPECT_EQ(result, 3) << depth;
        if (depth == 16) {
            EXPECT_EQ(src16[1], 200 * 65535 / 32768) << "the source stays rescaled";
        }
    }
}

TEST_F(PlateKeyTest, AnyFailedAllocationIsReportedAndLeaksNothing) {
    // Allocations fail one after another, wherever they are: in the engine's
    // work arrays (result 3) or inside the host while it makes a handle or
    // hands out a suite (the host then reports no memory or no suite: result 1).
    const UnevenScreen scene(24, 16, kKey, kSkin);
    for (bool plate : {false, true}) {
        for (int depth : {8, 16}) {
            int result = -1, outOfMemory = 0;
            for (int n = 1; result != 0; ++n) {
                std::vector<uint8_t> src8 = scene.pixels, dst8(src8.size());
                std::vector<uint16_t> src16(src8.begin(), src8.end()), dst16(src8.size());
                failing_new::FailNth(n);
                result = depth == 8 ? KeyWithEverything<COMPOSE_GREEN_Param>(src8, dst8, 24, 16, plate)
                                    : KeyWithEverything<COMPOSE_GREEN_Param64>(src16, dst16, 24, 16, plate);
                const bool fired = failing_new::Fired();
                failing_new::Disarm();
                if (fired) {
                    ASSERT_TRUE(result == 1 || result == 3) << "allocation " << n << ": " << result;
                } else {
                    ASSERT_EQ(result, 0);
                }
                outOfMemory += result == 3;
                EXPECT_EQ(host.LiveHandles(), 0u) << "allocation " << n;
                ASSERT_LT(n, 1000);
            }
            EXPECT_GT(outOfMemory, 5);
        }
    }
}

}  // namespace

// The key against a plate handed over a row at a time keys every pixel as the
// key against the whole plate: rows wider than one run of the key (1024
// pixels) and a width that leaves a partial step of lanes, at both depths.
template <class T>
class RowsOf final : public PlateRows<T> {
public:
    RowsOf(const std::vector<T>& plate, int w) : m_plate(plate), m_w(w) {}
    const T* Row(int y) override {
        // A fresh copy of the row each time, as a row made on demand is.
        m_row.assign(m_plate.begin() + static_cast<ptrdiff_t>(y) * m_w * 4,
                     m_plate.begin() + static_cast<ptrdiff_t>(y + 1) * m_w * 4);
        return m_row.data();
    }

private:
    const std::vector<T>& m_plate;
    int m_w;
    std::vector<T> m_row;
};

TEST_F(PlateKeyTest, PlateRowsKeyAsTheWholePlate) {
    const int w = 1037, h = 3;
    auto check = [&](auto zero, int scale) {
        using T = decltype(zero);
        std::vector<T> src(static_cast<size_t>(w) * h * 4), plate(src.size());
        uint32_t s = 12345;
        for (size_t i = 0; i < src.size(); i += 4)
            for (int c = 0; c < 3; ++c) {
                s = s * 1664525u + 1013904223u;
                const int screen = c == 1 ? 190 : (c == 0 ? 75 : 45);
                // Screen and shadows near the plate's colour, and anything else now and then.
                src[i + c] = static_cast<T>(((s >> 24) % 5 == 0 ? (s >> 8) % 256 : screen - (s >> 12) % 40) * scale);
                plate[i + c] = static_cast<T>((screen - (i / 4) % 30) * scale);
            }
        std::vector<T> whole(src.size()), byRows(src.size());
        auto p = GreenBlock<std::conditional_t<sizeof(T) == 1, COMPOSE_GREEN_Param, COMPOSE_GREEN_Param64>>(src, whole, w, h);
        p.nShadow1 = 80;
        GreenScreen::Key(p, plate.data());
        p.pDst = byRows.data();
        RowsOf<T> rows(plate, w);
        GreenScreen::Key(p, rows);
        EXPECT_EQ(byRows, whole) << sizeof(T) * 8 << " bits";
    };
    check(uint8_t{0}, 1);
    check(uint16_t{0}, 257);
}
