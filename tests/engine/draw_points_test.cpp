/*
 * Checks the drawing of points and face frames at two levels: single pixels through _DrawPixel,
 * and whole faces through LMV_DrawFeaturePoints. The tests draw into zeroed images and then list
 * the non-zero bytes, so a stray write shows up as an extra entry. For single pixels,
 * _ConvertImageForDraw has to run first, since it fills the PmrImage that _DrawPixel writes
 * through. Whole faces come from engine structs filled by hand, without LMV_Create.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/draw_points.h"

namespace {

// A zeroed 16 x 16 host image in one of the drawing formats, with tight
// pitches, planes in separate vectors so ASan sees every overrun.
struct RawImage {
    LmvImage image{};
    std::vector<uint8_t> planes[3];

    // Each pair gives a plane's pitch and row count, whose product is its size. The image points
    // into this object's own vectors, so a copy would still refer to the original's planes.
    RawImage(uint32_t format, int w, int h, std::vector<std::pair<int32_t, int32_t>> pitchRows) {
        image.format = format;
        image.width = w;
        image.height = h;
        for (size_t p = 0; p < pitchRows.size(); ++p) {
            planes[p].assign(static_cast<size_t>(pitchRows[p].first) * pitchRows[p].second, 0);
            image.plane[p] = planes[p].data();
            image.pitch[p] = pitchRows[p].first;
        }
    }
    // (plane, offset) -> value of every non-zero byte.
    std::map<std::pair<int, int>, int> Written() const {
        // A byte written as zero cannot be seen here, which is why the layout test uses a colour
        // with three different non-zero bytes.
        std::map<std::pair<int, int>, int> out;
        for (int p = 0; p < 3; ++p)
            for (size_t i = 0; i < planes[p].size(); ++i)
                if (planes[p][i] != 0) out[{p, static_cast<int>(i)}] = planes[p][i];
        return out;
    }
};

using Bytes = std::map<std::pair<int, int>, int>;

struct LayoutCase {
    uint32_t format;
    std::vector<std::pair<int32_t, int32_t>> pitchRows;  // per plane, for 16 x 16
    Bytes expected;  // for the pixel (5, 6) in colour 0x112233
};

TEST(DrawPoints, OnePixelInEveryDrawingLayout) {
    // Offsets follow from the pixel (5, 6). In I420 the luma is at 6 * 16 + 5 = 101 and the chroma
    // at 3 * 8 + 2 = 26. In YUYV the pair starts at 6 * 32 + 2 * 4 = 200, and the odd pixel's luma
    // is its third byte, 202. Formats with an empty map must draw nothing.
    const LayoutCase cases[] = {
        {LMV_FMT_YUYV, {{32, 16}}, {{{0, 202}, 0x11}, {{0, 201}, 0x22}, {{0, 203}, 0x33}}},
        {LMV_FMT_PACKED422_ALT, {{32, 16}}, {{{0, 200}, 0x11}, {{0, 203}, 0x22}, {{0, 201}, 0x33}}},
        {LMV_FMT_Y1VY0U, {{32, 16}}, {{{0, 200}, 0x11}, {{0, 203}, 0x22}, {{0, 201}, 0x33}}},
        {LMV_FMT_UYVY, {{32, 16}}, {{{0, 203}, 0x11}, {{0, 200}, 0x22}, {{0, 202}, 0x33}}},
        {LMV_FMT_I420, {{16, 16}, {8, 8}, {8, 8}}, {{{0, 101}, 0x11}, {{1, 26}, 0x22}, {{2, 26}, 0x33}}},
        {LMV_FMT_I422, {{16, 16}, {8, 16}, {8, 16}}, {{{0, 101}, 0x11}, {{1, 50}, 0x22}, {{2, 50}, 0x33}}},
        {LMV_FMT_I444, {{16, 16}, {16, 16}, {16, 16}}, {{{0, 101}, 0x11}, {{1, 101}, 0x22}, {{2, 101}, 0x33}}},
        {LMV_FMT_GRAY, {{16, 16}}, {{{0, 101}, 0x11}}},
        {LMV_FMT_NV12, {{16, 16}, {16, 8}}, {{{0, 101}, 0x11}, {{1, 52}, 0x22}, {{1, 53}, 0x33}}},
        {LMV_FMT_NV21, {{16, 16}, {16, 8}}, {{{0, 101}, 0x11}, {{1, 52}, 0x33}, {{1, 53}, 0x22}}},
        {LMV_FMT_NV16, {{16, 16}, {16, 16}}, {{{0, 101}, 0x11}, {{1, 100}, 0x22}, {{1, 101}, 0x33}}},
        {LMV_FMT_Y8U4V4, {{32, 16}}, {{{0, 197}, 0x11}, {{0, 202}, 0x22}, {{0, 206}, 0x33}}},
        {LMV_FMT_COLOR24, {{48, 16}}, {{{0, 303}, 0x11}, {{0, 304}, 0x22}, {{0, 305}, 0x33}}},
        {LMV_FMT_COLOR24_ALT, {{48, 16}}, {{{0, 303}, 0x11}, {{0, 304}, 0x22}, {{0, 305}, 0x33}}},
        {LMV_FMT_YUV24, {{48, 16}}, {{{0, 303}, 0x11}, {{0, 304}, 0x22}, {{0, 305}, 0x33}}},
        {LMV_FMT_RESERVED_105, {{48, 16}}, {}},
        {0x777, {{48, 16}}, {}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        RawImage img(c.format, 16, 16, c.pitchRows);
        PmrImage draw;
        _ConvertImageForDraw(&draw, &img.image);
        _DrawPixel(&draw, 5, 6, 0x112233);
        EXPECT_EQ(img.Written(), c.expected);
        _DrawPixel(&draw, 16, 0, 0x112233);  // outside: nothing
        _DrawPixel(&draw, -1, 3, 0x112233);
        // Unclipped, x = 16 in row 0 of a 16-byte plane would land on the first pixel of row 1,
        // and x = -1 on the end of the row above. Both are inside the buffer, so only this
        // comparison can notice them.
        EXPECT_EQ(img.Written(), c.expected);
    }
}

struct EngineWithPoints {
    LmvEngine engine{};
    // Fills face 0 alone. An empty point list leaves a count of 0, so only the frame can be drawn.
    explicit EngineWithPoints(std::vector<LmvPoint> points, LmvRect rect) {
        engine.outFaceCount = 1;
        engine.keyPts[0].count = static_cast<int32_t>(points.size());
        for (size_t i = 0; i < points.size(); ++i) engine.keyPts[0].pt[i] = points[i];
        engine.rect[0] = rect;
    }
};

// Looks at plane 0 with one byte per pixel, which suits the gray format. Pixels come out row by
// row, and the expected lists must use that order.
std::vector<std::pair<int, int>> SetPixels(const RawImage &img) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < img.image.height; ++y)
        for (int x = 0; x < img.image.width; ++x)
            if (img.planes[0][static_cast<size_t>(y) * img.image.pitch[0] + x] != 0) out.push_back({x, y});
    return out;
}

TEST(DrawPoints, PlusSignsAreClippedAndFramesRing) {
    LmvEngine empty{};
    RawImage gray(LMV_FMT_GRAY, 16, 16, {{16, 16}});
    // A zeroed engine has no output faces, so the call returns 0 just as it does for a null engine
    // or image.
    EXPECT_EQ(LMV_DrawFeaturePoints(&empty, &gray.image), 0);  // before any reset
    EXPECT_TRUE(gray.Written().empty());
    EXPECT_EQ(LMV_DrawFeaturePoints(nullptr, &gray.image), 0);
    EXPECT_EQ(LMV_DrawFeaturePoints(&empty, nullptr), 0);

    // A point at (0, 0) and a frame beyond every edge.
    EngineWithPoints corner({{0, 0}}, {-50, -50, 100, 100});
    EXPECT_EQ(LMV_DrawFeaturePoints(&corner.engine, &gray.image), 1);
    // The plus sign loses its left and upper arms at the corner, which leaves the centre and two
    // neighbours. The frame lies wholly outside and adds nothing.
    EXPECT_EQ(SetPixels(gray), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(gray.planes[0][0], 0xFF);

    // A frame one pixel larger than the image on every side is a 1-pixel ring
    // in colour 255: Y 0, U 0, V 255.
    RawImage ring(LMV_FMT_I444, 16, 16, {{16, 16}, {16, 16}, {16, 16}});
    EngineWithPoints framed({}, {-1, -1, 17, 17});
    LMV_DrawFeaturePoints(&framed.engine, &ring.image);
    int ringPixels = 0;
    for (auto [at, value] : ring.Written()) {
        // Colour 255 is 0x0000FF, so only the third plane receives a non-zero byte.
        EXPECT_EQ(at.first, 2);
        EXPECT_EQ(value, 255);
        const int x = at.second % 16, y = at.second / 16;
        EXPECT_TRUE(x == 0 || y == 0 || x == 15 || y == 15);
        ++ringPixels;
    }
    // Four sides of 16 pixels share four corners: 4 * 16 - 4 = 60.
    EXPECT_EQ(ringPixels, 60);

    // Points far outside never overflow.
    EngineWithPoints far({{INT32_MAX, INT32_MAX}, {INT32_MIN, 3}}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    RawImage untouched(LMV_FMT_GRAY, 16, 16, {{16, 16}});
    LMV_DrawFeaturePoints(&far.engine, &untouched.image);
    EXPECT_TRUE(untouched.Written().empty());
}

TEST(DrawPoints, PackedOddPixelChangesItsPairAndOddWidthsStayInTheRow) {
    // YUYV at odd x: the pixel's luma and the pair's chroma.
    RawImage yuyv(LMV_FMT_YUYV, 16, 16, {{32, 16}});
    PmrImage draw;
    _ConvertImageForDraw(&draw, &yuyv.image);
    _DrawPixel(&draw, 3, 0, 0xFFFFFF);
    // Pixel 3 belongs to the pair starting at byte 4: its luma is byte 6, and the shared chroma is
    // in bytes 5 and 7. Byte 4, the luma of pixel 2, stays untouched.
    EXPECT_EQ(yuyv.Written(), (Bytes{{{0, 5}, 0xFF}, {{0, 6}, 0xFF}, {{0, 7}, 0xFF}}));

    // Odd widths with the tightest pitches: every point along the right edge.
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_Y1VY0U, LMV_FMT_UYVY, LMV_FMT_Y8U4V4, LMV_FMT_I420, LMV_FMT_NV12}) {
        SCOPED_TRACE(format);
        // With 13 columns, a packed 4:2:2 row needs 7 pairs of 4 bytes, 28 in all. Y8U4V4 rounds
        // up to 16 pixels, or 32 bytes. Chroma for 13 x 7 is 7 x 4 samples, which makes 14 bytes
        // per NV12 row.
        const int w = 13, h = 7;
        std::vector<std::pair<int32_t, int32_t>> pr;
        switch (format) {
        case LMV_FMT_Y8U4V4: pr = {{32, h}}; break;
        case LMV_FMT_I420: pr = {{w, h}, {7, 4}, {7, 4}}; break;
        case LMV_FMT_NV12: pr = {{w, h}, {14, 4}}; break;
        default: pr = {{28, h}};
        }
        RawImage img(format, w, h, pr);
        std::vector<LmvPoint> edge;
        // Column 12 is the first half of a pair whose second pixel does not exist, the place where
        // a chroma write could leave the row.
        for (int y = 0; y < h; ++y) edge.push_back({w - 1, y});
        EngineWithPoints e(edge, {0, 0, w, h});
        EXPECT_EQ(LMV_DrawFeaturePoints(&e.engine, &img.image), 1);
        EXPECT_FALSE(img.Written().empty());
        // A pitch below a row's bytes is refused: nothing drawn.
        RawImage shortPitch(format, w, h, pr);
        // Only the stated pitch shrinks; the buffer keeps its size. The refusal must therefore
        // come from a check of the pitch, not from an overrun.
        shortPitch.image.pitch[0] -= 1;
        LMV_DrawFeaturePoints(&e.engine, &shortPitch.image);
        EXPECT_TRUE(shortPitch.Written().empty());
    }
}

}  // namespace
