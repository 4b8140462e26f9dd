// PNG pictures in and out: every form a PNG file can take read as R, G, B, A,
// and files that are not (or no longer) PNGs refused with one clear line.
#include "PngImage.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder named after the process id and the test. The folder
// is emptied before the test and removed after it, so leftovers from an earlier run cannot affect
// the next.
class Png : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qn-png-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A PNG of any form written with libpng itself: `rows` are the packed rows
    // as the form lays them out (big-endian 16-bit samples). With no rows only
    // the signature and header are written.
    struct Form {
        int width, height, bitDepth, colourType;
        bool interlaced = false;
        std::vector<std::vector<uint8_t>> rows{};
        std::vector<png_color> palette{};
        std::vector<uint8_t> transparency{};
    };
    // Writes through libpng so that every colour type, bit depth, palette, transparency and
    // interlacing can be produced. A libpng error jumps into the setjmp branch and only records a
    // test failure. Header-only files serve the size cases, because the reader refuses them before
    // it reaches the absent pixel data.
    std::string Write(const std::string& name, const Form& f) {
        const std::string path = Path(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            ADD_FAILURE() << "libpng could not write the fixture " << name;
        } else {
            png_init_io(png, file);
            png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colourType,
                         f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
            if (!f.transparency.empty())
                png_set_tRNS(png, info, f.transparency.data(), static_cast<int>(f.transparency.size()), nullptr);
            png_write_info(png, info);
            if (!f.rows.empty()) {
                std::vector<png_bytep> rows;
                // png_write_image takes non-const row pointers, hence the cast.
                for (const auto& r : f.rows) rows.push_back(const_cast<png_bytep>(r.data()));
                png_write_image(png, rows.data());
                png_write_end(png, nullptr);
            }
        }
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return path;
    }
    // Raw bytes, for files that are not, or are no longer, valid PNGs.
    std::string WriteBytes(const std::string& name, const std::vector<char>& bytes) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static std::vector<char> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

TEST_F(Png, WrittenPicturesReadBackExactlyAtBothDepths) {
    for (int depth : {8, 16}) {
        PngImage img;
        img.width = 3, img.height = 2, img.depth = depth;
        // 0x0102 reads back as 258 only when the byte order is kept.
        const uint16_t mid = depth == 16 ? 0x0102 : 0x7F, top = img.Max();
        // Six pixels of four values each, mixing zero, the full value and small numbers in every
        // channel position.
        img.rgba = {0, mid, top, top, 1, 2, 3, 0, top, 0, 0, mid, 9, 8, 7, 6, 5, 4, 3, 2, 1, top, top, top};
        std::string error;
        const std::string path = Path("round" + std::to_string(depth) + ".png");
        ASSERT_TRUE(WritePng(path, img, &error)) << error;
        PngImage back;
        ASSERT_TRUE(ReadPng(path, back, &error)) << error;
        EXPECT_EQ(back.width, 3);
        EXPECT_EQ(back.height, 2);
        EXPECT_EQ(back.depth, depth);
        // WritePng always writes RGBA, so the file read back always reports alpha.
        EXPECT_TRUE(back.hadAlpha);
        EXPECT_EQ(back.rgba, img.rgba) << depth;

        // The same bytes decoded from memory.
        const std::vector<char> file = Bytes(path);
        PngImage decoded;
        ASSERT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(file.data()), file.size(), decoded, &error)) << error;
        EXPECT_EQ(decoded.rgba, img.rgba);
    }
}

TEST_F(Png, EveryFormReadsAsRgba) {
    struct Case {
        const char* what;
        Form form;
        int depth;
        bool hadAlpha;
        std::vector<uint16_t> rgba;  // the first two pixels
    };
    // In "1-bit grey" the byte 0x80 packs both pixels, most significant bit first, so pixel 0
    // expands to white and pixel 1 to black. The palette case's tRNS gives index 0 alpha 255 and
    // index 1 alpha 0. The 16-bit grey sample bytes 0x12, 0x34 read as 0x1234.
    const Case cases[] = {
        {"grey", {2, 1, 8, PNG_COLOR_TYPE_GRAY, false, {{0, 200}}}, 8, false, {0, 0, 0, 255, 200, 200, 200, 255}},
        {"1-bit grey", {2, 1, 1, PNG_COLOR_TYPE_GRAY, false, {{0x80}}}, 8, false, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"palette with transparency",
         {2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {{0, 1}}, {{255, 0, 0}, {0, 0, 255}}, {255, 0}},
         8,
         true,
         {255, 0, 0, 255, 0, 0, 255, 0}},
        {"grey and alpha, 16-bit",
         {2, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, false, {{0x12, 0x34, 0xFF, 0xFF, 0, 1, 0, 2}}},
         16,
         true,
         {0x1234, 0x1234, 0x1234, 0xFFFF, 1, 1, 1, 2}},
        {"interlaced RGB, 16-bit",
         {3, 3, 16, PNG_COLOR_TYPE_RGB, true,
          {std::vector<uint8_t>(18, 0x10), std::vector<uint8_t>(18, 0x20), {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9}}},
         16,
         false,
         {0x1010, 0x1010, 0x1010, 0xFFFF, 0x1010, 0x1010, 0x1010, 0xFFFF}},
    };
    for (const Case& c : cases) {
        PngImage img;
        std::string error;
        // Every case rewrites form.png, so after the loop the file holds the last, interlaced
        // picture.
        ASSERT_TRUE(ReadPng(Write("form.png", c.form), img, &error)) << c.what << ": " << error;
        EXPECT_EQ(img.depth, c.depth) << c.what;
        EXPECT_EQ(img.hadAlpha, c.hadAlpha) << c.what;
        ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(c.form.width) * c.form.height * 4) << c.what;
        EXPECT_EQ(std::vector<uint16_t>(img.rgba.begin(), img.rgba.begin() + 8), c.rgba) << c.what;
    }
    // The last row of the interlaced picture, pass by pass put back in place.
    PngImage img;
    std::string error;
    ASSERT_TRUE(ReadPng(Path("form.png"), img, &error)) << error;
    // Row 2 holds distinct 16-bit samples 1 to 9, so a misplaced Adam7 pass would show as wrong
    // values; alpha is the opaque filler.
    EXPECT_EQ(std::vector<uint16_t>(img.At(0, 2), img.At(0, 2) + 12),
              (std::vector<uint16_t>{1, 2, 3, 0xFFFF, 4, 5, 6, 0xFFFF, 7, 8, 9, 0xFFFF}));
}

TEST_F(Png, WhatIsNotAReadablePngIsRefusedWithOneLine) {
    PngImage good;
    good.width = 4, good.height = 4, good.rgba.assign(64, 90);
    std::string error;
    ASSERT_TRUE(WritePng(Path("good.png"), good, &error)) << error;
    const std::vector<char> file = Bytes(Path("good.png"));
    std::vector<char> badCrc = file;
    // The last 12 bytes are the end chunk and the 4 before them are the data chunk's CRC, so this
    // byte lies in the data and the CRC no longer matches.
    badCrc[file.size() - 20] ^= 0x55;  // inside the picture data

    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    // The first 40 bytes hold the signature and header but stop inside the data, so ReadFromSource
    // runs out. A width of 70000 skips the size check and meets libpng's 65535 limit. 10000 ×
    // 10000 exceeds kPngMaxPixels before any pixel is read.
    const Case cases[] = {
        {"missing", Path("missing.png"), "No such file"},
        {"empty", WriteBytes("empty.png", {}), "not a PNG file"},
        {"text", WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g', '\n'}), "not a PNG file"},
        {"cut short", WriteBytes("short.png", std::vector<char>(file.begin(), file.begin() + 40)), "not a readable PNG"},
        {"damaged", WriteBytes("damaged.png", badCrc), "not a readable PNG"},
        {"too wide", Write("wide.png", {70000, 1, 8, PNG_COLOR_TYPE_GRAY}), "not a readable PNG"},
        {"too large", Write("large.png", {10000, 10000, 8, PNG_COLOR_TYPE_RGB}), "picture too large"},
    };
    for (const Case& c : cases) {
        PngImage img;
        // A width no reader would set, to show that a refused file leaves the image untouched.
        img.width = 7;
        error.clear();
        EXPECT_FALSE(ReadPng(c.path, img, &error)) << c.what;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // One line means no newline anywhere in the message.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(img.width, 7) << c.what;  // left as it was
    }
    // Null data takes the signature branch, and the default name starts the message.
    EXPECT_FALSE(DecodePng(nullptr, 0, good, &error));
    EXPECT_EQ(error, "PNG: not a PNG file");
}

TEST_F(Png, WritingRefusesWhatCannotBeWritten) {
    PngImage img;
    std::string error;
    // A default image is 0 × 0 and is refused before any file is opened.
    EXPECT_FALSE(WritePng(Path("none.png"), img, &error));
    EXPECT_EQ(error, Path("none.png") + ": nothing to write");
    img.width = 1, img.height = 1, img.rgba = {1, 2, 3, 4};
    // fopen fails on a missing folder, and the message then carries strerror's text after the
    // path.
    const std::string nowhere = Path("no/such/folder/x.png");
    EXPECT_FALSE(WritePng(nowhere, img, &error));
    EXPECT_EQ(error.rfind(nowhere + ": ", 0), 0u) << error;
}

// Going from 16 to 8 bits divides by 257 with rounding: 128 gives 0.498 and becomes 0, 129 gives
// 0.502 and becomes 1, 32767 gives 127 and 32768 gives 128. Going back to 16 bits multiplies each
// step by 257 exactly, so 127 gives 32639 and 254 gives 65278; values that lost precision do not
// return to where they began.
TEST(PngImageDepth, ValuesRoundToTheNearestStep) {
    PngImage deep;
    deep.width = 1, deep.height = 2, deep.depth = 16;
    deep.rgba = {0, 128, 129, 65535, 32767, 32768, 257, 65279};
    const PngImage eight = deep.AtDepth(8);
    EXPECT_EQ(eight.depth, 8);
    EXPECT_EQ(eight.rgba, (std::vector<uint16_t>{0, 0, 1, 255, 127, 128, 1, 254}));
    EXPECT_EQ(eight.AtDepth(16).rgba, (std::vector<uint16_t>{0, 0, 257, 65535, 32639, 32896, 257, 65278}));
}

}  // namespace
