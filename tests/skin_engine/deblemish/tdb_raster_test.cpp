// The exclusion's drawing tools: distances, lines, perpendicular points,
// polygons, disks and ellipses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin_engine/retouch/deblemish/tdb.h"
#include "tests/support/mrv_images.h"

namespace {

using ternavo_test::OwnedPlane;

// The first coordinate is negative, so the sum 3 + 4 holds only when absolute differences are
// taken per axis.
TEST(DeblemishRaster, L1Distance) { EXPECT_EQ(TDB_L1Distance(0, 0, -3, 4), 7); }

// The expected shape is computed row by row from the distance to the middle row, so the outline
// and the interior are checked together, along with every sample that must stay 255.
TEST(DeblemishRaster, DiamondFillsFromOutlineToOutline) {
    OwnedPlane p(16, 16, 255);
    const LmvPoint d[4] = {{0, 4}, {4, 0}, {8, 4}, {4, 8}};
    TDB_FillPolygon(p.p.data, p.p.pitch, 16, 16, d, 4, 0);
    for (int y = 0; y < 16; ++y) {
        // Half the width of the row: 0 at y = 0 (just x = 4), 4 at y = 4 (x from 0 to 8), 0 again
        // at y = 8. The -1 marks rows below the diamond, where no sample may change.
        const int half = y <= 8 ? 4 - std::abs(y - 4) : -1;
        for (int x = 0; x < 16; ++x) {
            const bool inside = half >= 0 && x >= 4 - half && x <= 4 + half;
            EXPECT_EQ(p.At(x, y), inside ? 0 : 255) << x << "," << y;
        }
    }
}

TEST(DeblemishRaster, PolygonCountsExistingValueAsOutline) {
    OwnedPlane p(16, 16, 255);
    p.At(8, 7) = 0;  // a sample of the value already there widens row 7
    const LmvPoint d[4] = {{0, 4}, {4, 0}, {8, 4}, {4, 8}};
    TDB_FillPolygon(p.p.data, p.p.pitch, 16, 16, d, 4, 0);
    // Row 7 of the diamond alone has half width 1 and covers x = 3 to 5. The 0 already at x = 8 is
    // taken for a right outline, so the fill runs from 3 to 8. A plane must therefore be free of
    // the fill value before a polygon is drawn on it.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(p.At(x, 7), x >= 3 && x <= 8 ? 0 : 255) << x;
}

TEST(DeblemishRaster, PolygonPartlyOutsideFillsOnlyInside) {
    std::vector<uint8_t> buf(20 * 12, 255);
    const LmvPoint q[3] = {{2, 2}, {8, 2}, {5, 14}};
    // The plane handed over is a 10 x 8 window at column 4, row 2 of a 20 x 12 buffer. The lowest
    // corner has y = 14, well past the window's 8 rows, so a fill that did not clip would land in
    // the border that the loop below checks.
    TDB_FillPolygon(buf.data() + 20 * 2 + 4, 20, 10, 8, q, 3, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (y < 2 || y >= 10 || x < 4 || x >= 14) {
                EXPECT_EQ(buf[y * 20 + x], 255) << x << "," << y;
            }
    // At window row 5 the left side is at 2 + 3 * 3 / 12 = 2.75 and the right side at 8 - 0.75 =
    // 7.25, so x = 3 to 7 is inside whichever way the sides are rounded.
    for (int x = 3; x <= 7; ++x) EXPECT_EQ(buf[(2 + 5) * 20 + 4 + x], 0) << x;
}

TEST(DeblemishRaster, LinesSetOneSamplePerStep) {
    OwnedPlane p(12, 12, 0);
    // The line spans 7 columns but 3 rows, so it advances by column. It is drawn with the value 1,
    // which lets a column's sum count its samples, and both end points are included.
    TDB_DrawLine(p.p.data, p.p.pitch, 12, 12, 1, 2, 2, 9, 5);
    for (int x = 0; x < 12; ++x) {
        int n = 0;
        for (int y = 0; y < 12; ++y) n += p.At(x, y);
        EXPECT_EQ(n, x >= 2 && x <= 9 ? 1 : 0) << x;
    }
    OwnedPlane q(12, 12, 0);
    // Here the rows span 7 and the columns 2, so the roles swap and every row from 2 to 9 must
    // hold exactly one sample.
    TDB_DrawLine(q.p.data, q.p.pitch, 12, 12, 1, 2, 2, 4, 9);
    for (int y = 0; y < 12; ++y) {
        int n = 0;
        for (int x = 0; x < 12; ++x) n += q.At(x, y);
        EXPECT_EQ(n, y >= 2 && y <= 9 ? 1 : 0) << y;
    }
    // Far outside the plane nothing is written and nothing overflows.
    OwnedPlane r(12, 12, 0);
    // The x difference is 4,000,000,000, which does not fit in 32 bits. The line is still far to
    // the left of column 0 when it passes the plane's rows, so it must leave the plane untouched.
    TDB_DrawLine(r.p.data, r.p.pitch, 12, 12, 1, -2000000000, 5, 2000000000, 2000000000);
    TDB_DrawLine(r.p.data, r.p.pitch, 12, 12, 1, 40, 40, 50, 60);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(r.At(x, y), 0);
}

TEST(DeblemishRaster, PerpendicularPoints) {
    LmvPoint a{}, b{};
    // The last argument is the full distance between the two results: each lies 8 / 2 = 4 from the
    // midpoint (5, 0).
    TDB_PerpendicularPoints(0, 0, 10, 0, &a, &b, 8);
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.y, -4);
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.y, 4);
    // A vertical segment has no finite slope, so it needs its own case. Here a gets the smaller x,
    // 3 - 4 = -1, and b gets 7.
    TDB_PerpendicularPoints(3, 0, 3, 10, &a, &b, 8);
    EXPECT_EQ(a.x, -1);
    EXPECT_EQ(a.y, 5);
    EXPECT_EQ(b.x, 7);
    EXPECT_EQ(b.y, 5);
    // Slanted: both points on the bisector, half/2 from the midpoint, within rounding.
    TDB_PerpendicularPoints(100, 40, 140, 60, &a, &b, 20);
    // The segment's direction is (40, 20) and (ux, uy) = (-20, 40) is perpendicular to it. Both
    // have the same length n, so one divisor serves both projections below.
    const long double mx = 120, my = 50, ux = -20, uy = 40, n = std::sqrt(ux * ux + uy * uy);
    for (const LmvPoint &p : {a, b}) {
        const long double along = ((p.x - mx) * 40 + (p.y - my) * 20) / n;
        const long double across = ((p.x - mx) * ux + (p.y - my) * uy) / n;
        EXPECT_LE(std::fabs(along), 1.0L);
        // The distance passed is 20, so each point should be 10 from the midpoint across the
        // segment. The tolerance of 1 allows for integer coordinates.
        EXPECT_NEAR(std::fabs(across), 10.0L, 1.0L);
    }
    EXPECT_GT(a.y, b.y);  // a on the parallel above in y = kx + c terms (larger c)
}

TEST(DeblemishRaster, EqualAxesEllipseIsTheDisk) {
    OwnedPlane e(40, 40, 255), d(40, 40, 255);
    // The axis ends are listed as left, top, right and bottom, all 10 away from the centre (20,
    // 20), which makes the ellipse a circle of the disk's radius.
    const LmvPoint axes[4] = {{10, 20}, {20, 10}, {30, 20}, {20, 30}};
    TDB_FillEllipse(e.p.data, e.p.pitch, 40, 40, axes, 0);
    TDB_FillDisk(d.p.data, d.p.pitch, 40, 40, 20, 20, 10, 0);
    int extra = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            if (d.At(x, y) == 0) {
                EXPECT_EQ(e.At(x, y), 0) << x << "," << y;
            }
            // The ellipse may fill more than the disk but never less, so the two differences are
            // treated apart: a missing sample fails at once, an additional one is counted.
            extra += d.At(x, y) != 0 && e.At(x, y) == 0;
            if (e.At(x, y) == 0) {
                EXPECT_LE((x - 20) * (x - 20) + (y - 20) * (y - 20), 100);
            }
        }
    // Exactly 12 integer points lie at distance 10 from the centre: 4 on the axes and the 8 sign
    // and order variants of (6, 8).
    EXPECT_LE(extra, 12);  // the samples at exactly the radius
}

TEST(DeblemishRaster, EllipseAlongTheLongAxis) {
    OwnedPlane e(60, 40, 255);
    const LmvPoint axes[4] = {{10, 20}, {30, 14}, {50, 20}, {30, 26}};
    TDB_FillEllipse(e.p.data, e.p.pitch, 60, 40, axes, 0);
    // The centre is (30, 20) with half axes 20 and 6, so (12, 20) at 18 and (30, 16) at 4 are
    // inside, while (30, 12) at 8 and (8, 20) at 22 are outside.
    EXPECT_EQ(e.At(30, 20), 0);
    EXPECT_EQ(e.At(12, 20), 0);
    EXPECT_EQ(e.At(30, 16), 0);
    EXPECT_EQ(e.At(30, 12), 255);
    EXPECT_EQ(e.At(8, 20), 255);
    // This point is inside the bounding box but outside the curve: (18 / 20)² + (5 / 6)² is about
    // 1.5, above 1. A filled rectangle would fail here.
    EXPECT_EQ(e.At(12, 15), 255);
}

}  // namespace
