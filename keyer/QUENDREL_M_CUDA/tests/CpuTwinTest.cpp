// The device passes against the engine's CPU passes, where the two agree:
// contraction away from the border (the CPU keeps border pixels, the device
// clamps at the edges), the mask blur where nothing is to be softened, and the
// chroma blur of a flat frame. Where only the box blurs differ (separable with
// truncation after each direction and repeated edges on the device, one window
// mean on the CPU), the frames stay within a few steps of each other; a matte
// edge that varies along rows only gives both blurs the same means.
#include "AETemp.h"
#include "AeHost.h"
#include "CudaTestSupport.h"
#include "ImagingQnvCudaDepth.h"
#include "ChromaBlur.h"
#include "MaskPasses.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

template <class T>
struct DeviceOf;
template <>
struct DeviceOf<uint8_t> {
    using type = uchar4;
};
template <>
struct DeviceOf<uint16_t> {
    using type = ushort4;
};

// Packed B, G, R, A values of one depth.
template <class T>
struct Frame {
    int w, h;
    std::vector<T> v;
    T& at(int x, int y, int c) { return v[(static_cast<std::size_t>(y) * w + x) * 4 + c]; }
    T at(int x, int y, int c) const { return v[(static_cast<std::size_t>(y) * w + x) * 4 + c]; }
};

template <class T>
Frame<T> Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, std::numeric_limits<T>::max());
    Frame<T> f{w, h, std::vector<T>(static_cast<std::size_t>(w) * h * 4)};
    for (T& x : f.v) x = static_cast<T>(d(rng));
    return f;
}

template <class T, class Pass>
Frame<T> OnDevice(const Frame<T>& in, Pass pass) {
    using Px = typename DeviceOf<T>::type;
    std::vector<Px> px(static_cast<std::size_t>(in.w) * in.h);
    std::memcpy(px.data(), in.v.data(), in.v.size() * sizeof(T));
    DeviceImage<Px> dev(px, in.w, in.h);
    ImagingQNVCuda imaging;
    EXPECT_TRUE(pass(imaging, dev));
    const std::vector<Px> out = dev.Download();
    Frame<T> f = in;
    std::memcpy(f.v.data(), out.data(), f.v.size() * sizeof(T));
    return f;
}

class CpuTwins : public SimulatedDevice {
protected:
    void SetUp() override {
        SimulatedDevice::SetUp();
        s_pCurrentInData = &host_.InData();
    }
    void TearDown() override {
        s_pCurrentInData = nullptr;
        EXPECT_EQ(host_.LiveHandles(), 0u);
        SimulatedDevice::TearDown();
    }

    template <class T>
    Frame<T> CpuContract(Frame<T> f, int passes, int threshold) {
        for (int i = 0; i < passes; ++i) {
            if (i % 2)
                ContractMatte(f.w, f.h, f.v.data(), threshold * (sizeof(T) == 2 ? 257 : 1), Neighbours::Eight);
            else
                ContractMatte(f.w, f.h, f.v.data(), threshold * (sizeof(T) == 2 ? 257 : 1), Neighbours::Four);
        }
        return f;
    }
    template <class T>
    Frame<T> CpuMaskBlur(Frame<T> f, int r, int value, int threshold) {
        BlurMatte(f.w, f.h, f.v.data(), r, value, threshold * (sizeof(T) == 2 ? 257 : 1));
        return f;
    }
    template <class T>
    Frame<T> CpuChromaBlur(Frame<T> f, int r) {
        std::vector<T> scratch(f.v.size());
        ChromaBlurImage(f.w, f.h, f.v.data(), scratch.data(), r);
        return f;
    }

    template <class T>
    Frame<T> GpuContract(const Frame<T>& f, int passes, int threshold) {
        return OnDevice(f, [&](ImagingQNVCuda& im, auto& d) {
            return gpu_pass::ContractMask(im, d.data(), d.array(), f.w, f.h, passes, threshold);
        });
    }
    template <class T>
    Frame<T> GpuMaskBlur(const Frame<T>& f, int r, int value, int threshold) {
        return OnDevice(f, [&](ImagingQNVCuda& im, auto& d) {
            return gpu_pass::MaskBlur(im, d.data(), d.array(), d.array2(), f.w, f.h, r, value, threshold);
        });
    }
    template <class T>
    Frame<T> GpuChromaBlur(const Frame<T>& f, int r) {
        return OnDevice(f, [&](ImagingQNVCuda& im, auto& d) {
            return gpu_pass::ChromaBlur(im, d.data(), d.array(), f.w, f.h, r);
        });
    }

    AeHost host_;
};

// Largest difference of the channels [c0, c1) over the pixels at least
// `margin` away from the border.
template <class T>
int MaxDifference(const Frame<T>& a, const Frame<T>& b, int margin, int c0, int c1) {
    int worst = 0;
    for (int y = margin; y < a.h - margin; ++y)
        for (int x = margin; x < a.w - margin; ++x)
            for (int c = c0; c < c1; ++c) worst = std::max(worst, std::abs(int{a.at(x, y, c)} - int{b.at(x, y, c)}));
    return worst;
}

TEST_F(CpuTwins, ContractionAgreesAwayFromTheBorder) {
    // After p passes the pixels at least p from the border have only ever read
    // pixels both sides computed alike.
    for (const int passes : {1, 2, 3}) {
        const Frame<uint8_t> f8 = Noise<uint8_t>(37, 29, 21);
        EXPECT_EQ(MaxDifference(GpuContract(f8, passes, 12), CpuContract(f8, passes, 12), passes, 0, 4), 0) << passes;
        const Frame<uint16_t> f16 = Noise<uint16_t>(37, 29, 22);
        EXPECT_EQ(MaxDifference(GpuContract(f16, passes, 12), CpuContract(f16, passes, 12), passes, 0, 4), 0)
            << passes;
    }
}

TEST_F(CpuTwins, MaskBlurAgreesWhereNothingIsSoftened) {
    const Frame<uint8_t> noisy = Noise<uint8_t>(24, 18, 5);
    EXPECT_EQ(GpuMaskBlur(noisy, 3, 0, 0).v, CpuMaskBlur(noisy, 3, 0, 0).v);
    Frame<uint16_t> opaque = Noise<uint16_t>(24, 18, 6);
    for (std::size_t i = 3; i < opaque.v.size(); i += 4) opaque.v[i] = 65535;
    EXPECT_EQ(GpuMaskBlur(opaque, 4, 100, 0).v, CpuMaskBlur(opaque, 4, 100, 0).v);
}

TEST_F(CpuTwins, MaskBlurOfAMatteEdgeAgreesAwayFromTheBorder) {
    // A soft vertical edge: every column window holds one value, so both blurs
    // take the same means and the same grow and mix follow.
    Frame<uint8_t> f = Noise<uint8_t>(40, 30, 9);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) f.at(x, y, 3) = static_cast<uint8_t>(std::clamp((x - 12) * 25, 0, 255));
    const int r = 3;
    const auto gpu = GpuMaskBlur(f, r, 80, 10), cpu = CpuMaskBlur(f, r, 80, 10);
    EXPECT_EQ(MaxDifference(gpu, cpu, 0, 0, 3), 0);  // colour untouched by both
    EXPECT_EQ(MaxDifference(gpu, cpu, r, 3, 4), 0);
    EXPECT_NE(gpu.v, f.v);
}

TEST_F(CpuTwins, ChromaBlurOfAFlatFrameAgrees) {
    const uint8_t colours[][3] = {{40, 200, 90}, {0, 0, 0}, {255, 255, 255}, {12, 250, 3}, {128, 64, 200}};
    for (const auto& c : colours) {
        Frame<uint8_t> f{9, 7, std::vector<uint8_t>(9 * 7 * 4)};
        for (std::size_t i = 0; i < f.v.size(); i += 4) {
            f.v[i] = c[0];
            f.v[i + 1] = c[1];
            f.v[i + 2] = c[2];
            f.v[i + 3] = 255;
        }
        EXPECT_EQ(MaxDifference(GpuChromaBlur(f, 2), CpuChromaBlur(f, 2), 0, 0, 3), 0)
            << int{c[0]} << "," << int{c[1]} << "," << int{c[2]};
    }
}

TEST_F(CpuTwins, ChromaBlurOfANoisyFrameStaysClose) {
    const Frame<uint8_t> f8 = Noise<uint8_t>(33, 25, 13);
    // Means differ by at most 2 steps of chroma: at most 4 steps of a channel.
    EXPECT_LE(MaxDifference(GpuChromaBlur(f8, 2), CpuChromaBlur(f8, 2), 2, 0, 3), 4);
    const Frame<uint16_t> f16 = Noise<uint16_t>(33, 25, 14);
    EXPECT_LE(MaxDifference(GpuChromaBlur(f16, 2), CpuChromaBlur(f16, 2), 2, 0, 3), 4 * 257);
}

}  // namespace
