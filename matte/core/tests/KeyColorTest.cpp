#include "AEMemBYTE.h"
#include "AeHost.h"
#include "AeWorlds.h"
#include "KeyColor.h"
#include "MatteParams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KeyColor, Classification) {
    struct Case { int r, g, b; KeyClass expected; };
    const Case cases[] = {
        {0, 255, 0, {kKeyGreen, 65536}},
        {100, 200, 50, {kKeyGreen, 32768}},
        {0, 0, 255, {kKeyBlue, 65536}},
        {200, 200, 100, {kKeyRed, 0}},       // green not strictly largest: red, strength 0
        {10, 100, 100, {kKeyRed, -589824}},  // (10 - 100) * 65536 / 10
        {0, 0, 0, {kKeyRed, 0}},
        {200, 100, 50, {kKeyRed, 32768}},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyKeyColor(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
}

// Alpha of one pixel (r, g, b) against a key, through an A, R, G, B buffer.
uint8_t AlphaOf(uint8_t kr, uint8_t kg, uint8_t kb, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t px[4] = {0, r, g, b};
    CAEMemBYTE buf;
    buf.AttachWorld(px, 4, {0, 0, 0, 0});
    const uint8_t key[4] = {0, kr, kg, kb};
    buf.SetKeyColorAlpha(key);
    return px[0];
}

TEST(KeyColor, AlphaAgainstTheKey) {
    struct Case { uint8_t kr, kg, kb, r, g, b, alpha; };
    const Case cases[] = {
        {0, 255, 0, 0, 255, 0, 1},  // the key itself: never 0
        {0, 255, 0, 0, 128, 0, 1},
        {0, 255, 0, 100, 200, 50, 127},
        {0, 255, 0, 200, 100, 50, 255},  // red dominant
        {0, 0, 255, 50, 50, 100, 127},
        {0, 0, 0, 0, 255, 0, 255},        // black key: strength 0
        {128, 128, 128, 0, 255, 0, 255},  // grey key
        {200, 200, 100, 0, 255, 0, 255},  // red by the tie rule, strength 0
        {200, 50, 50, 10, 100, 100, 255},  // red with a negative strength against a positive key
        // Two negative red strengths, -16646144 and -5505024: |difference| * 255
        // is beyond 32 bits; 11141120 * 255 / 16646144 = 170.
        {1, 255, 255, 3, 255, 255, 170},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlphaOf(c.kr, c.kg, c.kb, c.r, c.g, c.b), c.alpha)
            << int(c.kr) << "," << int(c.kg) << "," << int(c.kb) << " / " << int(c.r) << "," << int(c.g) << ","
            << int(c.b);
}

TEST(KeyColor, HostNeutralLayoutWritesByteThree) {
    // B, G, R, A pixels: pure key green and a warm pixel.
    std::vector<uint8_t> px = {0, 255, 0, 9, 50, 200, 100, 9};
    WriteKeyColorAlpha(px.data(), 8, 2, 1, kLayoutBGRA, 0, 255, 0);
    EXPECT_EQ(px[3], 1);
    EXPECT_EQ(px[7], 127);
    EXPECT_EQ(px[1], 255);  // colours untouched
}

TEST(KeyColor, DepthConversions) {
    const uint16_t in16[8] = {32768, 32767, 32640, 32639, 0, 127, 128, 65535};
    const uint8_t out16[8] = {255, 255, 255, 254, 0, 0, 1, 255};
    const float inF[8] = {0.0f, 1.0f, 0.5f, 1.2f, -0.5f, 0.999f, 2.0f, 0.1f};
    const uint8_t outF[8] = {0, 255, 127, 255, 0, 254, 255, 25};  // outside 0..1 clamps instead of wrapping
    uint8_t dst[8];
    CAEMemBYTE d, s16, sF;
    d.AttachWorld(dst, 8, {0, 0, 1, 0});
    s16.AttachWorld(const_cast<uint16_t*>(in16), 16, {0, 0, 1, 0});
    sF.AttachWorld(const_cast<float*>(inF), 32, {0, 0, 1, 0});
    d.ConvertFrom16(s16);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], out16[i]) << in16[i];
    d.ConvertFromFloat(sF);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], outF[i]) << inF[i];
}

// The preview's copy of a 16-bit layer: 32768 and anything above it is 255,
// every value below it its top 8 of 15 bits. World pixels come from the
// layer position the buffer asks for (here the world's origin).
TEST(KeyColor, PreviewCopyOfASixteenBitWorld) {
    AeHost host;
    AeWorldServices services(host);
    const A_u_short in[12] = {0, 127, 128, 255, 32639, 32640, 32767, 32768, 32769, 40000, 65535, 16384};
    const uint8_t out[12] = {0, 0, 1, 1, 254, 255, 255, 255, 255, 255, 255, 128};
    AeWorld world(AeWorld::Format::Argb64, 3, 1, 8, {7, 2});
    for (int i = 0; i < 12; ++i) {
        PF_Pixel16& p = world.P16(i / 4, 0);
        A_u_short* channels[4] = {&p.alpha, &p.red, &p.green, &p.blue};
        *channels[i % 4] = in[i];
    }
    CAEMemBYTE buffer(&host.InData());
    buffer.Alloc32bit({7, 2, 9, 2});
    buffer.CopyFromWorld(world.World(), 7, 2, &host.InData(), &host.OutData());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buffer.pOrigin[i], out[i]) << in[i];
    EXPECT_EQ(host.OutData().out_flags, 0);
}

TEST(KeyColor, KeyBytesClampInsteadOfWrapping) {
    uint8_t key[4];
    KeyColorBytes({1.0f, 0.2f, 1.2f, -0.1f}, key);
    EXPECT_EQ(key[0], 0);
    EXPECT_EQ(key[1], 51);
    EXPECT_EQ(key[2], 255);
    EXPECT_EQ(key[3], 0);
}

}  // namespace
