// overview: one picture of keyed results a person can open.
//   overview --out FILE [--height H] --case LABEL SOURCE RESULT [--case ...]
// One row a case: its label, the source, the result over a checkerboard and
// the result's matte (alpha as grey), side by side, each scaled to H pixels high.
// A result with no transparency anywhere has no matte to show: its matte
// column says so instead of showing a white box.
#include "PngImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// One --case triple, kept in command-line order; row i of the drawing takes its label from
// cases[i].
struct Case {
    std::string label, source, result;
};

// A 5 x 7 pixel font: upper case, digits and a few signs (lower case is shown as upper).
const char* Glyph(char c) {
    // Each pattern has 35 characters, seven rows of five read left to right, so column gx of row
    // gy is at gy * 5 + gx and '1' marks a lit pixel.
    static const struct { char c; const char* rows; } font[] = {
        {'A', "01110100011000111111100011000110001"}, {'B', "11110100011000111110100011000111110"},
        {'C', "01110100011000010000100001000101110"}, {'D', "11100100101000110001100011001011100"},
        {'E', "11111100001000011110100001000011111"}, {'F', "11111100001000011110100001000010000"},
        {'G', "01110100011000010111100011000101111"}, {'H', "10001100011000111111100011000110001"},
        {'I', "01110001000010000100001000010001110"}, {'J', "00111000100001000010000101001001100"},
        {'K', "10001100101010011000101001001010001"}, {'L', "10000100001000010000100001000011111"},
        {'M', "10001110111010110101100011000110001"}, {'N', "10001100011100110101100111000110001"},
        {'O', "01110100011000110001100011000101110"}, {'P', "11110100011000111110100001000010000"},
        {'Q', "01110100011000110001101011001001101"}, {'R', "11110100011000111110101001001010001"},
        {'S', "01111100001000001110000010000111110"}, {'T', "11111001000010000100001000010000100"},
        {'U', "10001100011000110001100011000101110"}, {'V', "10001100011000110001100010101000100"},
        {'W', "10001100011000110101101011010101010"}, {'X', "10001100010101000100010101000110001"},
        {'Y', "10001100010101000100001000010000100"}, {'Z', "11111000010001000100010001000011111"},
        {'0', "01110100011001110101110011000101110"}, {'1', "00100011000010000100001000010001110"},
        {'2', "01110100010000100010001000100011111"}, {'3', "11111000100010000010000011000101110"},
        {'4', "00010001100101010010111110001000010"}, {'5', "11111100001111000001000011000101110"},
        {'6', "00110010001000011110100011000101110"}, {'7', "11111000010001000100010000100001000"},
        {'8', "01110100011000101110100011000101110"}, {'9', "01110100011000101111000010001001100"},
        {'-', "00000000000000011111000000000000000"}, {'.', "00000000000000000000000000110001100"},
        {'/', "00000000010001000100010001000000000"}, {'_', "00000000000000000000000000000011111"},
        {'(', "00010001000100001000010000010000010"}, {')', "01000001000001000010000100010001000"},
        {',', "00000000000000000000001100010001000"}, {'+', "00000001000010011111001000010000000"},
    };
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& g : font)
        if (g.c == c) return g.rows;
    // A sign not in the table draws nothing, but Text still advances past it, so it shows as a
    // space.
    return nullptr;
}

// An RGB drawing surface, 3 bytes a pixel, every byte starting at 40 so the background is a dark
// grey; Set drops pixels outside it, so text or pictures running past an edge are clipped.
struct Canvas {
    int w, h;
    std::vector<uint8_t> rgb;
    Canvas(int w_, int h_) : w(w_), h(h_), rgb(static_cast<std::size_t>(w_) * h_ * 3, 40) {}
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    }
    // Each lit font pixel becomes a scale × scale block, and the 6 × scale advance leaves one
    // blank column between letters, so at scale 2 a letter takes 12 pixels across and 14 down.
    void Text(int x, int y, const std::string& s, int scale) {
        for (char c : s) {
            if (const char* rows = Glyph(c))
                for (int gy = 0; gy < 7; ++gy)
                    for (int gx = 0; gx < 5; ++gx)
                        if (rows[gy * 5 + gx] == '1')
                            for (int sy = 0; sy < scale; ++sy)
                                for (int sx = 0; sx < scale; ++sx) Set(x + gx * scale + sx, y + gy * scale + sy, 235, 235, 235);
            x += 6 * scale;
        }
    }
};

// Only Matte changes the output: Source and OverChecker both composite over the checkerboard, so
// an opaque source looks unchanged.
enum class Show { Source, OverChecker, Matte };

// Draws `img` at (x0, y0) scaled to tw x th by averaging the source pixels under each target pixel.
void Draw(Canvas& c, const PngImage& img, int x0, int y0, int tw, int th, Show show) {
    const double max = img.Max();
    for (int ty = 0; ty < th; ++ty) {
        // Target row ty covers source rows sy0 up to sy1: 720 source rows into 180 gives rows 0 to
        // 3 for ty 0. When enlarging, say 90 rows into 180, sy1 is raised to sy0 + 1, so every
        // target pixel samples at least one source pixel.
        const int sy0 = ty * img.height / th, sy1 = std::max(sy0 + 1, (ty + 1) * img.height / th);
        for (int tx = 0; tx < tw; ++tx) {
            const int sx0 = tx * img.width / tw, sx1 = std::max(sx0 + 1, (tx + 1) * img.width / tw);
            // Premultiplied average, so that transparent pixels add no colour.
            double r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++n) {
                    const uint16_t* p = img.At(sx, sy);
                    // Values are normalised to 0..1 by the image's Max, so 8-bit and 16-bit
                    // pictures give the same result.
                    const double al = p[3] / max;
                    r += p[0] / max * al, g += p[1] / max * al, b += p[2] / max * al, a += al;
                }
            // n counts the pixels in the box and is at least 1, since sy1 > sy0 and sx1 > sx0.
            r /= n, g /= n, b /= n, a /= n;
            // The squares are 8 × 8 target pixels in two greys, counted from each picture's own
            // corner.
            const double checker = ((tx / 8 + ty / 8) % 2) ? 0.8 : 0.55;
            // The matte in grey, or the colour over the checkerboard.
            double R = a, G = a, B = a;
            if (show != Show::Matte)
                R = r + checker * (1 - a), G = g + checker * (1 - a), B = b + checker * (1 - a);
            // Clamps, then rounds to the nearest byte, so 0.5 becomes 128.
            auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
            c.Set(x0 + tx, y0 + ty, byte(R), byte(G), byte(B));
        }
    }
}

// True when every alpha value equals the full value for the image's depth; one lower alpha makes
// the matte worth drawing. An image with no pixels counts as opaque.
bool Opaque(const PngImage& img) {
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != img.Max()) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    int height = 180;
    std::vector<Case> cases;
    // Options may come in any order, and an option missing its values falls through to the
    // unknown-option error. Usage errors exit with 2; read and write failures exit with 1.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << "Usage: overview --out FILE [--height H] --case LABEL SOURCE RESULT [--case ...]\n";
            return 0;
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--height" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which the range check then refuses.
            height = std::atoi(argv[++i]);
            if (height < 16 || height > 2000) {
                std::cerr << "overview: --height takes 16 to 2000\n";
                return 2;
            }
        } else if (a == "--case" && i + 3 < argc) {
            // The three values are the label, the source path and the result path, in that order.
            cases.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
            i += 3;
        } else {
            std::cerr << "overview: unknown or incomplete option '" << a << "' (--help shows the options)\n";
            return 2;
        }
    }
    if (out.empty() || cases.empty()) {
        std::cerr << "overview: --out and at least one --case are required\n";
        return 2;
    }
    struct Row {
        PngImage source, result;
        int sourceWidth, resultWidth;  // each at its own shape, `height` high
    };
    std::vector<Row> rows;
    int widest = 0;
    for (const Case& c : cases) {
        Row r;
        std::string error;
        // Because of short-circuiting, a failing source stops the result from being read, and
        // `error` names whichever file failed.
        if (!ReadPng(c.source, r.source, &error) || !ReadPng(c.result, r.result, &error)) {
            std::cerr << "overview: " << error << "\n";
            return 1;
        }
        // This is the width that keeps the aspect ratio at `height` rows, rounded down: 1920 ×
        // 1080 at 180 gives 320. The max(1, …) keeps very thin pictures at least a pixel wide and
        // guards a zero height.
        r.sourceWidth = std::max(1, r.source.width * height / std::max(r.source.height, 1));
        r.resultWidth = std::max(1, r.result.width * height / std::max(r.result.height, 1));
        // Each column is made as wide as the widest picture in any row, so the columns line up
        // across rows.
        widest = std::max({widest, r.sourceWidth, r.resultWidth});
        rows.push_back(std::move(r));
    }
    // Text at scale 2 is 14 pixels high, with pad above and below it, so the title band and each
    // row's label band are 30 pixels.
    const int pad = 8, labelH = 7 * 2 + 2 * pad, titleH = 7 * 2 + 2 * pad;
    // With widest 320, height 180 and two cases, W = 8 + 3 × 328 = 992 and H = 30 + 2 × (30 + 180
    // + 8) = 466.
    const int W = pad + 3 * (widest + pad), H = titleH + static_cast<int>(rows.size()) * (labelH + height + pad);
    Canvas canvas(W, H);
    canvas.Text(pad, pad, "source", 2);
    canvas.Text(pad + widest + pad, pad, "result over a checkerboard", 2);
    canvas.Text(pad + 2 * (widest + pad), pad, "matte", 2);
    int y = titleH;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        canvas.Text(pad, y + pad, cases[i].label, 2);
        y += labelH;
        Draw(canvas, rows[i].source, pad, y, rows[i].sourceWidth, height, Show::Source);
        Draw(canvas, rows[i].result, pad + widest + pad, y, rows[i].resultWidth, height, Show::OverChecker);
        // The notice sits at mid height: height / 2 minus half the 14-pixel text.
        if (Opaque(rows[i].result))
            canvas.Text(pad + 2 * (widest + pad) + pad, y + height / 2 - 7, "opaque - no matte", 2);
        else
            Draw(canvas, rows[i].result, pad + 2 * (widest + pad), y, rows[i].resultWidth, height, Show::Matte);
        y += height + pad;
    }
    // The canvas is copied into an 8-bit PngImage with alpha 255 everywhere, in the form WritePng
    // writes.
    PngImage img;
    img.width = W;
    img.height = H;
    img.depth = 8;
    img.rgba.resize(static_cast<std::size_t>(W) * H * 4);
    for (std::size_t p = 0; p < static_cast<std::size_t>(W) * H; ++p) {
        img.rgba[p * 4] = canvas.rgb[p * 3], img.rgba[p * 4 + 1] = canvas.rgb[p * 3 + 1];
        img.rgba[p * 4 + 2] = canvas.rgb[p * 3 + 2], img.rgba[p * 4 + 3] = 255;
    }
    std::string error;
    if (!WritePng(out, img, &error)) {
        std::cerr << "overview: " << error << "\n";
        return 1;
    }
    std::cout << "overview: " << out << " (" << rows.size() << " cases)\n";
    return 0;
}
