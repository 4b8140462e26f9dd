// testframes: writes the project's sample green- and blue-screen pictures as PNG.
//   testframes --out DIR [--width W] [--height H] [--frames N]
// DIR/green.png and DIR/blue.png (8 bits, no alpha), DIR/green16.png (16 bits
// with alpha: the picture's left and right edges transparent) and
// DIR/blue16.png (16 bits, no alpha), DIR/sheet.png (objects on a plain sheet,
// for the alpha matte), and a short sequence DIR/walk_0001.png ... in which the
// subject moves across the screen.
#include "PngImage.h"
#include "TestFrames.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

PngImage FromBgra(const std::vector<uint8_t>& bgra, int fullWidth, int x0, int width, int height, int depth,
                  int clearEdge) {
    PngImage img;
    img.width = width;
    img.height = height;
    img.depth = depth;
    img.hadAlpha = clearEdge > 0;
    img.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    const uint32_t max = img.Max();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &bgra[(static_cast<std::size_t>(y) * fullWidth + x + x0) * 4];
            uint16_t* q = img.At(x, y);
            auto v = [&](uint8_t c) { return static_cast<uint16_t>((c * max + 127) / 255); };
            q[0] = v(p[2]), q[1] = v(p[1]), q[2] = v(p[0]);
            q[3] = (x < clearEdge || x >= width - clearEdge) ? 0 : static_cast<uint16_t>(max);
        }
    return img;
}

bool Write(const std::string& path, const PngImage& img) {
    std::string error;
    if (WritePng(path, img, &error)) return true;
    std::cerr << "testframes: " << error << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    int width = 480, height = 270, frames = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help") {
            std::cout << "Usage: testframes --out DIR [--width W] [--height H] [--frames N]\n"
                         "Writes green.png, blue.png, green16.png, blue16.png, sheet.png and walk_0001.png... into DIR.\n";
            return 0;
        } else if (a == "--out" && hasValue) {
            out = argv[++i];
        } else if ((a == "--width" || a == "--height" || a == "--frames") && hasValue) {
            const int v = std::atoi(argv[++i]);
            if (v < 1 || v > 8192) {
                std::cerr << "testframes: " << a << " takes 1 to 8192\n";
                return 2;
            }
            (a == "--width" ? width : a == "--height" ? height : frames) = v;
        } else {
            std::cerr << "testframes: unknown or incomplete option '" << a << "' (--help shows the options)\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "testframes: --out DIR is required\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::cerr << "testframes: cannot make " << out << ": " << ec.message() << "\n";
        return 1;
    }
    const auto green = MakeScreenFrame8(GreenScreenSpec(width, height));
    const auto blue = MakeScreenFrame8(BlueScreenSpec(width, height));
    bool ok = Write(out + "/green.png", FromBgra(green, width, 0, width, height, 8, 0)) &&
              Write(out + "/blue.png", FromBgra(blue, width, 0, width, height, 8, 0)) &&
              Write(out + "/green16.png", FromBgra(green, width, 0, width, height, 16, width / 16)) &&
              Write(out + "/blue16.png", FromBgra(blue, width, 0, width, height, 16, 0));
    // Objects on a plain sheet, for the alpha matte.
    SheetFrameSpec sheet;
    sheet.width = width;
    sheet.height = height;
    ok = ok && Write(out + "/sheet.png", FromBgra(MakeSheetFrame8(sheet), width, 0, width, height, 8, 0));
    // The sequence: one wide picture, a window moving over it, so the subject walks.
    const int step = std::max(width / 40, 1);
    ScreenFrameSpec wide = GreenScreenSpec(width + step * frames, height);
    for (int n = 0; ok && n < frames; ++n) {
        wide.seed = static_cast<uint32_t>(n + 1);  // fresh sensor noise every frame
        const auto frame = MakeScreenFrame8(wide);
        char name[32];
        std::snprintf(name, sizeof(name), "/walk_%04d.png", n + 1);
        ok = Write(out + name, FromBgra(frame, wide.width, step * (frames - n), width, height, 8, 0));
    }
    return ok ? 0 : 1;
}
