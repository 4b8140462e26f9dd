/*
 * Turns the masks into output a test can check: JSON text of each mask's name, mode, inversion and
 * keyframes, and drawings into an RGBA buffer. Each drawing takes a mask's outline at a given time
 * from OutlineAt.
 */
#include "AeMaskExport.h"

#include "AeRaster.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Takes the last keyframe at or before t, comparing value/scale fractions by cross-multiplying in
// 64 bits; before the first key, the first key is used. For example, with keys at 1/2 and 3/2 and
// t = 3/4, 1·4 ≤ 3·2 holds but 3·4 ≤ 3·2 fails, so the first key is chosen. The keys must be in
// time order.
const AeEffectServices::Outline& OutlineAt(const AeEffectServices::Mask& m, const A_Time& t) {
    if (m.keys.empty()) return m.value;
    const AeEffectServices::Keyframe* at = &m.keys.front();
    for (const auto& k : m.keys)
        if (int64_t{k.time.value} * t.scale <= int64_t{t.value} * k.time.scale) at = &k;
    return at->outline;
}

}  // namespace

std::string MasksAsJson(const AeEffectServices& services) {
    std::string j = "{\"masks\":[";
    bool firstMask = true;
    for (const auto& m : services.Masks()) {
        j += firstMask ? "\n  " : ",\n  ";
        firstMask = false;
        // Any mode other than none and add is written as "other". Only keyframes are written, so a
        // mask without keyframes gets an empty list.
        j += "{\"name\":" + Quoted(m->name) + ",\"mode\":\"" +
             (m->mode == AEGP_MaskMode_NONE ? "none" : m->mode == AEGP_MaskMode_ADD ? "add" : "other") +
             "\",\"inverted\":" + (m->invert ? "true" : "false") + ",\"keyframes\":[";
        bool firstKey = true;
        for (const auto& k : m->keys) {
            j += firstKey ? "\n    " : ",\n    ";
            firstKey = false;
            j += "{\"time\":" + std::to_string(k.time.value) + ",\"scale\":" + std::to_string(k.time.scale) +
                 ",\"closed\":" + (k.outline.open ? "false" : "true") + ",\"vertices\":[";
            for (size_t i = 0; i < k.outline.vertices.size(); ++i)
                j += (i ? ",[" : "[") + Number(k.outline.vertices[i].x) + "," + Number(k.outline.vertices[i].y) + "]";
            j += "]}";
        }
        j += "]}";
    }
    return j + "\n]}\n";
}

void DrawMaskOutlines(const AeEffectServices& services, const A_Time& time, std::vector<uint8_t>& rgba, int width,
                      int height, double pen) {
    // A non-positive size, or a buffer smaller than width × height × 4 bytes, leaves the pixels
    // untouched.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return;
    static const uint8_t kSheet[4] = {255, 220, 0, 255}, kObject[4] = {255, 0, 200, 255};
    RgbaCanvas canvas{rgba, width, height};
    for (const auto& m : services.Masks()) {
        const auto& v = OutlineAt(*m, time).vertices;
        const uint8_t* c = m->mode == AEGP_MaskMode_NONE ? kSheet : kObject;
        // The last vertex always joins the first, whatever the open flag; an outline with fewer
        // than two vertices draws nothing.
        for (size_t i = 0; v.size() > 1 && i < v.size(); ++i) {
            const AEGP_MaskVertex& a = v[i];
            const AEGP_MaskVertex& b = v[(i + 1) % v.size()];
            canvas.StrokeSegment(a.x, a.y, b.x, b.y, pen, c);
        }
    }
}

void FillMaskCoverage(const AeEffectServices& services, const A_Time& time, std::vector<uint8_t>& rgba, int width,
                      int height) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return;
    RgbaCanvas canvas{rgba, width, height};
    bool added = false;
    for (const auto& m : services.Masks())
        added |= m->mode == AEGP_MaskMode_ADD && OutlineAt(*m, time).vertices.size() >= 3;
    // Only alpha is written. If some add mask has at least three vertices at this time, the frame
    // starts transparent and each add mask is filled opaque; otherwise the whole frame is opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = added ? 0 : 255;
    for (const auto& m : services.Masks()) {
        if (m->mode != AEGP_MaskMode_ADD) continue;
        std::vector<double> xs, ys;
        for (const AEGP_MaskVertex& v : OutlineAt(*m, time).vertices) xs.push_back(v.x), ys.push_back(v.y);
        canvas.FillPolygonAlpha(xs, ys, 255);
    }
}
