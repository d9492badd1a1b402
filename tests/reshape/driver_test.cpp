// Every mode on the painted face: what changes, where, in which direction,
// in every admitted format, upright and rolled.
#include <gtest/gtest.h>

#include "tests/reshape/reshape_fixture.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace rnv_test;
using ternavo_test::LoadSyntheticFace;
using ternavo_test::RotateFace;
using ternavo_test::TestPool;

// The setup's rectangles for one face: what a mode may touch.
std::vector<LmvRect> ModeRects(int32_t mode, const RnvImage &img, const Face &face) {
    // The rectangles come from the same setup a run uses, at full intensity. They are copied out
    // by value because FreeRegionList and UnInit release the list's memory before the caller reads
    // them. If setup fails, list stays null, the loop is skipped and the result is empty.
    RnvHandle *h = nullptr;
    EXPECT_EQ(RnvCore_Init(&kRnvVariantRenuvo, nullptr, mode, &h), 0);
    RnvCore_SetIntensity(h, 100);
    rnv::RegionList *list = nullptr;
    std::vector<LmvRect> out;
    EXPECT_EQ(rnv::SetupFace(h, &img, &face.rect, face.points.data(), 95, mode, h->intensity, &list), 0);
    for (int i = 0; list != nullptr && i < list->count; ++i) out.push_back(list->rects[i]);
    rnv::FreeRegionList(h->pool, h->regionSet);
    RnvCore_UnInit(h);
    return out;
}

// The two rectangles follow different conventions: changed holds its last changed column and row,
// while r ends one past its last. With r.right at 240, a change in column 239 passes and one in
// column 240 fails.
bool Inside(const LmvRect &changed, const LmvRect &r) {
    return changed.left >= r.left && changed.right < r.right && changed.top >= r.top && changed.bottom < r.bottom;
}

// One mode paired with one pixel format; each pair becomes its own test, so a failure names both.
struct ModeCase {
    int32_t mode;
    int32_t format;
};

class ReshapeModes : public ::testing::TestWithParam<ModeCase> {};

// Runs a mode at full intensity in place, then bounds the changed pixels by the rectangles that
// setup reports for the same face.
TEST_P(ReshapeModes, ChangesOnlyInsideItsRectangles) {
    const ModeCase c = GetParam();
    const Face face = FaceOf(LoadSyntheticFace());
    const Picture before = FromYuv(PaintedFace(LoadSyntheticFace()), c.format);
    Picture after = before;
    TestPool pool(64 << 20);
    ASSERT_EQ(RunMode(kRnvVariantRenuvo, pool.get(), c.mode, 100, &after.img, {face}), 0);
    // Asked after RunMode is back, so a block still held from the pool at that point fails the
    // test.
    EXPECT_TRUE(pool.Whole());
    const LmvRect changed = ChangedBox(before, after);
    // Mode 6 alters pixels in format 3 only. In the other formats it must still return 0 but leave
    // the picture as it was.
    const bool shades = c.mode != 6 || c.format == 3;
    // A box with right >= left is a non-empty one. Comparing that with shades fails both ways:
    // when a working mode changes nothing, and when mode 6 touches a format it should leave alone.
    ASSERT_EQ(changed.right >= changed.left, shades) << "mode " << c.mode << " format " << c.format;
    if (!shades) return;
    // Mode 2 works on two eye rectangles inside the warp rectangle.
    LmvRect all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    // The union starts inverted, so the first rectangle replaces all four extremes. If setup
    // returned no rectangle, all would stay inverted and Inside would reject the change. Setup
    // gets the untouched picture, not the warped one.
    for (const LmvRect &r : ModeRects(c.mode, before.img, face)) {
        all.left = std::min(all.left, r.left), all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right), all.bottom = std::max(all.bottom, r.bottom);
    }
    EXPECT_TRUE(Inside(changed, all)) << "changed " << changed.left << "," << changed.top << "," << changed.right
                                      << "," << changed.bottom << " rect " << all.left << "," << all.top << ","
                                      << all.right << "," << all.bottom;
}

// Modes 1 and 6 run in all four formats, the others in a selection. A pair missing here is not
// thereby refused: mode 4 in format 4, for example, is compared with YUYV further down.
INSTANTIATE_TEST_SUITE_P(All, ReshapeModes,
                         ::testing::Values(ModeCase{1, 1}, ModeCase{1, 2}, ModeCase{1, 3}, ModeCase{1, 4},
                                           ModeCase{2, 1}, ModeCase{2, 3}, ModeCase{2, 4}, ModeCase{3, 1},
                                           ModeCase{3, 3}, ModeCase{3, 4}, ModeCase{4, 3}, ModeCase{5, 2},
                                           ModeCase{5, 3}, ModeCase{5, 4}, ModeCase{6, 1}, ModeCase{6, 2},
                                           ModeCase{6, 3}, ModeCase{6, 4}));

// Luma along a row, as bytes.
std::vector<int> RowLuma(const Picture &p, int y, int x0, int x1) {
    std::vector<int> v;
    for (int x = x0; x < x1; ++x) v.push_back(Luma(p, x, y));
    return v;
}

// First column from `from` stepping by `dir` whose luma differs from `bg`.
int FirstNot(const Picture &p, int y, int from, int dir, uint8_t bg) {
    // The bounds test covers both directions, so a scan may start at column 0 with dir 1 or at
    // width - 1 with dir -1. dir must not be 0, or a background pixel would loop forever. A row
    // that is all background gives -1.
    for (int x = from; x >= 0 && x < p.img.width; x += dir)
        if (Luma(p, x, y) != bg) return x;
    return -1;
}

// Each block starts from a fresh copy of before, so the effects of different modes do not add up
// and every comparison is against the same painted face.
TEST(ReshapeDirection, EachModeMovesTheRightWay) {
    const auto sf = LoadSyntheticFace();
    const Face face = FaceOf(sf);
    const Picture before = FromYuv(PaintedFace(sf), 3);
    // A pixel near the top left corner stands for the flat background. The edge scans below rely
    // on the ends of their row having exactly this luma.
    const uint8_t bg = Luma(before, 5, 5);

    // Slender face: a lower-face row narrows (skin edge moves inward).
    {
        Picture p = before;
        ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 1, 100, &p.img, {face}), 0);
        // The row through contour point 5 is scanned from both ends. Narrowing moves the first
        // skin column right on the left side and left on the right side, hence GT for one and LT
        // for the other.
        const int y = sf.points[5].y;
        EXPECT_GT(FirstNot(p, y, 0, 1, bg), FirstNot(before, y, 0, 1, bg));
        EXPECT_LT(FirstNot(p, y, p.img.width - 1, -1, bg), FirstNot(before, y, before.img.width - 1, -1, bg));
    }
    // Eye enlargement: the dark iris covers more pixels.
    {
        Picture p = before;
        ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 2, 100, &p.img, {face}), 0);
        // Counts pixels with luma below 110 in a window of 51 by 41 around the first iris centre.
        // The window is the same for both pictures, so only the spread of the dark area changes
        // the count.
        auto dark = [&](const Picture &q) {
            int n = 0;
            for (int y = sf.irisCentre[0].y - 20; y <= sf.irisCentre[0].y + 20; ++y)
                for (int x = sf.irisCentre[0].x - 25; x <= sf.irisCentre[0].x + 25; ++x) n += Luma(q, x, y) < 110;
            return n;
        };
        // Demands growth of more than five percent: from 400 dark pixels the limit is 420, so 421
        // is the first count that passes.
        EXPECT_GT(dark(p), dark(before) * 105 / 100);
    }
    // Smile: the mouth corners rise (lip pixels appear above the corner).
    {
        Picture p = before;
        ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 3, 100, &p.img, {face}), 0);
        // The window covers the eight rows just above the corner and 13 columns around it. Any
        // luma difference there counts, whether lighter or darker.
        const LmvPoint corner = sf.points[75];
        int movedUp = 0;
        for (int y = corner.y - 8; y < corner.y; ++y)
            for (int x = corner.x - 4; x <= corner.x + 8; ++x) movedUp += Luma(p, x, y) != Luma(before, x, y);
        EXPECT_GT(movedUp, 0);
    }
    // Nose highlight: brighter along the ridge, darker beside it, chroma kept.
    {
        Picture p = before;
        ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, 6, 100, &p.img, {face}), 0);
        // Counted over the whole picture, since the highlight and its shading lie side by side and
        // a sum of differences could cancel out.
        int brighter = 0, darker = 0;
        for (int y = 0; y < p.img.height; ++y)
            for (int x = 0; x < p.img.width; ++x) {
                brighter += Luma(p, x, y) > Luma(before, x, y);
                darker += Luma(p, x, y) < Luma(before, x, y);
            }
        EXPECT_GT(brighter, 50);
        EXPECT_GT(darker, 50);
        // In YUYV the even bytes of a row are luma and the odd ones chroma, so starting at 1 in
        // steps of 2 visits each U and V byte.
        for (int y = 0; y < p.img.height; ++y)
            for (int x = 1; x < p.img.width * 2; x += 2) ASSERT_EQ(p.Row(y)[x], before.Row(y)[x]);
        // The probe lies midway between points 45 and 51 horizontally, at the height of point 65.
        // It ties the brightening to a place, which the counts above do not.
        const int ridgeX = (sf.points[45].x + sf.points[51].x) / 2, ridgeY = sf.points[65].y;
        EXPECT_GT(Luma(p, ridgeX, ridgeY), Luma(before, ridgeX, ridgeY));
    }
    (void)RowLuma;
}

// Format 4 shares the YUYV deformation and rotated warps: repacked, the
// results are the same bytes.
TEST(ReshapeFormat4, MatchesYuyvByteForByte) {
    struct Case {
        int32_t mode, roll;
    };
    // A roll of 0 uses the upright face, 20 a turned one. Modes 2 to 5 are compared both ways and
    // mode 1 only when rolled. Mode 6 is absent because it leaves format 4 unchanged.
    const Case cases[] = {{3, 0}, {4, 0}, {5, 0}, {3, 20}, {4, 20}, {5, 20}, {1, 20}, {2, 20}, {2, 0}};
    for (const Case &c : cases) {
        const auto sf = c.roll ? RotateFace(LoadSyntheticFace(), c.roll) : LoadSyntheticFace();
        const auto pic = PaintedFace(sf);
        Picture a = FromYuv(pic, 3), b = FromYuv(pic, 4);
        // Kept to show that the mode did something; without it, two untouched pictures would also
        // compare equal after repacking.
        const Picture a0 = a;
        ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, c.mode, 100, &a.img, {FaceOf(sf)}), 0);
        ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, c.mode, 100, &b.img, {FaceOf(sf)}), 0);
        EXPECT_FALSE(a == a0) << "mode " << c.mode << " roll " << c.roll;
        EXPECT_TRUE(RepackToYuyv(b) == a) << "mode " << c.mode << " roll " << c.roll;
    }
}

// Rolled faces stay local too: the change lies near the face.
TEST(ReshapeRolled, ChangesStayNearTheFace) {
    // The angles cover a slight tilt, a quarter turn and a face beyond upside down.
    for (int roll : {30, 90, 200}) {
        const auto sf = RotateFace(LoadSyntheticFace(), roll);
        for (int32_t mode : {1, 2, 3, 5, 6}) {
            const Picture before = FromYuv(PaintedFace(sf), 3);
            Picture p = before;
            TestPool pool(64 << 20);
            ASSERT_EQ(RunMode(kRnvVariantRenuvo, pool.get(), mode, 100, &p.img, {FaceOf(sf)}), 0);
            EXPECT_TRUE(pool.Whole());
            const LmvRect ch = ChangedBox(before, p);
            // An empty box has left above right and would make the containment check below
            // meaningless, so it stops the test first.
            ASSERT_LE(ch.left, ch.right) << "mode " << mode << " roll " << roll;
            // A margin of 20 pixels on each side of the face rectangle. As Inside excludes the
            // right and bottom ends, a change may reach rect.right + 19 but not rect.right + 20.
            const LmvRect near = {sf.rect.left - 20, sf.rect.top - 20, sf.rect.right + 20, sf.rect.bottom + 20};
            EXPECT_TRUE(Inside(ch, near)) << "mode " << mode << " roll " << roll;
        }
    }
}

}  // namespace
