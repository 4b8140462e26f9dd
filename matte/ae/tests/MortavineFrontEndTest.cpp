// The effect host's front end (aehost) over Mortavine: Auto Clip mattes of
// pictures and sequences, and a Make Mask run written as JSON and outlines.
#include "AeCustomUi.h"
#include "AeFrontEnd.h"
#include "PngImage.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class MortavineFrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds the process id and the test name, so separate test processes and separate
        // tests never share a directory; anything left from an earlier run is removed before the
        // directory is made again.
        dir_ = fs::temp_directory_path() / ("qn-mortavine-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int Run(std::vector<std::string> args) {
        // Both streams are emptied before each run, so find() checks in a test see only the text
        // of its latest run.
        out_.str({});
        err_.str({});
        // The plug-in path goes in front of the caller's arguments, so every run loads the same
        // built plug-in.
        args.insert(args.begin(), {"--plugin", QN_MORTAVINE_PLUGIN});
        return RunAeFrontEnd(args, out_, err_);
    }
    // Objects on a plain sheet, 96 x 64.
    std::string Sheet(const std::string& name) {
        SheetFrameSpec spec;
        spec.width = kW, spec.height = kH;
        const auto bgra = MakeSheetFrame8(spec);
        PngImage img;
        img.width = kW, img.height = kH;
        img.rgba.resize(kW * kH * 4);
        // Bytes 0 and 2 of each pixel are swapped and alpha forced to 255: frame bytes 10, 20, 30,
        // x become 30, 20, 10, 255 in the PNG.
        for (std::size_t i = 0; i < kW * kH; ++i) {
            img.rgba[i * 4] = bgra[i * 4 + 2], img.rgba[i * 4 + 1] = bgra[i * 4 + 1];
            img.rgba[i * 4 + 2] = bgra[i * 4], img.rgba[i * 4 + 3] = 255;
        }
        const std::string path = (dir_ / name).string();
        std::string error;
        EXPECT_TRUE(WritePng(path, img, &error)) << error;
        return path;
    }
    static constexpr int kW = 96, kH = 64;
    fs::path dir_;
    std::ostringstream out_, err_;
};

// Settings shared by Auto Clip runs, each a --set pair of group/parameter name and value; the key
// colour is given as hex.
const std::vector<std::string> kAutoClip{"--set", "Auto Clip/Key Color=#46AF5F", "--set",
                                         "Auto Clip/Block Size (pixel)=4", "--set",
                                         "Auto Clip/FG Object Count=2", "--set",
                                         "Auto Clip/Expand Mask (pixel)=0"};

TEST_F(MortavineFrontEnd, AutoClipMattesOfASequence) {
    Sheet("sheet_0001.png");
    Sheet("sheet_0002.png");
    std::vector<std::string> args = kAutoClip;
    args.insert(args.end(), {"--in", (dir_ / "sheet_%04d.png").string(), "--out", (dir_ / "out/matte_%04d.png").string()});
    ASSERT_EQ(Run(args), 0) << err_.str();
    // The two files matching sheet_%04d.png are read as one sequence, so the last frame is
    // reported as 2/2.
    EXPECT_NE(out_.str().find("frame 2/2"), std::string::npos);
    EXPECT_NE(out_.str().find("audit: 0 live handles"), std::string::npos);
    PngImage img;
    std::string error;
    ASSERT_TRUE(ReadPng((dir_ / "out/matte_0002.png").string(), img, &error)) << error;
    // Points are picked in percent of the sheet with integer division: 36 % of 96 and 55 % of 64
    // give pixel (34, 35); index 3 is alpha.
    EXPECT_EQ(img.At(1, 1)[3], 0);                       // the sheet is taken out
    EXPECT_EQ(img.At(kW * 36 / 100, kH * 55 / 100)[3], 255);  // the round object stays
    EXPECT_EQ(img.At(kW * 72 / 100, kH / 2)[3], 255);         // and the box
}

TEST_F(MortavineFrontEnd, MakeMaskRunAsJsonAndOutlines) {
    const std::string in = Sheet("sheet.png"), json = (dir_ / "masks.json").string();
    ASSERT_EQ(Run({"--set", "Select=Mask Maker", "--set", "Mask Maker/Key Color=#46AF5F", "--set",
                   "Mask Maker/Block Size (pixel)=4", "--set", "Mask Maker/Expand Mask (pixel)=0", "--make-masks", "current", "--masks-json", json, "--in", in,
                   "--out", (dir_ / "outlines.png").string()}),
              0)
        << err_.str();
    // The output is printed with the failing check so the reported mask count can be read.
    EXPECT_NE(out_.str().find("masks: 2 made"), std::string::npos) << out_.str();
    std::ifstream f(json);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"name\":\"Mortavine - BG Mask\",\"mode\":\"none\""), std::string::npos);
    EXPECT_NE(text.find("\"name\":\"Mortavine - Object Mask 1\",\"mode\":\"add\""), std::string::npos);
    // What the object masks keep is opaque, the sheet around them clear.
    PngImage overlay;
    std::string error;
    ASSERT_TRUE(ReadPng((dir_ / "outlines.png").string(), overlay, &error)) << error;
    EXPECT_EQ(overlay.At(kW * 36 / 100, kH * 55 / 100)[3], 255);
    // Pixel (48, 3) lies on the sheet near its top edge, outside every object mask.
    EXPECT_EQ(overlay.At(kW / 2, 3)[3], 0);

    // An unknown --make-masks value ends with status 2 and an error naming the accepted values.
    EXPECT_EQ(Run({"--make-masks", "sideways", "--in", in, "--out", "x.png"}), 2);
    EXPECT_NE(err_.str().find("--make-masks takes current or auto"), std::string::npos);
}

// The custom user interface as a picture: the preview an older host shows
// over the rendered frame, and the effect's button below it.
TEST_F(MortavineFrontEnd, UserInterfaceAsAPicture) {
    const std::string in = Sheet("sheet.png"), ui = (dir_ / "ui.png").string();
    const std::vector<std::string> maskMaker{"--set", "Select=Mask Maker", "--set", "Mask Maker/Key Color=#46AF5F",
                                             "--set", "Mask Maker/Block Size (pixel)=4", "--in", in, "--ui-png", ui};
    std::vector<std::string> args = maskMaker;
    // Host version 13.10 counts as an older host, one that draws the preview over the frame.
    args.insert(args.end(), {"--host-version", "13.10"});
    ASSERT_EQ(Run(args), 0) << err_.str();
    EXPECT_NE(out_.str().find("(not written)"), std::string::npos) << out_.str();
    PngImage img;
    std::string error;
    ASSERT_TRUE(ReadPng(ui, img, &error)) << error;
    EXPECT_EQ(img.width, kW);
    EXPECT_EQ(img.height, kH + 20 + 8);  // the 115 x 20 button on the panel, 4 pixels round it
    // Counts pixels in rows y0 up to y1 whose first three bytes equal the stroke colour.
    auto stroked = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kW; ++x)
                n += std::equal(AeCustomUi::kStrokeColour, AeCustomUi::kStrokeColour + 3, img.At(x, y));
        return n;
    };
    // Rows 0 to kH are the rendered frame; more than 40 stroked pixels there show the preview was
    // drawn.
    EXPECT_GT(stroked(0, kH), 40);

    // A current host draws no preview: the frame is left as it was rendered.
    ASSERT_EQ(Run(maskMaker), 0) << err_.str();
    ASSERT_TRUE(ReadPng(ui, img, &error)) << error;
    EXPECT_EQ(stroked(0, kH), 0);

    // A version with no minor part is refused with status 2 before anything runs.
    EXPECT_EQ(Run({"--host-version", "13", "--in", in, "--ui-png", ui}), 2);
    EXPECT_NE(err_.str().find("--host-version takes MAJOR.MINOR"), std::string::npos) << err_.str();
}

}  // namespace
