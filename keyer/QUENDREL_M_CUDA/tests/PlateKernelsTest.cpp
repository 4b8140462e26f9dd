// The background-plate passes on small plates whose answer is worked out
// here: edge marks, hole growth, row fill exactly; the resampling, the
// Gaussian and the bilinear enlargement within one step of a double-precision
// reference; the plate builder on a clean screen and on a frame without screen.
#include "CudaTestSupport.h"
#include "ImagingQnvCuda.h"
#include "QUENDREL_M_CUDA.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

using Pixel = std::array<int, 4>;  // B, G, R, A

struct Plate {
    int w, h;
    std::vector<Pixel> px;
    Pixel& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    const Pixel& clamped(int x, int y) const {
        return px[static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    }
};

std::vector<uchar4> ToDevice(const Plate& p) {
    std::vector<uchar4> v;
    for (const Pixel& q : p.px)
        v.push_back(uchar4{static_cast<unsigned char>(q[0]), static_cast<unsigned char>(q[1]),
                           static_cast<unsigned char>(q[2]), static_cast<unsigned char>(q[3])});
    return v;
}
Plate FromDevice(const std::vector<uchar4>& v, int w, int h) {
    Plate p{w, h, {}};
    for (const uchar4& q : v) p.px.push_back({q.x, q.y, q.z, q.w});
    return p;
}

Plate Noise(int w, int h, int top, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, top);
    Plate p{w, h, {}};
    for (int i = 0; i < w * h; ++i) p.px.push_back({d(rng), d(rng), d(rng), d(rng)});
    return p;
}

template <class Pass>
Plate OnDevice(const Plate& in, Pass pass) {
    DeviceImage<uchar4> dev(ToDevice(in), in.w, in.h);
    ImagingQNVCuda im;
    EXPECT_TRUE(pass(im, dev));
    EXPECT_EQ(cudaThreadSynchronize(), cudaSuccess);
    return FromDevice(dev.Download(), in.w, in.h);
}

bool Black(const Pixel& p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

class PlateKernels : public SimulatedDevice {};

TEST_F(PlateKernels, EdgeMarksSumTheLaplacianOverTheThreeChannels) {
    const Plate in = Noise(7, 5, 60, 1);
    const Plate out = OnDevice(in, [](ImagingQNVCuda& im, auto& d) { return im.Laplacian8(d.data(), d.array(), 7, 5, 120); });
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            int L = 0;
            for (int c = 0; c < 3; ++c) {
                L += 8 * in.clamped(x, y)[c];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy) L -= in.clamped(x + dx, y + dy)[c];
            }
            if (L < 120) L = 0;
            const Pixel& c = in.clamped(x, y);
            EXPECT_EQ(out.clamped(x, y), (Pixel{c[0], c[1], c[2], std::min(L >> 3, 255)})) << x << "," << y;
        }
}

TEST_F(PlateKernels, MarkedPixelsTurnBlackAndHolesGrowByOnePixelAPass) {
    Plate in{7, 7, std::vector<Pixel>(49, Pixel{10, 200, 30, 0})};
    in.at(3, 3) = {0, 0, 0, 0};
    in.at(6, 0) = {10, 200, 30, 9};  // an edge mark
    const Plate removed = OnDevice(in, [](ImagingQNVCuda& im, auto& d) { return im.RemoveLap(d.data(), 7, 7); });
    EXPECT_EQ(removed.clamped(6, 0), (Pixel{0, 0, 0, 9}));
    EXPECT_EQ(removed.clamped(5, 0), (Pixel{10, 200, 30, 0}));

    in.at(6, 0) = {0, 0, 255, 0};  // red alone is no hole
    const Plate grown = OnDevice(in, [](ImagingQNVCuda& im, auto& d) { return im.ContractBack(d.data(), d.array(), 7, 7, 2); });
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(Black(grown.clamped(x, y)), std::abs(x - 3) <= 2 && std::abs(y - 3) <= 2) << x << "," << y;
}

TEST_F(PlateKernels, HolesAreFilledAlongTheirRow) {
    const Pixel K{0, 0, 0, 5}, A{10, 100, 40, 5}, B{70, 40, 100, 5};
    // Row 0: no screen at all; row 1: a run at the start; row 2: a run between
    // two colours; row 3: a run to the end of the row.
    Plate in{6, 4, {K, K, K, K, K, K, K, K, A, K, K, K, A, K, K, K, B, A, A, K, K, K, K, K}};
    const Plate out = OnDevice(in, [](ImagingQNVCuda& im, auto& d) {
        return im.ExpandBack(d.data(), d.array(), 6, 4, /*R*/ 45, /*G*/ 190, /*B*/ 75);
    });
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out.clamped(x, 0), (Pixel{75, 190, 45, 5}));
    EXPECT_EQ(out.clamped(0, 1), A);
    EXPECT_EQ(out.clamped(1, 1), A);
    EXPECT_EQ(out.clamped(5, 1), A);  // the run after A keeps A on both ends
    // Three pixels from A to B: channel = int(l + (m + 1) (r - l) / 5).
    for (int m = 0; m < 3; ++m)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out.clamped(1 + m, 2)[c], static_cast<int>(A[c] + (m + 1) * (B[c] - A[c]) / 5.0f)) << m;
    EXPECT_EQ(out.clamped(4, 2), B);
    EXPECT_EQ(out.clamped(2, 3), A);
    EXPECT_EQ(out.clamped(5, 3), A);
}

double Lanczos(double x, int a) {
    if (std::fabs(x) < 2.220446e-16) return 1;
    if (std::fabs(x) >= a) return 0;
    auto sinc = [](double u) { return std::sin(M_PI * u) / (M_PI * u); };
    return sinc(x) * sinc(x / a);
}

// Taps around floor(u0 -/+ i) along a row with edges repeated.
Plate RefAlongRows(const Plate& in, int dstW, const std::vector<double>& taps, double t, double shift) {
    double sum = taps[0];
    for (std::size_t i = 1; i < taps.size(); ++i) sum += 2 * taps[i];
    Plate out{dstW, in.h, std::vector<Pixel>(static_cast<std::size_t>(dstW) * in.h)};
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < dstW; ++x) {
            const double u0 = x * t + shift;
            for (int c = 0; c < 4; ++c) {
                double v = taps[0] / sum * in.clamped(static_cast<int>(std::floor(u0)), y)[c];
                for (std::size_t i = 1; i < taps.size(); ++i)
                    v += taps[i] / sum *
                         (in.clamped(static_cast<int>(std::floor(u0 - i)), y)[c] +
                          in.clamped(static_cast<int>(std::floor(u0 + i)), y)[c]);
                out.at(x, y)[c] = static_cast<int>(std::clamp(v, 0.0, 255.0));
            }
        }
    return out;
}

void ExpectWithinOne(const Plate& got, const Plate& want) {
    ASSERT_EQ(got.px.size(), want.px.size());
    for (std::size_t i = 0; i < got.px.size(); ++i)
        for (int c = 0; c < 4; ++c) ASSERT_LE(std::abs(got.px[i][c] - want.px[i][c]), 1) << i << " channel " << c;
}

// 60 pixels to 10 is a sixth, as 1920 to 320: t = 6, 13 taps, centre 6x + 3.
TEST_F(PlateKernels, RowReductionUsesLanczosTapsAroundTheSourceCentre) {
    const Plate in = Noise(60, 3, 255, 2);
    DeviceImage<uchar4> src(ToDevice(in), 60, 3);
    DeviceImage<uchar4> dst(std::vector<uchar4>(10 * 3), 10, 3);
    ImagingQNVCuda im;
    ASSERT_TRUE(im.Resize_Row(src.data(), src.array(), 60, 3, dst.data(), 10, 3, 2));
    std::vector<double> taps;
    for (int i = 0; i < 13; ++i) taps.push_back(Lanczos(i / 6.0, 2));
    ExpectWithinOne(FromDevice(dst.Download(), 10, 3), RefAlongRows(in, 10, taps, 6, 3));
    // The same size copies the row; another height is refused.
    DeviceImage<uchar4> same(std::vector<uchar4>(60 * 3), 60, 3);
    ASSERT_TRUE(im.Resize_Row(src.data(), src.array(), 60, 3, same.data(), 60, 3, 2));
    EXPECT_EQ(FromDevice(same.Download(), 60, 3).px, in.px);
    EXPECT_FALSE(im.Resize_Row(src.data(), src.array(), 60, 3, same.data(), 60, 2, 2));
}

TEST_F(PlateKernels, GaussianBlurIs22TapsOfSigma7ColumnsThenRows) {
    const Plate in = Noise(30, 26, 255, 3);
    const Plate out = OnDevice(in, [](ImagingQNVCuda& im, auto& d) { return im.GaussBlur(d.data(), d.array(), 30, 26, 7.0f); });
    std::vector<double> taps;
    for (int i = 0; i < 22; ++i) taps.push_back(std::exp(-i * i / 98.0));
    // Columns first: transpose, blur the rows, transpose back.
    auto transpose = [](const Plate& p) {
        Plate t{p.h, p.w, std::vector<Pixel>(p.px.size())};
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) t.at(y, x) = p.px[static_cast<std::size_t>(y) * p.w + x];
        return t;
    };
    const Plate cols = transpose(RefAlongRows(transpose(in), 26, taps, 1, 0));
    const Plate want = RefAlongRows(cols, 30, taps, 1, 0);
    // Each pass truncates; a step lost in the first pass can show in the second.
    for (std::size_t i = 0; i < out.px.size(); ++i)
        for (int c = 0; c < 4; ++c) ASSERT_LE(std::abs(out.px[i][c] - want.px[i][c]), 2) << i;
}

// The enlargement samples bilinearly at x t + 0.5 (t from the widths) with
// the hardware's 9-bit weights: within a step of the exact interpolation.
TEST_F(PlateKernels, EnlargementIsBilinear) {
    const Plate in = Noise(5, 4, 255, 4);
    DeviceImage<uchar4> src(ToDevice(in), 5, 4);
    DeviceImage<uchar4> dst(std::vector<uchar4>(17 * 13), 17, 13);
    ImagingQNVCuda im;
    ASSERT_TRUE(im.Resize_Up(src.data(), src.array(), 5, 4, dst.data(), 17, 13));
    const Plate got = FromDevice(dst.Download(), 17, 13);
    const double t = 4.0 / 16.0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 17; ++x) {
            const double u = x * t, v = y * t;
            const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
            const double fx = u - x0, fy = v - y0;
            for (int c = 0; c < 4; ++c) {
                const double val = (1 - fx) * (1 - fy) * in.clamped(x0, y0)[c] + fx * (1 - fy) * in.clamped(x0 + 1, y0)[c] +
                                   (1 - fx) * fy * in.clamped(x0, y0 + 1)[c] + fx * fy * in.clamped(x0 + 1, y0 + 1)[c];
                ASSERT_LE(std::abs(got.clamped(x, y)[c] - static_cast<int>(val)), 1) << x << "," << y;
            }
        }
    EXPECT_FALSE(im.Resize_Up(src.data(), src.array(), 5, 4, dst.data(), 1, 13));
}

// The plate of a frame: on an evenly lit screen the screen itself; with no
// screen at all (a red frame) every hole is filled with the key colour.
// Both within the steps the truncating passes lose.
TEST_F(PlateKernels, PlateOfACleanScreenIsTheScreenAndOfNoScreenTheKeyColour) {
    struct Case {
        uchar4 frame;  // B, G, R, A
        Pixel plate;
    };
    for (const Case& c : {Case{uchar4{75, 190, 45, 255}, Pixel{75, 190, 45}}, Case{uchar4{20, 30, 220, 255}, Pixel{75, 190, 45}}}) {
        const int W = 400, H = 30;
        CUDA_BUFFER_Param b{};
        b.nW = W;
        b.nH = H;
        b.nNextLineIn = b.nNextLineOut = -1;
        ASSERT_TRUE(g_QuendrelCuda.InitializeCuda(&b));
        const std::vector<uchar4> frame(W * H, c.frame);
        ASSERT_EQ(cudaMemcpy(b.pOrgDst_device, frame.data(), frame.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
        ImagingQNVCuda im;
        ASSERT_TRUE(im.MakeBGColorImage(reinterpret_cast<uchar4*>(b.pOrgDst_device),
                                        reinterpret_cast<uchar4*>(b.pBGColor_device), b.pBuf_device, b.pBuf_device2,
                                        b.pBufColumn_device, b.pBufReduced_device,
                                        reinterpret_cast<uchar4*>(b.pBGColorBuf_device), W, H, 45, 190, 75, 150, 290,
                                        nullptr));
        std::vector<uchar4> plate(W * H);
        EXPECT_EQ(cudaMemcpy(plate.data(), b.pBGColor_device, plate.size() * 4, cudaMemcpyDeviceToHost), cudaSuccess);
        EXPECT_TRUE(g_QuendrelCuda.FinalizeCuda(&b));
        // Each of the four resampling passes truncates: a flat colour may lose a step in each.
        int worst = 0;
        for (const uchar4& p : plate)
            for (int ch = 0; ch < 3; ++ch) {
                const int v = ch == 0 ? p.x : ch == 1 ? p.y : p.z;
                worst = std::max(worst, c.plate[ch] - v);
                ASSERT_LE(v, c.plate[ch]);
            }
        EXPECT_LE(worst, 4);
    }
}

// Lit screen is kept only where its chroma is above 10. Key 92, 110, 120 (hue
// angle 316, chroma 13.96) with the plate's wedge 225..405; three pixels of
// the key's hue close to its chroma: chroma 8.50 and 6.98 (5.5 and 7.0 from the
// key's) turn black, 10.92 (3.0 from it) and the key itself stay.
TEST_F(PlateKernels, ExtractionKeepsOnlyChromaAbove10) {
    Plate in{4, 1, {{114, 108, 97, 33}, {113, 108, 99, 34}, {117, 109, 95, 35}, {120, 110, 92, 36}}};
    const Plate out = OnDevice(in, [&](ImagingQNVCuda& im, DeviceImage<uchar4>& d) {
        return im.ExtractBack(d.data(), d.data(), in.w, in.h, 92, 110, 120, 225, 405);
    });
    EXPECT_EQ(out.px[0], (Pixel{0, 0, 0, 33}));
    EXPECT_EQ(out.px[1], (Pixel{0, 0, 0, 34}));
    EXPECT_EQ(out.px[2], in.px[2]);
    EXPECT_EQ(out.px[3], in.px[3]);
}

// The hue angle of a key colour, atan2(R - Y, B - Y) in degrees from 0 to 360,
// the same from 8-bit bytes and from 16-bit components. Pure blue: Y = 29.07,
// atan2(-29.07, 225.93) = -7.33 degrees, so 352.67; the blue plate is then
// extracted between the hues 262 and 442.
TEST(HueAngle, OfTheKeyColourFromBytesAndFrom16BitComponents) {
    struct Row {
        int R, G, B;
        float angle;
    };
    const Row rows[] = {
        {0, 0, 255, 352.668f},    // pure blue
        {255, 0, 0, 113.100f},    // red: 180 - atan(178.755 / 76.245)
        {0, 255, 0, 225.000f},    // green: R - Y = B - Y < 0
        {255, 255, 0, 172.668f},  // yellow: 180 - 7.33
        {30, 70, 200, 341.371f},  // the main job's blue screen
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.R << "," << r.G << "," << r.B);
        const auto c8 = [](int v) { return static_cast<unsigned char>(v); };
        const auto c16 = [](int v) { return static_cast<unsigned short>(v * 257); };
        EXPECT_NEAR(gpu_colour::RGBtoHueAngle32bit(c8(r.R), c8(r.G), c8(r.B)), r.angle, 0.001f);
        EXPECT_NEAR(gpu_colour::RGBtoHueAngle64bit(c16(r.R), c16(r.G), c16(r.B)), r.angle, 0.001f);
        // The 8-bit key step reads its bytes with the 16-bit form, the 16-bit step the other way round.
        EXPECT_NEAR(gpu_colour::RGBtoHueAngle64bit(static_cast<unsigned short>(r.R), static_cast<unsigned short>(r.G),
                                                   static_cast<unsigned short>(r.B)),
                    r.angle, 0.001f);
    }
    EXPECT_EQ(static_cast<int>(gpu_colour::RGBtoHueAngle64bit(0, 0, 255)), 352);
}

// The GPU's expected-chroma table: 1,000 exposure steps in single precision,
// dark lumas expecting what luma 80 expects, gaps taking the entry below.
TEST_F(PlateKernels, ExpectedChromaTableFollowsTheKeyThroughTheCameraCurve) {
    const gpu_colour::Yiq key = gpu_colour::RGBtoYIQ(45, 190, 75);
    float I[256], Q[256];
    gpu_colour::BuildConstIQ(45, 190, 75, key, I, Q);
    for (int i = 0; i < 80; ++i) EXPECT_EQ(I[i], I[80]);
    for (int i = 0; i < 256; ++i) EXPECT_NE(I[i], -999.0f) << i;
    // At the key colour's own luma the table expects about the key's chroma.
    const int y = static_cast<int>(key.Y);
    EXPECT_NEAR(I[y], key.I, 3.0);
    EXPECT_NEAR(Q[y], key.Q, 3.0);
}

}  // namespace
