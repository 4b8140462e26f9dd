// The sequence names of the front ends: the forms they document, a '%' that is
// only a character, and the hostile ones refused with one line.
#include "SequencePattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr SequenceSyntax kAe = SequenceSyntax::Printf;
constexpr SequenceSyntax kEdius = SequenceSyntax::PrintfOrHashes;

struct Case {
    SequenceSyntax syntax;
    std::string path;
    const char* refused;  // what the refusal says, or nullptr
    bool numbered;
    std::string first, later;  // the names of frames 1 and 12345
};

const std::string kZeros248(248, '0');
const std::string kFolders(4000, '/');  // a path as long as a path may be, less a name

const Case kCases[] = {
    // The forms the front ends document and use.
    {kAe, "shot_%04d.png", nullptr, true, "shot_0001.png", "shot_12345.png"},
    {kAe, "out/k_%02d.png", nullptr, true, "out/k_01.png", "out/k_12345.png"},
    {kAe, "walk_%d.png", nullptr, true, "walk_1.png", "walk_12345.png"},
    {kAe, "%d", nullptr, true, "1", "12345"},
    {kAe, "s_%4d.png", nullptr, true, "s_0001.png", "s_12345.png"},  // zero-padded, as the front ends always did
    {kAe, "s_%0004d.png", nullptr, true, "s_0001.png", "s_12345.png"},
    {kEdius, "frame.####.png", nullptr, true, "frame.0001.png", "frame.12345.png"},
    {kEdius, "frame.%04d.png", nullptr, true, "frame.0001.png", "frame.12345.png"},
    {kEdius, "#", nullptr, true, "1", "12345"},
    // One picture: no number, or a '%' or '#' that is only a character.
    {kAe, "in.png", nullptr, false, "in.png", "in.png"},
    {kAe, "", nullptr, false, "", ""},
    {kAe, "frame.####.png", nullptr, false, "frame.####.png", "frame.####.png"},
    {kAe, "f%.png", nullptr, false, "f%.png", "f%.png"},
    {kEdius, "f%.png", nullptr, false, "f%.png", "f%.png"},
    {kAe, "%", nullptr, false, "%", "%"},
    {kAe, "s_%4x.png", nullptr, false, "s_%4x.png", "s_%4x.png"},
    {kAe, "s_%-4d.png", nullptr, false, "s_%-4d.png", "s_%-4d.png"},
    {kAe, "s_%99999999999", nullptr, false, "s_%99999999999", "s_%99999999999"},
    {kAe, "100%/shot_%04d.png", nullptr, true, "100%/shot_0001.png", "100%/shot_12345.png"},
    {kEdius, "100%_####.png", nullptr, true, "100%_0001.png", "100%_12345.png"},
    // Widths up to what a file name and a path hold.
    {kAe, "s_%249d.png", nullptr, true, "s_" + kZeros248 + "1.png", "s_" + kZeros248.substr(4) + "12345.png"},
    {kAe, kFolders + "%91d.png", nullptr, true, kFolders + std::string(90, '0') + "1.png",
     kFolders + std::string(86, '0') + "12345.png"},
    // Refused: widths beyond them, also where the width overflows 32 or 64 bits to a small one.
    {kAe, "s_%250d.png", "a number 250 digits wide makes a name longer than the system allows", false, "", ""},
    {kAe, kFolders + "%92d.png", "a number 92 digits wide", false, "", ""},
    {kAe, "s_%99999999999d.png", "a number 99999999999 digits wide", false, "", ""},
    {kEdius, "s_%999999999d.png", "a number 999999999 digits wide", false, "", ""},
    {kEdius, "s_%4294967297d.png", "a number 4294967297 digits wide", false, "", ""},
    {kAe, "s_%18446744073709551617d.png", "a number 18446744073709551617 digits wide", false, "", ""},
    {kEdius, "s_" + std::string(252, '#') + ".png", "a number 252 digits wide", false, "", ""},
    // Refused: a second number.
    {kAe, "a_%d_%04d.png", "a sequence name takes one number, as %d or %04d", false, "", ""},
    {kEdius, "f_####_%04d.png", "a sequence name takes one number, as %d or %04d or ####", false, "", ""},
    {kEdius, "a##b##.png", "takes one number", false, "", ""},
};

TEST(SequencePattern, NamesTheFramesOrRefusesWithOneLine) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path.size() > 80 ? c.path.substr(c.path.size() - 80) : c.path);
        SequencePattern p;
        p.head = "untouched";
        std::string error;
        const bool ok = ParseSequencePattern(c.path, c.syntax, p, &error);
        if (c.refused) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.refused), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_EQ(p.head, "untouched");  // a refused pattern leaves the caller's
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(p.numbered, c.numbered);
        EXPECT_EQ(p.Name(1), c.first);
        EXPECT_EQ(p.Name(12345), c.later);
    }
}

}  // namespace
