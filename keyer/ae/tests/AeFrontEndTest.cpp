// The effect host's front end (aehost) over the keyer plug-ins.
#include "AeFrontEnd.h"
#include "KeyerPluginSupport.h"
#include "PngImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace keyer_test {
namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary directory, named from the process id and the test name so
// that concurrent test processes and different tests never share files; it is emptied before the
// test and removed after it.
class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qn-aehost-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left under the same name by an earlier run that ended before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Both streams are emptied first, so every check after a call sees only that call's output;
    // the return value is the front end's exit status.
    int Run(std::vector<std::string> args) {
        out_.str({});
        err_.str({});
        return RunAeFrontEnd(args, out_, err_);
    }
    // A small green-screen picture, 8 bits without alpha or 16 bits with.
    std::string Picture(const std::string& name, int depth) {
        // The frame comes as 4 bytes per pixel in B, G, R, A order, as the index swaps below show:
        // byte 2 goes to red and byte 0 to blue.
        const auto bgra = MakeScreenFrame8(GreenScreenSpec(24, 16));
        PngImage img;
        img.width = 24, img.height = 16, img.depth = depth;
        img.rgba.resize(24 * 16 * 4);
        for (std::size_t i = 0; i < 24 * 16; ++i) {
            const uint32_t m = img.Max();
            // Scales each 0 to 255 byte to the picture's maximum, so 255 becomes Max() exactly and
            // 0 stays 0, at either depth.
            img.rgba[i * 4] = static_cast<uint16_t>(bgra[i * 4 + 2] * m / 255);
            img.rgba[i * 4 + 1] = static_cast<uint16_t>(bgra[i * 4 + 1] * m / 255);
            img.rgba[i * 4 + 2] = static_cast<uint16_t>(bgra[i * 4] * m / 255);
            // Every fifth pixel, starting with pixel 0, is fully transparent and the rest are
            // opaque; the 16-bit test relies on (0, 0) being transparent and (1, 0) opaque in the
            // input.
            img.rgba[i * 4 + 3] = static_cast<uint16_t>(i % 5 == 0 ? 0 : m);
        }
        const std::string path = (dir_ / name).string();
        std::string error;
        // EXPECT rather than ASSERT, since this helper returns a value; a failed write is recorded
        // and the path is still returned.
        EXPECT_TRUE(WritePng(path, img, &error)) << error;
        return path;
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

TEST_F(FrontEnd, HelpGoesToStandardOutput) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out_.str().find("Usage: aehost"), std::string::npos);
    EXPECT_TRUE(err_.str().empty());
}

// Every bad use must exit with status 2, name the problem, print exactly one line to the error
// stream and write no output picture.
TEST_F(FrontEnd, BadUsageIsOneClearLineAndExitTwo) {
    const std::string in = Picture("in.png", 8), out = (dir_ / "out.png").string();
    struct Case {
        std::vector<std::string> extra;
        const char* says;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--app", "final-cut"}, "--app takes ae or premiere"},
        {{"--set", "Sharpness=3"}, "no parameter 'Sharpness'"},
        {{"--set", "Shadow=101"}, "'Shadow': 101 is out of range (0 to 100)"},
        {{"--set", "blue=3"}, "did you mean Hue/blue, Despill/blue?"},
        {{"--set", "Key Color=green"}, "a colour is #RRGGBB"},
        {{"--set", "Edge Blur=maybe"}, "a checkbox takes on or off"},
        {{"--set", "View=Preview"}, "'Preview' is not one of Source|Matte|Result"},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case so the extra arguments of one case never carry into the next.
        std::vector<std::string> args = {"--plugin", kGreen.path, "--in", in, "--out", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Run(args), 2) << c.says;
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
        const std::string said = err_.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    EXPECT_FALSE(fs::exists(out));
}

// A missing input, a file that starts like a PNG and then holds no picture, and a missing plug-in
// each give exit status 1 and a message that names the file.
TEST_F(FrontEnd, MissingOrCorruptPicturesFailWithAMessage) {
    const std::string out = (dir_ / "out.png").string();
    EXPECT_EQ(Run({"--plugin", kGreen.path, "--in", (dir_ / "none.png").string(), "--out", out}), 1);
    EXPECT_NE(err_.str().find("none.png"), std::string::npos);
    std::ofstream((dir_ / "junk.png").string()) << "\x89PNG\r\n\x1a\n but then nothing of a picture";
    EXPECT_EQ(Run({"--plugin", kGreen.path, "--in", (dir_ / "junk.png").string(), "--out", out}), 1);
    EXPECT_NE(err_.str().find("junk.png"), std::string::npos);
    EXPECT_EQ(Run({"--plugin", (dir_ / "NoPlugin.so").string(), "--list-params"}), 1);
    EXPECT_NE(err_.str().find("NoPlugin.so"), std::string::npos);
}

TEST_F(FrontEnd, KeysA16BitPictureWithAlphaAsPremiere) {
    // The output sits in a "keyed" subdirectory that does not exist yet, so the run must create it
    // to succeed.
    const std::string in = Picture("in16.png", 16), out = (dir_ / "keyed" / "out16.png").string();
    ASSERT_EQ(Run({"--plugin", kBlue.path, "--app", "premiere", "--gpu", "emulated", "--locale", "ja", "--set",
                   "Key Color=#2DBE4B", "--set", "Despill/skin, hair color=30", "--in", in, "--out", out}),
              0)
        << err_.str();
    EXPECT_NE(out_.str().find("frame 1/1"), std::string::npos);
    EXPECT_NE(out_.str().find("16-bit"), std::string::npos);
    // The host's audit must report nothing left allocated or checked out after the run.
    EXPECT_NE(out_.str().find("audit: 0 live handles, 0 device bytes, 0 unbalanced checkouts"), std::string::npos);
    PngImage result;
    std::string error;
    ASSERT_TRUE(ReadPng(out, result, &error)) << error;
    EXPECT_EQ(result.depth, 16);
    EXPECT_TRUE(result.hadAlpha);
    EXPECT_EQ(result.At(0, 0)[3], 0);          // transparent in the input, transparent out
    EXPECT_LT(result.At(1, 0)[3], 65535);      // the screen keyed away
}

TEST_F(FrontEnd, KeysANumberedSequence) {
    // Two frames numbered from 1 match the %04d pattern; each output frame takes the same number
    // through %02d, so frames 1 and 2 become k_01 and k_02.
    Picture("walk_0001.png", 8);
    Picture("walk_0002.png", 8);
    ASSERT_EQ(Run({"--plugin", kGreen.path, "--set", "Key Color=#2DBE4B", "--in", (dir_ / "walk_%04d.png").string(),
                   "--out", (dir_ / "out" / "k_%02d.png").string()}),
              0)
        << err_.str();
    EXPECT_TRUE(fs::exists(dir_ / "out" / "k_01.png"));
    EXPECT_TRUE(fs::exists(dir_ / "out" / "k_02.png"));
    EXPECT_NE(out_.str().find("frame 2/2"), std::string::npos);
}

TEST_F(FrontEnd, ListsParametersByTheirEnglishNamesOnAJapaneseSystem) {
    // With the Japanese locale chosen, parameters are still listed under their English names, and
    // the Language popup shows its second of two entries.
    ASSERT_EQ(Run({"--plugin", kGreen.path, "--locale", "ja", "--list-params"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("  Hue/blue ["), std::string::npos) << out_.str();  // the Japanese name beside it
    EXPECT_NE(out_.str().find("Language = 2 of English|Japanese"), std::string::npos);
}

}  // namespace
}  // namespace keyer_test
