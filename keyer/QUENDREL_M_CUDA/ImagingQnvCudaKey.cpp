// Launch wrappers of the key kernels and the host colour routines they use.
#include "ComposeCudaParam.h"
#include "ImagingQnvCuda.h"
#include "ImagingQnvCudaLaunch.h"
#include "ImagingQnvCuda_kernel.h"

#include <cmath>

namespace gpu_colour {

namespace {
// Computed once at static initialisation as 4·atan(1), which is π in single precision.
const float kPi = 4.0f * std::atan(1.0f);
}

Yiq RGBtoYIQ(float R, float G, float B) {
    return {0.299f * R + 0.587f * G + 0.114f * B, 0.596f * R - 0.275f * G - 0.321f * B,
            0.212f * R - 0.523f * G + 0.311f * B};
}

Yiq HueToYIQ(float& hue, float luma, float chroma) {
    // trunc keeps the sign, so only whole turns are removed: 540 becomes 180 and -450 becomes -90.
    // The result then lies strictly between -360 and 360, and the next two lines fold it into
    // -180..180 (for example, 200 becomes -160).
    hue -= std::trunc(hue / 360.0f) * 360.0f;
    if (hue > 180.0f) hue -= 360.0f;
    else if (hue < -180.0f) hue += 360.0f;
    const float theta = hue * kPi / 180.0f;
    const float sn = std::sin(theta), cs = std::cos(theta);
    // Hue 0 points along B−Y and hue 90 along R−Y, the same axes HueAngle measures from. Example:
    // hue 90, luma 128, chroma 30 gives R = 158, B = 128 and G ≈ 112.7.
    const float R = luma + chroma * sn;
    const float B = luma + chroma * cs;
    // G keeps the luma of the colour.
    const float G = luma - (0.299f * chroma * sn + 0.114f * chroma * cs) / 0.587f;
    return RGBtoYIQ(R, G, B);
}

// Follows the key colour through a camera response curve (a log curve with a
// linear toe below 60) as its exposure goes from 0 to 1, and records the
// chroma met at each luma.
void BuildConstIQ(unsigned char R, unsigned char G, unsigned char B, const Yiq& key, float constI[256],
                  float constQ[256]) {
    // The default sweep has 1000 exposure steps, and a luma it never meets takes the entry below
    // it.
    BuildConstIQ(R, G, B, key, constI, constQ, ConstIQSweep{});
}

void BuildConstIQ(unsigned char R, unsigned char G, unsigned char B, const Yiq& keyColour, float constI[256],
                  float constQ[256], const ConstIQSweep& sweep) {
    const float k03 = 0.03f;
    const float d = 255.0f / std::log10(34.33333407839141f);
    const float log03 = std::log10(k03);
    // inverse maps a curve level back to a linear value. s makes the toe (v + 5) / s equal
    // inverse(v) at v = 60, so the two pieces of linear join there.
    auto inverse = [&](float v) { return 7.6499996f * (std::pow(10.0f, v / d) - 1.0f); };
    const float s = 65.0f / inverse(60.0f);
    auto linear = [&](float v) { return v < 60.0f ? (v + 5.0f) / s : inverse(v); };
    // The key colour's three channels on the linear scale.
    const float lin[3] = {linear(R), linear(G), linear(B)};

    constexpr float kUnset = -999.0f;
    for (int i = 0; i < 256; ++i) constI[i] = constQ[i] = kUnset;
    // The exposure e runs from 0 to 1 inclusive in steps of 1 / (steps − 1), so the sweep needs at
    // least two steps. With the default, e takes the values 0, 1/999, …, 1.
    const float last = static_cast<float>(sweep.steps - 1);
    for (int i = 0; i < sweep.steps; ++i) {
        const float e = static_cast<float>(i) / last;
        float c[3];
        for (int n = 0; n < 3; ++n) {
            // The forward curve at exposure e: the log part, replaced below level 60 by the linear
            // toe. The level is then clamped to 0..255 and truncated to a whole level.
            float v = (std::log10(lin[n] * e / 255.0f + k03) - log03) * d;
            if (v < 60.0f) v = lin[n] * e * s - 5.0f;
            v = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
            c[n] = static_cast<float>(static_cast<int>(v));
        }
        const Yiq yiq = RGBtoYIQ(c[0], c[1], c[2]);
        const float y = yiq.Y > 0.0f ? (yiq.Y < 255.0f ? yiq.Y : 255.0f) : 0.0f;
        const int index = static_cast<int>(y);
        constI[index] = yiq.I;
        constQ[index] = yiq.Q;
    }
    // Dark lumas are too noisy to tell apart: they expect what luma 80 expects.
    for (int i = 0; i < 80; ++i) {
        // If luma 80 was never met, this copies the marker down. The fill loop below then gives
        // entry 0 the key's chroma and passes it up through 1..79.
        constI[i] = constI[80];
        constQ[i] = constQ[80];
    }
    // Lumas the sweep never met take the entry below them (or the key's own chroma).
    for (int i = 0; i < 256; ++i) {
        // i == 0 has no entry below it, so it always falls back to the key colour. With
        // unmetTakesKey, every unmet luma takes the key colour.
        const bool key = i == 0 || sweep.unmetTakesKey;
        if (constI[i] == kUnset) constI[i] = key ? keyColour.I : constI[i - 1];
        if (constQ[i] == kUnset) constQ[i] = key ? keyColour.Q : constQ[i - 1];
    }
}

namespace {
float HueAngle(float R, float G, float B) {
    const float Y = 0.299f * R + 0.587f * G + 0.114f * B;
    // The angle of (B−Y, R−Y) in degrees, on the same axes as HueToYIQ. A grey gives atan2(0, 0),
    // which is 0.
    float angle = std::atan2(R - Y, B - Y) * (180.0f / (4.0f * std::atan(1.0f)));
    if (angle < 0.0f) angle += 360.0f;
    return angle;
}
}  // namespace

float RGBtoHueAngle32bit(unsigned char R, unsigned char G, unsigned char B) { return HueAngle(R, G, B); }
float RGBtoHueAngle64bit(unsigned short R, unsigned short G, unsigned short B) {
    // Dividing by 257 maps 65535 to 255. All three channels are scaled alike, so the angle does
    // not change.
    return HueAngle(R / 257.0f, G / 257.0f, B / 257.0f);
}

float LanczosWeight(float x, int lobes) {
    const float ax = std::fabs(x);
    // Near 0, sinc's 0/0 is replaced by its limit, 1.
    if (ax < 2.220446e-16f) return 1.0f;
    if (ax >= static_cast<float>(lobes)) return 0.0f;
    auto sinc = [](float u) { return std::sin(kPi * u) / (kPi * u); };
    // Example, lobes 2 and x = 0.5: sinc(0.5) ≈ 0.637 times sinc(0.25) ≈ 0.900 gives ≈ 0.573.
    return sinc(x) * sinc(x / static_cast<float>(lobes));
}

namespace {
float2 Unit(float x, float y) {
    // The vector must be non-zero; a zero length would divide by 0.
    const float len = std::sqrt(x * x + y * y);
    return make_float2(x / len, y / len);
}
}  // namespace

float2 Turned(float2 v, float degrees) {
    const float a = degrees * (4.0f * std::atan(1.0f)) / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // A standard rotation, counter-clockwise for positive degrees.
    return make_float2(v.x * c - v.y * s, v.x * s + v.y * c);
}

void HueNormals(int skinHue, int blueHue, float2& skin, float2& blue) {
    // The hues are copied because HueToYIQ writes the wrapped angle back.
    float hs = static_cast<float>(skinHue), hb = static_cast<float>(blueHue);
    const Yiq s = HueToYIQ(hs, 128.0f, 30.0f);
    const Yiq b = HueToYIQ(hb, 128.0f, 30.0f);
    // (Q, −I) is the (I, Q) direction of the skin hue turned by −90°. (−Q, I) is that of the blue
    // hue turned by +90°.
    skin = Unit(s.Q, -s.I);
    blue = Unit(-b.Q, b.I);
}

}  // namespace gpu_colour

namespace {

using namespace gpu_launch;

// Unlike the green record, this one carries no hue normals. It only copies the size, the colour
// bounds and the blue key's range, shadow, despill, spill and high/low settings.
Chromakey_Blue_Param BlueKernelRecord(const COMPOSE_BLUE_CUDA_Param& f) {
    Chromakey_Blue_Param p{};
    p.nW = f.nW;
    p.nH = f.nH;
    p.R1 = f.R1, p.R2 = f.R2, p.G1 = f.G1, p.G2 = f.G2, p.B1 = f.B1, p.B2 = f.B2;
    p.nBackRange1 = f.nBackRange1, p.nBackRange2 = f.nBackRange2;
    p.nBackShadow1 = f.nBackShadow1, p.nBackShadow2 = f.nBackShadow2;
    p.nDespill1 = f.nDespill1, p.nDespill2 = f.nDespill2;
    p.nSpillSkin1 = f.nSpillSkin1, p.nSpillSkin2 = f.nSpillSkin2;
    p.nSpillWhite1 = f.nSpillWhite1, p.nSpillWhite2 = f.nSpillWhite2;
    p.nSpillBlack1 = f.nSpillBlack1, p.nSpillBlack2 = f.nSpillBlack2;
    p.nParamHigh = f.nParamHigh, p.nParamLow = f.nParamLow;
    return p;
}

// What differs between the depths of a key launch.
template <class Px>
struct KeyLaunch;

// 8-bit keys launch with 192 threads per block and one block row per image row.
template <>
struct KeyLaunch<uchar4> {
    static constexpr auto kGreen = &MakeMask_Kernel_V32_mod;
    static constexpr auto kGreenPlate = &MakeMask_Kernel_RemoveIrregular_V32;
    static constexpr auto kBlue = &MakeMask_Blue_Kernel_V32;
    static constexpr auto kBluePlate = &MakeMask_Blue_RemoveIrregular_Kernel_V32;
    static Shape ShapeOf(int W, int H) { return Rows(W, H); }
    static bool Plate(ImagingQNVCuda& im, auto* r, uchar4* frame, int R, int G, int B, int skin, int blue,
                      void* context) {
        // The work buffer pBGColorBuf_device is passed as uchar4 at both depths, because the plate
        // steps run on 8-bit pixels.
        return im.MakeBGColorImage(frame, reinterpret_cast<uchar4*>(r->pBGColor_device), r->pBuf_device,
                                   r->pBuf_device2, r->pBufColumn_device, r->pBufReduced_device,
                                   reinterpret_cast<uchar4*>(r->pBGColorBuf_device), r->nW, r->nH, R, G, B, skin,
                                   blue, context);
    }
};

// 16-bit keys launch with 16 x 16 tiles.
template <>
struct KeyLaunch<ushort4> {
    static constexpr auto kGreen = &MakeMask_Kernel_V32_mod_AE64bit;
    static constexpr auto kGreenPlate = &MakeMask_Kernel_RemoveIrregular_V32_AE64bit;
    static constexpr auto kBlue = &MakeMask_Blue_Kernel_V32_64bit;
    static constexpr auto kBluePlate = &MakeMask_Blue_RemoveIrregular_Kernel_V32_64bit;
    static Shape ShapeOf(int W, int H) { return Tiles(W, H); }
    static bool Plate(ImagingQNVCuda& im, auto* r, ushort4* frame, int R, int G, int B, int skin, int blue,
                      void* context) {
        return im.MakeBGColorImage_64bit(frame, reinterpret_cast<ushort4*>(r->pBGColor_device), r->pBuf_device,
                                         r->pBuf_device2, r->pBufColumn_device, r->pBufReduced_device,
                                         reinterpret_cast<uchar4*>(r->pBGColorBuf_device), r->nW, r->nH, R, G, B,
                                         skin, blue, context);
    }
};

// Waits for the device, then (with the plate key) builds the plate and keys
// against it, else keys with the record's colour; waits again.
template <class Px, auto Plain, auto WithPlate, class Frame, class Record>
bool RunKey(ImagingQNVCuda& im, Frame* f, const Record& rec, int R, int G, int B, int skin, int blue,
            void* context) {
    // Waits for earlier device work to finish before the key reads the frame. If the wait fails,
    // nothing is launched.
    if (!QN_CUDA_OK(cudaThreadSynchronize())) return false;
    Px* frame = reinterpret_cast<Px*>(f->pOrgDst_device);
    const Shape s = KeyLaunch<Px>::ShapeOf(f->nW, f->nH);
    bool launched;
    if (f->bDeleteIrregular) {
        // If the plate fails, the key kernel is not launched.
        if (!KeyLaunch<Px>::Plate(im, f, frame, R, G, B, skin, blue, context)) return false;
        launched = Launch<WithPlate>(s, frame, reinterpret_cast<Px*>(f->pBGColor_device), rec);
    } else {
        launched = Launch<Plain>(s, frame, rec);
    }
    // The wait runs even after a failed launch, so the device is idle whichever result is
    // returned.
    return QN_CUDA_OK(cudaThreadSynchronize()) && launched;
}

template <class Px>
bool GreenKey(ImagingQNVCuda& im, COMPOSE_GREEN_CUDA_Param* f, void* context) {
    using L = KeyLaunch<Px>;
    // The plate's screen extraction uses the key colour R1, G1, B1 and the first skin and blue hue
    // settings.
    return RunKey<Px, L::kGreen, L::kGreenPlate>(im, f, GreenKernelRecord(*f), f->R1, f->G1, f->B1, f->nHueSkin1,
                                                  f->nHueBlue1, context);
}

template <class Px>
bool BlueKey(ImagingQNVCuda& im, COMPOSE_BLUE_CUDA_Param* f, void* context, float angle) {
    using L = KeyLaunch<Px>;
    // The plate is extracted in the wedge of a quarter turn either side of the key's hue.
    const int hue = static_cast<int>(angle);
    return RunKey<Px, L::kBlue, L::kBluePlate>(im, f, BlueKernelRecord(*f), f->R1, f->G1, f->B1, hue - 90, hue + 90,
                                                context);
}

}  // namespace

bool ImagingQNVCuda::MakeMask_Green(COMPOSE_GREEN_CUDA_Param* p, void* context) {
    return GreenKey<uchar4>(*this, p, context);
}
bool ImagingQNVCuda::MakeMask_Green_AE64bit(COMPOSE_GREEN_CUDA_Param* p, void* context) {
    return GreenKey<ushort4>(*this, p, context);
}
bool ImagingQNVCuda::MakeMask_Blue(COMPOSE_BLUE_CUDA_Param* p, void* context) {
    return BlueKey<uchar4>(*this, p, context, gpu_colour::RGBtoHueAngle64bit(p->R1, p->G1, p->B1));
}
bool ImagingQNVCuda::MakeMask_Blue_64bit(COMPOSE_BLUE_CUDA_Param* p, void* context) {
    return BlueKey<ushort4>(*this, p, context, gpu_colour::RGBtoHueAngle32bit(p->R1, p->G1, p->B1));
}
