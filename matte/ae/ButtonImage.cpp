/*
 * Builds the Make Mask button bitmaps at compile time, in the layout ButtonImage.h describes: a
 * width and height byte, then grey RGB pixels. MakeButton paints the frame and face through Put,
 * then stamps the label glyph by glyph from kFont (looked up with Find), starting at an x that
 * LabelWidth centres. The static_asserts check the header, the byte count and that the label fits
 * with a margin. The normal and pressed images differ only in their outline and face greys.
 */
#include "ButtonImage.h"

#include <array>

namespace qn_mortavine {
namespace {

// A 5 x 7 pixel font of the label's letters, one string of rows per glyph.
struct Glyph {
    char c;
    const char* rows[7];
};
constexpr Glyph kFont[] = {
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
};
constexpr char kLabel[] = "Click to Make Mask";
constexpr int kGlyphW = 5, kGlyphH = 7, kSpaceW = 3, kGap = 1;

constexpr const Glyph* Find(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

constexpr int LabelWidth() {
    int w = 0;
    // Each character adds its glyph or space width, plus a gap only when another character
    // follows. "Click to Make Mask" has 15 letters and 3 spaces, so it is 15×5 + 3×3 + 17×1 = 101
    // pixels wide.
    for (const char* p = kLabel; *p; ++p) w += (*p == ' ' ? kSpaceW : kGlyphW) + (p[1] ? kGap : 0);
    return w;
}

using Image = ButtonImage;

constexpr void Put(Image& img, int x, int y, uint8_t grey) {
    // The offset skips the 2 header bytes, then counts 3 bytes per pixel row by row. Nothing is
    // bounds-checked, so x and y must lie inside the button.
    const std::size_t at = 2 + (static_cast<std::size_t>(y) * kButtonWidth + x) * 3;
    img[at] = img[at + 1] = img[at + 2] = grey;
}

// Grey only: an outline with cut corners, a face (shaded top to bottom when
// not pressed, flat when pressed) and the white label centred on it.
constexpr Image MakeButton(bool pressed) {
    Image img{};
    img[0] = kButtonWidth;
    img[1] = kButtonHeight;
    constexpr uint8_t kBackground = 200;
    const uint8_t outline = pressed ? 16 : 72;
    for (int y = 0; y < kButtonHeight; ++y)
        for (int x = 0; x < kButtonWidth; ++x) {
            const bool edgeX = x == 0 || x == kButtonWidth - 1, edgeY = y == 0 || y == kButtonHeight - 1;
            // The unpressed face runs linearly from 232 on the top row to 152 on the bottom row.
            // With integer division, y = 10 gives 232 − 800/19 = 232 − 42 = 190.
            const uint8_t face = pressed ? 136 : static_cast<uint8_t>(232 - (232 - 152) * y / (kButtonHeight - 1));
            // Corner pixels take the background grey, which makes the cut corners.
            Put(img, x, y, edgeX && edgeY ? kBackground : (edgeX || edgeY ? outline : face));
        }
    // (115 − 101) / 2 = 7, and y0 = (20 − 7) / 2 = 6.
    int x0 = (kButtonWidth - LabelWidth()) / 2;
    const int y0 = (kButtonHeight - kGlyphH) / 2;
    for (const char* p = kLabel; *p; ++p) {
        if (const Glyph* g = Find(*p)) {
            for (int gy = 0; gy < kGlyphH; ++gy)
                for (int gx = 0; gx < kGlyphW; ++gx)
                    if (g->rows[gy][gx] == '#') Put(img, x0 + gx, y0 + gy, 255);
            x0 += kGlyphW + kGap;
        } else {
            // Characters with no glyph, here only spaces, advance by the space width and draw
            // nothing.
            x0 += kSpaceW + kGap;
        }
    }
    return img;
}

static_assert(MakeButton(false)[0] == 115 && MakeButton(false)[1] == 20 && kButtonImageBytes == 6902);
static_assert(LabelWidth() <= kButtonWidth - 4);

}  // namespace

// Constant data of the plug-in, computed when it is compiled.
constinit const ButtonImage kButton0Normal = MakeButton(false);
constinit const ButtonImage kButton0Pressed = MakeButton(true);
constinit const ButtonImage kButton1Normal = MakeButton(false);
constinit const ButtonImage kButton1Pressed = MakeButton(true);
}  // namespace qn_mortavine
