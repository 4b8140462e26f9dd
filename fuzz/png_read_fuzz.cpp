// The PNG reader of the hosts' front ends and the tools, handed a broken or
// hostile file. The rules: a picture read has a size within the limits, one
// value of its depth's range per channel of every pixel, and opaque alpha
// when the file carried none; a picture refused gives one error line that
// names the file and leaves the caller's picture as it was; and a picture
// read, written and read back from disk is the same picture.
#include "FuzzCheck.h"
#include "PngImage.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder = qnfuzz::ScratchFolder("png");
    return folder;
}

bool SamePicture(const PngImage& a, const PngImage& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.rgba == b.rgba;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngImage image;
    image.width = 3;  // what the caller held before
    image.rgba.assign(3 * 4, 7);
    const PngImage before = image;
    std::string error;
    if (!DecodePng(data, size, image, &error, "in.png")) {
        QN_FUZZ_CHECK(SamePicture(image, before), "a refused picture leaves the caller's picture");
        QN_FUZZ_CHECK(error.rfind("in.png: ", 0) == 0 && error.find('\n') == std::string::npos,
                      "a refused picture gives one line naming the file");
        return 0;
    }
    QN_FUZZ_CHECK(image.width > 0 && image.height > 0 &&
                      static_cast<size_t>(image.width) * image.height <= kPngMaxPixels,
                  "a picture read has a size within the limits");
    QN_FUZZ_CHECK(image.depth == 8 || image.depth == 16, "a picture read is 8 or 16 bits a channel");
    QN_FUZZ_CHECK(image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4,
                  "a picture read holds every pixel");
    const uint16_t max = image.Max();
    QN_FUZZ_CHECK(std::all_of(image.rgba.begin(), image.rgba.end(), [max](uint16_t v) { return v <= max; }),
                  "every value is within its depth's range");
    if (!image.hadAlpha)
        for (size_t i = 3; i < image.rgba.size(); i += 4) QN_FUZZ_CHECK(image.rgba[i] == max, "no alpha: opaque");

    // Written and read back: the same picture (small ones; compression is slow).
    if (image.rgba.size() <= 64 * 64 * 4) {
        const std::string file = (Scratch() / "round.png").string();
        QN_FUZZ_CHECK(WritePng(file, image, &error), "a picture read can be written");
        PngImage back;
        QN_FUZZ_CHECK(ReadPng(file, back, &error), "a picture written can be read");
        QN_FUZZ_CHECK(SamePicture(back, image), "a picture written reads back the same");
    }
    return 0;
}
