// Iris mask shaping: lid fades where the mask spills above and below the
// iris circle, a disc between two straight lid lines, and a box blur.
#include "makeup/iris/iris_core.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "makeup/toolkit/pmr_math.h"

namespace {

// Wraps a mask so that rows and columns count from its own corner, with the iris circle centred at
// (w / 2, h / 2) and its radius w / 2. Nothing here tests p for null; PmrIris_LidCoverage and
// PmrIris_ShapeLids test data before a view reads pixels.
struct MaskView {
    uint8_t *p;
    int32_t w, h, pitch;
    explicit MaskView(const PmrIrisMask *m)
        : p(m->data), w(m->right - m->left), h(m->bottom - m->top), pitch(PmrIris_Pitch(m->right - m->left)) {}
    uint8_t &At(int32_t x, int32_t y) const { return p[y * pitch + x]; }
    // The test is strict, so a pixel exactly on the radius counts as inside. With w = 40 and h =
    // 30 the centre is (20, 15): pixel (0, 15) gives 400 > 400, which is false. The squares are
    // 64-bit so they cannot overflow.
    bool Outside(int32_t x, int32_t y) const {
        const int64_t dx = x - w / 2, dy = y - h / 2, r = w / 2;
        return dx * dx + dy * dy > r * r;
    }
    int64_t OutsideRowSum(int32_t y) const {
        int64_t s = 0;
        for (int32_t x = 0; x < w; ++x)
            if (Outside(x, y)) s += At(x, y);
        return s;
    }
    int64_t RowSum(int32_t y) const {
        int64_t s = 0;
        for (int32_t x = 0; x < w; ++x) s += At(x, y);
        return s;
    }
};

// Only ever lowers a pixel. A negative cap becomes 0 and a cap of 255 or more changes nothing, so
// the cast sees only values below the old pixel.
void Cap(uint8_t &v, int64_t cap) {
    if (cap < 0) cap = 0;
    if (v > cap) v = static_cast<uint8_t>(cap);
}

int32_t ISqrt(int64_t v) { return static_cast<int32_t>(PmrIris_ISqrt64(static_cast<uint64_t>(v))); }

struct LidPoint {
    int32_t x, y;
    int64_t d;
};

}  // namespace

// Returns all zeros for a mask without data or without weight. ShapeLids relies on that: a zero
// halfBand gives both fades a length of 0, and they then leave the mask alone.
PmrLidCoverage PmrIris_LidCoverage(const PmrIrisMask *mask) {
    PmrLidCoverage c{0, 0, 0, 0, 0, 0};
    if (mask->data == nullptr) return c;
    const MaskView m(mask);
    int64_t total = 0;
    for (int32_t y = 0; y < m.h; ++y) total += m.RowSum(y);
    if (total == 0) return c;
    c.total = static_cast<int32_t>(total);
    int64_t run = 0;
    // The top is the first row at which the weight summed from above exceeds 1/28 of the total. As
    // total is above 0, the break comes before the rows run out.
    for (c.top = 0; c.top < m.h; ++c.top) {
        run += m.RowSum(c.top);
        if (28 * run > total) break;
    }
    run = 0;
    // The bottom uses a finer share, 1/112, so it sits closer to the mask's real end. With a total
    // of 11200 the top needs a sum over 400, the bottom only one over 100.
    for (c.bottom = m.h - 1; c.bottom >= 0; --c.bottom) {
        run += m.RowSum(c.bottom);
        if (112 * run > total) break;
    }
    if (c.bottom < c.top) return c;
    // With top 10 and bottom 50 the band is 20: the spill above is summed over rows 10 to 29 and
    // the spill below over rows 30 to 49, so the bottom row itself is left out.
    c.halfBand = (c.bottom - c.top) / 2;
    int64_t above = 0, below = 0;
    for (int32_t y = c.top; y < c.top + c.halfBand && y < m.h; ++y) above += m.OutsideRowSum(y);
    for (int32_t y = c.bottom - c.halfBand > 0 ? c.bottom - c.halfBand : 0; y < c.bottom; ++y)
        below += m.OutsideRowSum(y);
    c.massAbove = static_cast<int32_t>(above);
    c.massBelow = static_cast<int32_t>(below);
    return c;
}

// Caps pixels by their distance s from the middle of the bottom edge, so the fade follows an arc
// and the sides darken sooner than the centre. In the centre column the cap is 0 at row start and
// reaches 255 at row t.
void PmrIris_FadeAboveLid(PmrIrisMask *mask, int32_t start, int32_t limit, int32_t len) {
    const MaskView m(mask);
    int32_t t = start + len;
    if (limit > 0) {
        int64_t run = 0;
        // Sums the spill outside the circle from the inner end of the band up towards start. The
        // row where it passes 1/32 of limit moves t down to y + len, which makes the fade longer.
        // With limit 0 the length stays len.
        for (int32_t y = (start + len < m.h ? start + len : m.h) - 1; y > start; --y) {
            run += m.OutsideRowSum(y);
            if (32 * run > limit) {
                t = y + len;
                break;
            }
        }
    }
    // A zero length would divide by zero below, so it means no fade.
    if (t <= start) return;
    const int32_t cx = m.w / 2;
    for (int32_t y = 0; y < m.h; ++y)
        for (int32_t x = 0; x < m.w; ++x) {
            const int32_t s = ISqrt(int64_t{m.h - y} * (m.h - y) + int64_t{x - cx} * (x - cx));
            // With h = 60, start = 10 and t = 30, row 20 of the centre column has s = 40, and the
            // cap is (50 - 40) * 255 / 20 = 127.
            if (s > m.h - t) Cap(m.At(x, y), int64_t{(m.h - start) - s} * 255 / (t - start));
        }
}

// Mirror of PmrIris_FadeAboveLid: distances run from the middle of the top edge, the cap falls to
// 0 at end, and spill found in the band moves t up, to y - len. Here reaching 1/32 of limit
// exactly is enough.
void PmrIris_FadeBelowLid(PmrIrisMask *mask, int32_t limit, int32_t end, int32_t len) {
    const MaskView m(mask);
    int32_t t = end - len;
    if (limit > 0) {
        int64_t run = 0;
        for (int32_t y = end - len > 0 ? end - len : 0; y < end && y < m.h; ++y) {
            run += m.OutsideRowSum(y);
            if (32 * run >= limit) {
                t = y - len;
                break;
            }
        }
    }
    if (end <= t) return;
    const int32_t cx = m.w / 2;
    for (int32_t y = 0; y < m.h; ++y)
        for (int32_t x = 0; x < m.w; ++x) {
            const int32_t s = ISqrt(int64_t{y} * y + int64_t{x - cx} * (x - cx));
            if (s > t) Cap(m.At(x, y), int64_t{end - s} * 255 / (end - t));
        }
}

void PmrIris_ShapeLids(PmrIrisMask *masks) {
    // Both masks are measured before either is changed, and the sums of the two choose the kind of
    // fade. Both eyes therefore get the same kind, each with its own rows.
    PmrLidCoverage c[2] = {PmrIris_LidCoverage(&masks[0]), PmrIris_LidCoverage(&masks[1])};
    const int64_t T = int64_t{c[0].total} + c[1].total;
    const int64_t A = int64_t{c[0].massAbove} + c[1].massAbove;
    const int64_t below = int64_t{c[0].massBelow} + c[1].massBelow;
    for (int i = 0; i < 2; ++i) {
        if (masks[i].data == nullptr) continue;
        const int32_t h = masks[i].bottom - masks[i].top;
        // With T = 1280000, a spill above of more than 10000 gives the fade that adapts to the
        // spill. From there down to just over 1250 the fade has a fixed length, provided the tops
        // lie deep enough; otherwise only a short fade is applied.
        if (A * 128 > T) {
            PmrIris_FadeAboveLid(&masks[i], c[i].top, c[i].massAbove, c[i].halfBand);
        } else if (A * 1024 > T && (int64_t{c[0].top} + c[1].top) * 8 >= (int64_t{c[0].halfBand} + c[1].halfBand) * 5) {
            PmrIris_FadeAboveLid(&masks[i], c[i].top, 0, c[i].halfBand);
        } else {
            PmrIris_FadeAboveLid(&masks[i], c[i].top - h / 16 > 0 ? c[i].top - h / 16 : 0, 0, c[i].halfBand / 4);
        }
        // The fade below reads pixels already capped by the fade above, while massBelow was
        // measured before it. Swapping the two calls would change where the spill scan stops.
        if (below * 24 <= T)
            PmrIris_FadeBelowLid(&masks[i], 0, c[i].bottom + h / 16 < h ? c[i].bottom + h / 16 : h, c[i].halfBand / 4);
        else
            PmrIris_FadeBelowLid(&masks[i], c[i].massBelow, c[i].bottom, c[i].halfBand);
    }
}

// Replaces the soft mask by a flat one of value mean: it finds where the lids meet the circle on
// each side, draws the arcs between those points, joins them to top and bottom with straight lines
// and fills the inside. An empty mask is left as it is and returns 0.
int32_t PmrIris_RegulariseMask(MemPool *pool, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t r) {
    // r2s is 10/16 of the squared radius, so a point beyond it lies more than about 0.79 r from
    // the centre. For r = 40 that is 1000 out of 1600.
    const int64_t r2 = int64_t{r} * r, r2s = 10 * r2 / 16;
    const int32_t cx = w / 2, cy = h / 2;
    int64_t S = 0, n = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (plane[y * pitch + x] != 0) {
                S += plane[y * pitch + x];
                ++n;
            }
    if (n == 0) return 0;
    const auto rowSum = [&](int32_t y) {
        int64_t s = 0;
        for (int32_t x = 0; x < w; ++x) s += plane[y * pitch + x];
        return s;
    };
    int32_t top = 0, bottom = h - 1;
    int64_t run = 0;
    for (; top < h - 1; ++top) {
        run += rowSum(top);
        if (28 * run >= S) break;
    }
    run = 0;
    for (; bottom > 0; --bottom) {
        run += rowSum(bottom);
        if (28 * run >= S) break;
    }
    const int32_t mean = static_cast<int32_t>(S / n);
    const int32_t level = mean < 64 ? mean : 64;
    const uint8_t mv = static_cast<uint8_t>(mean);
    PmrPlane view{plane, pitch, w, h};
    PmrMask_DrawConvexOutline(&view, PmrMask_OpGreater, level, nullptr, mean);
    // Lid points start at the top of the centre column.
    LidPoint P1{cx, 0, 0}, P2{cx, 0, 0}, P3{cx, 0, 0}, P4{cx, 0, 0};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int64_t d = int64_t{x - cx} * (x - cx) + int64_t{y - cy} * (y - cy);
            uint8_t &v = plane[y * pitch + x];
            if (d > r2) {
                v = 0;
                continue;
            }
            if (y < top || y > bottom || v < level) continue;
            LidPoint &a = x < cx ? P1 : P3;
            LidPoint &b = x < cx ? P2 : P4;
            // Rows are scanned downwards, and the upper point moves only for a pixel clearly
            // farther out, so it stays high. The lower point also takes any later pixel beyond
            // r2s, so it ends low. For a.d = 700, a pixel at d = 800 does not replace it but one
            // at 808 does.
            if (a.d < 7 * d / 8) a = LidPoint{x, y, d};
            if (b.d <= d || d > r2s) b = LidPoint{x, y, d};
        }
    // Unless both points of a side lie near the rim, they collapse into the farther one, and the
    // arc on that side shrinks to a single row.
    if (!(P4.d > r2s && P3.d > r2s)) {
        if (P4.d > P3.d) P3 = P4; else P4 = P3;
    }
    if (!(P2.d > r2s && P1.d > r2s)) {
        if (P2.d > P1.d) P1 = P2; else P2 = P1;
    }
    // Closes the gaps between arc pixels of neighbouring rows, painting from the edge until the
    // pixel above is already at mean. In the upper half, with the edge at 5 and the row above
    // starting at 8, it paints 5, 6 and 7. In the lower half the circle narrows, so it runs
    // outwards.
    const auto bridge = [&](int32_t x0, int32_t y, int32_t target) {
        if (y == 0) return;
        const int32_t step = target >= x0 ? 1 : -1;
        for (int32_t x = x0; x >= 0 && x < w; x += step) {
            if (plane[(y - 1) * pitch + x] >= mean) break;
            plane[y * pitch + x] = mv;
            if (x == target) break;
        }
    };
    for (int32_t y = 0; y < h; ++y) {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < w; ++x) {
            const int64_t d = int64_t{x - cx} * (x - cx) + int64_t{y - cy} * (y - cy);
            if (d <= r2) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        if (P1.y <= y && y <= P2.y) {
            plane[y * pitch + first] = mv;
            // The end points are moved onto the circle's edge so that the lid lines drawn later
            // start on the arc and leave the outline closed.
            if (y == P2.y) P2.x = first;
            if (y == P1.y) P1.x = first;
            if (y != P1.y) bridge(first, y, y <= cy ? cx : 0);
        }
        // Where the circle covers one pixel of a row, the right edge moves one column out, if
        // there is room, so that it does not coincide with the left edge.
        const int32_t right = last == first ? (last + 1 < w ? last + 1 : last) : last;
        if (P3.y <= y && y <= P4.y) {
            plane[y * pitch + right] = mv;
            if (y == P4.y) P4.x = right;
            if (y == P3.y) P3.x = right;
            if (y != P3.y) bridge(right, y, y <= cy ? cx : w - 1);
        }
    }
    const LmvPoint topPoint{cx, top}, bottomPoint{cx, bottom};
    const LmvPoint p1{P1.x, P1.y}, p2{P2.x, P2.y}, p3{P3.x, P3.y}, p4{P4.x, P4.y};
    PmrMask_DrawThickLine(plane, pitch, w, h, &p1, &topPoint, mv, 0);
    PmrMask_DrawThickLine(plane, pitch, w, h, &p3, &topPoint, mv, 0);
    PmrMask_DrawThickLine(plane, pitch, w, h, &p2, &bottomPoint, mv, 0);
    PmrMask_DrawThickLine(plane, pitch, w, h, &p4, &bottomPoint, mv, 0);
    return PmrMask_FillHoles(pool, plane, pitch, w, h, PmrMask_OpLess, mean, mv);
}

// The lid fades come first because they weigh both soft masks together, and regularising flattens
// them. A non-zero code stops at once, leaving masks already handled in their changed state.
int32_t PmrIris_ShapeMasks(MemPool *pool, const PmrIrisCircle *circles, PmrIrisMask *masks) {
    const int32_t pad = PmrIris_MaskPad(circles);
    PmrIris_ShapeLids(masks);
    for (int i = 0; i < 2; ++i) {
        PmrIrisMask &m = masks[i];
        if (m.data == nullptr) continue;
        const int32_t w = m.right - m.left, h = m.bottom - m.top, pitch = PmrIris_Pitch(w);
        int32_t code = PmrIris_RegulariseMask(pool, m.data, pitch, w, h, circles[i].r);
        if (code != 0) return code;
        // Blurs in place, which gives the flat shape from the previous step its soft edge again.
        code = PmrMask_BoxBlur(pool, m.data, pitch, PMR_SAMPLE_U8, m.data, pitch, PMR_SAMPLE_U8, w, h, 2 * pad);
        if (code != 0) return code;
    }
    return 0;
}
