#include "GreenKey.h"

#include "GreenScreen.h"
#include "KeyCore.h"

#include <cmath>

using namespace qnkey;

YIQColor HueToYIQ(const HueColor& hue) {
    float h = hue.fHue;
    h -= std::trunc(h / 360.0f) * 360.0f;
    if (h > 180.0f) h -= 360.0f;
    else if (h < -180.0f) h += 360.0f;
    const float theta = h * kPi / 180.0f;
    const float sn = std::sin(theta);
    const float cs = std::cos(theta);
    const float R = hue.fLuma + hue.fChroma * sn;
    const float B = hue.fLuma + hue.fChroma * cs;
    // G keeps the luma of the colour: solved from Y = 0.299 R + 0.587 G + 0.114 B.
    const float G = static_cast<float>(hue.fLuma - (0.299 * hue.fChroma * sn + 0.114 * hue.fChroma * cs) / 0.587);
    return {static_cast<float>(0.299 * R + 0.587 * G + 0.114 * B),
            static_cast<float>(0.596 * R - 0.275 * G - 0.321 * B),
            static_cast<float>(0.212 * R - 0.523 * G + 0.311 * B)};
}

namespace {

HueColor RGBtoHue(float R, float G, float B) {
    const float luma = 0.299f * R + 0.587f * G + 0.114f * B;
    const float u = R - luma;
    const float v = B - luma;
    float hue = std::atan2(u, v) * 180.0f / kPi;
    if (hue < 0) hue += 360.0f;
    return {hue, luma, std::sqrt(u * u + v * v)};
}

// Green screen: the key axis runs from the key chroma to the grey point; a
// boundary line through the grey point on each side, at the skin and the blue
// hue, and a despill line turned from each toward the key colour.
struct GreenGeometry {
    static constexpr bool kLinearAboveKey = true;
    // Skin tones brighter than this luma get their despill line turned up to
    // kBrightTurn degrees further, in full at luma 255: 1 / 55 a luma step.
    static constexpr float kBrightSkinLuma = 200.0f, kBrightTurn = -30.0f, kBrightRamp = 0.018181818f;

    Turn quarter{90.0f};
    Axis axis{};
    float Yk = 0;
    Vec2 ns{}, nb{};    // boundary normals, skin and blue side
    Vec2 nsD{}, nbD{};  // despill normals

    GreenGeometry(float R, float G, float B, float hueSkin, float hueBlue, float despillSkin,
                  float despillBlue) {
        const YIQ key = ToYIQ(R, G, B);
        Yk = key.Y;
        axis = MakeAxis({key.I, key.Q}, {0, 0}, quarter);
        const YIQColor s = HueToYIQ({hueSkin, 128.0f, 30.0f});
        const YIQColor b = HueToYIQ({hueBlue, 128.0f, 30.0f});
        ns = Turn(-90.0f)(Normalised({s.I, s.Q}));
        nb = Turn(90.0f)(Normalised({b.I, b.Q}));
        nsD = Turn(-despillSkin)(ns);
        nbD = Turn(despillBlue)(nb);
    }

    float KeyLuma() const { return Yk; }
    Vec2 KeyChroma() const { return axis.K; }
    // A grey key colour has no axis: MakeAxis says so.
    bool KeysNothing() const { return false; }
    const float* OriginRows() const { return nullptr; }
    float LowFixedUpTo() const { return kBrightSkinLuma; }
    const Axis& AxisAt(float) const { return axis; }
    Axis AxisFor(Vec2 K, float) const { return MakeAxis(K, {0, 0}, quarter); }
    Vec2 LowNormal() const { return ns; }
    Vec2 HighNormal() const { return nb; }

    Side High() const { return {nbD, nb, true, false, true}; }
    // Highlights on skin are not eaten: see kBrightSkinLuma.
    Side Low(float Y) const {
        Vec2 n = nsD;
        if (Y > kBrightSkinLuma) {
            const float r = Y >= 255.0f ? 1.0f : (Y - kBrightSkinLuma) * kBrightRamp;
            n = Turn(r * kBrightTurn)(nsD);
        }
        return {n, ns, false, true, false};
    }
};

template <class Px, class Block, class Plate>
void KeyGreen(const Block& p, Plate plate) {
    if (static_cast<size_t>(p.nW) * p.nH == 0) return;
    const KeySettings<Px> ks(p.nBGRange1, p.nShadow1, p.nDespillGray1, plate ? kWidePlateBands : kMainBands);
    const GreenGeometry geo(Px::In(p.R1), Px::In(p.G1), Px::In(p.B1), p.nHueSkin1, p.nHueBlue1, p.nDespillHueSkin1,
                            p.nDespillHueBlue1);
    KeyFrame(ks, geo, p.pOrg, p.pDst, p.nW, p.nH, plate);
}

}  // namespace

void GreenScreen::Key(const Block8& p, const uint8_t* plate) { KeyGreen<Pixel8>(p, plate); }
void GreenScreen::Key(const Block16& p, const uint16_t* plate) { KeyGreen<Pixel16>(p, plate); }
void GreenScreen::Key(const Block8& p, PlateRows<uint8_t>& rows) { KeyGreen<Pixel8>(p, &rows); }
void GreenScreen::Key(const Block16& p, PlateRows<uint16_t>& rows) { KeyGreen<Pixel16>(p, &rows); }

HueColor RGBtoHue32bit(uint8_t R, uint8_t G, uint8_t B) {
    return RGBtoHue(Pixel8::In(R), Pixel8::In(G), Pixel8::In(B));
}
HueColor RGBtoHue64bit(uint16_t R, uint16_t G, uint16_t B) {
    return RGBtoHue(Pixel16::In(R), Pixel16::In(G), Pixel16::In(B));
}

int CpuMakeMaskGreen32bit(const COMPOSE_GREEN_Param* pParam) {
    return KeyBlockChecked<GreenScreen>(pParam, static_cast<const uint8_t*>(nullptr), false);
}
int CpuMakeMaskGreen64bit(const COMPOSE_GREEN_Param64* pParam) {
    return KeyBlockChecked<GreenScreen>(pParam, static_cast<const uint16_t*>(nullptr), false);
}
int CpuMakeMaskGreenWithBG32bit(const COMPOSE_GREEN_Param* pParam, const uint8_t* pPlate) {
    return KeyBlockChecked<GreenScreen>(pParam, pPlate, true);
}
int CpuMakeMaskGreenWithBG64bit(const COMPOSE_GREEN_Param64* pParam, const uint16_t* pPlate) {
    return KeyBlockChecked<GreenScreen>(pParam, pPlate, true);
}
