// Colour passes over the geometric trimap: skin statistics, rejection of far
// colours inside the model and addition of near colours in the forehead and
// neck bands.
#include "skin_segmentation/dlx_internal.h"

namespace {

// Refines a trimap by colour: pixels labelled 255 give a mean and a variance per channel, and
// multiples of those variances become gates around the means. DLX_MarkTrimap sets the order:
// measure, drop far colours inside the bounds, measure again, then add near colours in a band at
// either end. The steps share the trimap, and each reads labels the one before has written. 4:2:2
// images have passes of their own because two neighbouring pixels share one chroma pair.
struct Sums {
    int64_t n = 0;
    int64_t s[3] = {0, 0, 0};
    int64_t q[3] = {0, 0, 0};
    void Add(int32_t c0, int32_t c1, int32_t c2) {
        const int32_t c[3] = {c0, c1, c2};
        ++n;
        for (int k = 0; k < 3; ++k) {
            s[k] += c[k];
            // The sums need 64 bits: 255 squared is 65025, so an int32 would overflow after about
            // 33000 bright pixels.
            q[k] += static_cast<int64_t>(c[k]) * c[k];
        }
    }
    void Write(DlxSkinStats *out) const {
        for (int k = 0; k < 3; ++k) {
            // n must be above 0, which both callers test. For the values 10 and 13 the mean is 23
            // / 2 = 11 and the spread is (269 - 506 + 242) / 2 = 2.
            const int64_t m = s[k] / n;
            // Mean squared distance from the integer mean.
            const int64_t v = (q[k] - 2 * m * s[k] + n * m * m) / n;
            out->mean[k] = static_cast<int32_t>(m);
            out->spread[k] = static_cast<int32_t>(v);
        }
    }
};

inline int64_t Sq(int32_t v) { return static_cast<int64_t>(v) * v; }

inline const uint8_t *Row(const DlxImage *img, int32_t y) {
    return img->plane[0] + static_cast<int64_t>(y) * img->pitch[0];
}

struct Box {
    int32_t x0, y0, x1, y1;
};

Box Clip(const LmvRect *r, int32_t W, int32_t H) {
    // Right and bottom edges are exclusive, so they clamp to W and H, and a rectangle wholly
    // outside becomes empty.
    return {DlxClamp(r->left, 0, W), DlxClamp(r->top, 0, H), DlxClamp(r->right, 0, W), DlxClamp(r->bottom, 0, H)};
}

// 3-byte gate: inside when every squared distance is below its limit.
inline bool InsideBytes(const uint8_t *p, const DlxSkinStats *g) {
    // With a spread of 0 nothing passes, not even the mean colour itself, which the 4:2:2 gate
    // would accept.
    return Sq(p[0] - g->mean[0]) < g->spread[0] && Sq(p[1] - g->mean[1]) < g->spread[1] &&
           Sq(p[2] - g->mean[2]) < g->spread[2];
}

// 4:2:2 gate: inside when every squared distance is at most its limit.
inline bool InsideYuyv(int32_t y, int32_t u, int32_t v, const DlxSkinStats *g) {
    return Sq(y - g->mean[0]) <= g->spread[0] && Sq(u - g->mean[1]) <= g->spread[1] &&
           Sq(v - g->mean[2]) <= g->spread[2];
}

template <bool kAdd>
void PassYuyv(const DlxImage *img, const LmvRect *box, const DlxSkinStats *g, DlxBuffer *t) {
    Box b = Clip(box, DlxMin(img->width, t->width), DlxMin(img->height, t->height));
    // Starts on a whole 4-byte group. A box from 3 to 8 becomes 2 to 8 and covers three pairs, so
    // column 2 is included as well; from 3 to 7 the halving leaves two pairs and column 6 is not
    // visited.
    b.x0 &= ~1;
    const int32_t pairs = (b.x1 - b.x0) / 2;
    for (int32_t y = b.y0; y < b.y1; ++y) {
        const uint8_t *row = Row(img, y);
        uint8_t *l = t->rows[y];
        for (int32_t p = 0; p < pairs; ++p) {
            const int32_t x = b.x0 + 2 * p;
            if (x + 1 >= img->width) break;
            const uint8_t *q = row + 2 * x;
            const bool skin0 = l[x] == 255, skin1 = l[x + 1] == 255;
            if (kAdd ? (skin0 && skin1) : (!skin0 && !skin1)) continue;
            for (int32_t k = 0; k < 2; ++k) {
                // Each pixel has its own luma at q[0] or q[2], while q[1] and q[3] serve both.
                const bool inside = InsideYuyv(q[2 * k], q[1], q[3], g);
                if (kAdd && l[x + k] != 255 && inside) l[x + k] = 255;
                if (!kAdd && l[x + k] == 255 && !inside) l[x + k] = 0;
            }
        }
    }
}

}  // namespace

int32_t DLX_SkinStatsBytes(const DlxImage *image, const DlxBuffer *trimap, DlxSkinStats *out) {
    if (image == nullptr || trimap == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    if (image->format != DLX_FMT_BGR24 && image->format != DLX_FMT_YUV24) return DLX_ERR_BADARG;
    Sums s;
    const int32_t W = DlxMin(image->width, trimap->width), H = DlxMin(image->height, trimap->height);
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t *p = Row(image, y);
        for (int32_t x = 0; x < W; ++x, p += 3)
            if (trimap->rows[y][x] == 255) s.Add(p[0], p[1], p[2]);
    }
    // With no pixel at 255, out is left as it came and the result is still 0, so callers must
    // clear it first. DLX_SkinStatsYuyv clears it itself.
    if (s.n > 0) s.Write(out);
    return 0;
}

int32_t DLX_SkinStatsYuyv(const DlxImage *image, const DlxBuffer *trimap, DlxSkinStats *out) {
    if (image == nullptr || trimap == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    if (image->format != DLX_FMT_YUYV) return DLX_ERR_BADARG;
    Sums s;
    const int32_t W = DlxMin(image->width, trimap->width), H = DlxMin(image->height, trimap->height);
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t *p = Row(image, y);
        for (int32_t x = 0; x < W; ++x) {
            // For x = 5 the group is 2, so q starts at byte 8 and the luma is byte 10.
            const uint8_t *q = p + 4 * (x >> 1);
            if (trimap->rows[y][x] == 255) s.Add(q[2 * (x & 1)], q[1], q[3]);
        }
    }
    *out = DlxSkinStats{};
    if (s.n > 0) s.Write(out);
    return 0;
}

int32_t DLX_SkinStats(const DlxImage *image, const DlxBuffer *trimap, DlxSkinStats *out) {
    if (image == nullptr || trimap == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    if (image->format == DLX_FMT_BGR24 || image->format == DLX_FMT_YUV24)
        return DLX_SkinStatsBytes(image, trimap, out);
    if (image->format == DLX_FMT_YUYV) return DLX_SkinStatsYuyv(image, trimap, out);
    return DLX_ERR_BADARG;
}

void DLX_RejectFar(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap) {
    const Box b = Clip(box, DlxMin(image->width, trimap->width), DlxMin(image->height, trimap->height));
    for (int32_t y = b.y0; y < b.y1; ++y) {
        const uint8_t *p = Row(image, y);
        uint8_t *l = trimap->rows[y];
        for (int32_t x = b.x0; x < b.x1; ++x)
            if (l[x] == 255 && !InsideBytes(p + 3 * x, gate)) l[x] = 0;
    }
}

void DLX_AddNear(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap) {
    const Box b = Clip(box, DlxMin(image->width, trimap->width), DlxMin(image->height, trimap->height));
    for (int32_t y = b.y0; y < b.y1; ++y) {
        const uint8_t *p = Row(image, y);
        uint8_t *l = trimap->rows[y];
        for (int32_t x = b.x0; x < b.x1; ++x)
            if (l[x] != 255 && InsideBytes(p + 3 * x, gate)) l[x] = 255;
    }
}

void DLX_RejectFarYuyv(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap) {
    PassYuyv<false>(image, box, gate, trimap);
}

void DLX_AddNearYuyv(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap) {
    PassYuyv<true>(image, box, gate, trimap);
}

void DLX_MarkTrimap(const DlxImage *work, const DlxFaceRecord *face, const LmvRect *bounds, DlxBuffer *trimap) {
    if (work == nullptr || face == nullptr || bounds == nullptr || trimap == nullptr) return;
    const int32_t f = work->format;
    const bool yuyv = f == DLX_FMT_YUYV;
    DlxSkinStats st{};
    if (DLX_SkinStats(work, trimap, &st) != 0) return;
    DlxSkinStats gate = st;
    // The spreads are variances, so a factor of 4 admits colours within two standard deviations: a
    // spread of 25 gives a limit of 100, and in the strict byte test the channel may differ by at
    // most 9.
    gate.spread[0] = (f == DLX_FMT_BGR24 ? 3 : (f == DLX_FMT_YUV24 ? 4 : 6)) * st.spread[0];
    gate.spread[1] = 3 * st.spread[1];
    gate.spread[2] = 3 * st.spread[2];
    if (yuyv) DLX_RejectFarYuyv(work, bounds, &gate, trimap);
    else DLX_RejectFar(work, bounds, &gate, trimap);
    // Without this reset DLX_SkinStatsBytes would leave the first pass's numbers in place when no
    // skin pixel remains.
    st = DlxSkinStats{};
    if (DLX_SkinStats(work, trimap, &st) != 0) return;

    const int32_t W = work->width, H = work->height;
    const int32_t L = face->rect.left, T = face->rect.top, R = face->rect.right, B = face->rect.bottom;
    const int32_t w = R - L, h = B - T;
    const int32_t x0 = bounds->left, y0 = bounds->top, x1 = bounds->right, y1 = bounds->bottom;
    auto cx = [W](int64_t v) { return DlxClamp(static_cast<int32_t>(DlxClamp64(v)), 0, W - 1); };
    auto cy = [H](int64_t v) { return DlxClamp(static_cast<int32_t>(DlxClamp64(v)), 0, H - 1); };
    const int32_t roll = face->roll;
    LmvRect a, b;
    // Band a runs from the face edge to a fifth of the way into the bounds, band b from the far
    // side of the bounds outwards by three fifths of the face. Upright, with T = 80, h = 150 and
    // bounds from 100 to 200, a spans rows 80 to 120 and b rows 200 to 290 if the image is tall
    // enough. The other branches turn the same layout by quarter turns.
    if (roll <= 45 || roll > 315) {
        a = {cx(x0), cy(T), cx(x1), cy(int64_t{y0} + (y1 - y0) / 5)};
        b = {cx(x0), cy(y1), cx(x1), cy(int64_t{y1} + 3 * h / 5)};
    } else if (roll <= 135) {
        a = {cx(L), cy(y0), cx(int64_t{x0} + (x1 - x0) / 5), cy(y1)};
        b = {cx(x1), cy(y0), cx(int64_t{x1} + 3 * w / 5), cy(y1)};
    } else if (roll <= 225) {
        a = {cx(x0), cy(int64_t{y1} - (y1 - y0) / 5), cx(x1), cy(B)};
        b = {cx(x0), cy(int64_t{y0} - 3 * h / 5), cx(x1), cy(y0)};
    } else {
        a = {cx(int64_t{x1} - (x1 - x0) / 5), cy(y0), cx(R), cy(y1)};
        b = {cx(int64_t{x0} - 3 * w / 5), cy(y0), cx(x0), cy(y1)};
    }
    DlxSkinStats gateA = st, gateB = st;
    for (int k = 1; k < 3; ++k) gateA.spread[k] = gateB.spread[k] = 2 * st.spread[k];
    if (f == DLX_FMT_BGR24) {
        gateA.spread[0] = gateB.spread[0] = 2 * st.spread[0];
    } else {
        // Both luma limits are tighter than in the rejection pass: a spread of 25 gives 62 for
        // band a and 75 for band b.
        gateA.spread[0] = DlxTrunc(2.5 * st.spread[0]);
        gateB.spread[0] = 3 * st.spread[0];
    }
    if (yuyv) {
        // Both gates are fixed by now, so pixels added in band a do not shift the limits for band
        // b.
        DLX_AddNearYuyv(work, &a, &gateA, trimap);
        DLX_AddNearYuyv(work, &b, &gateB, trimap);
    } else {
        DLX_AddNear(work, &a, &gateA, trimap);
        DLX_AddNear(work, &b, &gateB, trimap);
    }
}
