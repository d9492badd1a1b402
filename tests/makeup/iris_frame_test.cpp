// Eye-patch frame maps.
#include <gtest/gtest.h>

#include "makeup/iris/pmr_iris.h"

namespace {

struct PointCase {
    const char *name;
    PmrEyeTransform t;
    bool toPatch;
    LmvPoint in, out;
};

TEST(IrisFrame, PointMaps) {
    // These are 16.16 fixed-point values, so 65536 is 1.0. A second field of -65536 gives the half
    // turn, and the last two fields are the scale and its inverse, as in 0.5 with 2.0 below.
    const PmrEyeTransform identity{0, 65536, 65536, 65536};
    const PmrEyeTransform turned{0, -65536, 65536, 65536};
    const PmrEyeTransform half{0, 65536, 32768, 131072};
    // Rounding keeps the two maps from being exact inverses at half scale: 101 becomes 50.5 and
    // then 51, and 51 maps back to 102.
    const PointCase cases[] = {
        {"identity in", identity, true, {37, -12}, {37, -12}},
        {"identity out", identity, false, {37, -12}, {37, -12}},
        {"pi in", turned, true, {10, 20}, {-10, -20}},
        {"pi out", turned, false, {-10, -20}, {10, 20}},
        {"half in rounds .5 up", half, true, {101, 51}, {51, 26}},
        {"half out", half, false, {51, 26}, {102, 52}},
    };
    for (const PointCase &c : cases) {
        const LmvPoint p = c.toPatch ? PmrEye_ImageToPatch(c.in.x, c.in.y, &c.t) : PmrEye_PatchToImage(c.in.x, c.in.y, &c.t);
        EXPECT_EQ(p.x, c.out.x) << c.name;
        EXPECT_EQ(p.y, c.out.y) << c.name;
    }
}

TEST(IrisFrame, RectanglesThroughCornerPixels) {
    const PmrEyeTransform half{0, 65536, 32768, 131072};
    const PmrEyeTransform turned{0, -65536, 65536, 65536};
    // A single pixel, since right and bottom are exclusive. Half scale must not collapse it to an
    // empty box.
    const LmvRect one{7, 9, 8, 10};
    for (const PmrEyeTransform &t : {half, turned}) {
        const LmvRect a = PmrEye_ImageRectToPatch(&one, &t);
        const LmvRect b = PmrEye_PatchRectToImage(&one, &t);
        EXPECT_GE(a.right - a.left, 1);
        EXPECT_GE(a.bottom - a.top, 1);
        EXPECT_GE(b.right - b.left, 1);
        EXPECT_GE(b.bottom - b.top, 1);
    }
    // Angle pi: the corners swap, the box is still max + 1.
    const LmvRect r{10, 20, 15, 30};
    // The corner pixels (10, 20) and (14, 29) land on (-10, -20) and (-14, -29), so left is -14
    // and right is -10 + 1 = -9.
    const LmvRect p = PmrEye_ImageRectToPatch(&r, &turned);
    EXPECT_EQ(p.left, -14);
    EXPECT_EQ(p.top, -29);
    EXPECT_EQ(p.right, -9);
    EXPECT_EQ(p.bottom, -19);
}

TEST(IrisFrame, InverseScaleAndFastForm) {
    EXPECT_EQ(PmrEye_InvScale(65536), 65536);
    EXPECT_EQ(PmrEye_InvScale(32768), 131072);
    EXPECT_EQ(PmrEye_InvScale(3), 1431655765);
    // A zero scale has no inverse and yields 0 instead of a division by zero.
    EXPECT_EQ(PmrEye_InvScale(0), 0);
    // Negative frame coordinates after a half turn map back exactly.
    const PmrEyeTransform t{0, -65536, 32768, 131072};
    const PmrEyeFastInverse f = PmrEye_FastInverse(&t);
    const LmvPoint p = PmrEye_PatchToImageFast(-51, -26, f);
    EXPECT_EQ(p.x, 102);
    EXPECT_EQ(p.y, 52);
    // Far-apart coordinates neither wrap nor overflow.
    const PmrEyeTransform id{0, 65536, 65536, 65536};
    // -40000 * 65536 is -2621440000, below the 32-bit minimum, so the product needs a wider type.
    const LmvPoint far = PmrEye_ImageToPatch(-40000, 200, &id);
    EXPECT_EQ(far.x, -40000);
}

}  // namespace
