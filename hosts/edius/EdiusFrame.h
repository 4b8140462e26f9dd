// Video frames of the EDIUS host: 4:2:2 rows (8-bit samples Y0 U Y1 V, or 10-bit
// samples in 16-bit words), optionally padded, and an optional alpha plane of
// 16-bit samples with its own row length. Frames own their memory.
#pragma once
#include "HostCom.h"
#include "cts_interfaces.h"

#include <atomic>
#include <cstdint>
#include <vector>

class HostVideoFrame final : public HostCom<ICtsVideoFrame> {
public:
    struct Layout {
        int width = 0;   // pixels, even
        int height = 0;
        int bits = 8;    // sample depth: 8 or 10
        int rowPadding = 0;    // bytes after each row
        bool alpha = false;
        int alphaRowPadding = 0;  // bytes after each alpha row
    };

    // A new frame with a count of 1, every byte set to `fill`.
    static HostVideoFrame* Create(const Layout& layout, std::uint8_t fill = 0);

    HRESULT Reserved3() override { return E_NOTIMPL; }
    std::int32_t GetBitsPerPixel() override { return layout_.bits == 10 ? 32 : 16; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT Reserved11() override { return E_NOTIMPL; }
    HRESULT Reserved12() override { return E_NOTIMPL; }
    HRESULT Reserved13() override { return E_NOTIMPL; }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    std::int32_t GetRowBytes() override { return rowBytes_; }
    std::int32_t GetAlphaRowBytes() override { return alphaRowBytes_; }
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    void* GetPixelBase() override { return pixels_.data(); }
    void* GetAlphaBase() override { return layout_.alpha ? alpha_.data() : nullptr; }

    const Layout& layout() const { return layout_; }
    int width() const { return layout_.width; }
    int height() const { return layout_.height; }
    int BytesPerPixel() const { return layout_.bits == 10 ? 4 : 2; }

    // Sample i (0..3 = Y0 U Y1 V) of pixel pair k of row y, and its alpha sample.
    std::uint16_t Sample(int y, int k, int i) const;
    void SetSample(int y, int k, int i, std::uint16_t v);
    std::uint16_t Alpha(int y, int x) const;
    void SetAlpha(int y, int x, std::uint16_t v);

    std::uint8_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * rowBytes_; }
    std::uint8_t* AlphaRow(int y) { return alpha_.data() + static_cast<std::size_t>(y) * alphaRowBytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return pixels_; }
    const std::vector<std::uint8_t>& AlphaBytes() const { return alpha_; }

    static int LiveFrames();

private:
    explicit HostVideoFrame(const Layout& layout, std::uint8_t fill);
    Layout layout_;
    std::int32_t rowBytes_, alphaRowBytes_;
    std::vector<std::uint8_t> pixels_, alpha_;
};

// The host's own conversions between 8-bit R, G, B and studio-range 4:2:2 (BT.709,
// rounded, chroma of a pair averaged): how the front end turns pictures into frames.
struct Rgb8 {
    std::uint8_t r, g, b;
};
void RgbPairToYuyv(Rgb8 p0, Rgb8 p1, std::uint8_t out[4]);
void YuyvToRgbPair(const std::uint8_t in[4], Rgb8& p0, Rgb8& p1);
