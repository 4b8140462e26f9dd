/*
 * Keeps one host video frame as packed 4:2:2 pixel rows plus an optional plane of 16-bit alpha
 * samples, each in a byte vector sized once at construction, and reads or writes single samples by
 * row, pixel pair and index. Each frame's counted base is given a shared atomic counter, which
 * LiveFrames reads. Two free functions convert a pair of 8-bit RGB pixels to and from one Y0 U Y1
 * V group, using BT.709 weights and studio range.
 */
#include "EdiusFrame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {
std::atomic<int> g_liveFrames{0};
}

HostVideoFrame* HostVideoFrame::Create(const Layout& layout, std::uint8_t fill) { return new HostVideoFrame(layout, fill); }

HostVideoFrame::HostVideoFrame(const Layout& layout, std::uint8_t fill)
    : HostCom(IID_IUnknown, g_liveFrames),
      layout_(layout),
      rowBytes_(layout.width * (layout.bits == 10 ? 4 : 2) + layout.rowPadding),
      alphaRowBytes_(layout.alpha ? layout.width * 2 + layout.alphaRowPadding : 0),
      pixels_(static_cast<std::size_t>(rowBytes_) * layout.height, fill),
      alpha_(static_cast<std::size_t>(alphaRowBytes_) * layout.height, fill) {}

int HostVideoFrame::LiveFrames() { return g_liveFrames.load(); }

std::uint16_t HostVideoFrame::Sample(int y, int k, int i) const {
    const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * rowBytes_;
    // At 8 bits, sample i of pair k is byte 4k+i. At 10 bits it is the 16-bit word at byte
    // 2(4k+i), copied in native byte order, so k 3, i 2 is at byte 28.
    if (layout_.bits != 10) return row[4 * k + i];
    std::uint16_t v;
    std::memcpy(&v, row + 2 * (4 * k + i), 2);
    return v;
}

void HostVideoFrame::SetSample(int y, int k, int i, std::uint16_t v) {
    std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * rowBytes_;
    if (layout_.bits != 10)
        row[4 * k + i] = static_cast<std::uint8_t>(v);
    else
        std::memcpy(row + 2 * (4 * k + i), &v, 2);
}

std::uint16_t HostVideoFrame::Alpha(int y, int x) const {
    std::uint16_t v;
    std::memcpy(&v, alpha_.data() + static_cast<std::size_t>(y) * alphaRowBytes_ + 2 * x, 2);
    return v;
}

void HostVideoFrame::SetAlpha(int y, int x, std::uint16_t v) {
    std::memcpy(alpha_.data() + static_cast<std::size_t>(y) * alphaRowBytes_ + 2 * x, &v, 2);
}

namespace {
std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
}  // namespace

void RgbPairToYuyv(Rgb8 p0, Rgb8 p1, std::uint8_t out[4]) {
    auto luma = [](Rgb8 p) { return kr * p.r + kg * p.g + kb * p.b; };
    const double y0 = luma(p0), y1 = luma(p1);
    const double b = (p0.b + p1.b) / 2.0, r = (p0.r + p1.r) / 2.0, y = (y0 + y1) / 2.0;
    // Worked: a white pair has luma 255, so Y is 16+219 = 235, and both chroma differences are 0,
    // which gives 128. A black pair gives 16 and 128.
    out[0] = Clamp8(16 + y0 * 219 / 255);
    out[1] = Clamp8(128 + (b - y) / (2 * (1 - kb)) * 224 / 255);
    out[2] = Clamp8(16 + y1 * 219 / 255);
    out[3] = Clamp8(128 + (r - y) / (2 * (1 - kr)) * 224 / 255);
}

void YuyvToRgbPair(const std::uint8_t in[4], Rgb8& p0, Rgb8& p1) {
    const double u = (in[1] - 128) * 255.0 / 224, v = (in[3] - 128) * 255.0 / 224;
    auto rgb = [&](int ys) {
        const double y = (ys - 16) * 255.0 / 219;
        const double r = y + 2 * (1 - kr) * v, b = y + 2 * (1 - kb) * u;
        const double g = (y - kr * r - kb * b) / kg;
        return Rgb8{Clamp8(r), Clamp8(g), Clamp8(b)};
    };
    p0 = rgb(in[0]);
    p1 = rgb(in[2]);
}
