/*
 * Turns PNG bytes into a PngImage, and a PngImage back into a PNG file, through libpng's low-level
 * read and write calls. ReadPng loads the whole file into memory and hands it to DecodePng, which
 * screens the signature and the header's size before ReadRows drives libpng over an in-memory
 * Source. libpng errors longjmp back into ReadRows or WriteRows, which return 1 while the message
 * lands in a `why` string owned by the caller. Pixels pass through a byte buffer: 8-bit samples
 * are widened one by one into the uint16_t values, 16-bit rows are copied as they are, and
 * WritePng reverses this before WriteRows emits the rows.
 */
#include "PngImage.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors by longjmp; the message is kept for the caller.
void OnError(png_structp png, png_const_charp message) {
    // The error pointer is the `why` string given when the struct was created; a null one keeps no
    // message.
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    // libpng needs its error handler not to return, so this jumps to the setjmp in ReadRows or
    // WriteRows.
    png_longjmp(png, 1);
}
// Warnings are dropped; only errors reach the caller.
void OnWarning(png_structp, png_const_charp) {}

// The file's bytes as libpng reads them; running out is a read error.
struct Source {
    const uint8_t* next;
    std::size_t left;
};
void ReadFromSource(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    // png_error does not return, so a short file never copies past its end; a file cut inside its
    // data fails here with this message.
    if (n > s->left) png_error(png, "the file ends early");
    std::memcpy(out, s->next, n);
    s->next += n;
    s->left -= n;
}

// Reads the picture into `bytes` through the row pointers `rows`; 0 on
// success. Every C++ object lives in the caller, outside the longjmp's reach.
int ReadRows(Source* source, std::string* why, PngImage* image, std::vector<uint8_t>* bytes,
             std::vector<png_bytep>* rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, why, OnError, OnWarning);
    if (!png) return 1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 1;
    }
    // Any png_error from here on, in this function or in ReadFromSource, resumes here with a
    // nonzero setjmp result; the structs are then freed and 1 is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    png_set_read_fn(png, source, ReadFromSource);
    // libpng refuses a header wider or taller than 65535, and the check below also refuses a zero
    // size.
    png_set_user_limits(png, 65535, 65535);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > 65535 || h > 65535) png_error(png, "picture size out of range");
    const int bitDepth = png_get_bit_depth(png, info), colour = png_get_color_type(png, info);
    // Alpha comes from a colour type with an alpha channel or from a tRNS chunk, which
    // png_set_expand turns into alpha.
    image->hadAlpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // png_set_expand widens depths 1, 2 and 4 to 8, so only 16-bit files keep 16.
    image->depth = bitDepth == 16 ? 16 : 8;
    png_set_expand(png);  // palette and low bit depths to 8 bits, transparency to alpha
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Files with no alpha get an opaque filler after the colour, so every row is R, G, B, A at the
    // file's depth.
    if (!image->hadAlpha) png_set_add_alpha(png, bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    if (bitDepth == 16) png_set_swap(png);  // host byte order
    // This lets png_read_image run every Adam7 pass and assemble full rows.
    png_set_interlace_handling(png);
    // This must come after the transforms so that rowbytes reflects the expanded layout.
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // A row is four channels of 1 or 2 bytes each, so a 3-pixel 16-bit row must be 24 bytes.
    if (rowBytes != static_cast<std::size_t>(w) * (image->depth / 8) * 4) png_error(png, "unexpected row layout");
    image->width = static_cast<int>(w);
    image->height = static_cast<int>(h);
    // One contiguous buffer, with a pointer to the start of each row for png_read_image.
    bytes->resize(rowBytes * h);
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = bytes->data() + rowBytes * y;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

int WriteRows(FILE* f, std::string* why, const PngImage& image, std::vector<uint8_t>& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, OnError, OnWarning);
    if (!png) return 1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_init_io(png, f);
    // Always RGBA, not interlaced, at the image's depth, which WritePng has limited to 8 or 16.
    png_set_IHDR(png, info, image.width, image.height, image.depth, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // The rows hold bytes copied straight from the uint16_t values; png_set_swap swaps each 16-bit
    // sample as it is written, the same setting as on reading, so values round-trip.
    if (image.depth == 16) png_set_swap(png);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * (image.depth / 8) * 4;
    for (int y = 0; y < image.height; ++y) png_write_row(png, bytes.data() + rowBytes * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

bool DecodePng(const uint8_t* data, std::size_t size, PngImage& image, std::string* error, const std::string& name) {
    // A null pointer, fewer than 8 bytes or a wrong signature all give "not a PNG file".
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        if (error) *error = name + ": not a PNG file";
        return false;
    }
    // The size in the header (the first chunk) is checked before libpng takes any memory for it.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        auto be32 = [&](std::size_t at) {
            return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
        };
        const uint32_t w = be32(16), h = be32(20);
        if (w <= 65535 && h <= 65535 && std::size_t{w} * h > kPngMaxPixels) {
            if (error)
                *error = name + ": picture too large (" + std::to_string(w) + " x " + std::to_string(h) +
                         "; at most " + std::to_string(kPngMaxPixels) + " pixels)";
            return false;
        }
    }
    // `why` keeps this default text when libpng fails before reporting a message.
    Source source{data, size};
    std::string why = "cannot read the picture";
    std::vector<uint8_t> bytes;
    std::vector<png_bytep> rows;
    // Reading into a local means `image` is replaced only on success.
    PngImage read;
    if (ReadRows(&source, &why, &read, &bytes, &rows) != 0) {
        if (error) *error = name + ": not a readable PNG (" + why + ")";
        return false;
    }
    const std::size_t values = static_cast<std::size_t>(read.width) * read.height * 4;
    read.rgba.resize(values);
    // 16-bit rows are already in host order and copy two bytes a value; 8-bit samples are widened
    // one at a time.
    if (read.depth == 16)
        std::memcpy(read.rgba.data(), bytes.data(), values * 2);
    else
        for (std::size_t i = 0; i < values; ++i) read.rgba[i] = bytes[i];
    image = std::move(read);
    return true;
}

bool ReadPng(const std::string& path, PngImage& image, std::string* error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    // The file is read whole in 64 KiB chunks, because DecodePng works on bytes in memory.
    uint8_t chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at end of file and on error, and ferror tells the two apart.
    if (std::ferror(f.get())) {
        if (error) *error = path + ": cannot read the file";
        return false;
    }
    return DecodePng(bytes.data(), bytes.size(), image, error, path);
}

PngImage PngImage::AtDepth(int bits) const {
    PngImage out = *this;
    out.depth = bits == 16 ? 16 : 8;
    // Rescales with rounding. v × to + from / 2 stays below 2^32 even at 65535 × 65535, so the
    // uint32_t arithmetic cannot overflow. For 8 to 16 bits, 1 gives (65535 + 127) / 255 = 257.
    const uint32_t from = Max(), to = out.Max();
    if (from != to)
        for (uint16_t& v : out.rgba) v = static_cast<uint16_t>((v * to + from / 2) / from);
    return out;
}

bool WritePng(const std::string& path, const PngImage& image, std::string* error) {
    const std::size_t values = static_cast<std::size_t>(image.width) * image.height * 4;
    // The byte buffer and WriteRows both assume 8 or 16 bits and exactly width × height × 4
    // values.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != values || (image.depth != 8 && image.depth != 16)) {
        if (error) *error = path + ": nothing to write";
        return false;
    }
    std::vector<uint8_t> bytes(values * (image.depth / 8));
    if (image.depth == 16)
        std::memcpy(bytes.data(), image.rgba.data(), values * 2);
    else
        for (std::size_t i = 0; i < values; ++i) bytes[i] = static_cast<uint8_t>(image.rgba[i]);
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string why = "cannot write the picture";
    // fflush makes buffered write failures show up here; the file is closed when f goes out of
    // scope.
    if (WriteRows(f.get(), &why, image, bytes) != 0 || std::fflush(f.get()) != 0) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}
