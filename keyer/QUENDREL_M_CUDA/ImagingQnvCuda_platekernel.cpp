// Background-plate kernels of the GPU key path: the resampling that shrinks
// the frame to the plate and enlarges the plate back, and the steps between
// that keep only lit screen and fill the holes. The plate is 8-bit B, G, R, A
// with packed rows. "Black" means B = G = R = 0 whatever the alpha.
//
// Kernels named _Texture read their input through texOrgDst (or its 16-bit
// and filtered twins) from a copy made just before the launch, so each pass
// reads the state before the pass.
#include "ImagingQnvCuda_kernel.h"

#include "KernelCommon.h"

namespace {

using namespace qn_dev;

__device__ inline bool IsBlack(uchar4 c) { return c.x == 0 && c.y == 0 && c.z == 0; }

struct Sum4 {
    float x, y, z, w;
};

// Weighted taps along one axis around the source position u0: tap 0 at
// floor(u0), tap i on both sides; the texel at floor(u) of each position.
template <class Px>
__device__ Sum4 Taps(const texture<Px, 2>& tex, float u0, float other, bool alongRows, int s) {
    Sum4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < s; ++i) {
        const float w = Res_weight[i];
        for (int side = (i == 0 ? 1 : 0); side < 2; ++side) {
            const float u = floorf(side == 0 ? u0 - static_cast<float>(i) : u0 + static_cast<float>(i));
            const Px v = alongRows ? tex2D(tex, u, other) : tex2D(tex, other, u);
            sum.x += w * static_cast<float>(v.x);
            sum.y += w * static_cast<float>(v.y);
            sum.z += w * static_cast<float>(v.z);
            sum.w += w * static_cast<float>(v.w);
        }
    }
    return sum;
}

__device__ inline uchar4 Store8(const Sum4& s, float scale) {
    return uchar4{static_cast<unsigned char>(ClampTrunc(s.x * scale, 255.0f)),
                  static_cast<unsigned char>(ClampTrunc(s.y * scale, 255.0f)),
                  static_cast<unsigned char>(ClampTrunc(s.z * scale, 255.0f)),
                  static_cast<unsigned char>(ClampTrunc(s.w * scale, 255.0f))};
}

template <class Px>
__device__ void ResizeDown(const texture<Px, 2>& tex, uchar4* dst, int w, int h, float t, int s, float shift,
                           bool alongRows, float scale) {
    Pos p;
    if (!PixelOf(w, h, p)) return;
    const float u0 = static_cast<float>(alongRows ? p.x : p.y) * t + shift;
    const float other = static_cast<float>(alongRows ? p.y : p.x);
    dst[Index(p, w)] = Store8(Taps(tex, u0, other, alongRows, s), scale);
}

__device__ void ResizeUpNearest(uchar4* dst, int w, int h, float t, bool alongRows) {
    Pos p;
    if (!PixelOf(w, h, p)) return;
    const float u = floorf(static_cast<float>(alongRows ? p.x : p.y) * t);
    dst[Index(p, w)] = alongRows ? tex2D(texOrgDst, u, static_cast<float>(p.y))
                                 : tex2D(texOrgDst, static_cast<float>(p.x), u);
}

template <class Px, int kTop>
__device__ void ResizeBilinear(Px* dst, int w, int h, float t, float shift) {
    Pos p;
    if (!PixelOf(w, h, p)) return;
    using C = decltype(Px{}.x);
    const float4 v = tex2D(texfOrgDst, static_cast<float>(p.x) * t + shift, static_cast<float>(p.y) * t + shift);
    constexpr float top = static_cast<float>(kTop);
    dst[Index(p, w)] = Px{static_cast<C>(ClampTrunc(v.x * top, top)), static_cast<C>(ClampTrunc(v.y * top, top)),
                          static_cast<C>(ClampTrunc(v.z * top, top)), static_cast<C>(ClampTrunc(v.w * top, top))};
}

}  // namespace

__global__ void Resize_Row_Down_Kernel_Texture(uchar4* pDst, int nW, int nH, float t, int s, float shift) {
    ResizeDown(texOrgDst, pDst, nW, nH, t, s, shift, true, 1.0f);
}
__global__ void Resize_Column_Down_Kernel_Texture(uchar4* pDst, int nW, int nH, float t, int s, float shift) {
    ResizeDown(texOrgDst, pDst, nW, nH, t, s, shift, false, 1.0f);
}
__global__ void Resize_Row_Down_Kernel_Texture64to32(uchar4* pDst, int nW, int nH, float t, int s, float shift) {
    ResizeDown(texOrgDst_ushort, pDst, nW, nH, t, s, shift, true, 1.0f / 257.0f);
}
__global__ void Resize_Row_Up_Kernel_Texture(uchar4* pDst, int nW, int nH, float t) {
    ResizeUpNearest(pDst, nW, nH, t, true);
}
__global__ void Resize_Column_Up_Kernel_Texture(uchar4* pDst, int nW, int nH, float t) {
    ResizeUpNearest(pDst, nW, nH, t, false);
}
__global__ void Resize_Up_Kernel_Texture(uchar4* pDst, int nW, int nH, float t, float shift) {
    ResizeBilinear<uchar4, 255>(pDst, nW, nH, t, shift);
}
__global__ void Resize_Up_Kernel_Texture32to64(ushort4* pDst, int nW, int nH, float t, float shift) {
    ResizeBilinear<ushort4, 65535>(pDst, nW, nH, t, shift);
}

// Edge mark in the alpha: one signed sum over B, G and R of 8 x centre minus
// the 8 neighbours (edges repeated); sums below the threshold count as 0.
__global__ void Laplacian8_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nThreshold) {
    Pos p;
    if (!PixelOf(nW, nH, p)) return;
    const uchar4 c = Fetch(texOrgDst, p.x, p.y);
    int L = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const uchar4 n = Fetch(texOrgDst, p.x + dx, p.y + dy);
            L -= n.x + n.y + n.z;
        }
    L += 8 * (c.x + c.y + c.z);
    if (L < nThreshold) L = 0;
    const int mark = L >> 3;
    pOrgDst[Index(p, nW)] = uchar4{c.x, c.y, c.z, static_cast<unsigned char>(mark > 255 ? 255 : mark)};
}

// Keeps a pixel only where it looks like lit screen: on the key side of both
// hue lines (the record's normals point away from the key), close to the
// chroma expected of the key colour at its luma, and not grey.
__global__ void ExtractBack_Kernel(uchar4* pOrg, uchar4* pDst, Chromakey_Param p) {
    Pos pos;
    if (!PixelOf(p.nW, p.nH, pos)) return;
    const std::size_t i = Index(pos, p.nW);
    const uchar4 c = pOrg[i];
    const unsigned char alpha = pDst[i].w;
    const float R = c.z, G = c.y, B = c.x;
    const float Y = 0.299f * R + 0.587f * G + 0.114f * B;
    const float I = 0.596f * R - 0.275f * G - 0.321f * B;
    const float Q = 0.212f * R - 0.523f * G + 0.311f * B;
    const int row = __float2int_rz(Y);
    const float eI = constI[row > 255 ? 255 : row], eQ = constQ[row > 255 ? 255 : row];
    const bool inWedge = p.vSkinNormal.x * I + p.vSkinNormal.y * Q < 0.0f &&
                         p.vBlueNormal.x * I + p.vBlueNormal.y * Q < 0.0f;
    const bool screen = inWedge && sqrtf((I - eI) * (I - eI) + (Q - eQ) * (Q - eQ)) <= 20.0f &&
                        sqrtf(I * I + Q * Q) > 10.0f;
    pDst[i] = screen ? uchar4{c.x, c.y, c.z, alpha} : uchar4{0, 0, 0, alpha};
}

// Blackens the edge-marked pixels, keeping their alpha.
__global__ void RemoveLap_Kernel(uchar4* pOrgDst, int nW, int nH) {
    Pos p;
    if (!PixelOf(nW, nH, p)) return;
    uchar4& c = pOrgDst[Index(p, nW)];
    if (c.w != 0) c = uchar4{0, 0, 0, c.w};
}

// Grows the holes by one pixel: black when any pixel of the 3 x 3
// neighbourhood (edges repeated) is black.
__global__ void ContractBack_Kernel_Texture(uchar4* pOrgDst, int nW, int nH) {
    Pos p;
    if (!PixelOf(nW, nH, p)) return;
    uchar4 c = Fetch(texOrgDst, p.x, p.y);
    bool hole = false;
    for (int dy = -1; dy <= 1 && !hole; ++dy)
        for (int dx = -1; dx <= 1 && !hole; ++dx) hole = IsBlack(Fetch(texOrgDst, p.x + dx, p.y + dy));
    if (hole) c = uchar4{0, 0, 0, c.w};
    pOrgDst[Index(p, nW)] = c;
}

// Fills the holes of a row: each black run blends from the colour before it
// to the first colour after it; a run with black on both sides (or the whole
// row) takes the key colour. One thread per row; the threads of a block row
// that share a row write the same values.
__global__ void ExpandBack_Kernel_Texture(uchar4* pOrgDst, int nW, int nH, int nRav, int nGav, int nBav) {
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (y >= nH) return;
    const float fy = static_cast<float>(y);
    uchar4* row = pOrgDst + static_cast<std::size_t>(y) * static_cast<std::size_t>(nW);
    const uchar4 black{0, 0, 0, 0};
    int x = 0;
    while (x < nW) {
        if (!IsBlack(tex2D(texOrgDst, static_cast<float>(x), fy))) {
            ++x;
            continue;
        }
        uchar4 left = x == 0 ? black : tex2D(texOrgDst, static_cast<float>(x - 1), fy);
        int end = x;
        while (end < nW && IsBlack(tex2D(texOrgDst, static_cast<float>(end), fy))) ++end;
        const uchar4 right = end < nW ? tex2D(texOrgDst, static_cast<float>(end), fy) : left;
        const int n = end - x;
        if (IsBlack(left)) left = right;
        const bool flatKey = IsBlack(left) && IsBlack(right);
        for (int m = 0; m < n; ++m) {
            uchar4& px = row[x + m];
            if (flatKey) {
                px = uchar4{static_cast<unsigned char>(nBav), static_cast<unsigned char>(nGav),
                            static_cast<unsigned char>(nRav), px.w};
                continue;
            }
            const float step = static_cast<float>(m + 1), parts = static_cast<float>(n + 2);
            auto mix = [step, parts](unsigned char l, unsigned char r) {
                const float lf = l;
                return static_cast<unsigned char>(__float2int_rz(lf + step * (static_cast<float>(r) - lf) / parts));
            };
            px = uchar4{mix(left.x, right.x), mix(left.y, right.y), mix(left.z, right.z), px.w};
        }
        x = end;
    }
}

QN_PLATE_KERNELS(QN_KERNEL_HOST_CODE)
