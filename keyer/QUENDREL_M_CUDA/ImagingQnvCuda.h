// Launch layer of the GPU library: one method per device pass. A texture pass
// copies its source into a texture array, binds the texture, launches the
// kernel with a fixed block shape and unbinds. Methods return true on success.
#pragma once
#include "ChromakeyParam.h"
#include "cuda_runtime.h"

// How the expected-chroma tables follow the key colour's exposure: the
// number of exposure steps from 0 to 1, and what a luma the sweep never met
// expects (the entry below it, or the key colour's own chroma).
struct ConstIQSweep {
    int steps = 1000;
    bool unmetTakesKey = false;
};

struct COMPOSE_GREEN_CUDA_Param;
struct COMPOSE_BLUE_CUDA_Param;

class ImagingQNVCuda {
public:
    // Byte order in place: the host's A, R, G, B to B, G, R, A and back. The
    // 16-bit forms also rescale 0..32768 to 0..65535 and back.
    bool ARGB64toBGRA64(uchar4* buffer, int W, int H);
    bool ARGB64toBGRA64_AE64bit(ushort4* buffer, int W, int H);
    bool BGRA64toARGB64(uchar4* buffer, int W, int H);
    bool BGRA64toARGB64_AE64bit(ushort4* buffer, int W, int H);

    // Deblocking pre-blur: box blur of Cb and Cr (and alpha) over 2 x blurRadius + 1 pixels.
    bool ChromaBlur(uchar4* buffer, cudaArray* array, int W, int H, int blurRadius);
    bool ChromaBlur_64bit(ushort4* buffer, cudaArray* array, int W, int H, int blurRadius);

    // Edge contraction: `passes` passes alternating 4- and 8-neighbour, threshold on the 8-bit scale.
    bool ContractMask(uchar4* buffer, cudaArray* array, int W, int H, int passes, int threshold);
    bool ContractMask_64bit(ushort4* buffer, cudaArray* array, int W, int H, int passes, int threshold);

    // Mask blur (Edge Blur): blurValue 0..100 percent, blurThreshold 0..255.
    bool MaskBlur(uchar4* buffer, cudaArray* array, cudaArray* array2, int W, int H, int blurRadius, int blurValue,
                  int blurThreshold);
    bool MaskBlur_64bit(ushort4* buffer, cudaArray* array, cudaArray* array2, int W, int H, int blurRadius,
                        int blurValue, int blurThreshold);

    // The key of the frame in pOrgDst_device, in place; with the record's
    // bDeleteIrregular the background plate is built first and every pixel is
    // keyed against it. The context is not read.
    bool MakeMask_Green(COMPOSE_GREEN_CUDA_Param* p, void* context);
    bool MakeMask_Green_AE64bit(COMPOSE_GREEN_CUDA_Param* p, void* context);
    bool MakeMask_Blue(COMPOSE_BLUE_CUDA_Param* p, void* context);
    bool MakeMask_Blue_64bit(COMPOSE_BLUE_CUDA_Param* p, void* context);

    // ---- the background plate ----
    // The plate, full size, of the frame (W x H): reduced to a long side of at
    // most 320 in the work buffer, edges and non-screen blackened, holes grown
    // and filled, blurred, enlarged into `plate`. `buf`, `column` and `reduced`
    // are the buffer block's arrays, `buf2` its second frame-size array.
    bool MakeBGColorImage(uchar4* frame, uchar4* plate, cudaArray* buf, cudaArray* buf2, cudaArray* column,
                          cudaArray* reduced, uchar4* work, int W, int H, int R, int G, int B, int skinHue,
                          int blueHue, void* context);
    // The same for a 16-bit frame; it fails, touching nothing, unless the
    // frame is larger than its reduced plate in both directions.
    bool MakeBGColorImage_64bit(ushort4* frame, ushort4* plate, cudaArray* buf, cudaArray* buf2, cudaArray* column,
                                cudaArray* reduced, uchar4* work, int W, int H, int R, int G, int B, int skinHue,
                                int blueHue, void* context);

    // Edge marks in the alpha (the plate's, through `array`).
    bool Laplacian8(uchar4* buffer, cudaArray* array, int w, int h, int threshold);
    // Blackens everything that is not lit screen of the key colour; `sweep`
    // says how the expected-chroma tables are built.
    bool ExtractBack(uchar4* src, uchar4* dst, int w, int h, int R, int G, int B, int skinHue, int blueHue,
                     const ConstIQSweep& sweep);
    bool ExtractBack(uchar4* src, uchar4* dst, int w, int h, int R, int G, int B, int skinHue, int blueHue);
    bool RemoveLap(uchar4* buffer, int w, int h);
    bool ContractBack(uchar4* buffer, cudaArray* array, int w, int h, int passes);
    bool ExpandBack(uchar4* buffer, cudaArray* array, int w, int h, int R, int G, int B);
    bool GaussBlur(uchar4* buffer, cudaArray* array, int w, int h, float sigma);

    // Lanczos resampling along one axis (the other size must match).
    bool Resize_Row(const uchar4* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW, int dstH,
                    int lobes);
    bool Resize_Row64to32(const ushort4* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW,
                          int dstH, int lobes);
    bool Resize_Column(const uchar4* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW, int dstH,
                       int lobes);
    // Bilinear enlargement, one scale for both axes from the widths.
    bool Resize_Up(const uchar4* src, cudaArray* array, int srcW, int srcH, uchar4* dst, int dstW, int dstH);
    bool Resize_Up32to64(const uchar4* src, cudaArray* array, int srcW, int srcH, ushort4* dst, int dstW, int dstH);

    // Arrays a two-way resize reads through, and where its row pass writes.
    struct ResizeArrays {
        cudaArray* rows;      // holds the source
        cudaArray* columns;   // holds the intermediate
        cudaArray* up;        // holds the source of an enlargement both ways
        uchar4* intermediate;  // dstW x srcH
    };
    bool Resize(const uchar4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH, const ResizeArrays& a,
                int lobes);
    bool Resize64to32(const ushort4* src, int srcW, int srcH, uchar4* dst, int dstW, int dstH, const ResizeArrays& a,
                      int lobes);
    bool Resize32to64(const uchar4* src, int srcW, int srcH, ushort4* dst, int dstW, int dstH, const ResizeArrays& a);
};

// Host copies of the colour routines the GPU key uses, in single precision.
namespace gpu_colour {
struct Yiq {
    float Y, I, Q;
};
// The colour of a hue angle (degrees) at a luma and chroma; the angle is
// wrapped into -180..180 and written back.
Yiq HueToYIQ(float& hue, float luma, float chroma);
Yiq RGBtoYIQ(float R, float G, float B);
// Expected I and Q of the key colour for every luma 0..255.
void BuildConstIQ(unsigned char R, unsigned char G, unsigned char B, const Yiq& key, float constI[256],
                  float constQ[256], const ConstIQSweep& sweep);
void BuildConstIQ(unsigned char R, unsigned char G, unsigned char B, const Yiq& key, float constI[256],
                  float constQ[256]);
// The green key's hue-line normals: the skin line's turned by -90 degrees,
// the blue line's by +90, both pointing away from the key side.
void HueNormals(int skinHue, int blueHue, float2& skin, float2& blue);
// v turned by an angle in degrees.
float2 Turned(float2 v, float degrees);
// Hue angle of a colour, 0..360 degrees.
float RGBtoHueAngle32bit(unsigned char R, unsigned char G, unsigned char B);
float RGBtoHueAngle64bit(unsigned short R, unsigned short G, unsigned short B);
float LanczosWeight(float x, int lobes);
}  // namespace gpu_colour

// True when a resize enlarges in both directions (the ratios taken in single
// precision): such a resize takes the bilinear path.
inline bool EnlargesBothWays(int srcW, int srcH, int dstW, int dstH) {
    return static_cast<float>(srcW) / static_cast<float>(dstW) < 1.0f &&
           static_cast<float>(srcH) / static_cast<float>(dstH) < 1.0f;
}

// The kernel record of the green key from a frame record's key settings.
template <class Frame>
Chromakey_Param GreenKernelRecord(const Frame& f) {
    Chromakey_Param p{};
    p.nW = f.nW;
    p.nH = f.nH;
    p.R1 = f.R1, p.R2 = f.R2, p.G1 = f.G1, p.G2 = f.G2, p.B1 = f.B1, p.B2 = f.B2;
    p.nBGRange1 = f.nBGRange1, p.nBGRange2 = f.nBGRange2;
    p.nShadow1 = f.nShadow1, p.nShadow2 = f.nShadow2;
    p.nDespillGray1 = f.nDespillGray1, p.nDespillGray2 = f.nDespillGray2;
    p.nParamHigh = f.nParamHigh, p.nParamLow = f.nParamLow;
    gpu_colour::HueNormals(f.nHueSkin1, f.nHueBlue1, p.vSkinNormal, p.vBlueNormal);
    p.vSkinDespillNormal = gpu_colour::Turned(p.vSkinNormal, -static_cast<float>(f.nDespillHueSkin1));
    p.vBlueDespillNormal = gpu_colour::Turned(p.vBlueNormal, static_cast<float>(f.nDespillHueBlue1));
    p.vGray = make_float2(0.0f, 0.0f);
    return p;
}
