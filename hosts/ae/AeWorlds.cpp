/*
 * Provides pixel buffers the host owns and the world services that read and copy them. Each
 * AeWorld fills in a PF_EffectWorld over its own bytes and stores itself in platform_ref. The
 * pixel-format callback and the copy use that pointer to learn the true format, and judge other
 * worlds by the deep flag alone. AeWorldServices installs the suites and the utilities' copy into
 * the host, and its static callbacks reach it through a thread-local pointer that construction
 * sets and destruction restores. Each copy call is counted, then fails with an injected code if
 * one is set, and otherwise does the clipped row copy.
 */
#include "AeWorlds.h"

#include <algorithm>
#include <cstring>

namespace {
// Holds the newest live AeWorldServices on this thread; while it is null, both copy callbacks fail
// with a bad parameter.
thread_local AeWorldServices* g_services = nullptr;

PF_PixelFormat ToPixelFormat(AeWorld::Format f) {
    switch (f) {
    case AeWorld::Format::Argb32: return PF_PixelFormat_ARGB32;
    case AeWorld::Format::Argb64: return PF_PixelFormat_ARGB64;
    case AeWorld::Format::Argb128: return PF_PixelFormat_ARGB128;
    case AeWorld::Format::Bgra32: return PF_PixelFormat_BGRA32;
    }
    // Reached only for a value outside the enumeration.
    return PF_PixelFormat_INVALID;
}

// Worlds this host did not make say their depth only through the deep flag.
A_long BytesPerPixelOf(const PF_EffectWorld& w) {
    // When set, platform_ref must point at an AeWorld; Argb128 and Bgra32 worlds are known only
    // this way.
    if (w.platform_ref) return static_cast<const AeWorld*>(w.platform_ref)->BytesPerPixel();
    return (w.world_flags & PF_WorldFlag_DEEP) ? 8 : 4;
}
}  // namespace

AeWorld::AeWorld(Format format, A_long width, A_long height, A_long pad, PF_Point origin) : format_(format) {
    // A row holds width pixels followed by `pad` bytes, so a 10-pixel Argb32 row with pad 3 is 43
    // bytes. rowbytes therefore need not be a multiple of the pixel size.
    const A_long row = width * BytesPerPixel() + pad;
    bytes_.assign(static_cast<size_t>(row) * static_cast<size_t>(height) + 1, 0);
    // Only the 16-bit format sets the deep flag; the float format sets none.
    world_.world_flags = format == Format::Argb64 ? PF_WorldFlag_DEEP : 0;
    world_.data = bytes_.data();
    world_.rowbytes = row;
    world_.width = width;
    world_.height = height;
    world_.origin = origin;
    world_.extent_hint = {0, 0, width, height};
    // The world points back at this object, which cannot be copied, so the pointer holds for the
    // world's life.
    world_.platform_ref = this;
}

A_long AeWorld::BytesPerPixel() const {
    switch (format_) {
    case Format::Argb64: return 8;
    case Format::Argb128: return 16;
    default: return 4;
    }
}

// x and y must lie inside the world and the accessor must match its format. Offsets go through
// rowbytes, so row padding is stepped over.
PF_Pixel& AeWorld::P8(A_long x, A_long y) {
    return *reinterpret_cast<PF_Pixel*>(bytes_.data() + y * world_.rowbytes + x * 4);
}
PF_Pixel16& AeWorld::P16(A_long x, A_long y) {
    return *reinterpret_cast<PF_Pixel16*>(bytes_.data() + y * world_.rowbytes + x * 8);
}
PF_PixelFloat& AeWorld::PFloat(A_long x, A_long y) {
    return *reinterpret_cast<PF_PixelFloat*>(bytes_.data() + y * world_.rowbytes + x * 16);
}
// Points just after the last pixel of row y; the padding is `pad` bytes long.
uint8_t* AeWorld::Padding(A_long y) { return bytes_.data() + y * world_.rowbytes + world_.width * BytesPerPixel(); }

struct AeWorldCallbacks {
    static PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
        if (!world || !format) return PF_Err_BAD_CALLBACK_PARAM;
        // An AeWorld reports its exact format; any other world is ARGB64 when deep and ARGB32
        // otherwise.
        if (world->platform_ref)
            *format = ToPixelFormat(static_cast<const AeWorld*>(world->platform_ref)->GetFormat());
        else
            *format = (world->world_flags & PF_WorldFlag_DEEP) ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB32;
        return PF_Err_NONE;
    }
    // The rectangles are ignored, and the whole source is copied from the top-left corner.
    static PF_Err UtilsCopy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect*, const PF_Rect*) {
        if (!g_services) return PF_Err_BAD_CALLBACK_PARAM;
        // The count rises before the fault test, so failed copies are counted too.
        ++g_services->utils_copies_;
        if (g_services->utils_copy_error_) return g_services->utils_copy_error_;
        return AeWorldServices::Copy(src, dst);
    }
    static PF_Err TransformCopy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect*,
                                const PF_Rect*) {
        if (!g_services) return PF_Err_BAD_CALLBACK_PARAM;
        // Counted and failed in the same way as the utilities' copy.
        ++g_services->transform_copies_;
        if (g_services->transform_copy_error_) return g_services->transform_copy_error_;
        return AeWorldServices::Copy(src, dst);
    }
};

// The copy of the whole source into the destination from its top-left pixel,
// clipped to the smaller of the two; both must have the same depth.
PF_Err AeWorldServices::Copy(PF_EffectWorld* src, PF_EffectWorld* dst) {
    if (!src || !dst || !src->data || !dst->data) return PF_Err_BAD_CALLBACK_PARAM;
    const A_long bpp = BytesPerPixelOf(*src);
    // Depths must match, because bytes are copied as they are and nothing is converted.
    if (bpp != BytesPerPixelOf(*dst)) return PF_Err_BAD_CALLBACK_PARAM;
    // Copying a 10x8 world into a 6x12 one copies 6 pixels of each of the first 8 rows, each row
    // at its own world's rowbytes.
    const A_long w = std::min(src->width, dst->width), h = std::min(src->height, dst->height);
    for (A_long y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(dst->data) + y * dst->rowbytes,
                    static_cast<const uint8_t*>(src->data) + y * src->rowbytes, static_cast<size_t>(w * bpp));
    return PF_Err_NONE;
}

// The host's suite table then points at members of this object, so the object must outlive every
// command that uses them.
AeWorldServices::AeWorldServices(AeHost& host) : host_(host), previous_(g_services) {
    world_suite_.PF_GetPixelFormat = &AeWorldCallbacks::GetPixelFormat;
    transform_suite_.copy = &AeWorldCallbacks::TransformCopy;
    host_.AddSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &world_suite_);
    host_.AddSuite(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, &transform_suite_);
    host_.InData().utils->copy = &AeWorldCallbacks::UtilsCopy;
    g_services = this;
}

AeWorldServices::~AeWorldServices() {
    host_.RemoveSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
    host_.RemoveSuite(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    if (host_.InData().utils) host_.InData().utils->copy = nullptr;
    // The previous instance is restored only while this one is still current.
    if (g_services == this) g_services = previous_;
}
