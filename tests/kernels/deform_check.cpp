// The affine moving-least-squares row, every variant, against the per-pixel
// map: random points near the row, points on the row's own pixels (zero
// distances), coincident and collinear points (singular moments), and points
// near the limit of exact squares.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "makeup/toolkit/deform_kernels.h"
#include "tests/kernels/kernel_check.h"

namespace {

// A row of the shape's width within +-1000 of the origin, 1 .. most points,
// and offsets drawn within +-reach.
struct RowDraw {
    std::mt19937 rng;
    int32_t n, count;
    int64_t x0, y;
    RowDraw(const kernel_check::Shape &s, int32_t most)
        : rng(s.seed), n(1 + static_cast<int32_t>(s.seed % static_cast<uint32_t>(most))), count(s.width) {
        x0 = static_cast<int64_t>(rng() % 2001) - 1000;
        y = static_cast<int64_t>(rng() % 2001) - 1000;
    }
    int32_t Near(int32_t reach) { return static_cast<int32_t>(static_cast<int64_t>(rng() % (2 * reach + 1)) - reach); }
};

// The bits of the positions, x then y.
std::vector<uint8_t> PositionBytes(const std::vector<double> &xs, const std::vector<double> &ys) {
    std::vector<uint8_t> out(2 * xs.size() * sizeof(double));
    std::memcpy(out.data(), xs.data(), xs.size() * sizeof(double));
    std::memcpy(out.data() + xs.size() * sizeof(double), ys.data(), ys.size() * sizeof(double));
    return out;
}

std::vector<uint8_t> RunMlsAffineRow(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const pmr_deform::MlsAffineRowFn row = pmr_deform::KernelsFor(features).mlsAffineRow;
    RowDraw d(s, 9);
    const int32_t n = d.n, count = d.count;
    const int64_t x0 = d.x0, y = d.y;
    std::vector<LmvPoint> c(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        switch (s.fill) {
            case kernel_check::Fill::kRandom:  // scattered around the row
                c[k] = {static_cast<int32_t>(x0) + d.Near(300), static_cast<int32_t>(y) + d.Near(300)};
                break;
            case kernel_check::Fill::kZero:  // all on one line through the row, some on its pixels
                c[k] = {static_cast<int32_t>(x0) + d.Near(count + 2), static_cast<int32_t>(y)};
                break;
            case kernel_check::Fill::kFull:  // far out, squares near 2^51
                c[k] = {static_cast<int32_t>(x0) + ((k & 1) ? 1 : -1) * ((1 << 25) - 300 - d.Near(10)),
                        static_cast<int32_t>(y) + d.Near(1 << 24)};
                break;
            case kernel_check::Fill::kNear255:  // coincident pairs and one point on the row
                c[k] = k == 0 ? LmvPoint{static_cast<int32_t>(x0) + d.Near(2), static_cast<int32_t>(y)}
                              : c[static_cast<size_t>(k / 2)];
                break;
        }
        r[k] = {c[k].x + d.Near(40), c[k].y + d.Near(40)};
    }
    std::vector<double> xs(static_cast<size_t>(count) + 1, -7.0), ys(xs), w(3 * static_cast<size_t>(n)),
        lanes(4 * static_cast<size_t>(n));
    PmrMlsWork work{w.data(), w.data() + n};
    call([&] { row(c.data(), r.data(), n, x0, y, count, &work, lanes.data(), xs.data(), ys.data()); });
    return PositionBytes(xs, ys);
}

const void *PickMlsAffineRow(uint32_t f) { return (const void *)pmr_deform::KernelsFor(f).mlsAffineRow; }

KERNEL_CHECK_ENTRY(deform, mls_affine_row, RunMlsAffineRow, PickMlsAffineRow);

// The spline row: points scattered, on the row (squared distances 0, 1, 2
// and every small power of two and its neighbours), and far enough that
// the squares pass 2^31 and the logarithm's argument is capped.
std::vector<uint8_t> RunTpsRow(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call) {
    const pmr_deform::TpsRowFn row = pmr_deform::KernelsFor(features).tpsRow;
    RowDraw d(s, 8);
    const int32_t n = d.n, count = d.count;
    const int64_t x0 = d.x0, y = d.y;
    std::vector<LmvPoint> c(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t bx = static_cast<int32_t>(x0), by = static_cast<int32_t>(y);
        switch (s.fill) {
            case kernel_check::Fill::kRandom: c[k] = {bx + d.Near(400), by + d.Near(400)}; break;
            case kernel_check::Fill::kZero: c[k] = {bx + d.Near(count + 2), by + d.Near(1)}; break;
            case kernel_check::Fill::kFull: c[k] = {bx + ((k & 1) ? 1 : -1) * ((1 << 25) - 300), by + d.Near(1 << 24)}; break;
            case kernel_check::Fill::kNear255: c[k] = {bx + d.Near(count / 2 + 1), by + (1 << (k % 8)) + d.Near(1)}; break;
        }
    }
    std::vector<double> wx(static_cast<size_t>(n) + 3), wy(wx);
    std::uniform_real_distribution<double> coef(-3.0, 3.0);
    for (size_t k = 0; k < wx.size(); ++k) wx[k] = coef(d.rng), wy[k] = coef(d.rng);
    std::vector<double> xs(static_cast<size_t>(count) + 1, -7.0), ys(xs);
    call([&] { row(c.data(), n, wx.data(), wy.data(), x0, y, count, xs.data(), ys.data()); });
    return PositionBytes(xs, ys);
}

const void *PickTpsRow(uint32_t f) { return (const void *)pmr_deform::KernelsFor(f).tpsRow; }

KERNEL_CHECK_ENTRY(deform, tps_row, RunTpsRow, PickTpsRow);

TEST(PmrDeformFast, RowsFitWhileOffsetsStayWithinTwoToThe25) {
    const LmvPoint p[2] = {{0, 0}, {100, -50}};
    // Offsets of exactly 2^25 on either side, then one more.
    EXPECT_TRUE(pmr_deform::RowOffsetsFit(p, 1, -(1 << 25), 1 << 25, (1 << 25) + 1, 1));
    EXPECT_FALSE(pmr_deform::RowOffsetsFit(p, 1, -(1 << 25) - 1, 0, 1, 1));
    EXPECT_FALSE(pmr_deform::RowOffsetsFit(p, 1, 0, 0, (1 << 25) + 2, 1));
    EXPECT_FALSE(pmr_deform::RowOffsetsFit(p, 2, -(1 << 25), 0, 1, 1));  // the second point 100 further
    EXPECT_FALSE(pmr_deform::RowOffsetsFit(p, 2, 0, 0, 0, 1));
    const LmvPoint far[1] = {{INT32_MAX, INT32_MIN}};
    EXPECT_FALSE(pmr_deform::RowOffsetsFit(far, 1, 0, 0, 1, 1));
}

}  // namespace
