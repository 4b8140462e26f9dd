// Drawing for people: rectangles, strokes and filled polygons on tiny
// canvases whose every pixel is known.
#include "AeRaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint8_t kInk[4] = {200, 100, 50, 255};

// A canvas of '.' pixels (black, alpha 0) as rows of text: '#' where the
// colour of a pixel is the ink, 'a' where only its alpha is 255, '.' else.
struct Picture {
    Picture(int w, int h) : rgba(static_cast<std::size_t>(w) * h * 4, 0), canvas{rgba, w, h} {}
    std::string Rows() const {
        std::string s;
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
                s += p[0] == kInk[0] && p[1] == kInk[1] && p[2] == kInk[2] ? '#' : p[3] == 255 ? 'a' : '.';
            }
            s += '\n';
        }
        return s;
    }
    std::vector<uint8_t> rgba;
    RgbaCanvas canvas;
};

TEST(AeRaster, StrokesCoverThePixelsWithinHalfAPenOfTheSegment) {
    struct Case {
        const char* what;
        double x0, y0, x1, y1, pen;
        const char* rows;
    };
    const Case cases[] = {
        {"flat, pen 1", 1, 1, 4, 1, 1, "......\n.####.\n......\n......\n"},
        {"diagonal, pen 1", 0, 0, 3, 3, 1, "#.....\n.#....\n..#...\n...#..\n"},
        {"shallow, pen 1: one pixel a column", 0, 0, 5, 2, 1, "##....\n..##..\n....##\n......\n"},
        {"flat, pen 3, round ends", 1, 1, 4, 1, 3, "######\n######\n######\n......\n"},
        {"a point", 2, 2, 2, 2, 1, "......\n......\n..#...\n......\n"},
        {"clipped at the edges", -3, -1, 9, -1, 3, "######\n......\n......\n......\n"},
    };
    for (const Case& c : cases) {
        Picture p(6, 4);
        p.canvas.StrokeSegment(c.x0, c.y0, c.x1, c.y1, c.pen, kInk);
        EXPECT_EQ(p.Rows(), c.rows) << c.what;
    }
}

TEST(AeRaster, RectanglesBlendByTheirAlphaAndKeepTheCanvasAlpha) {
    Picture p(5, 3);
    p.canvas.FillRect(1, 0, 3, 2, kInk);
    p.canvas.FillRect(-2, 2.5, 100, 1, kInk);  // below the centres of the last row: nothing
    EXPECT_EQ(p.Rows(), ".###.\n.###.\n.....\n");
    EXPECT_EQ(p.rgba[4 * 1 + 3], 0);  // alpha untouched
    const uint8_t half[4] = {255, 0, 101, 128};
    Picture q(1, 1);
    q.rgba = {0, 255, 100, 7};
    q.canvas.FillRect(0, 0, 1, 1, half);
    EXPECT_EQ(q.rgba, (std::vector<uint8_t>{128, 127, 101, 7}));  // (255*128 + 0*127 + 127) / 255 ...
}

TEST(AeRaster, PolygonsSetTheAlphaOfThePixelsInside) {
    Picture p(7, 5);
    p.canvas.FillPolygonAlpha({1, 5, 5, 1}, {0.5, 0.5, 3.5, 3.5}, 255);  // centres 1..4 x 1..3
    p.canvas.FillPolygonAlpha({0, 1}, {0, 1}, 255);                      // two points: nothing
    EXPECT_EQ(p.Rows(), ".......\n.aaaa..\n.aaaa..\n.aaaa..\n.......\n");
    Picture t(7, 5);
    t.canvas.FillPolygonAlpha({0.5, 6.5, 0.5}, {-0.5, 4.5, 4.5}, 255);  // x from 0.5 to 0.5 + 1.2 (y + 0.5)
    EXPECT_EQ(t.Rows(), ".a.....\n.aa....\n.aaa...\n.aaaa..\n.aaaaa.\n");
}

TEST(AeRaster, PensGrowWithThePictureFromOnePixel) {
    EXPECT_EQ(RgbaCanvas::PenFor(96, 64), 1);
    EXPECT_EQ(RgbaCanvas::PenFor(480, 270), 3);
    EXPECT_EQ(RgbaCanvas::PenFor(1920, 1080), 12);
}

}  // namespace
