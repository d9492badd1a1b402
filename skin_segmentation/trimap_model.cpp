// The first trimap guess from face geometry: a polygon through the key
// points, or a face-outline model from the rectangle alone.
#include "core/numeric.h"
#include "skin_segmentation/dlx_internal.h"

namespace {

void ClearBuffer(DlxBuffer *b) { Mem_Set(b->data, 0, static_cast<uint32_t>(b->size)); }

// Snaps the roll to the nearest quarter turn with inclusive upper limits: 46 to 134 gives 90, 135
// to 224 gives 180, 225 to 315 gives 270. Everything else, including a negative roll, gives 0.
int32_t Orientation(int32_t roll) {
    if (roll <= 45 || roll > 315) return 0;
    if (roll <= 134) return 90;
    if (roll <= 224) return 180;
    return 270;
}

int32_t Distance(const LmvPoint &a, const LmvPoint &b) {
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    return DlxTrunc(core::FastSqrt(dx * dx + dy * dy));
}

// Parabola fill between an eye line and the chin. `along` runs across the
// eyes, `across` from the eye line to the chin; transposed for 90 and 270.
void FillParabola(DlxBuffer *t, bool transposed, int32_t a0, int32_t a1, int32_t c0, int32_t c1, int32_t centre,
                  int64_t k, int32_t apex, bool above) {
    // Both ranges are half-open and there is no clipping here, so the caller must have clamped
    // them to the buffer.
    for (int32_t c = c0; c < c1; ++c) {
        for (int32_t a = a0; a < a1; ++a) {
            const int64_t d = static_cast<int64_t>(a) - centre;
            // The curve is in 1/4096 of a pixel, which keeps the fraction of k without floating
            // point. The 64-bit type leaves room for d squared times k.
            const int64_t curve = d * d * k + static_cast<int64_t>(apex) * 4096;
            const int64_t here = static_cast<int64_t>(c) * 4096;
            // The comparison is strict. With `above` set, the rows before the curve are filled;
            // otherwise the rows after it.
            if (above ? curve > here : curve < here) {
                if (transposed) t->rows[a][c] = 255;
                else t->rows[c][a] = 255;
            }
        }
    }
}

}  // namespace

// Places the eyes 45% in from the forehead side and a sixth in from the two flanks. The chin lies
// 10% in from the opposite side, midway between the eyes. Points may fall outside the image if the
// rectangle does; the fill clamps later.
int32_t DLX_FaceModelPoints(const DlxFaceRecord *face, LmvPoint *eye1, LmvPoint *eye2, LmvPoint *chin,
                            int32_t *orientation) {
    if (face == nullptr || eye1 == nullptr || eye2 == nullptr || chin == nullptr || orientation == nullptr)
        return DLX_ERR_NULLARG;
    const int32_t L = face->rect.left, T = face->rect.top, R = face->rect.right, B = face->rect.bottom;
    const int32_t w = R - L, h = B - T;
    const int32_t o = Orientation(face->roll);
    *orientation = o;
    if (o == 0 || o == 180) {
        // For a 120 by 100 rectangle at the origin with roll 0, the eyes are (20, 45) and (100,
        // 45) and the chin is (60, 90). At 180 the same distances are measured from the bottom
        // edge.
        const int32_t ey = o == 0 ? T + DlxTrunc(0.45 * h) : B - DlxTrunc(0.45 * h);
        *eye1 = {L + w / 6, ey};
        *eye2 = {R - w / 6, ey};
        *chin = {(eye1->x + eye2->x) / 2, o == 0 ? B - DlxTrunc(0.1 * h) : T + DlxTrunc(0.1 * h)};
    } else {
        // On its side the face has a vertical eye line, so width and height swap roles. At 90 the
        // chin lies towards the right edge, at 270 towards the left.
        const int32_t ex = o == 90 ? L + DlxTrunc(0.45 * w) : R - DlxTrunc(0.45 * w);
        *eye1 = {ex, T + h / 6};
        *eye2 = {ex, B - h / 6};
        *chin = {o == 90 ? R - DlxTrunc(0.1 * w) : L + DlxTrunc(0.1 * w), (eye1->y + eye2->y) / 2};
    }
    return 0;
}

int32_t DLX_FaceModelFill(DlxBuffer *trimap, int32_t orientation, const LmvPoint *eye1, const LmvPoint *eye2,
                          const LmvPoint *chin, const DlxFaceRecord *face, LmvRect *bounds) {
    if (trimap == nullptr || eye1 == nullptr || eye2 == nullptr || chin == nullptr || face == nullptr ||
        bounds == nullptr)
        return DLX_ERR_NULLARG;
    // Clearing comes before any early return, so a degenerate face gives an all-zero trimap with
    // empty bounds and still returns 0.
    ClearBuffer(trimap);
    *bounds = LmvRect{0, 0, 0, 0};  // empty unless a fill happens
    const int32_t W = trimap->width, H = trimap->height;
    if (orientation == 0 || orientation == 180) {
        const int32_t ex1 = DlxMin(eye1->x, eye2->x), ex2 = DlxMax(eye1->x, eye2->x);
        const int32_t d = ex2 - ex1;
        const int32_t half = d / 2;
        // Eyes less than two pixels apart would make the divisor `sq` zero.
        if (half == 0) return 0;
        const int32_t cx = (eye1->x + eye2->x) / 2;
        // Cuts a sixth of the eye distance off both ends. The start stops at W - 1 and the end at
        // W because the end is exclusive. Eyes at 20 and 100 give columns 33 to 86.
        const int32_t x0 = DlxClamp(ex1 + d / 6, 0, W - 1), x1 = DlxClamp(ex2 - d / 6, 0, W);
        int32_t y0, y1;
        if (orientation == 0) {
            y0 = DlxClamp(eye1->y, 0, H - 1);
            y1 = DlxClamp(chin->y, 0, H);
        } else {
            y0 = DlxClamp(chin->y, 0, H - 1);
            y1 = DlxClamp(eye1->y, 0, H);
        }
        // The product is formed in double, so a large eye distance can't overflow 32 bits.
        const double sq = static_cast<double>(half) * half;
        if (orientation == 0) {
            // k is chosen so that the curve has its apex at the chin and meets the eye line at the
            // eyes, half an eye distance from the centre. With y0 = 45, y1 = 90 and half = 40, k
            // is about -115: column 60 fills rows 45 to 89, column 33 only rows 45 to 69.
            const int64_t k = DlxTrunc((y0 - y1) / sq * 4096);
            FillParabola(trimap, false, x0, x1, y0, y1, cx, k, y1, true);
        } else {
            // Upside down, the chin is the smaller row, so k is positive and the area after the
            // curve is filled.
            const int64_t k = DlxTrunc((y1 - y0) / sq * 4096);
            FillParabola(trimap, false, x0, x1, y0, y1, cx, k, y0, false);
        }
        *bounds = LmvRect{x0, y0, x1, y1};
        return 0;
    }
    if (orientation == 90 || orientation == 270) {
        const int32_t ey1 = DlxMin(eye1->y, eye2->y), ey2 = DlxMax(eye1->y, eye2->y);
        const int32_t d = ey2 - ey1;
        // The chin is level with the midpoint of the eyes in the model, so this is half the eye
        // distance. Its sign doesn't matter because it is only squared and tested for zero.
        const int64_t dy = static_cast<int64_t>(eye1->y) - chin->y;
        if (dy == 0) return 0;
        const int32_t y0 = DlxClamp(ey1 + d / 6, 0, H - 1), y1 = DlxClamp(ey2 - d / 6, 0, H);
        const double sq = static_cast<double>(dy) * dy;
        int32_t x0, x1;
        if (orientation == 90) {
            x0 = DlxClamp(eye1->x, 0, W - 1);
            x1 = DlxClamp(chin->x, 0, W);
            // Same curve as the upright case with x and y exchanged; `transposed` makes the fill
            // write rows[a][c].
            const int64_t k = DlxTrunc((x0 - x1) / sq * 4096);
            FillParabola(trimap, true, y0, y1, x0, x1, chin->y, k, x1, true);
        } else {
            x0 = DlxClamp(chin->x, 0, W - 1);
            x1 = DlxClamp(eye1->x, 0, W);
            const int64_t k = DlxTrunc((x1 - x0) / sq * 4096);
            FillParabola(trimap, true, y0, y1, x0, x1, chin->y, k, x0, false);
        }
        *bounds = LmvRect{x0, y0, x1, y1};
    }
    return 0;
}

int32_t DLX_FaceModelTrimap(const DlxFaceRecord *face, DlxBuffer *trimap, LmvRect *bounds) {
    if (face == nullptr || trimap == nullptr || bounds == nullptr) return DLX_ERR_NULLARG;
    LmvPoint eye1, eye2, chin;
    int32_t orientation;
    // The result can be ignored: a null argument is its one failure, and that is ruled out above.
    DLX_FaceModelPoints(face, &eye1, &eye2, &chin, &orientation);
    return DLX_FaceModelFill(trimap, orientation, &eye1, &eye2, &chin, face, bounds);
}

namespace {

// Needs edges + 1 points, the last repeating the first. That is why taking only the start of each
// edge into the bounds still covers every corner.
void DrawEdges(DlxBuffer *t, const LmvPoint *poly, int32_t edges, LmvRect *bounds) {
    const int32_t W = t->width, H = t->height;
    int32_t minX = W - 1, maxX = 0, minY = H - 1, maxY = 0;
    for (int32_t e = 0; e < edges; ++e) {
        const LmvPoint a = poly[e], b = poly[e + 1];
        minX = DlxMin(minX, a.x);
        maxX = DlxMax(maxX, a.x);
        minY = DlxMin(minY, a.y);
        maxY = DlxMax(maxY, a.y);
        // A level edge has no row difference to divide by, so it is drawn as a run clipped to the
        // plane.
        if (a.y == b.y) {
            if (a.y < 0 || a.y >= H) continue;
            for (int32_t x = DlxMax(0, DlxMin(a.x, b.x)); x <= DlxMin(W - 1, DlxMax(a.x, b.x)); ++x)
                t->rows[a.y][x] = 255;
            continue;
        }
        // Columns per row in 16.16 fixed point. From (0, 0) to (10, 4) the slope is 163840, or
        // 2.5, so row 1 gets column 2 and row 3 column 7. One sample per row is enough for the row
        // fill.
        const int64_t slope = (static_cast<int64_t>(b.x - a.x) * 65536) / (b.y - a.y);
        for (int32_t y = DlxMin(a.y, b.y); y <= DlxMax(a.y, b.y); ++y) {
            if (y < 0 || y >= H) continue;
            const int64_t x = a.x + ((y * slope - a.y * slope) >> 16);
            if (x >= 0 && x < W) t->rows[y][x] = 255;
        }
    }
    *bounds = LmvRect{DlxClamp(minX, 0, W - 1), DlxClamp(minY, 0, H - 1), DlxClamp(maxX, 0, W - 1),
                      DlxClamp(maxY, 0, H - 1)};
}

// Fills one span per row between the first two edge runs. The bounds are inclusive here, as
// DrawEdges writes them. For example, 0 255 0 0 255 0 becomes 0 255 255 255 255 0.
void FillRows(DlxBuffer *t, const LmvRect &b) {
    for (int32_t y = b.top; y <= b.bottom; ++y) {
        uint8_t *row = t->rows[y];
        bool inside = false, closed = false;
        int32_t start = 0;
        uint8_t prev = 0;
        for (int32_t x = b.left; x <= b.right; ++x) {
            if (!inside) {
                // A gap opens only after an edge sample, so zeros left of the outline stay zero.
                if (row[x] == 0 && prev == 255) {
                    row[x] = 255;
                    inside = true;
                    start = x;
                } else {
                    prev = row[x];
                }
            } else if (row[x] == 0) {
                row[x] = 255;
            } else {
                closed = true;
                break;
            }
        }
        // Without a closing edge the guessed span is wiped again from its start. If no gap ever
        // opened, start is still 0 and the row is cleared up to the right bound.
        if (!closed)
            for (int32_t x = start; x <= b.right; ++x) row[x] = 0;
    }
}

}  // namespace

// Refusals and failed allocations return before the trimap or bounds are touched.
int32_t DLX_PolygonTrimap(MemPool *mem, const DlxFaceRecord *face, DlxBuffer *trimap, LmvRect *bounds) {
    if (face == nullptr || trimap == nullptr || bounds == nullptr || face->points == nullptr) return DLX_ERR_NULLARG;
    if (face->pointCount != 16 && face->pointCount != 95) return DLX_ERR_BADARG;
    LmvPoint *p = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(face->pointCount));
    LmvPoint *poly = Mem_AllocArray<LmvPoint>(mem, 20);
    if (p == nullptr || poly == nullptr) {
        Mem_Free(mem, p);
        Mem_Free(mem, poly);
        return DLX_ERR_NOMEM;
    }
    // Works on a copy, because the 95-point branch moves its points and the face record is const.
    for (int32_t i = 0; i < face->pointCount; ++i) p[i] = face->points[i];
    ClearBuffer(trimap);
    const int32_t W = trimap->width, H = trimap->height;
    int32_t edges;
    if (face->pointCount == 95) {
        // Pulls the nine opposite pairs together by about 5% of their distance per side (3276 /
        // 65536); point 9 has no partner and stays. Both shifts are taken before either point
        // moves. With x at 100 and 300 the shift is 9, giving 109 and 291.
        for (int32_t i = 0; i <= 8; ++i) {
            const int32_t sx = (3276 * (p[18 - i].x - p[i].x)) >> 16;
            const int32_t sy = (3276 * (p[18 - i].y - p[i].y)) >> 16;
            p[i].x += sx;
            p[i].y += sy;
            p[18 - i].x -= sx;
            p[18 - i].y -= sy;
        }
        for (int32_t i = 0; i <= 18; ++i) poly[i] = p[i];
        poly[19] = p[0];
        edges = 19;
    } else {
        const int32_t d1 = Distance(p[12], p[13]);
        const int32_t d2 = Distance(p[8], p[10]);
        // With d1 = 100 and d2 = 60, e is 15: points 8 and 10 each move outwards by three quarters
        // of half the difference.
        const int32_t e = DlxTrunc(((d1 - d2) / 2) * 0.75);
        const int32_t half = d2 / 2;  // callers switch to the outline model when this is 0
        const LmvPoint m = {(p[8].x + p[10].x) / 2, (p[8].y + p[10].y) / 2};
        // Scales the vector from the midpoint to point 8 to length e. Points (70, 200) and (130,
        // 200) with e = 15 give the offset (-15, 0), hence corners at x 55 and 145.
        const LmvPoint o = {half ? static_cast<int32_t>((static_cast<int64_t>(p[8].x - m.x) * e) / half) : 0,
                            half ? static_cast<int32_t>((static_cast<int64_t>(p[8].y - m.y) * e) / half) : 0};
        auto clampPt = [W, H](LmvPoint q) { return LmvPoint{DlxClamp(q.x, 0, W - 1), DlxClamp(q.y, 0, H - 1)}; };
        poly[0] = p[0];
        poly[1] = p[12];
        poly[2] = clampPt({p[8].x + o.x, p[8].y + o.y});
        // Entries 2, 4 and 6 are set before 3 and 5, which are midpoints of their neighbours
        // pushed outwards by 0.4 of the offset.
        poly[4] = p[14];
        poly[6] = clampPt({p[10].x - o.x, p[10].y - o.y});
        poly[3] = clampPt({DlxTrunc((poly[2].x + poly[4].x) / 2 + 0.4 * o.x),
                           DlxTrunc((poly[2].y + poly[4].y) / 2 + 0.4 * o.y)});
        poly[5] = clampPt({DlxTrunc((poly[4].x + poly[6].x) / 2 - 0.4 * o.x),
                           DlxTrunc((poly[4].y + poly[6].y) / 2 - 0.4 * o.y)});
        poly[7] = p[13];
        poly[8] = p[7];
        poly[9] = poly[0];
        edges = 9;
    }
    // The edges must be drawn first: they supply both the bounds and the borders that the row fill
    // looks for.
    DrawEdges(trimap, poly, edges, bounds);
    FillRows(trimap, *bounds);
    Mem_Free(mem, p);
    Mem_Free(mem, poly);
    return 0;
}

int32_t DLX_BuildTrimap(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxBuffer *trimap) {
    if (work == nullptr || face == nullptr || trimap == nullptr) return DLX_ERR_NULLARG;
    LmvRect bounds{0, 0, 0, 0};
    int32_t rc;
    // The same conditions that DLX_PolygonTrimap checks, so other point counts take the outline
    // model instead of returning an error.
    bool polygon = face->points != nullptr && (face->pointCount == 16 || face->pointCount == 95);
    // Mouth corners less than two pixels apart leave the 16-point polygon
    // without its offset: the outline model stands in.
    if (polygon && face->pointCount == 16 && Distance(face->points[8], face->points[10]) / 2 == 0) polygon = false;
    if (polygon)
        rc = DLX_PolygonTrimap(mem, face, trimap, &bounds);
    else
        rc = DLX_FaceModelTrimap(face, trimap, &bounds);
    // On failure the marking step is skipped, since the trimap may hold no first guess.
    if (rc != 0) return rc;
    DLX_MarkTrimap(work, face, &bounds, trimap);
    return 0;
}
