// An independent reference of one keyed frame: the build's key driver called
// directly on a B, G, R, A copy of the input, then the render's finishing
// steps written out plainly: write-back, alpha merge, clip, Matte view.
#pragma once
#include "AETemp.h"
#include "KeyerPluginSupport.h"

namespace keyer_test {

// The key settings of a frame, as the block the render must fill.
struct KeySettings {
    // Key colour r, g, b is on the 8-bit scale and is scaled per block by the fill functions. The
    // other values go to the blocks unchanged. shadow feeds nShadow1/2 on green and nBackShadow on
    // blue, and each screen reads only its own group.
    uint8_t r, g, b;
    // green
    uint16_t bgRange = 10, shadow = 100, hueSkin = 145, hueBlue = 290, despillGray = 20, despillSkin = 10,
             despillBlue = 0;
    // blue
    uint16_t backRange = 10, spillSkin = 10, spillWhite = 50, spillBlack = 50, despill = 20;
    // both
    uint16_t chromaBlur = 0, contractMask = 0, contractThreshold = 0, maskBlurRadius = 0, maskBlurValue = 0;
    int32_t deleteIrregular = 1;
};

// Only the key colour depends on the screen. Every other field keeps its member default, and the
// `{}` zeroes r, g, b before they are set.
inline KeySettings DefaultKey(Screen s) {
    KeySettings k{};
    if (s == Screen::Green) {
        k.r = 45, k.g = 190, k.b = 75;
    } else {
        k.r = 30, k.g = 70, k.b = 200;
    }
    return k;
}

// The green block has two sets of settings, and both get the same values. mul scales only the key
// colour; with mul 257 a green of 190 becomes 48830, and 255 becomes 65535.
template <class Block>
void FillGreen(Block& b, const KeySettings& k, int mul) {
    b.R1 = b.R2 = static_cast<decltype(b.R1)>(k.r * mul);
    b.G1 = b.G2 = static_cast<decltype(b.G1)>(k.g * mul);
    b.B1 = b.B2 = static_cast<decltype(b.B1)>(k.b * mul);
    b.nBGRange1 = b.nBGRange2 = k.bgRange;
    b.nShadow1 = b.nShadow2 = k.shadow;
    b.nHueSkin1 = b.nHueSkin2 = k.hueSkin;
    b.nHueBlue1 = b.nHueBlue2 = k.hueBlue;
    b.nDespillGray1 = b.nDespillGray2 = k.despillGray;
    b.nDespillHueSkin1 = b.nDespillHueSkin2 = k.despillSkin;
    b.nDespillHueBlue1 = b.nDespillHueBlue2 = k.despillBlue;
    b.nChromaBlur = k.chromaBlur;
    b.nContractMask = k.contractMask;
    b.nContractThreshold = k.contractThreshold;
    b.bDeleteIrregular = k.deleteIrregular;
    b.nMaskBlurRadius = k.maskBlurRadius;
    b.nMaskBlurValue = k.maskBlurValue;
}

// The blue block has a single key colour. The green-only settings (bgRange, hueSkin, despillGray
// and the like) are never read here.
template <class Block>
void FillBlue(Block& b, const KeySettings& k, int mul) {
    b.R1 = static_cast<decltype(b.R1)>(k.r * mul);
    b.G1 = static_cast<decltype(b.G1)>(k.g * mul);
    b.B1 = static_cast<decltype(b.B1)>(k.b * mul);
    b.nBackRange = k.backRange;
    b.nSpillSkin = k.spillSkin;
    b.nSpillWhite = k.spillWhite;
    b.nSpillBlack = k.spillBlack;
    b.nDespill = k.despill;
    b.nBackShadow = k.shadow;
    b.nChromaBlur = k.chromaBlur;
    b.nContractMask = k.contractMask;
    b.nContractThreshold = k.contractThreshold;
    b.bDeleteIrregular = k.deleteIrregular;
    b.nMaskBlurRadius = k.maskBlurRadius;
    b.nMaskBlurValue = k.maskBlurValue;
}

// Clipping applies only when lo >= 0. If hi <= lo, every alpha goes to 0 or full, so the ramp's
// division by hi - lo never runs.
struct Finish {
    int lo = -1, hi = -1;  // clip levels; -1: no clip
    bool matte = false;
};

// The expected output world (same size and origin as the input), 8-bit.
template <class Px>
std::vector<Px> Reference(AeEffectHost& e, Screen screen, AeWorld& input, const KeySettings& k, const Finish& f) {
    using T = std::conditional_t<std::is_same_v<Px, PF_Pixel>, uint8_t, uint16_t>;
    // M is the host's full alpha: 32768 on 16-bit, 255 on 8-bit. The clip and the Matte view fill
    // to it.
    constexpr bool deep = std::is_same_v<Px, PF_Pixel16>;
    const int W = input.World().width, H = input.World().height;
    const int M = deep ? 32768 : 255;
    // Interleaved buffers with four values per pixel and no row padding. The driver reads src and
    // writes dst through pOrg and pDst.
    std::vector<T> src(static_cast<size_t>(W) * H * 4), dst(src.size());
    auto px = [&](int x, int y) -> Px& {
        if constexpr (deep) return input.P16(x, y); else return input.P8(x, y);
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Px p = px(x, y);
            T* s = &src[(static_cast<size_t>(y) * W + x) * 4];
            // Values are reordered to B, G, R, A for the driver and copied without rescaling.
            s[0] = p.blue, s[1] = p.green, s[2] = p.red, s[3] = p.alpha;
        }
    // The driver needs the frame's input data in this global while it runs. It is cleared right
    // after, so no later call sees this host's data.
    s_pCurrentInData = &e.Host().InData();
    COMPOSE_Options options{0};
    int result;
    // The 16-bit blocks take the key colour as each 8-bit component × 257.
    const int mul = deep ? 257 : 1;
    // The generic lambda serves both the 8-bit and 16-bit green blocks. Its -1 branch is only a
    // fallback, since it is called only for the green screen.
    auto run = [&](auto& block) {
        block.pOrg = src.data();
        block.pDst = dst.data();
        block.nW = static_cast<uint16_t>(W);
        block.nH = static_cast<uint16_t>(H);
        if (screen == Screen::Green) {
            FillGreen(block, k, mul);
            return QUENDREL_MakeMaskGreenBack32bit(&block, &options, 0);
        }
        return -1;
    };
    auto runBlue = [&](auto& block) {
        block.pOrg = src.data();
        block.pDst = dst.data();
        block.nW = static_cast<uint16_t>(W);
        block.nH = static_cast<uint16_t>(H);
        FillBlue(block, k, mul);
        return QUENDREL_MakeMaskBlueBack32bit(&block, &options, 0);
    };
    // The block type follows the pixel depth at compile time, and the screen picks green or blue
    // at run time.
    if constexpr (deep) {
        if (screen == Screen::Green) {
            COMPOSE_GREEN_Param64 b{};
            result = run(b);
        } else {
            COMPOSE_BLUE_Param64 b{};
            result = runBlue(b);
        }
    } else {
        if (screen == Screen::Green) {
            COMPOSE_GREEN_Param b{};
            result = run(b);
        } else {
            COMPOSE_BLUE_Param b{};
            result = runBlue(b);
        }
    }
    s_pCurrentInData = nullptr;
    // A failed key is recorded, but the output is still built from whatever dst holds.
    EXPECT_EQ(result, 0);

    std::vector<Px> out(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const T* d = &dst[(static_cast<size_t>(y) * W + x) * 4];
            const Px in = px(x, y);
            // PF_Pixel's field order is alpha, red, green, blue, so d[3] is alpha and d[0] is
            // blue.
            Px o{d[3], d[2], d[1], d[0]};
            // A fully transparent input pixel passes through untouched. Otherwise the key can only
            // lower alpha, never raise it above the input's.
            if (in.alpha == 0)
                o = in;
            else
                o.alpha = std::min(o.alpha, in.alpha);
            // Worked example, 8-bit with lo 50 and hi 200: alpha 40 becomes 0, alpha 210 becomes
            // 255, and alpha 125 gives 75 × 1.7 = 127.5, truncated to 127.
            if (f.lo >= 0) {
                const int a = o.alpha;
                if (a <= f.lo)
                    o.alpha = 0;
                else if (a >= f.hi)
                    o.alpha = static_cast<T>(M);
                else
                    o.alpha = static_cast<T>(static_cast<int>(static_cast<float>(a - f.lo) * (M / static_cast<float>(f.hi - f.lo))));
            }
            // The Matte view shows the matte as opaque grey, with red, green and blue all set to
            // alpha.
            if (f.matte) o = {static_cast<T>(M), o.alpha, o.alpha, o.alpha};
            out[static_cast<size_t>(y) * W + x] = o;
        }
    return out;
}

// Row-major order, the same as Reference's output, so indexes of the two vectors match.
template <class Px>
std::vector<Px> Pixels(AeWorld& w) {
    std::vector<Px> v;
    for (A_long y = 0; y < w.World().height; ++y)
        for (A_long x = 0; x < w.World().width; ++x) {
            if constexpr (std::is_same_v<Px, PF_Pixel16>) v.push_back(w.P16(x, y)); else v.push_back(w.P8(x, y));
        }
    return v;
}

// Lets FirstDifference compare SDK pixels, which have no operator== of their own.
inline bool operator==(const PF_Pixel& a, const PF_Pixel& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator==(const PF_Pixel16& a, const PF_Pixel16& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Index of the first pixel that differs, -1 when none.
template <class Px>
long FirstDifference(const std::vector<Px>& a, const std::vector<Px>& b) {
    // Vectors of different size report a difference at index 0.
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return static_cast<long>(i);
    return -1;
}

}  // namespace keyer_test
