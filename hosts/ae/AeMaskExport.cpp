#include "AeMaskExport.h"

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

const AeEffectServices::Outline& OutlineAt(const AeEffectServices::Mask& m, const A_Time& t) {
    if (m.keys.empty()) return m.value;
    const AeEffectServices::Keyframe* at = &m.keys.front();
    for (const auto& k : m.keys)
        if (int64_t{k.time.value} * t.scale <= int64_t{t.value} * k.time.scale) at = &k;
    return at->outline;
}

void Plot(std::vector<uint8_t>& rgba, int w, int h, int x, int y, const uint8_t c[4]) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    for (int k = 0; k < 4; ++k) p[k] = c[k];
}

// A line of whole pixels from (x0, y0) to (x1, y1).
void Line(std::vector<uint8_t>& rgba, int w, int h, double fx0, double fy0, double fx1, double fy1,
          const uint8_t c[4]) {
    int x0 = static_cast<int>(std::lround(fx0)), y0 = static_cast<int>(std::lround(fy0));
    const int x1 = static_cast<int>(std::lround(fx1)), y1 = static_cast<int>(std::lround(fy1));
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        Plot(rgba, w, h, x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}
}  // namespace

std::string MasksAsJson(const AeEffectServices& services) {
    std::string j = "{\"masks\":[";
    bool firstMask = true;
    for (const auto& m : services.Masks()) {
        j += firstMask ? "\n  " : ",\n  ";
        firstMask = false;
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
                      int height) {
    if (rgba.size() < static_cast<size_t>(width) * height * 4) return;
    static const uint8_t kSheet[4] = {255, 220, 0, 255}, kObject[4] = {255, 0, 200, 255};
    for (const auto& m : services.Masks()) {
        const auto& v = OutlineAt(*m, time).vertices;
        const uint8_t* c = m->mode == AEGP_MaskMode_NONE ? kSheet : kObject;
        for (size_t i = 0; i + 1 < v.size() + 1 && v.size() > 1; ++i) {
            const AEGP_MaskVertex& a = v[i];
            const AEGP_MaskVertex& b = v[(i + 1) % v.size()];
            Line(rgba, width, height, a.x, a.y, b.x, b.y, c);
        }
    }
}
