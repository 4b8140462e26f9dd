#include "KeyColor.h"

#include <algorithm>
#include <cstdlib>

KeyClass ClassifyKeyColor(int32_t r, int32_t g, int32_t b) {
    // Example: r=50, g=200, b=100 gives green with (200-100)*65536/200 = 32768, i.e. one half.
    if (r < g && b < g) return {kKeyGreen, (g - std::max(r, b)) * 65536 / g};
    if (r < b && g < b) return {kKeyBlue, (b - std::max(r, g)) * 65536 / b};
    // A green-blue tie lands here; r=10, g=b=200 gives red with (10-200)*65536/10 = -1245184, and
    // the r==0 guard covers an all-zero colour.
    return {kKeyRed, r == 0 ? 0 : (r - std::max(g, b)) * 65536 / r};
}

void WriteKeyColorAlpha(uint8_t* origin, int32_t rowBytes, int32_t width, int32_t height, PixelLayout layout,
                        uint8_t keyR, uint8_t keyG, uint8_t keyB) {
    const KeyClass key = ClassifyKeyColor(keyR, keyG, keyB);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = origin + static_cast<ptrdiff_t>(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            uint8_t alpha = 255;
            if (key.strength != 0) {
                const KeyClass c = ClassifyKeyColor(p[layout.r], p[layout.g], p[layout.b]);
                if (c.strength != 0 && c.channel == key.channel && (c.strength < 0) == (key.strength < 0)) {
                    // 64-bit: two negative red strengths can differ by more than 2^31 / 255.
                    const int64_t v = std::llabs(int64_t{key.strength} - c.strength) * 255 / std::llabs(key.strength);
                    // An exact match gives 0, raised to 1, so the written alpha never falls below
                    // 1.
                    alpha = static_cast<uint8_t>(std::clamp<int64_t>(v, 1, 255));
                }
            }
            p[layout.a] = alpha;
        }
    }
}
