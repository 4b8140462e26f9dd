#include "BlueKey.h"

#include "BlueScreen.h"
#include "KeyCore.h"

#include <limits>

using namespace qnkey;

void BlueSpillCurve(uint16_t nSpillSkin, uint16_t nSpillWhite, uint16_t nSpillBlack, float spill[256]) {
    const float S = nSpillSkin;
    const int Bk = nSpillBlack;
    const int top = 205 - nSpillWhite;
    // Tested in this order: where the two ramps overlap, the rising one wins.
    for (int j = 0; j < 256; ++j) {
        if (j <= Bk) spill[j] = 0;
        else if (j < Bk + 50) spill[j] = S * static_cast<float>(j - Bk) / 50.0f;
        else if (j <= top) spill[j] = S;
        else if (j < top + 50) spill[j] = S - S * static_cast<float>(j - top) / 50.0f;
        else spill[j] = 0;
    }
}

namespace {

// Blue screen: the key axis runs from the key chroma toward a spill point on the
// warm side of the I axis that moves with luma (skin and hair keep their
// colour), and the two boundary lines pass through it at ±30 degrees from the
// key colour's direction. Both sides follow the same rules.
struct BlueGeometry {
    static constexpr bool kLinearAboveKey = false;

    Turn quarter{90.0f};
    float Yk = 0;
    Vec2 K{};
    Vec2 nPlus{}, nMinus{};
    bool valid = false;  // a key colour without chroma has no boundary lines
    float spill[256];
    Axis rows[256];      // key axis toward the spill point of every luma

    BlueGeometry(float R, float G, float B, uint16_t S, uint16_t Wh, uint16_t Bk) {
        const YIQ key = ToYIQ(R, G, B);
        Yk = key.Y;
        K = {key.I, key.Q};
        valid = Length(K) > 0;
        if (valid) {
            nPlus = Turn(-90.0f)(Normalised(Turn(30.0f)(K)));
            nMinus = Turn(90.0f)(Normalised(Turn(-30.0f)(K)));
        }
        BlueSpillCurve(S, Wh, Bk, spill);
        for (int j = 0; j < 256; ++j) rows[j] = AxisFor(K, static_cast<float>(j));
    }

    static int Row(float Y) { return static_cast<int>(Clamp(Y, 0.0f, 255.0f)); }

    float KeyLuma() const { return Yk; }
    Vec2 KeyChroma() const { return K; }
    bool KeysNothing() const { return !valid; }
    const float* OriginRows() const { return spill; }
    float LowFixedUpTo() const { return std::numeric_limits<float>::infinity(); }
    const Axis& AxisAt(float Y) const { return rows[Row(Y)]; }
    Axis AxisFor(Vec2 K, float Y) const {
        if (!valid) return Axis{};
        return MakeAxis(K, {spill[Row(Y)], 0.0f}, quarter);
    }
    Vec2 LowNormal() const { return nPlus; }
    Vec2 HighNormal() const { return nMinus; }
    Side High() const { return {nMinus, nMinus, false, false, true}; }
    Side Low(float) const { return {nPlus, nPlus, false, false, true}; }
};

// Unlike the green plate key, the blue one keeps the main key's bands.
template <class Px, class Block, class Plate>
void KeyBlue(const Block& p, Plate plate) {
    if (static_cast<size_t>(p.nW) * p.nH == 0) return;
    const KeySettings<Px> ks(p.nBackRange, p.nBackShadow, p.nDespill, kMainBands);
    const BlueGeometry geo(Px::In(p.R1), Px::In(p.G1), Px::In(p.B1), p.nSpillSkin, p.nSpillWhite, p.nSpillBlack);
    KeyFrame(ks, geo, p.pOrg, p.pDst, p.nW, p.nH, plate);
}

}  // namespace

void BlueScreen::Key(const Block8& p, const uint8_t* plate) { KeyBlue<Pixel8>(p, plate); }
void BlueScreen::Key(const Block16& p, const uint16_t* plate) { KeyBlue<Pixel16>(p, plate); }
void BlueScreen::Key(const Block8& p, PlateRows<uint8_t>& rows) { KeyBlue<Pixel8>(p, &rows); }
void BlueScreen::Key(const Block16& p, PlateRows<uint16_t>& rows) { KeyBlue<Pixel16>(p, &rows); }

int CpuMakeMaskBlue32bit(const COMPOSE_BLUE_Param* pParam) {
    return KeyBlockChecked<BlueScreen>(pParam, static_cast<const uint8_t*>(nullptr), false);
}
int CpuMakeMaskBlue64bit(const COMPOSE_BLUE_Param64* pParam) {
    return KeyBlockChecked<BlueScreen>(pParam, static_cast<const uint16_t*>(nullptr), false);
}
int CpuMakeMaskBlueWithBG32bit(const COMPOSE_BLUE_Param* pParam, const uint8_t* pPlate) {
    return KeyBlockChecked<BlueScreen>(pParam, pPlate, true);
}
int CpuMakeMaskBlueWithBG64bit(const COMPOSE_BLUE_Param64* pParam, const uint16_t* pPlate) {
    return KeyBlockChecked<BlueScreen>(pParam, pPlate, true);
}
