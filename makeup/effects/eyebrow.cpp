// Eyebrow entry and the per-face core: the template mask, the brow boxes
// with their distance maps, the warped masks and one brow after the other.
#include "makeup/effects/eyebrow.h"

#include <string.h>

#include "makeup/curves.h"
#include "makeup/effects/effect_common.h"
#include "makeup/pmr_engine.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_image.h"

using pmr_region::Clamp;

// Reshapes and tints both eyebrows from one three-anchor template. PmrBrow_Apply loads the
// template as an inverted mask, and PrepareBrow builds a curve, a clamped box and two maps for
// each brow. Only when both are ready is each brow warped and painted in turn, the shared mask
// being mirrored in place before the second. The BrowWork entries own their buffers, and FreeBrow
// releases them after success and failure alike.
int32_t PmrBrow_LoadModelMask(MemPool *pool, LmvMask *out, LmvPoint anchors[3], const PmrModel *tmpl) {
    *out = LmvMask{};
    if (tmpl == nullptr || tmpl->format == 0) return PMR_ERR_NO_MODEL;
    if (tmpl->anchorCount != 3) return PMR_ERR_BAD_POINT_COUNT;
    if (tmpl->format != PMR_FMT_PLANES1 || tmpl->plane[0] == nullptr || tmpl->width < 1 || tmpl->height < 1)
        return PMR_ERR_NOT_MASK_TEMPLATE;
    // Rows of width bytes: decoded pictures pad their rows, the reader does not.
    const int32_t w = tmpl->width, h = tmpl->height;
    const int64_t bytes = PmrImg_BlockBytes(w, h);
    // A negative size is reported as lack of memory and never reaches the cast to unsigned.
    uint8_t *data = bytes < 0 ? nullptr : static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (data == nullptr) return LMV_ERR_NO_MEMORY;
    PmrImg_CopyPlaneRows(data, w, tmpl->plane[0], tmpl->pitch[0], w, h);
    // Turns a white background of 255 into 0, so higher values mean more brow.
    for (int64_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(255 - data[i]);
    for (int32_t i = 0; i < 3; ++i) anchors[i] = PmrModel_Anchor(tmpl, i);
    *out = LmvMask{data, w, 0, 0, w, h};
    return 0;
}

void PmrBrow_FreeMask(MemPool *pool, LmvMask *m) { PmrMask_Free(pool, m); }

// Flips the pixels and swaps the outer anchors, so anchor 0 stays on the same side as before. With
// w = 100, anchors at 10 and 80 become 89 and 19, and the one at 19 is the new anchor 0. The
// arithmetic relies on a mask that starts at column 0, as the loader makes it.
void PmrBrow_MirrorModelMask(LmvMask *m, LmvPoint anchors[3]) {
    const int32_t w = m->right - m->left;
    pmr_effect::MirrorColumns(m->data, m->pitch, 0, w, m->bottom - m->top);
    const LmvPoint a0 = anchors[0];
    anchors[0] = LmvPoint{w - 1 - anchors[2].x, anchors[2].y};
    anchors[1] = LmvPoint{w - 1 - anchors[1].x, anchors[1].y};
    anchors[2] = LmvPoint{w - 1 - a0.x, a0.y};
}

int32_t PmrBrow_Box(const LmvPoint b[3], LmvPoint c, int32_t *left, int32_t *right, int32_t *top, int32_t *bottom,
                    int32_t widen) {
    // Reflects c through the middle brow point so the box reaches equally far beyond the brow.
    // With b[1] = (100,50) and c = (110,90), m is (90,10).
    const LmvPoint m{2 * b[1].x - c.x, 2 * b[1].y - c.y};
    int32_t l = c.x < m.x ? c.x : m.x, r = c.x < m.x ? m.x : c.x;
    int32_t t = c.y < m.y ? c.y : m.y, bo = c.y < m.y ? m.y : c.y;
    for (int32_t i = 0; i < 3; ++i) {
        if (b[i].x < l) l = b[i].x;
        if (b[i].x > r) r = b[i].x;
        if (b[i].y < t) t = b[i].y;
        if (b[i].y > bo) bo = b[i].y;
    }
    if (widen != 0) {
        // Each side grows by an eighth of the span: rows 10 to 90 become 0 to 100.
        const int32_t dh = (bo - t) >> 3, dw = (r - l) >> 3;
        t -= dh, bo += dh, l -= dw, r += dw;
    }
    *left = l, *right = r, *top = t, *bottom = bo;
    return 0;
}

namespace {

// What step 2 builds for one brow; `skip` when its box lies off the image.
struct BrowWork {
    LmvPointGroup curve{};
    PmrBrowBox box{};
    int32_t *d = nullptr;
    int32_t *n = nullptr;
    // Value of d at the centre point, clamped into the box.
    int32_t reach = 0;
    bool skip = false;
    LmvMask w{};
};

int32_t PrepareBrow(MemPool *pool, const PmrImage *image, const LmvPoint b[3], const LmvPoint eye[4],
                    BrowWork *out) {
    int32_t status = PmrCurve_Brow(pool, b, 3, &out->curve);
    if (status != 0) return status;
    const LmvPoint u = eye[1];
    // The weights 160 and 96 add up to 256, so the centre lies five eighths of the way from the
    // brow's middle to the upper lid. With the lid at y = 120 and the brow at 80, (19200 + 7680)
    // >> 8 gives 105.
    const LmvPoint c{static_cast<int32_t>((160 * int64_t{u.x} + 96 * int64_t{b[1].x}) >> 8),
                     static_cast<int32_t>((160 * int64_t{u.y} + 96 * int64_t{b[1].y}) >> 8)};
    PmrBrowBox &x = out->box;
    PmrBrow_Box(b, c, &x.left, &x.right, &x.top, &x.bottom, 1);
    if (x.left < 0) x.left = 0;
    if (x.top < 0) x.top = 0;
    // The box edges are inclusive, hence the limit of width - 1 here and the + 1 in the map size
    // below.
    if (x.right > image->width - 1) x.right = image->width - 1;
    if (x.bottom > image->height - 1) x.bottom = image->height - 1;
    // A box cut down to a line or less has nothing to reshape or tint.
    if (x.right - x.left < 2 || x.bottom - x.top < 2) {
        out->skip = true;
        return 0;
    }
    const int32_t bw = x.right - x.left + 1, bh = x.bottom - x.top + 1;
    const int64_t bytes = PmrImg_BlockBytes(int64_t{bw} * 4, bh);
    if (bytes < 0) return LMV_ERR_NO_MEMORY;
    out->d = static_cast<int32_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    out->n = static_cast<int32_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
    // If just one allocation worked, its pointer stays in the work entry and FreeBrow releases it.
    if (out->d == nullptr || out->n == nullptr) return LMV_ERR_NO_MEMORY;
    PmrCurve_DistanceMap(&out->curve, x.top, x.bottom, x.left, x.right, out->d, out->n);
    // Smoothing applies only while both spans are below 200; a span of 199 is smoothed, one of 200
    // is not.
    if (x.right - x.left < 200 && x.bottom - x.top < 200) {
        status = PmrMap_Mean3x3(pool, out->n, bw, bh);
        if (status == 0) status = PmrMap_Mean3x3(pool, out->d, bw, bh);
        if (status != 0) return status;
    }
    // The centre point lies in the unclamped box; read it where the box is.
    const int32_t cx = Clamp(c.x, x.left, x.right), cy = Clamp(c.y, x.top, x.bottom);
    // Read after the smoothing, so it agrees with the values the map holds when the brow is
    // painted.
    out->reach = out->d[static_cast<int64_t>(cy - x.top) * bw + (cx - x.left)];
    return 0;
}

// Copes with entries that were skipped or only partly prepared, since the buffers start out null
// and are tested one by one.
void FreeBrow(MemPool *pool, BrowWork *w) {
    PmrCurve_FreePoints(pool, &w->curve);
    if (w->d != nullptr) Mem_Free(pool, w->d);
    if (w->n != nullptr) Mem_Free(pool, w->n);
    PmrBrow_FreeMask(pool, &w->w);
}

}  // namespace

int32_t PmrBrow_Apply(MemPool *pool, PmrImage *image, const LmvPoint brow0[3], const LmvPoint brow1[3],
                      const LmvPoint eye0[4], const LmvPoint eye1[4], const PmrModel *tmpl, PmrColor colour,
                      int32_t intensity, int32_t thickness) {
    LmvMask tm{};
    LmvPoint anchors[3];
    int32_t status = PmrBrow_LoadModelMask(pool, &tm, anchors, tmpl);
    if (status != 0) return status;
    BrowWork work[2];
    const LmvPoint *brows[2] = {brow0, brow1}, *eyes[2] = {eye0, eye1};
    // Both brows are prepared before either is painted, so a failure here leaves the image
    // untouched.
    for (int32_t i = 0; i < 2 && status == 0; ++i) status = PrepareBrow(pool, image, brows[i], eyes[i], &work[i]);
    for (int32_t i = 0; i < 2 && status == 0; ++i) {
        // Comes before the skip test and acts on the shared mask, so the second brow gets a
        // mirrored template even if the first was skipped.
        if (i == 1) PmrBrow_MirrorModelMask(&tm, anchors);
        BrowWork &b = work[i];
        if (b.skip) continue;
        status = PmrBrow_WarpModelMask(pool, &tm, anchors, brows[i], image->width, image->height, &b.w);
        // Success without data means the warp left nothing to paint, and this brow stays as it is.
        if (status == 0 && b.w.data != nullptr)
            status = PmrBrow_ApplyOne(pool, image, b.d, b.n, &b.curve, &b.w, &b.box, b.reach, intensity, thickness,
                                      colour);
    }
    for (BrowWork &b : work) FreeBrow(pool, &b);
    PmrBrow_FreeMask(pool, &tm);
    return status;
}

int32_t PMR_Eyebrow(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    const PmrBrowSettings &s = engine->brow;
    const int32_t intensity = pmr_effect::Level(s.intensity), thickness = pmr_effect::Level(s.thickness);
    // Either setting alone is enough to run; only with both below 1 is there nothing to do.
    if (intensity < 1 && thickness < 1) return 0;
    const PmrFaceGeometry &g = engine->geometry;
    // The eyes are needed too, because each brow's centre point is derived from the upper lid.
    if (g.browsSet == 0 || g.eyesSet == 0) return PMR_ERR_NO_KEYPOINTS;
    PmrImage work;
    PmrImg_ResolveFormat(&work, image);
    const PmrModel tmpl = s.model;
    return PmrBrow_Apply(engine->memHandle, &work, g.brows[0], g.brows[1], g.eyes[0], g.eyes[1], &tmpl, s.colour,
                         intensity, thickness);
}
