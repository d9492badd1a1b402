// Where the catch lights go: the brightest upper iris spot of each eye, the
// two eyes made to agree, then moved onto visible iris.
#include <algorithm>
#include <cstdlib>

#include "makeup/effects/iris_effects.h"
#include "makeup/iris/pmr_iris.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_mask_ops.h"

namespace {

// Works in patch coordinates and reads the image only to compare brightness. The highlight search
// gives a point for one eye; matching then edits the pair in positions, laid out as x, y of the
// first eye followed by x, y of the second. Fitting builds a filled iris plane for each eye,
// slides each dot along its own row, then moves both by the same vertical step, scoring places
// with PmrLight_CountIris.
int32_t MaskPitch(const PmrIrisMask &m) { return (m.right - m.left + 3) & ~3; }
LmvRect RectOf(const PmrIrisMask &m) { return LmvRect{m.left, m.top, m.right, m.bottom}; }
LmvPoint CentreOf(const PmrIrisMask &m) { return LmvPoint{(m.left + m.right) / 2, (m.top + m.bottom) / 2}; }
int64_t Sq(int64_t v) { return v * v; }

// The iris plane of one eye: the mask's values above 80 closed to a convex
// row-filled region of 255.
int32_t IrisPlane(MemPool *pool, const PmrIrisMask &m, PmrPlane *out) {
    // The plane belongs to the caller, who frees it. PmrLight_CountIris later works out the pitch
    // from the rectangle alone, so the rows here must be padded to four bytes like the mask's.
    const int32_t rc = PmrImg_AllocPlane(pool, out, m.right - m.left, m.bottom - m.top);
    if (rc != 0) return rc;
    PmrImg_CopyPlaneRows(out->data, out->pitch, m.data, MaskPitch(m), out->width, out->height);
    PmrMask_DrawConvexOutline(out, PmrMask_OpGreater, 80, nullptr, 255);
    // The outline need not cover the inside, so each row is filled from its first to its last
    // sample above 80: hits at 2 and 6 fill 2 to 6.
    for (int32_t y = 0; y < out->height; ++y) {
        uint8_t *row = out->data + static_cast<ptrdiff_t>(y) * out->pitch;
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < out->width; ++x)
            if (row[x] > 80) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) std::fill(row + first, row + last + 1, uint8_t{255});
    }
    return 0;
}

struct FitEye {
    const PmrPlane *plane;
    LmvRect rect;
    int32_t Count(LmvPoint p, int32_t dw, int32_t dh) const {
        return PmrLight_CountIris(plane->data, &rect, p, dw, dh);
    }
};

// Steps from the start along x while the box still touches iris, keeping the
// point of the highest count; a box wholly on iris ends a direction.
LmvPoint SearchRow(const FitEye &e, LmvPoint start, int32_t dw, int32_t dh, int32_t *best) {
    // If the box at the start touches no iris, both directions stop at once and the start comes
    // back with a count of 0. Only a higher count replaces the point, so the first of equal counts
    // wins.
    LmvPoint pos = start;
    *best = 0;
    for (int dir : {1, -1})
        for (int32_t x = start.x; dir > 0 ? x - e.rect.left < e.rect.right - e.rect.left : x >= e.rect.left;
             x += dir) {
            const int32_t n = e.Count(LmvPoint{x, start.y}, dw, dh);
            if (n == 0) break;
            if (n > *best) {
                *best = n;
                pos = LmvPoint{x, start.y};
            }
            if (n == dw * dh) break;
        }
    return pos;
}

}  // namespace

LmvPoint PmrLight_FindHighlight(const PmrImage *image, const PmrIrisMask *mask, const PmrEyeTransform *t) {
    const LmvPoint c = CentreOf(*mask);
    const int32_t r = std::min((mask->bottom - mask->top) / 2, (mask->right - mask->left) / 2);
    LmvPoint result{0, 0};
    if (r < 1) return result;
    const int32_t pitch = MaskPitch(*mask);
    // A spot must be brighter than 120 to count; otherwise the result stays (0, 0).
    int32_t best = 120;
    // Square rings of growing distance k around the centre, so of equally bright samples one on
    // the innermost ring is kept. Rows stop a quarter of r below the centre: with r = 20 they
    // reach 19 above but only 5 below.
    for (int32_t k = 0; k < r; ++k)
        for (int32_t y = c.y - k; y <= std::min(c.y + k, c.y + (2 * r) / 8); ++y)
            for (int32_t x = c.x - k; x <= c.x + k; ++x) {
                if (std::abs(x - c.x) != k && std::abs(y - c.y) != k) continue;
                if (x < mask->left || x >= mask->right || y < mask->top || y >= mask->bottom) continue;
                if (mask->data[static_cast<ptrdiff_t>(y - mask->top) * pitch + (x - mask->left)] < 80) continue;
                const LmvPoint p = PmrEye_PatchToImage(x, y, t);
                if (p.x < 0 || p.y < 0 || p.x >= image->width || p.y >= image->height) continue;
                const int32_t luma = PmrImg_GetLuma(image, p.x, p.y);
                if (luma > best) {
                    best = luma;
                    result = LmvPoint{x, y};
                }
            }
    return result;
}

LmvPoint PmrLight_DefaultPosition(const LmvRect *r) {
    return LmvPoint{r->left + (6 * (r->right - r->left)) / 16, r->top + (8 * (r->bottom - r->top)) / 16};
}

// Compares the offsets from each iris centre; the eye with the smaller one, g, leads. With size
// 32, a leading squared offset above 128 sends both eyes to the default position, and one above
// 512 in the other eye makes it copy the leader's offset. Otherwise a vertical difference above 2
// or a horizontal one above 16 copies just that coordinate.
void PmrLight_MatchPositions(const PmrIrisMask masks[2], int32_t positions[4]) {
    const int64_t size = std::max(masks[0].right - masks[0].left, masks[1].right - masks[1].left);
    LmvPoint c[2], o[2];
    int64_t d2[2];
    for (int i = 0; i < 2; ++i) {
        c[i] = CentreOf(masks[i]);
        o[i] = LmvPoint{positions[2 * i] - c[i].x, positions[2 * i + 1] - c[i].y};
        d2[i] = Sq(o[i].x) + Sq(o[i].y);
    }
    const int g = d2[1] < d2[0] ? 1 : 0, other = 1 - g;
    int32_t *po = positions + 2 * other;
    if (64 * d2[g] > 8 * Sq(size)) {
        for (int i = 0; i < 2; ++i) {
            const LmvRect r = RectOf(masks[i]);
            const LmvPoint p = PmrLight_DefaultPosition(&r);
            positions[2 * i] = p.x;
            positions[2 * i + 1] = p.y;
        }
    } else if (2 * d2[other] > Sq(size)) {
        po[0] = c[other].x + o[g].x;
        po[1] = c[other].y + o[g].y;
    } else {
        if (128 * std::abs(int64_t{o[0].y} - o[1].y) > 8 * size) po[1] = c[other].y + o[g].y;
        if (16 * std::abs(int64_t{o[0].x} - o[1].x) > 8 * size) po[0] = c[other].x + o[g].x;
    }
}

int32_t PmrLight_CountIris(const uint8_t *plane, const LmvRect *r, LmvPoint p, int32_t dotW, int32_t dotH) {
    const int32_t pitch = (r->right - r->left + 3) & ~3;
    // The box spans exactly dotW samples for odd sizes too: 5 gives 2 before p and 3 from p on.
    // Clipping drops what lies outside the rectangle, so a full count means a box wholly on iris.
    const int32_t x0 = std::max(p.x - dotW / 2, r->left), x1 = std::min(p.x + (dotW + 1) / 2, r->right);
    const int32_t y0 = std::max(p.y - dotH / 2, r->top), y1 = std::min(p.y + (dotH + 1) / 2, r->bottom);
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) n += plane[static_cast<ptrdiff_t>(y - r->top) * pitch + (x - r->left)] > 80;
    return n;
}

int32_t PmrLight_FitPositions(MemPool *pool, const PmrIrisMask masks[2], int32_t positions[4], int32_t dotW,
                              int32_t dotH) {
    struct Owned {
        MemPool *pool;
        // Both planes start zeroed, since a failure on the first eye still hands the second to
        // PmrImg_FreePlane.
        PmrPlane p[2]{};
        ~Owned() {
            for (PmrPlane &q : p) PmrImg_FreePlane(pool, &q);
        }
    } planes{pool};
    FitEye eyes[2];
    for (int i = 0; i < 2; ++i) {
        const int32_t rc = IrisPlane(pool, masks[i], &planes.p[i]);
        if (rc != 0) return rc;
        eyes[i] = FitEye{&planes.p[i], RectOf(masks[i])};
    }
    LmvPoint pos[2], row[2];
    int32_t total = 0;
    for (int i = 0; i < 2; ++i) {
        int32_t best = 0;
        row[i] = pos[i] = SearchRow(eyes[i], LmvPoint{positions[2 * i], positions[2 * i + 1]}, dotW, dotH, &best);
        total += best;
    }
    const int64_t area = int64_t{dotW} * dotH;
    auto store = [&] {
        for (int i = 0; i < 2; ++i) {
            positions[2 * i] = pos[i].x;
            positions[2 * i + 1] = pos[i].y;
        }
    };
    // Both dots together, down, then up from the row results.
    for (int dir : {1, -1}) {
        // Step 0 repeats the row results in both directions. For a 4 x 4 dot the walk down ends at
        // a sum of 32 and the walk up at 16, so the upward one may end at step 0 and keep the best
        // place found so far.
        for (int32_t step = 0;; ++step) {
            const LmvPoint q[2] = {{row[0].x, row[0].y + dir * step}, {row[1].x, row[1].y + dir * step}};
            const bool inside = dir > 0 ? q[0].y < eyes[0].rect.bottom && q[1].y < eyes[1].rect.bottom
                                        : q[0].y >= eyes[0].rect.top && q[1].y >= eyes[1].rect.top;
            if (!inside) break;
            const int32_t c0 = eyes[0].Count(q[0], dotW, dotH);
            if (c0 == 0) break;
            const int32_t sum = c0 + eyes[1].Count(q[1], dotW, dotH);
            if (sum > total) {
                total = sum;
                pos[0] = q[0];
                pos[1] = q[1];
            }
            // Down ends once both dots lie wholly on iris, up already at one dot's area.
            if (sum >= (dir > 0 ? 2 * area : area)) {
                store();
                return 0;
            }
        }
    }
    if (eyes[0].Count(pos[0], dotW, dotH) == 0 || eyes[1].Count(pos[1], dotW, dotH) == 0) {
        for (int i = 0; i < 2; ++i) {
            // Values below 80 are cleared so that they cannot widen the bounds, which are relative
            // to the plane and need the rectangle's corner added.
            PmrMask_ReplaceMatching(&planes.p[i], PmrMask_OpLess, 80, nullptr, 0);
            const LmvRect b = PmrImg_PlaneBoundsNot(&planes.p[i], 0);
            pos[i] = LmvPoint{eyes[i].rect.left + (b.left + b.right) / 2, eyes[i].rect.top + (b.top + b.bottom) / 2};
        }
    }
    store();
    return 0;
}
