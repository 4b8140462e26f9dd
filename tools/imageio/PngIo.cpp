/*
 * Loads a PNG file into an RgbaImage and saves one back through libpng's simplified png_image
 * interface, which converts any input form to 8-bit RGBA on the way in. SequencePath turns a
 * frame-numbered path pattern into the path of one frame, and IsSequencePattern tells whether a
 * path holds a marker it might replace. Both I/O functions report failure as false plus a one-line
 * message in `error` that starts with the path. ReadPng fills `image` only after the whole picture
 * has decoded.
 */
#include "PngIo.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool ReadPng(const std::string& path, RgbaImage& image, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&img, file.get())) {
        error = path + ": not a readable PNG (" + img.message + ")";
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer from it at width ×
    // height × 4 bytes, e.g. 1920 × 1080 gives 8294400.
    img.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means packed rows of width × 4 bytes, top row first; no background colour
    // is needed because the output keeps alpha.
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        error = path + ": corrupt PNG (" + img.message + ")";
        png_image_free(&img);
        return false;
    }
    image.width = static_cast<int>(img.width);
    image.height = static_cast<int>(img.height);
    image.rgba = std::move(pixels);
    return true;
}

bool WritePng(const std::string& path, const RgbaImage& image, std::string& error) {
    // The buffer must hold exactly width × height × 4 bytes, so a 2 × 2 picture needs 16.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        error = path + ": no picture to write";
        return false;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(image.width);
    img.height = static_cast<png_uint_32>(image.height);
    img.format = PNG_FORMAT_RGBA;
    // Row stride 0 again means packed rows, top first, read straight from image.rgba.
    if (!png_image_write_to_file(&img, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        error = path + ": cannot write (" + img.message + ")";
        return false;
    }
    return true;
}

bool IsSequencePattern(const std::string& pattern) {
    return pattern.find('#') != std::string::npos || pattern.find('%') != std::string::npos;
}

// With "frame.###.png" and n = 7, hash is 6 and end is 9, and "7" is padded to "007", giving
// "frame.007.png"; a longer number such as 1234 is kept whole.
std::string SequencePath(const std::string& pattern, int n) {
    const std::size_t hash = pattern.find('#');
    if (hash != std::string::npos) {
        std::size_t end = hash;
        while (end < pattern.size() && pattern[end] == '#') ++end;
        std::string number = std::to_string(n);
        if (number.size() < end - hash) number.insert(0, end - hash - number.size(), '0');
        return pattern.substr(0, hash) + number + pattern.substr(end);
    }
    // Reached only when there is no '#'. "img.%04d.png" with n = 42 reads width 4 and yields
    // "img.0042.png"; a '%' not followed by digits and 'd' leaves the pattern as it is.
    const std::size_t pct = pattern.find('%');
    if (pct != std::string::npos) {
        std::size_t end = pct + 1;
        int width = 0;
        while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') width = width * 10 + (pattern[end++] - '0');
        if (end < pattern.size() && pattern[end] == 'd') {
            std::string number = std::to_string(n);
            if (static_cast<int>(number.size()) < width) number.insert(0, width - number.size(), '0');
            return pattern.substr(0, pct) + number + pattern.substr(end + 1);
        }
    }
    return pattern;
}
