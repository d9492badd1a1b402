// Eye-area masks: the eye-area template laid over each eye by two affine
// maps, one per lid, joined along the corner line; the contour form; and the
// cached pair the engine hands out.
#include <string.h>

#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_mask_ops.h"
#include "makeup/toolkit/pmr_warp.h"

using pmr_region::At;
using pmr_region::Cross;
using pmr_region::MaskGuard;

namespace {

// Runs before EyeMask allocates anything. The order decides the error: an empty template is
// reported as missing even if its anchor count is wrong too.
int32_t CheckEyeTemplate(const PmrModel *t) {
    if (t == nullptr || t->format == 0 || t->plane[0] == nullptr || t->width < 1 || t->height < 1)
        return PMR_ERR_NO_EYE_TEMPLATE;
    // Anchors 0 and 2 are the eye corners, 1 the upper-lid point and 3 the lower-lid point, in the
    // same order as the eye points p.
    if (t->anchorCount != 4) return PMR_ERR_BAD_POINT_COUNT;
    if (!PmrFmt_IsMaskTemplate(t->format)) return PMR_ERR_NOT_MASK_TEMPLATE;
    return 0;
}

// Swaps bytes from both ends inwards; with width 5 it swaps 0 with 4 and 1 with 3, and the middle
// byte stays. Rows are addressed from column 0, so the mask must begin at left = 0.
void MirrorRows(LmvMask *t) {
    const int32_t w = pmr_region::Width(*t);
    for (int32_t y = t->top; y < t->bottom; ++y) {
        uint8_t *row = At(*t, 0, y);
        for (int32_t x = 0; x < w / 2; ++x) {
            const uint8_t v = row[x];
            row[x] = row[w - 1 - x];
            row[w - 1 - x] = v;
        }
    }
}

// Step 6: joins the two lid warps along the corner line p2 -> p0.
void CombineLids(LmvMask *out, const LmvMask &lower, const LmvPoint p[4], bool flagUp, bool flagLow) {
    // Comparing lhs with rhs gives the side of the corner line without dividing, so a steep line
    // needs no special case. With p0 = (10, 50) and p2 = (50, 50), dx is -40: pixel (30, 60) has
    // lhs = -400 < 0 and belongs to the lower lid, while (30, 40) has 400 and belongs to the
    // upper.
    const int64_t dx = int64_t{p[0].x} - p[2].x, dy = int64_t{p[0].y} - p[2].y;
    for (int32_t y = out->top; y < out->bottom; ++y) {
        uint8_t *o = At(*out, out->left, y);
        // o and m advance in step, so both masks must cover the same rectangle; EyeMask allocates
        // them from one.
        const uint8_t *m = At(lower, lower.left, y);
        const int64_t lhs = dx * (int64_t{y} - p[2].y);
        for (int32_t x = out->left; x < out->right; ++x, ++o, ++m) {
            const int64_t rhs = dy * (int64_t{x} - p[2].x);
            // Both lid points lie on the wrong side of the corner line, so no opening is left and
            // the mask is cleared.
            if (flagUp && flagLow) {
                *o = 0;
            } else if (flagUp) {
                // The upper lid sags below the corner line, so nothing above it counts. Where both
                // warps overlap, the upper one is cut out by inversion: 200 leaves 55. Elsewhere
                // the lower warp stands alone.
                if (lhs > rhs) *o = 0;
                else if (*o > 0 && *m > 0) *o = static_cast<uint8_t>(255 - *o);
                else *o = *m;
            } else if (flagLow) {
                // The mirrored case: the lower lid has risen above the line, everything below is
                // cleared, and the overlap takes the inverted lower warp.
                if (lhs < rhs) *o = 0;
                else if (*o > 0 && *m > 0) *o = static_cast<uint8_t>(255 - *m);
            } else if (lhs < rhs) {
                *o = *m;
            }
        }
    }
}

int32_t EyeMask(MemPool *mem, const LmvPoint p[4], LmvMask *out, const PmrModel *t, bool right) {
    int32_t status = CheckEyeTemplate(t);
    if (status != 0) return status;
    LmvMask tm;
    // A private copy, because the right eye mirrors the template in place and the engine's own
    // must stay as it is.
    status = pmr_region::CopyTemplatePlane(mem, t, &tm);
    if (status != 0) return status;
    MaskGuard tGuard(mem, &tm);
    LmvPoint a[4];
    for (int32_t i = 0; i < 4; ++i) {
        a[i] = PmrModel_Anchor(t, i);
        // Moves the anchors with the flipped rows: at width 100, x = 20 becomes 79. Without it
        // they would point at the unmirrored picture.
        if (right) a[i].x = t->width - 1 - a[i].x;
    }
    if (right) MirrorRows(&tm);
    LmvPoint upFrom[3], lowFrom[3], upTo[3], lowTo[3];
    if (!right) {
        const LmvPoint uf[3] = {a[0], a[1], a[2]}, lf[3] = {a[0], a[3], a[2]};
        const LmvPoint ut[3] = {p[0], p[1], p[2]}, lt[3] = {p[0], p[3], p[2]};
        memcpy(upFrom, uf, sizeof uf), memcpy(lowFrom, lf, sizeof lf);
        memcpy(upTo, ut, sizeof ut), memcpy(lowTo, lt, sizeof lt);
    } else {
        // Mirroring swaps the sides of the template's corners, so a[2] now goes to p[0] and a[0]
        // to p[2]. Each source point must keep the same index as its target.
        const LmvPoint uf[3] = {a[2], a[1], a[0]}, lf[3] = {a[0], a[3], a[2]};
        const LmvPoint ut[3] = {p[0], p[1], p[2]}, lt[3] = {p[2], p[3], p[0]};
        memcpy(upFrom, uf, sizeof uf), memcpy(lowFrom, lf, sizeof lf);
        memcpy(upTo, ut, sizeof ut), memcpy(lowTo, lt, sizeof lt);
    }
    float coef[6];
    // Serves as a test only, coef is not used further: three points on one line define no affine
    // map, and this catches them before the warps.
    if (!PmrWarp_AffineFrom3Points(upFrom, upTo, coef) || !PmrWarp_AffineFrom3Points(lowFrom, lowTo, coef))
        return LMV_ERR_INVALID_PARAM;
    // Upper-lid point below the corner line, lower-lid point above it.
    const bool flagUp = Cross(p[0], p[2], p[1]) > 0;
    const bool flagLow = Cross(p[0], p[2], p[3]) < 0;
    const LmvRect tr = pmr_region::RectOf(tm);
    LmvRect ru, rl;
    PmrWarp_AffineRectBounds(&ru, &tr, upFrom, upTo);
    PmrWarp_AffineRectBounds(&rl, &tr, lowFrom, lowTo);
    // One rectangle for both warps, so that CombineLids can walk them together.
    LmvRect r = PmrMath_RectUnion(ru, rl);
    // Cut at the image's left and top only; the image size is not known here, so the mask may
    // reach past the right and bottom edges.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    // Counts as success with no mask made: *out is left as it was, so a caller must check data.
    if (PmrRect_IsEmpty(r)) return 0;
    // Set up after the early return, it frees the output on each later failure until release()
    // hands it to the caller.
    MaskGuard outGuard(mem, out);
    LmvMask lower{};
    MaskGuard lowerGuard(mem, &lower);
    if (PmrMask_Alloc(mem, out, &r) != 0 || PmrMask_Alloc(mem, &lower, &r) != 0) return LMV_ERR_NO_MEMORY;
    status = PmrWarp_AffineMask(mem, &tm, upFrom, upTo, out, nullptr, PMR_WARP_DIRECT);
    if (status == 0) status = PmrWarp_AffineMask(mem, &tm, lowFrom, lowTo, &lower, nullptr, PMR_WARP_DIRECT);
    if (status != 0) return status;
    CombineLids(out, lower, p, flagUp, flagLow);
    // The blur grows with the eye: 80 pixels from corner to upper-lid point give 5, and below 16
    // pixels the result is 0 and the blur is skipped.
    const int32_t side = pmr_region::Clamp(pmr_region::ISqrtOfSum(int64_t{p[0].x} - p[1].x, int64_t{p[0].y} - p[1].y) / 16, 0, 16);
    if (side > 0) {
        status = PmrMask_BoxBlur(mem, out->data, out->pitch, PMR_SAMPLE_U8, out->data, out->pitch, PMR_SAMPLE_U8,
                                 pmr_region::Width(*out), pmr_region::Height(*out), side);
        if (status != 0) return status;
    }
    outGuard.release();
    return 0;
}

}  // namespace

int32_t PmrRegion_EyeMaskLeft(MemPool *mem, const LmvPoint eye[4], LmvMask *out, const PmrModel *eyeAreaTemplate) {
    return EyeMask(mem, eye, out, eyeAreaTemplate, false);
}

int32_t PmrRegion_EyeMaskRight(MemPool *mem, const LmvPoint eye[4], LmvMask *out, const PmrModel *eyeAreaTemplate) {
    return EyeMask(mem, eye, out, eyeAreaTemplate, true);
}

// Draws the closed contour, marks the area reachable from the corners as outside, and sets the
// zeros that remain, the enclosed ones, to 255 before softening the edge.
int32_t PmrRegion_ContourMask(MemPool *mem, const LmvPointGroup *contour, int32_t split, LmvMask *out) {
    if (contour == nullptr || out == nullptr || contour->points == nullptr || contour->count < 1)
        return LMV_ERR_INVALID_PARAM;
    const LmvPoint *pts = contour->points;
    const int32_t n = contour->count;
    // The contour point that ends the first part, taken as the far end of the eye; the clamp keeps
    // any split value inside the array.
    const LmvPoint end = pts[pmr_region::Clamp(split - 1, 0, n - 1)];
    // Scales with the eye: 160 pixels give 5, and the result stays within 2 to 8.
    const int32_t r = pmr_region::Clamp(pmr_region::ISqrtOfSum(int64_t{end.x} - pts[0].x, int64_t{end.y} - pts[0].y) / 32, 2, 8);
    LmvRect box;
    PmrCurve_BoundingBox(&box, pts, n);
    // The margin keeps the outline off the mask's border, so the outside forms a connected ring
    // and the corners below are sure to lie in it.
    box = LmvRect{box.left - r, box.top - r, box.right + r, box.bottom + r};
    MaskGuard guard(mem, out);
    if (PmrMask_Alloc(mem, out, &box) != 0) return LMV_ERR_NO_MEMORY;
    const int32_t w = pmr_region::Width(*out), h = pmr_region::Height(*out);
    for (int32_t i = 0; i < n; ++i) {
        const LmvPoint a{pts[i].x - box.left, pts[i].y - box.top};
        // The modulo joins the last point to the first; an open outline would let the corner fill
        // leak inside.
        const LmvPoint b{pts[(i + 1) % n].x - box.left, pts[(i + 1) % n].y - box.top};
        PmrMask_DrawLine(out->data, out->pitch, w, h, &a, &b, 255);
    }
    PmrPlane plane;
    PmrMask_AsPlane(&plane, out);
    const int32_t corners[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (const auto &c : corners) {
        LmvRect extent;
        if (PmrMask_ScanFillChecked(mem, &plane, &plane, &extent, c[0], c[1], PmrMask_OpEqual, 0, nullptr, 1) < 0)
            return LMV_ERR_NO_MEMORY;
    }
    PmrMask_ReplaceMatching(&plane, PmrMask_OpEqual, 0, nullptr, 255);
    const int32_t status = PmrMask_BoxBlur(mem, out->data, out->pitch, PMR_SAMPLE_U8, out->data, out->pitch,
                                           PMR_SAMPLE_U8, w, h, 2 * r);
    if (status != 0) return status;
    guard.release();
    return 0;
}

int32_t PMR_GetEyeMasks(PmrEngine *engine, LmvMask *left, LmvMask *right) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.eyesSet == 0) return PMR_ERR_NO_KEYPOINTS;
    LmvMask *outs[2] = {left, right};
    for (int32_t side = 0; side < 2; ++side) {
        LmvMask &cached = engine->eyeMask[side];
        // A cached mask is reused only if it is marked as method 1, the mark set below for masks
        // built from the template.
        if (cached.data == nullptr || engine->eyeMaskMethod[side] != 1) {
            PmrMask_Free(engine->memHandle, &cached);
            const int32_t status =
                side == 0 ? PmrRegion_EyeMaskLeft(engine->memHandle, engine->geometry.eyes[0], &cached,
                                                  &engine->eyeAreaTemplate)
                          : PmrRegion_EyeMaskRight(engine->memHandle, engine->geometry.eyes[1], &cached,
                                                   &engine->eyeAreaTemplate);
            // An error on the right eye returns after the left result has been handed out, so
            // *left may be filled even then.
            if (status != 0) return status;
        }
        // The record handed out refers to the engine's cached mask, which the engine frees itself,
        // so the caller must not free it. Passing null just fills the cache.
        if (outs[side] != nullptr) *outs[side] = cached;
        engine->eyeMaskMethod[side] = 1;
    }
    return 0;
}

// With fewer than four anchors all outputs become (0, 0) instead of a partial set. A null model
// also returns 0 but writes nothing, so the caller must have set out beforehand.
int32_t PmrRegion_TemplateAnchors(LmvPoint out[4], const PmrModel *model) {
    if (model == nullptr) return 0;
    for (int32_t i = 0; i < 4; ++i) out[i] = model->anchorCount >= 4 ? PmrModel_Anchor(model, i) : LmvPoint{0, 0};
    return 0;
}

void PMR_DrawRectFrame(PmrImage *image, const LmvRect *rect, int32_t thickness, uint32_t value) {
    if (image == nullptr || rect == nullptr) return;
    // The format is resolved in a local record, leaving the caller's own record unmodified.
    PmrImage resolved;
    PmrImg_ResolveFormat(&resolved, image);
    PmrImg_DrawRectOutline(&resolved, rect, value, thickness);
}
