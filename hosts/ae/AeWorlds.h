// Worlds of the in-process host: pixels it owns, with row padding and a layer
// origin, in the depths the effects handle and in formats they turn away; and
// the services that work on them (pixel format, world copy through the
// utility callbacks and through the world transform suite), with fault injection.
#pragma once
#include "AeHost.h"

#include <cstdint>
#include <vector>

class AeWorld {
public:
    enum class Format { Argb32, Argb64, Argb128, Bgra32 };

    // `pad` extra bytes end every row; `origin` is the top-left pixel's layer position.
    AeWorld(Format format, A_long width, A_long height, A_long pad = 0, PF_Point origin = {0, 0});
    AeWorld(const AeWorld&) = delete;
    AeWorld& operator=(const AeWorld&) = delete;

    PF_EffectWorld& World() { return world_; }
    Format GetFormat() const { return format_; }
    A_long BytesPerPixel() const;

    // Pixel (x, y) counted from the world's top-left pixel.
    PF_Pixel& P8(A_long x, A_long y);
    PF_Pixel16& P16(A_long x, A_long y);
    PF_PixelFloat& PFloat(A_long x, A_long y);
    // The padding bytes after row y (a test checks nobody wrote them).
    uint8_t* Padding(A_long y);

private:
    Format format_;
    std::vector<uint8_t> bytes_;
    PF_EffectWorld world_{};
};

// Installs "PF World Suite" 2, "PF World Transform Suite" 1 and the utility
// callbacks' world copy into `host` for its lifetime (one at a time).
class AeWorldServices {
public:
    explicit AeWorldServices(AeHost& host);
    ~AeWorldServices();
    AeWorldServices(const AeWorldServices&) = delete;
    AeWorldServices& operator=(const AeWorldServices&) = delete;

    // Every copy from now on fails with `code` (0 = copies work again).
    void FailUtilsCopy(PF_Err code) { utils_copy_error_ = code; }
    void FailTransformCopy(PF_Err code) { transform_copy_error_ = code; }
    int UtilsCopies() const { return utils_copies_; }
    int TransformCopies() const { return transform_copies_; }

private:
    friend struct AeWorldCallbacks;
    static PF_Err Copy(PF_EffectWorld* src, PF_EffectWorld* dst);

    AeHost& host_;
    PF_WorldSuite2 world_suite_{};
    PF_WorldTransformSuite1 transform_suite_{};
    PF_Err utils_copy_error_ = 0, transform_copy_error_ = 0;
    int utils_copies_ = 0, transform_copies_ = 0;
    AeWorldServices* previous_;
};
