#include "GreenKey.h"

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
    const Axis& AxisAt(float) const { return axis; }
    Axis AxisFor(Vec2 K, float) const { return MakeAxis(K, {0, 0}, quarter); }
    Vec2 LowNormal() const { return ns; }
    Vec2 HighNormal() const { return nb; }

    Side High() const { return {nbD, nb, true, false, true}; }
    // Bright skin tones (luma above 200) get a despill line turned up to 30
    // degrees further, so highlights on skin are not eaten.
    Side Low(float Y) const {
        Vec2 n = nsD;
        if (Y > 200.0f) {
            const float r = Y >= 255.0f ? 1.0f : (Y - 200.0f) * 0.018181818f;
            n = Turn(r * -30.0f)(nsD);
        }
        return {n, ns, false, true, false};
    }
};

// The constant key colour uses bands 5 and 20; against a plate the key colour
// is only an estimate, so the bands widen to 10 and 25.
template <class Px, class Block>
int MakeMaskGreen(const Block* pParam, const typename Px::T* pPlate, bool withPlate) {
    size_t count;
    if (const int rc = CheckKeyBlock(pParam, pPlate, withPlate, count); rc != 0 || count == 0) return rc;

    const KeySettings<Px> ks(pParam->nBGRange1, pParam->nShadow1, pParam->nDespillGray1,
                             withPlate ? 10.0f : 5.0f, withPlate ? 25.0f : 20.0f);
    const GreenGeometry geo(Px::In(pParam->R1), Px::In(pParam->G1), Px::In(pParam->B1), pParam->nHueSkin1,
                            pParam->nHueBlue1, pParam->nDespillHueSkin1, pParam->nDespillHueBlue1);
    KeyPixels(ks, geo, pParam->pOrg, pParam->pDst, pPlate, count);
    return MakeMask_Done;
}

}  // namespace

HueColor RGBtoHue32bit(uint8_t R, uint8_t G, uint8_t B) {
    return RGBtoHue(Pixel8::In(R), Pixel8::In(G), Pixel8::In(B));
}
HueColor RGBtoHue64bit(uint16_t R, uint16_t G, uint16_t B) {
    return RGBtoHue(Pixel16::In(R), Pixel16::In(G), Pixel16::In(B));
}

int CpuMakeMaskGreen32bit(const COMPOSE_GREEN_Param* pParam) {
    return MakeMaskGreen<Pixel8>(pParam, nullptr, false);
}
int CpuMakeMaskGreen64bit(const COMPOSE_GREEN_Param64* pParam) {
    return MakeMaskGreen<Pixel16>(pParam, nullptr, false);
}
int CpuMakeMaskGreenWithBG32bit(const COMPOSE_GREEN_Param* pParam, const uint8_t* pPlate) {
    return MakeMaskGreen<Pixel8>(pParam, pPlate, true);
}
int CpuMakeMaskGreenWithBG64bit(const COMPOSE_GREEN_Param64* pParam, const uint16_t* pPlate) {
    return MakeMaskGreen<Pixel16>(pParam, pPlate, true);
}
