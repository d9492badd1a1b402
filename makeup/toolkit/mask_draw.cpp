// Lines into 8-bit planes and the convex-outline tracer. Ends come from key
// points, so every line skips the pixels that fall outside the plane.
#include <algorithm>
#include <cstdlib>

#include "makeup/toolkit/pmr_mask_ops.h"

namespace {

// Draws lines into 8-bit planes and traces an outline around the matching pixels of a plane. The
// line calls check the plane, then step along the longer side of the line and work out the other
// coordinate, in fixed point for thin lines and by division for thick ones. Canvas drops each
// pixel outside the plane, and the loops are also cut to the visible range so that far-off ends
// cost no time. The outline tracer finds the extreme rows and columns first, paints them, then
// joins them with four chains of lines.
struct Canvas {
    uint8_t *data;
    int64_t pitch, width, height;
    void Put(int64_t x, int64_t y, uint8_t v) const {
        if (x >= 0 && y >= 0 && x < width && y < height) data[y * pitch + x] = v;
    }
};

// Renames the ends so x is the stepped axis (|dx| > |dy|, else y) and
// x0 <= x1; true when the stepped axis is the plane's x.
bool ToMajorAxis(int64_t &x0, int64_t &y0, int64_t &x1, int64_t &y1) {
    const bool alongX = std::llabs(x1 - x0) > std::llabs(y1 - y0);
    if (!alongX) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    // Both coordinates are swapped together, so the line is the same and only its direction
    // changes.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    return alongX;
}

// One-pixel line in 15-bit fixed point, truncating steps.
void FixedLine(const Canvas &c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t v) {
    // Equal ends draw nothing, and past this test x1 - x0 cannot be 0 in the division below.
    if (x0 == x1 && y0 == y1) return;
    const bool alongX = ToMajorAxis(x0, y0, x1, y1);
    const int64_t step = ((y1 - y0) * 32768) / (x1 - x0);  // |step| < 32768: the minor side is shorter
    // Only the steps that land inside are walked; the pixels are the same.
    const int64_t from = std::max<int64_t>(x0, 0), to = std::min(x1, alongX ? c.width : c.height);
    // Starting at the value the skipped steps would have reached keeps a clipped line on the same
    // pixels as an unclipped one.
    int64_t acc = y0 * 32768 + (from - x0) * step;
    for (int64_t i = from; i < to; ++i, acc += step) alongX ? c.Put(i, acc >> 15, v) : c.Put(acc >> 15, i, v);
    // The end is put exactly because truncated steps can fall short: from (0, 0) to (7, 3) the
    // step is 14043, and 7 * 14043 >> 15 is 2, not 3.
    alongX ? c.Put(x1, y1, v) : c.Put(y1, x1, v);
}

// (t * d + den * base) / den, truncating. Ends anywhere in int32 make the
// products reach 2^64, so they are formed in 128 bits; the quotient lies
// between the ends.
int64_t Interpolate(int64_t t, int64_t d, int64_t den, int64_t base) {
    // den may be negative, as the numerator then changes sign with it and the ends need no
    // sorting.
    return static_cast<int64_t>((static_cast<__int128>(t) * d + static_cast<__int128>(den) * base) / den);
}

// Rows (or columns) of the thick line from the truncating interpolation.
void ThickLine(const Canvas &c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t v, int64_t hw) {
    if (x0 == x1 && y0 == y1) return;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (std::llabs(dx) < std::llabs(dy)) {
        for (int64_t y = std::max<int64_t>(std::min(y0, y1), 0); y <= std::min(std::max(y0, y1), c.height - 1); ++y) {
            const int64_t x = Interpolate(y - y0, dx, dy, x0);
            // The width is measured along the row, not across the line: hw = 2 paints 5 pixels in
            // each row.
            for (int64_t i = std::max<int64_t>(x - hw, 0); i < std::min(x + hw + 1, c.width); ++i) c.Put(i, y, v);
        }
        return;
    }
    const int64_t sgn = (dx > 0) == (dy > 0) ? 1 : -1;
    for (int64_t x = std::max<int64_t>(std::min(x0, x1), 0); x <= std::min(std::max(x0, x1), c.width - 1); ++x) {
        // An exact diagonal moves one row a column, so the division is not needed there.
        const int64_t y = std::llabs(dx) == std::llabs(dy) ? y0 + (x - x0) * sgn : Interpolate(x - x0, dy, dx, y0);
        for (int64_t i = std::max<int64_t>(y - hw, 0); i < std::min(y + hw + 1, c.height); ++i) c.Put(x, i, v);
    }
}

// For v >= 0 this rounds to nearest with halves up: at scale 4, 5 gives 1 and 6 gives 2.
int64_t ScaleDown(int64_t v, int64_t scale) { return v >= 0 ? (v + scale / 2) / scale : (v - scale / 2 - 1) / scale; }

// The outline tracer's matching pixels and extremes.
struct Outline {
    PmrPlane *p;
    PmrMaskPredicate pred;
    int32_t reference;
    PmrMaskMap map;
    int32_t value;

    uint8_t &At(int32_t x, int32_t y) const { return p->data[static_cast<ptrdiff_t>(y) * p->pitch + x]; }
    bool Match(int32_t x, int32_t y) const {
        // Reads the plane as it is now, so pixels painted earlier are judged by their new value.
        return pred != nullptr ? pred(At(x, y), reference) != 0 : At(x, y) == reference;
    }
    void Paint(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
        uint8_t &d = At(x, y);
        // The map gets the current pixel, so where two lines meet it is applied again to its own
        // result.
        d = static_cast<uint8_t>(map != nullptr ? map(d) : value);
    }
    // Along x when |dx| > |dy|, else along y; truncating interpolation.
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        // Without this test, equal ends would reach the second branch and divide by a dy of 0.
        if (x0 == x1 && y0 == y1) return;
        const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
        if (std::llabs(dx) > std::llabs(dy)) {
            for (int64_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
                Paint(static_cast<int32_t>(x), static_cast<int32_t>(((x - x0) * dy + dx * y0) / dx));
        } else {
            for (int64_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
                Paint(static_cast<int32_t>(((y - y0) * dx + dy * x0) / dy), static_cast<int32_t>(y));
        }
    }
    int32_t FirstFrom(int32_t y, int32_t x) const {
        for (; x < p->width; ++x)
            if (Match(x, y)) return x;
        return -1;
    }
    int32_t LastFrom(int32_t y, int32_t x) const {
        for (; x >= 0; --x)
            if (Match(x, y)) return x;
        return -1;
    }
    // A chain from (x, y) over rows `from` towards `to` in direction dir.
    void Chain(int32_t x, int32_t y, int32_t from, int32_t to, int32_t dir, int32_t column, bool left) const {
        for (int32_t row = from; dir > 0 ? row <= to : row >= to; row += dir) {
            const int32_t cand = left ? FirstFrom(row, column) : LastFrom(row, column);
            // Rows without a match, or whose match lies further in than the current point, are
            // passed over, so a chain only moves outwards or straight on. On the left, from x = 5,
            // first matches of 6, 4 and 4 skip the 6 and draw to 4 twice.
            if (cand < 0 || (left ? cand > x : cand < x)) continue;
            Line(x, y, cand, row);
            x = cand;
            y = row;
        }
    }
};

bool PlaneUsable(const uint8_t *data, int32_t pitch, int32_t width, int32_t height) {
    // Requiring pitch >= width also turns away negative pitches.
    return data != nullptr && width >= 1 && height >= 1 && pitch >= width;
}

}  // namespace

void PmrMask_DrawLine(uint8_t *data, int32_t pitch, int32_t width, int32_t height, const LmvPoint *p0,
                      const LmvPoint *p1, uint8_t value) {
    if (!PlaneUsable(data, pitch, width, height)) return;
    FixedLine(Canvas{data, pitch, width, height}, p0->x, p0->y, p1->x, p1->y, value);
}

void PmrMask_DrawScaledLine(uint8_t *data, int32_t pitch, int32_t width, int32_t height, const LmvPoint *p0,
                            const LmvPoint *p1, int32_t scale, uint8_t value) {
    // A scale below 1 is refused before ScaleDown divides by it.
    if (!PlaneUsable(data, pitch, width, height) || scale < 1) return;
    const Canvas c{data, pitch, width, height};
    int64_t x0 = ScaleDown(p0->x, scale), y0 = ScaleDown(p0->y, scale);
    int64_t x1 = ScaleDown(p1->x, scale), y1 = ScaleDown(p1->y, scale);
    // Ends that fall together after scaling still leave one pixel, unlike in PmrMask_DrawLine.
    if (x0 == x1 && y0 == y1) {
        c.Put(x0, y0, value);
        return;
    }
    const bool alongX = ToMajorAxis(x0, y0, x1, y1);
    const int64_t num = (y1 - y0) * 32768, den = x1 - x0;
    // Half of den is added with the sign of num, so the step is rounded to nearest in both
    // directions.
    const int64_t step = (num + (num >= 0 ? den / 2 : -(den / 2))) / den;
    const int64_t from = std::max<int64_t>(x0, 0), to = std::min(x1, (alongX ? c.width : c.height) - 1);
    int64_t acc = y0 * 32768 + (from - x0) * step;
    for (int64_t i = from; i <= to; ++i, acc += step) {
        // Adding half a pixel rounds the row, so the last step needs no separate end pixel: from
        // (0, 0) to (7, 3), (98301 + 16384) >> 15 is 3.
        const int64_t j = (acc + 16384) >> 15;
        alongX ? c.Put(i, j, value) : c.Put(j, i, value);
    }
}

void PmrMask_DrawThickLine(uint8_t *data, int32_t pitch, int32_t width, int32_t height, const LmvPoint *p0,
                           const LmvPoint *p1, uint8_t value, int32_t halfWidth) {
    // The thin line can differ from the middle of a thick one: from (0, 0) to (6, 2), x = 3 is on
    // row 0 here, as 3 * 10922 is just under 32768, but on row 1 by Interpolate.
    if (halfWidth == 0) {
        PmrMask_DrawLine(data, pitch, width, height, p0, p1, value);
        return;
    }
    if (!PlaneUsable(data, pitch, width, height)) return;
    ThickLine(Canvas{data, pitch, width, height}, p0->x, p0->y, p1->x, p1->y, value, halfWidth);
}

void PmrMask_DrawConvexOutline(PmrPlane *p, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map, int32_t value) {
    if (p == nullptr || !PlaneUsable(p->data, p->pitch, p->width, p->height)) return;
    const Outline o{p, pred, reference, map, value};
    int32_t left = INT32_MAX, leftTop = 0, leftBottom = 0, right = -1, rightTop = 0, rightBottom = 0;
    int32_t top = -1, topFirst = 0, topLast = 0, bottom = -1, bottomFirst = 0, bottomLast = 0;
    for (int32_t y = 0; y < p->height; ++y)
        for (int32_t x = 0; x < p->width; ++x) {
            if (!o.Match(x, y)) continue;
            if (x < left) {
                left = x;
                leftTop = y;
            }
            // Must follow the test above, so that a new leftmost column also restarts its bottom
            // row.
            if (x == left) leftBottom = y;
            if (x > right) {
                right = x;
                rightTop = y;
            }
            if (x == right) rightBottom = y;
            if (top < 0) {
                top = y;
                topFirst = x;
            }
            if (y == top) topLast = x;
            // Rows come in ascending order, so each matching row replaces the last and the lowest
            // one remains.
            if (y != bottom) {
                bottom = y;
                bottomFirst = x;
            }
            bottomLast = x;
        }
    // The shape must span at least two columns and two rows; with no match at all, left is still
    // above right and this returns too.
    if (!(left < right && top < bottom)) return;
    // Each side is painted as a full run between its first and last match, gaps included. Painting
    // waits until the scan is over, so it cannot alter the extremes.
    for (int32_t x = topFirst; x <= topLast; ++x) o.Paint(x, top);
    for (int32_t x = bottomFirst; x <= bottomLast; ++x) o.Paint(x, bottom);
    for (int32_t y = leftTop; y <= leftBottom; ++y) o.Paint(left, y);
    for (int32_t y = rightTop; y <= rightBottom; ++y) o.Paint(right, y);
    // Later chains read the plane as the earlier steps left it.
    o.Chain(topFirst, top, top + 1, leftTop, 1, left, true);
    o.Chain(bottomFirst, bottom, bottom - 1, leftBottom, -1, left, true);
    o.Chain(topLast, top, top + 1, rightTop, 1, right, false);
    o.Chain(bottomLast, bottom, bottom - 1, rightBottom, -1, right, false);
}
