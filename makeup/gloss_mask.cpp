// Lip-gloss highlight: the brightest lip pixels where the lip-gloss template,
// bent onto the lips half by half, places highlights, stretched to full range.
#include <string.h>

#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_deform.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_mask_ops.h"

using pmr_region::At;
using pmr_region::MaskGuard;

// Finds the luma values above which a given share of the counted pixels lies: level/2048 of them
// for hi, level/16384 for top. With n = 1600 and level 128, hi is the first value from above with
// at least 100 pixels at or over it, and top the first with at least 13. The histogram's entry 0
// is not read, so n must leave out zero pixels too.
void PmrRegion_GlossThresholds(const uint32_t hist[256], int64_t n, int32_t level, int32_t *hi, int32_t *top) {
    level = pmr_region::Clamp(level, 0, 256);
    // With level <= 256 the count of values 1..255 (n) always satisfies both
    // tests, so each search stops by value 1.
    auto search = [&](int64_t weight) {
        // A level or n of 0 meets the test at once and gives 255.
        int64_t acc = 0;
        for (int32_t v = 255; v >= 1; --v) {
            acc += hist[v];
            if (acc * weight >= n * level) return v;
        }
        return 1;
    };
    *hi = search(2048);
    *top = search(16384);
    // The caller divides by top - hi, so they must differ. At level 0 this gives 255 and 256, and
    // the stretch in Gloss then maps every pixel to 0.
    if (*top == *hi) *top = *hi + 1;
}

// Settles the pixels marked 1 by the dark fill. A mark with a zero wall in at least two of the
// four directions becomes 0; the others get their lip mask value back, or 0 where the lip mask
// does not reach. Changes the mask in place and clears its outermost rows and columns.
int32_t PmrRegion_DropEnclosedDark(MemPool *mem, LmvMask *mask, const LmvMask *lipMask, int32_t mean) {
    const int32_t w = pmr_region::Width(*mask), h = pmr_region::Height(*mask);
    if (w < 1 || h < 1) return 0;
    auto px = [&](int32_t x, int32_t y) -> uint8_t & { return mask->data[static_cast<ptrdiff_t>(y) * mask->pitch + x]; };
    // The zero border is what stops the searches below from running out of the mask.
    memset(&px(0, 0), 0, static_cast<size_t>(w));
    memset(&px(0, h - 1), 0, static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) px(0, y) = px(w - 1, y) = 0;
    if (w > 2 && h > 2) {
        // A walk from a 1 passes values in (0, mean) and ends at the first
        // other value (the border is 0, so every walk ends inside); it is a
        // wall when that value is 0. In raster order the left and up walks
        // see the pixels already settled, the right and down walks the ones
        // still as found, so one running answer per direction replaces the
        // walks: up per column, right per row, down as the next ending row
        // per column, found again once the rows pass it.
        int32_t *rows = Mem_AllocArray<int32_t>(mem, 4 * static_cast<uint64_t>(w));
        // The one allocation is cut into four arrays of w entries, released together by the guard.
        if (rows == nullptr) return LMV_ERR_NO_MEMORY;
        MemGuard<int32_t> rowsGuard(mem, rows);
        int32_t *upWall = rows, *rightWall = rows + w, *downWall = rows + 2 * w, *downEnd = rows + 3 * w;
        // With mean 100, a walk over 40 and 1 goes on, a 0 ends it as a wall, and a 120 ends it
        // without one.
        auto ends = [mean](int32_t v) { return v == 0 || v >= mean; };
        // Row 0 is all zero, so each column starts with a wall above. A downEnd of 0 forces a
        // search at the first mark in the column.
        for (int32_t x = 0; x < w; ++x) upWall[x] = 1, downEnd[x] = 0;
        for (int32_t y = 1; y < h - 1; ++y) {
            uint8_t *row = &px(0, y);
            // Right walls are worked out for the whole row first, because the loop below changes
            // pixels that these walks must see as found.
            int32_t wall = 1;
            for (int32_t x = w - 2; x >= 1; --x) {
                if (ends(row[x + 1])) wall = row[x + 1] == 0;
                rightWall[x] = wall;
            }
            int32_t leftWall = 1;
            for (int32_t x = 1; x < w - 1; ++x) {
                int32_t v = row[x];
                if (v == 1) {
                    // An earlier answer holds until y reaches its ending row, since rows below are
                    // still unchanged. A column is thus scanned about once in total, not once per
                    // mark.
                    if (downEnd[x] <= y) {
                        int32_t r = y + 1;
                        while (!ends(px(x, r))) ++r;
                        downEnd[x] = r;
                        downWall[x] = px(x, r) == 0;
                    }
                    // v is cleared along with the pixel, so the update below makes it a wall for
                    // the neighbours to the right and beneath.
                    if (leftWall + upWall[x] + rightWall[x] + downWall[x] >= 2) row[x] = 0, v = 0;
                }
                // A mark that survives, like other values under mean, leaves the running answers
                // as they were.
                if (ends(v)) leftWall = upWall[x] = v == 0;
            }
        }
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (px(x, y) != 1) continue;
            // The two masks may cover different rectangles, so the lookup goes through image
            // coordinates.
            const int64_t ix = int64_t{mask->left} + x, iy = int64_t{mask->top} + y;
            const bool inside = lipMask != nullptr && lipMask->data != nullptr && ix >= lipMask->left &&
                                ix < lipMask->right && iy >= lipMask->top && iy < lipMask->bottom;
            px(x, y) = inside ? *At(*lipMask, ix, iy) : 0;
        }
    return 0;
}

namespace {

// One half of the template (rows [from, to)) bent by four point pairs.
int32_t BendHalf(MemPool *mem, LmvMask *work, const PmrPlane *tmpl, int32_t from, int32_t to, const LmvPoint *src,
                 const LmvPoint *dst, PmrImage *out, LmvPoint *origin) {
    // Both halves use the same work plane in turn, so the rows of the previous half must go. It
    // keeps the full template size, which lets the template anchors be used without an offset.
    PmrMask_Fill(work, 0);
    PmrImg_CopyPlaneRows(work->data + static_cast<ptrdiff_t>(from) * work->pitch, work->pitch,
                         tmpl->data + static_cast<ptrdiff_t>(from) * tmpl->pitch, tmpl->pitch, tmpl->width, to - from);
    PmrImage img{};
    img.format = PMR_FMT_PLANES1;
    img.width = tmpl->width;
    img.height = tmpl->height;
    img.plane[0] = work->data;
    img.pitch[0] = work->pitch;
    return PmrDeform_ControlPoints(mem, &img, out, origin, src, dst, 4, 0, PMR_DEFORM_TPS);
}

LmvRect PlacedRect(const PmrImage &img, LmvPoint origin) {
    return LmvRect{origin.x, origin.y, origin.x + img.width, origin.y + img.height};
}

// Gray plane of a bent half as a mask at its image position.
LmvMask AsMask(const PmrImage &img, LmvPoint origin) {
    return LmvMask{img.plane[0], img.pitch[0], origin.x, origin.y, origin.x + img.width, origin.y + img.height};
}

// Pixels of `lower`'s non-zero values merged by maximum.
void MergeMax(const LmvMask &lower, LmvMask *out) {
    // Walks the whole of `lower` without clipping, so `out` must contain its rectangle; the caller
    // allocates the union of both halves.
    for (int32_t y = lower.top; y < lower.bottom; ++y)
        for (int32_t x = lower.left; x < lower.right; ++x) {
            const uint8_t v = *At(lower, x, y);
            uint8_t *o = At(*out, x, y);
            if (v != 0 && v > *o) *o = v;
        }
}

}  // namespace

// Bends the upper and lower template rows separately and joins them in a mask just large enough
// for both. The caller owns `out`; the intermediate images are released by guards on every return.
int32_t PmrRegion_GlossTemplateWarp(MemPool *mem, const LmvPoint anchors[6], LmvMask *out, const PmrPlane *tmpl,
                                    const LmvPoint templateAnchors[6]) {
    if (tmpl == nullptr || tmpl->data == nullptr || tmpl->width < 1 || tmpl->height < 1 || out == nullptr)
        return LMV_ERR_INVALID_PARAM;
    const LmvPoint *t = templateAnchors, *a = anchors;
    const LmvRect rect{0, 0, tmpl->width, tmpl->height};
    LmvMask work{};
    MaskGuard workGuard(mem, &work);
    PmrImage upper{}, lower{};
    pmr_region::ImageGuard ug(mem, &upper), lg(mem, &lower);
    if (PmrMask_Alloc(mem, &work, &rect) != 0) return LMV_ERR_NO_MEMORY;
    // A height of 100 gives rows 0-49 and 50-99.
    const int32_t half = tmpl->height / 2;
    // Pairs 0 and 2 are used by both halves, so the two bends agree at those points; 1 and 4 steer
    // only the upper half, 3 and 5 only the lower.
    const LmvPoint us[4] = {t[0], t[1], t[2], t[4]}, ud[4] = {a[0], a[1], a[2], a[4]};
    const LmvPoint ls[4] = {t[0], t[2], t[3], t[5]}, ld[4] = {a[0], a[2], a[3], a[5]};
    LmvPoint uo{}, lo{};
    int32_t status = BendHalf(mem, &work, tmpl, 0, half, us, ud, &upper, &uo);
    if (status != 0) return status;
    status = BendHalf(mem, &work, tmpl, half, 2 * half, ls, ld, &lower, &lo);
    if (status != 0) return status;
    const LmvRect r = PmrMath_RectUnion(PlacedRect(upper, uo), PlacedRect(lower, lo));
    if (PmrMask_Alloc(mem, out, &r) != 0) return LMV_ERR_NO_MEMORY;
    const LmvMask um = AsMask(upper, uo), lm = AsMask(lower, lo);
    PmrMask_CopyOverlap(&um, out);
    MergeMax(lm, out);
    return 0;
}

namespace {

// Admits dark pixels not yet marked.
int32_t DarkUnmarked(int32_t pixel, int32_t reference) { return pixel < reference && pixel != 1; }

// False when the fill's stack could not be had.
bool MarkDark(MemPool *mem, LmvMask *out, int32_t x, int32_t y, int32_t limit) {
    // The fill reads and marks the same plane, so the test for 1 in DarkUnmarked also keeps it
    // from taking a pixel twice.
    PmrPlane plane;
    PmrMask_AsPlane(&plane, out);
    LmvRect extent;
    return PmrMask_ScanFillChecked(mem, &plane, &plane, &extent, x, y, DarkUnmarked, limit, nullptr, 1) >= 0;
}

// Turns the lip mask into the highlight in steps: mark and settle dark areas, warp and blur the
// template, replace coverage by luma where both masks agree, stretch the brightest values and
// blur. `out` covers the lip rectangle, so local positions are image positions minus its left and
// top.
int32_t Gloss(MemPool *mem, const PmrImage *image, const LmvPoint a[6], const LmvMask *lip, int32_t level,
              const PmrPlane *tmpl, const LmvPoint t[6], LmvMask *out) {
    const LmvRect lipRect = pmr_region::RectOf(*lip);
    if (PmrRect_IsEmpty(lipRect)) return 0;
    if (PmrMask_Alloc(mem, out, &lipRect) != 0) return LMV_ERR_NO_MEMORY;
    PmrMask_CopyOverlap(lip, out);
    const LmvRect imageRect{0, 0, image->width, image->height};
    const LmvRect w = PmrMath_RectIntersect(lipRect, imageRect);
    int64_t sum = 0, count = 0;
    for (int32_t y = w.top; y < w.bottom; ++y)
        for (int32_t x = w.left; x < w.right; ++x)
            if (const uint8_t v = *At(*out, x, y); v != 0) sum += v, ++count;
    // Without a non-zero pixel inside the image there is no mean to divide for.
    if (count == 0) return 0;
    const int32_t mean = static_cast<int32_t>(sum / count);
    const int32_t ow = pmr_region::Width(*out), oh = pmr_region::Height(*out);
    const int32_t corners[4][2] = {{0, 0}, {ow - 1, 0}, {0, oh - 1}, {ow - 1, oh - 1}};
    // Fills inward from the corners through pixels darker than half the mean.
    for (const auto &c : corners)
        if (!MarkDark(mem, out, c[0], c[1], mean / 2)) return LMV_ERR_NO_MEMORY;
    // Has to run before the next fill: it would settle that fill's marks as well and could bring
    // their old values back.
    if (PmrRegion_DropEnclosedDark(mem, out, lip, mean) != 0) return LMV_ERR_NO_MEMORY;
    // Starts midway between anchors 4 and 5. The marks stay in the mask as 1 and fail the test for
    // 5 below, so this area gets no highlight.
    if (!MarkDark(mem, out, static_cast<int32_t>((int64_t{a[4].x} + a[5].x) / 2 - out->left),
                  static_cast<int32_t>((int64_t{a[4].y} + a[5].y) / 2 - out->top), mean / 2))
        return LMV_ERR_NO_MEMORY;

    LmvMask m{};
    MaskGuard mGuard(mem, &m);
    int32_t status = PmrRegion_GlossTemplateWarp(mem, a, &m, tmpl, t);
    if (status != 0) return status;
    LmvRect nz;
    PmrMask_BoundsWhere(&nz, &m, PmrMask_OpGreater, 0);
    if (!PmrRect_IsEmpty(nz)) {
        LmvMask part;
        // The view shares its pixels with m, so blurring it in place changes m while skipping the
        // empty surroundings.
        PmrMask_SubView(&part, &m, &nz);
        status = PmrMask_BoxBlur(mem, part.data, part.pitch, PMR_SAMPLE_U8, part.data, part.pitch, PMR_SAMPLE_U8,
                                 pmr_region::Width(part), pmr_region::Height(part), 5);
        if (status != 0) return status;
    }
    // The loops below index all three without bounds checks, so they are kept to the overlap.
    const LmvRect v = PmrMath_RectIntersect(PmrMath_RectIntersect(lipRect, pmr_region::RectOf(m)), imageRect);
    if (PmrRect_IsEmpty(v)) return PmrMask_BoxBlur(mem, out->data, out->pitch, PMR_SAMPLE_U8, out->data, out->pitch,
                                                   PMR_SAMPLE_U8, ow, oh, 3);
    PmrImage resolved;
    PmrImg_ResolveFormat(&resolved, image);
    const PmrGetLumaFn luma = PmrImg_PixelOps(resolved.format)->luma;
    uint32_t hist[256] = {};
    int64_t n = 0;
    for (int32_t y = v.top; y < v.bottom; ++y)
        for (int32_t x = v.left; x < v.right; ++x) {
            // From here on these pixels hold luma instead of mask coverage, and 0 where either
            // mask is below 5.
            uint8_t *o = At(*out, x, y);
            *o = *o >= 5 && *At(m, x, y) >= 5 ? static_cast<uint8_t>(pmr_region::Clamp(luma(&resolved, x, y), 0, 255))
                                              : 0;
            // Zeros stay out of both counts, so n equals the sum of entries 1 to 255, as the
            // threshold search expects.
            if (*o >= 1) ++hist[*o], ++n;
        }
    int32_t hi, top;
    PmrRegion_GlossThresholds(hist, n, level, &hi, &top);
    for (int32_t y = v.top; y < v.bottom; ++y)
        for (int32_t x = v.left; x < v.right; ++x) {
            uint8_t *o = At(*out, x, y);
            const int32_t val = *o;
            // With hi = 150 and top = 200, a luma of 149 gives 0, 175 gives 25 * 200 / 50 = 100,
            // and 200 or more gives 200.
            const int32_t r = val < hi ? 0 : (val >= top ? top : (val - hi) * top / (top - hi));
            *o = static_cast<uint8_t>(r > 255 ? 255 : r);
        }
    return PmrMask_BoxBlur(mem, out->data, out->pitch, PMR_SAMPLE_U8, out->data, out->pitch, PMR_SAMPLE_U8, ow, oh, 3);
}

}  // namespace

// Validates the input and runs Gloss on a private copy of the template. `out` is emptied before
// the other checks, so every later failure returns an empty mask; its old contents are not freed
// here. A missing template or an empty lip rectangle is success with an empty mask.
int32_t PmrRegion_GlossMask(MemPool *mem, const PmrImage *image, const LmvPoint anchors[6], const LmvMask *lipMask,
                            int32_t level, const PmrModel *tmpl, LmvMask *out) {
    if (out == nullptr) return LMV_ERR_INVALID_PARAM;
    *out = LmvMask{};
    // Without a template there is no highlight to place.
    if (tmpl == nullptr || tmpl->format == 0) return 0;
    if (tmpl->anchorCount != 6) return PMR_ERR_BAD_POINT_COUNT;
    if (!PmrFmt_IsMaskTemplate(tmpl->format)) return PMR_ERR_NOT_MASK_TEMPLATE;
    if (image == nullptr || anchors == nullptr || lipMask == nullptr || tmpl->plane[0] == nullptr) return LMV_ERR_INVALID_PARAM;
    if (PmrRect_IsEmpty(pmr_region::RectOf(*lipMask))) return 0;
    if (lipMask->data == nullptr) return LMV_ERR_INVALID_PARAM;
    pmr_region::TemplateCopy copy;
    if (pmr_region::CopySixAnchorTemplate(mem, tmpl, &copy) != 0) return LMV_ERR_NO_MEMORY;
    // Takes over the copy only once it was made in full, and frees it on return.
    MaskGuard copyGuard(mem, &copy.mask);
    const int32_t status =
        Gloss(mem, image, anchors, lipMask, pmr_region::Clamp(level, 0, 256), &copy.plane, copy.anchors, out);
    // A partial highlight is no use to the caller.
    if (status != 0) PmrMask_Free(mem, out);
    return status;
}
