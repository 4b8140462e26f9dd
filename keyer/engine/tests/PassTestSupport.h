// Shared fixture of the pass tests: a host whose handle suite backs the
// scratch memory, checked for leaks when each test ends.
#pragma once
#include "AETemp.h"
#include "AeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class HostedPassTest : public ::testing::Test {
protected:
    void SetUp() override { s_pCurrentInData = &host.InData(); }
    void TearDown() override {
        EXPECT_EQ(host.LiveHandles(), 0u) << "leaked host handles";
        EXPECT_EQ(host.DoubleDisposals(), 0u);
        s_pCurrentInData = nullptr;
    }
    AeHost host;
};

// A packed B, G, R, A image of one colour.
template <class T = uint8_t>
std::vector<T> FlatImage(int w, int h, T b, T g, T r, T a) {
    std::vector<T> v(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < v.size(); i += 4) {
        v[i] = b;
        v[i + 1] = g;
        v[i + 2] = r;
        v[i + 3] = a;
    }
    return v;
}

struct Rgb {
    int r, g, b;
};

// A camera's response from linear light (0..255 at full exposure) to 8-bit
// code values: logarithmic, with a linear toe below code 60.
struct Camera {
    double d = 255.0 / std::log10(1.03 / 0.03);
    double Code(double lin) const {
        const double v = (std::log10(lin / 255.0 + 0.03) - std::log10(0.03)) * d;
        return v < 60.0 ? lin * Slope() - 5.0 : v;
    }
    double Linear(double code) const {
        return code < 60.0 ? (code + 5.0) / Slope() : 255.0 * 0.03 * (std::pow(10.0, code / d) - 1.0);
    }
    double Slope() const { return 65.0 / (255.0 * 0.03 * (std::pow(10.0, 60.0 / d) - 1.0)); }
    // The code value of a channel whose light is scaled by `exposure`.
    int Expose(int code, double exposure) const {
        return std::clamp(static_cast<int>(Code(Linear(code) * exposure)), 0, 255);
    }
};

// A screen of the key colour lit unevenly as a camera sees it, from `dim`
// (a fraction of the light) at the left edge to 110% at the right with a
// faint ripple down the rows, and a subject disc in the middle. Screen()
// tells the screen pixels well away from the disc.
struct UnevenScreen {
    int w, h;
    std::vector<uint8_t> pixels;
    UnevenScreen(int w_, int h_, Rgb key, Rgb subject, double dim = 0.4)
        : w(w_), h(h_), pixels(static_cast<size_t>(w_) * h_ * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                const double light = dim + (1.1 - dim) * x / (w - 1) + 0.05 * std::sin(y * 0.3);
                const Camera cam;
                Rgb c{cam.Expose(key.r, light), cam.Expose(key.g, light), cam.Expose(key.b, light)};
                if (Distance(x, y) < Radius()) c = subject;
                p[0] = uint8_t(std::min(c.b, 255)), p[1] = uint8_t(std::min(c.g, 255));
                p[2] = uint8_t(std::min(c.r, 255)), p[3] = 255;
            }
    }
    double Radius() const { return h / 4.0; }
    double Distance(int x, int y) const { return std::hypot(x - w / 2.0, y - h / 2.0); }
    bool Screen(int x, int y) const { return Distance(x, y) > Radius() + 6; }
    bool Subject(int x, int y) const { return Distance(x, y) < Radius() - 3; }
    // Mean alpha (0..1) of a keyed frame over the screen or over the subject.
    template <class T>
    double MeanAlpha(const std::vector<T>& dst, double full, bool screen = true) const {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (screen ? Screen(x, y) : Subject(x, y)) {
                    sum += dst[(static_cast<size_t>(y) * w + x) * 4 + 3] / full;
                    ++n;
                }
        return sum / n;
    }
    // The frame on the host's 16-bit scale (0..32768).
    std::vector<uint16_t> Pixels16() const {
        std::vector<uint16_t> v;
        for (uint8_t c : pixels) v.push_back(static_cast<uint16_t>(c * 32768 / 255));
        return v;
    }
};

// Keys the scene's 8-bit frame plainly and against the plate, through
// key(block source, block destination, plate on or off) → driver result, and
// checks what both keys must show: the plain key leaves a visible residue on
// the dim side of the screen, the plate key takes it nearly all (what is left
// is a step or two of alpha: the resampler truncates, so the plate sits a
// little below the screen), and the subject stays opaque in both.
template <class Key>
void ExpectPlateKeysUnevenScreenClean(const UnevenScreen& scene, Key&& key) {
    double mean[2];
    for (int plate : {0, 1}) {
        auto src = scene.pixels;
        std::vector<uint8_t> dst(src.size());
        ASSERT_EQ(key(src, dst, plate), 0);
        mean[plate] = scene.MeanAlpha(dst, 255.0);
        EXPECT_GT(scene.MeanAlpha(dst, 255.0, false), 0.95) << "plate " << plate;
    }
    EXPECT_GT(mean[0], 0.08) << "the plain key leaves the dim side of the screen";
    EXPECT_LT(mean[1], 0.03) << "the plate key takes it all";
}
