/*
 * Pins the arithmetic of rectangles, planes and masks on small buffers with hand-computed results.
 * Right and bottom edges are exclusive, masks carry their position in the image, and planes start
 * at 0. The tests also fix what each call leaves behind on bad sizes, failed allocations,
 * mismatched copies and repeated frees, with the pool checked for lost blocks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "makeup/toolkit/pmr_plane.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::TestPool;

namespace {

bool RectIs(const LmvRect &r, int l, int t, int rr, int b) {
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

TEST(PmrRect, UnionIntersectAndBuilders) {
    // Disjoint input gives the larger left and top with the smaller right and bottom. The result
    // is inverted, 20 > 10, and is not reset to zero, so emptiness has to be tested as left >=
    // right or top >= bottom.
    EXPECT_TRUE(RectIs(PmrMath_RectIntersect({0, 0, 10, 10}, {20, 20, 30, 30}), 20, 20, 10, 10));
    EXPECT_TRUE(RectIs(PmrMath_RectUnion({0, 5, 10, 10}, {20, -2, 30, 8}), 0, -2, 30, 10));
    EXPECT_TRUE(RectIs(PmrMath_RectClamp({-5, -5, 50, 50}, 0, 0, 20, 10), 0, 0, 20, 10));
    EXPECT_TRUE(RectIs(PmrMath_RectMake(1, 2, 3, 4), 1, 2, 3, 4));
    EXPECT_TRUE(RectIs(PmrMath_RectOfSize(6, 7), 0, 0, 6, 7));
}

TEST(PmrPlane, AllocCopyFillAndBounds) {
    TestPool pool(1 << 16);
    PmrPlane a{};
    // A width of 5 is padded to a pitch of 8, so three rows take the 24 bytes looked at below.
    ASSERT_EQ(PmrImg_AllocPlane(pool.get(), &a, 5, 3), 0);
    EXPECT_EQ(a.pitch, 8);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(a.data[i], 0);  // cleared
    PmrImg_FillPlane(&a, 9);
    EXPECT_EQ(a.data[4], 9);
    EXPECT_EQ(a.data[5], 0);  // past the width stays
    PmrPlane b{};
    ASSERT_EQ(PmrImg_AllocPlane(pool.get(), &b, 5, 3), 0);
    EXPECT_EQ(PmrImg_CopyPlane(&a, &b), 0);
    // Row 1, column 4 is the last pixel inside the width; column 5 is padding and stays 0 in the
    // copy.
    EXPECT_EQ(b.data[8 + 4], 9);
    EXPECT_EQ(b.data[8 + 5], 0);
    EXPECT_EQ(PmrImg_CopyPlane(&a, &a), 0);
    PmrPlane c{};
    ASSERT_EQ(PmrImg_AllocPlane(pool.get(), &c, 6, 3), 0);
    // A marker in the target: the widths 6 and 5 differ, and the refused copy must not have
    // written anything first.
    c.data[0] = 77;
    EXPECT_EQ(PmrImg_CopyPlane(&a, &c), PMR_ERR_PLANE_COPY);
    EXPECT_EQ(c.data[0], 77);
    for (PmrPlane *p : {&a, &b, &c}) {
        PmrImg_FreePlane(pool.get(), p);
        EXPECT_EQ(p->data, nullptr);
    }
    EXPECT_EQ(a.width, 5);  // only data is cleared
    PmrImg_FreePlane(pool.get(), nullptr);
    EXPECT_TRUE(pool.Whole());

    std::vector<uint8_t> buf(8 * 4, 0);
    PmrPlane p{buf.data(), 8, 6, 4};
    // With no pixel found, left and top stand at the width and height while right is 1, so left >
    // right marks the empty result.
    EXPECT_TRUE(RectIs(PmrImg_PlaneBoundsNot(&p, 0), 6, 4, 1, 4));
    buf[3 * 8 + 2] = 1;
    EXPECT_TRUE(RectIs(PmrImg_PlaneBoundsNot(&p, 0), 2, 3, 3, 4));
    // Pixels (2, 3) and (5, 1) span columns 2 to 5 and rows 1 to 3; the exclusive edges are
    // therefore 6 and 4.
    buf[1 * 8 + 5] = 1;
    EXPECT_TRUE(RectIs(PmrImg_PlaneBoundsNot(&p, 0), 2, 1, 6, 4));
    PmrImage view{};
    PmrImg_PlaneAsImage(&p, &view);
    EXPECT_EQ(view.format, 0x10100011u);
    PmrPlane back{};
    PmrImg_ImageAsPlane(&view, &back);
    EXPECT_EQ(back.data, p.data);
    EXPECT_EQ(back.width, 6);
    // `back` still holds the earlier view, so this also shows that an unsuitable format clears the
    // plane and does not leave old values in it.
    view.format = 0x700013;
    PmrImg_ImageAsPlane(&view, &back);
    EXPECT_EQ(back.data, nullptr);
    EXPECT_EQ(back.width, 0);
}

TEST(PmrPlane, BadSizesAllocateNothing) {
    TestPool pool(1 << 16);
    // The product alone cannot be trusted: 65536 x 65536 is 2^32 and wraps to 0 in 32 bits, and -8
    // x -8 is a harmless-looking 64. Rounding 0x7FFFFFFF up to a pitch overflows as well.
    const int32_t sizes[][2] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {0x7FFFFFFF, 2}, {65536, 65536}, {-8, -8}};
    for (const auto &s : sizes) {
        // Starts with a non-null pointer and odd sizes to show that a refusal nulls `data` but
        // leaves the other fields alone.
        PmrPlane p{reinterpret_cast<uint8_t *>(&pool), 1, 2, 3};
        EXPECT_EQ(PmrImg_AllocPlane(pool.get(), &p, s[0], s[1]), LMV_ERR_NO_MEMORY) << s[0] << "x" << s[1];
        EXPECT_EQ(p.data, nullptr);
        EXPECT_EQ(p.width, 2);
        EXPECT_TRUE(pool.Whole());
    }
    // The fourth rectangle looks ordered, yet its width is 2^32 - 2, which becomes -2 in 32 bits.
    const LmvRect rects[] = {{0, 0, 0, 5}, {3, 3, 2, 9}, {0, 10, 5, 4}, {-0x7FFFFFFF, 0, 0x7FFFFFFF, 5},
                             {0, 0, 65536, 65536}};
    for (const LmvRect &r : rects) {
        LmvMask m{};
        EXPECT_EQ(PmrMask_Alloc(pool.get(), &m, &r), LMV_ERR_NO_MEMORY);
        EXPECT_EQ(m.data, nullptr);
        EXPECT_TRUE(pool.Whole());
    }
    FailureScope fail(1);
    PmrPlane p{};
    EXPECT_EQ(PmrImg_AllocPlane(pool.get(), &p, 4, 4), LMV_ERR_NO_MEMORY);
}

TEST(PmrMask, AllocFillFreeAndViews) {
    TestPool pool(1 << 16);
    LmvMask m{};
    const LmvRect r{3, 5, 8, 9};
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &m, &r), 0);
    EXPECT_EQ(m.pitch, 8);
    EXPECT_EQ(pool.UsedBytes(), 32u);
    EXPECT_TRUE(m.left == 3 && m.top == 5 && m.right == 8 && m.bottom == 9);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m.data[i], 0);
    PmrMask_Fill(&m, 200);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m.data[i], 200);  // padding included

    PmrPlane asPlane;
    PmrMask_AsPlane(&asPlane, &m);
    EXPECT_EQ(asPlane.width, 5);
    EXPECT_EQ(asPlane.height, 4);
    LmvMask sub;
    const LmvRect inner{5, 6, 20, 20};
    // The request is clipped to the mask, so right and bottom become 8 and 9. The data pointer
    // moves one row down and two columns in: 1 * 8 + 2 = 10 bytes.
    PmrMask_SubView(&sub, &m, &inner);
    EXPECT_EQ(sub.data, m.data + 8 + 2);
    EXPECT_TRUE(sub.left == 5 && sub.top == 6 && sub.right == 8 && sub.bottom == 9);
    LmvMask shifted;
    // Left goes from 3 to 5 and top from 5 to 4, but right, bottom and the data pointer stay, so
    // the rectangle changes its size and the same bytes get new coordinates.
    PmrMask_ShiftTopLeft(&shifted, &m, 2, -1);
    EXPECT_TRUE(shifted.left == 5 && shifted.top == 4 && shifted.right == 8 && shifted.data == m.data);

    // Overlap copy touches only the shared rectangle; disjoint masks copy nothing.
    LmvMask other{};
    const LmvRect r2{6, 7, 12, 12};
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &other, &r2), 0);
    // The shared part is columns 6 and 7 in rows 7 and 8, that is, the first two bytes of the
    // first two rows of `other`.
    PmrMask_CopyOverlap(&m, &other);
    EXPECT_EQ(other.data[0], 200);
    EXPECT_EQ(other.data[1], 200);
    EXPECT_EQ(other.data[2], 0);
    EXPECT_EQ(other.data[2 * other.pitch], 0);
    LmvMask far{};
    const LmvRect r3{20, 20, 30, 30};
    ASSERT_EQ(PmrMask_Alloc(pool.get(), &far, &r3), 0);
    PmrMask_CopyOverlap(&m, &far);
    EXPECT_EQ(far.data[0], 0);

    for (LmvMask *x : {&m, &other, &far}) {
        PmrMask_Free(pool.get(), x);
        EXPECT_TRUE(x->data == nullptr && x->pitch == 0 && x->left == 0 && x->top == 0 && x->right == 0 &&
                    x->bottom == 0);
        PmrMask_Free(pool.get(), x);  // twice is harmless
        PmrMask_Fill(x, 1);           // a freed mask is not written
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(PmrMask, BoundsWhere) {
    std::vector<uint8_t> buf(8 * 5, 0);
    LmvMask m{buf.data(), 8, 10, 20, 15, 25};
    LmvRect out;
    // Results are in image coordinates. Without a match the rectangle is inverted: left 15 and top
    // 25 against right 11 and bottom 21.
    EXPECT_TRUE(RectIs(*PmrMask_BoundsWhere(&out, &m, PmrMask_OpGreater, 0), 15, 25, 11, 21));
    buf[1 * 8 + 3] = 7;
    buf[4 * 8 + 1] = 3;
    EXPECT_TRUE(RectIs(*PmrMask_BoundsWhere(&out, &m, PmrMask_OpGreater, 0), 11, 21, 14, 25));
    // A null callback means equality with the given value, so the pixel of 3 no longer counts.
    EXPECT_TRUE(RectIs(*PmrMask_BoundsWhere(&out, &m, nullptr, 7), 13, 21, 14, 22));
}

TEST(PmrMask, CallbacksAndPoints) {
    // PmrMask_OpMinChannels works byte by byte: 0x10FF20 and 0x2011FF give 10, 11 and 20. A plain
    // minimum would return 0x10FF20 whole.
    const struct {
        int32_t (*fn)(int32_t, int32_t);
        int32_t a, b, expected;
    } cases[] = {
        {PmrMask_OpSubSat, 10, 30, 0}, {PmrMask_OpSubSat, 30, 10, 20}, {PmrMask_OpLess, 5, 5, 0},
        {PmrMask_OpLess, -1, 0, 1},    {PmrMask_OpGreater, 6, 5, 1},   {PmrMask_OpGreater, -6, 5, 0},
        {PmrMask_OpEqual, 4, 4, 1},    {PmrMask_OpMax, 3, 9, 9},       {PmrMask_OpMin, 3, 9, 3},
        {PmrMask_OpMinChannels, 0x10FF20, 0x2011FF, 0x101120},
    };
    for (const auto &c : cases) EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.a << "," << c.b;
    EXPECT_EQ(PmrMask_OpIdentity(77), 77);
    // Code that compares callback pointers can tell these two operations apart only while their
    // addresses differ.
    EXPECT_NE(reinterpret_cast<void *>(&PmrMask_OpMax), reinterpret_cast<void *>(&PmrMask_OpSubSat));
    const LmvPoint a[2] = {{1, 2}, {3, 4}}, b[2] = {{1, 2}, {3, 5}};
    EXPECT_EQ(PmrCurve_PointsEqual(a, b, 1), 1);
    EXPECT_EQ(PmrCurve_PointsEqual(a, b, 2), 0);
    // A count of zero or less compares nothing and so reports equality.
    EXPECT_EQ(PmrCurve_PointsEqual(a, b, 0), 1);
    EXPECT_EQ(PmrCurve_PointsEqual(a, b, -3), 1);
}

}  // namespace
