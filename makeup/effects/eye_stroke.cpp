// Eye liner and lashes. The twins differ in their settings block, where the
// template is inverted (the liner inside its box before placing, the lash
// over the placed mask) and how it is placed (direct with fill 0, or
// pre-shrunk with fill 255 so thin strokes survive a strong reduction).
#include "makeup/effects/eye_stroke.h"

#include "makeup/effects/effect_common.h"
#include "makeup/pmr_engine.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_blend.h"
#include "makeup/toolkit/pmr_warp.h"

namespace {

// Paints liner and lash strokes by multiplying a colour into the image through a warped template.
// RunStrokes checks the settings and key points, then calls ApplyStroke for the upper lid and, if
// enabled, the lower one. ApplyStroke copies the template, trims it to its drawn box and calls the
// kind's paintOne for the left eye, then mirrors box and anchors for the right. The inversion flag
// and paintOne belong together: each stroke must be inverted exactly once, either before placing
// or after it.
struct StrokeKind {
    bool invertBeforePlacing;
    int32_t (*paintOne)(MemPool *, PmrImage *, const LmvMask *, const LmvPoint[3], const LmvPoint[3], PmrColor,
                        int32_t);
};

constexpr StrokeKind kLine{true, PmrLine_PaintOne};
constexpr StrokeKind kLash{false, PmrLash_PaintOne};

// Clears the output before anything can fail, so callers may test its data or free it whatever
// status comes back.
int32_t Place(MemPool *pool, PmrImage *image, const LmvMask *view, const LmvPoint tp[3], const LmvPoint ep[3],
              PmrWarpStrategy strategy, uint8_t fill, LmvMask *placed) {
    *placed = LmvMask{};
    if (!pmr_effect::PlacementUsable(pmr_region::RectOf(*view), tp, ep, image->width, image->height)) return 0;
    return PmrWarp_TemplateMask(pool, view, tp, ep, placed, strategy, fill);
}

// One stroke on both eyes; lid 1 is the upper lid, 3 the lower.
int32_t ApplyStroke(const StrokeKind &kind, MemPool *pool, PmrImage *image, const LmvPoint le[4],
                    const LmvPoint re[4], const PmrModel *tmpl, PmrColor colour, int32_t intensity, int32_t lid) {
    if (tmpl == nullptr || tmpl->format == 0) return PMR_ERR_NO_MODEL;
    if (tmpl->anchorCount != 3) return PMR_ERR_BAD_POINT_COUNT;
    if (tmpl->format != PMR_FMT_PLANES1) return PMR_ERR_NOT_MASK_TEMPLATE;
    LmvMask copy{};
    if (pmr_effect::CopyPlane(pool, tmpl, &copy) != 0) return LMV_ERR_NO_MEMORY;
    pmr_region::MaskGuard guard(pool, &copy);
    const int32_t w = tmpl->width;
    PmrPlane plane{copy.data, copy.pitch, w, tmpl->height};
    // Background is 255 in the template, so the box covers whatever is darker. It has to be found
    // before the inversion, which turns the background into 0.
    const LmvRect box = PmrImg_PlaneBoundsNot(&plane, 255);
    // A template of background only paints nothing.
    if (PmrRect_IsEmpty(box)) return 0;
    // Points at the box's first sample inside the copy and keeps the copy's pitch; the guard still
    // owns the whole block.
    uint8_t *origin = copy.data + static_cast<int64_t>(box.top) * copy.pitch + box.left;
    if (kind.invertBeforePlacing)
        for (int32_t y = 0; y < box.bottom - box.top; ++y)
            for (int32_t x = 0; x < box.right - box.left; ++x) {
                uint8_t &v = origin[static_cast<int64_t>(y) * copy.pitch + x];
                v = static_cast<uint8_t>(255 - v);
            }
    // Percent to 256ths: 50 becomes 128.
    const int32_t a = intensity * 256 / 100;
    // The box stays in template coordinates, so the anchors fit it without a shift.
    LmvMask view{origin, copy.pitch, box.left, box.top, box.right, box.bottom};
    LmvPoint anchors[3];
    for (int32_t i = 0; i < 3; ++i) anchors[i] = PmrModel_Anchor(tmpl, i);
    const LmvPoint leftPts[3] = {le[0], le[lid], le[2]};
    int32_t status = kind.paintOne(pool, image, &view, anchors, leftPts, colour, a);
    if (status != 0) return status;
    pmr_effect::MirrorColumns(origin, copy.pitch, 0, box.right - box.left, box.bottom - box.top);
    // The right edge is exclusive, so edges flip as w - x while anchor points flip as w - 1 - x.
    // With w = 200, a box from 30 to 90 becomes 110 to 170, and column 30 lands on 169, its last
    // column.
    view.left = w - box.right;
    view.right = w - box.left;
    for (LmvPoint &p : anchors) p.x = w - 1 - p.x;
    // The corners are reversed because the mirrored anchor 0 now lies on the opposite side.
    const LmvPoint rightPts[3] = {re[2], re[lid], re[0]};
    return kind.paintOne(pool, image, &view, anchors, rightPts, colour, a);
}

template <typename Settings>
int32_t RunStrokes(const StrokeKind &kind, PmrEngine *engine, const PmrImage *image, const Settings &s) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    const int32_t intensity = pmr_effect::Level(s.intensity);
    // Tested before the key points, so a switched-off effect succeeds even when no eyes are set.
    if (intensity < 1) return 0;
    if (engine->geometry.eyesSet == 0) return PMR_ERR_NO_KEYPOINTS;
    PmrImage work;
    PmrImg_ResolveFormat(&work, image);
    const LmvPoint *le = engine->geometry.eyes[0], *re = engine->geometry.eyes[1];
    const PmrModel upper = s.upperModel, lower = s.lowerModel;
    const int32_t status = ApplyStroke(kind, engine->memHandle, &work, le, re, &upper, s.colour, intensity, 1);
    // The lower template is looked at only when the lower stroke is enabled and the upper one
    // succeeded.
    if (status != 0 || s.lowerEnable == 0) return status;
    return ApplyStroke(kind, engine->memHandle, &work, le, re, &lower, s.colour, intensity, 3);
}

}  // namespace

// The view arrives already inverted, so 0 means no colour, and fill 0 leaves the area around the
// stroke unpainted.
int32_t PmrLine_PaintOne(MemPool *pool, PmrImage *image, const LmvMask *view, const LmvPoint templatePts[3],
                         const LmvPoint eyePts[3], PmrColor colour, int32_t a) {
    LmvMask placed;
    const int32_t status = Place(pool, image, view, templatePts, eyePts, PMR_WARP_DIRECT, 0, &placed);
    if (status == 0) PmrBlend_PaintMaskColor(image, &placed, colour, a, PMR_BLEND_MULTIPLY);
    PmrMask_Free(pool, &placed);
    return status;
}

// The view still has its 255 background, and fill 255 extends it around the stroke. The inversion
// after the warp turns both into 0; with fill 0 the surroundings would come out fully coloured.
int32_t PmrLash_PaintOne(MemPool *pool, PmrImage *image, const LmvMask *view, const LmvPoint templatePts[3],
                         const LmvPoint eyePts[3], PmrColor colour, int32_t a) {
    LmvMask placed;
    const int32_t status = Place(pool, image, view, templatePts, eyePts, PMR_WARP_PRESHRINK, 255, &placed);
    if (status != 0 || placed.data == nullptr) {
        PmrMask_Free(pool, &placed);
        return status;
    }
    for (int32_t y = placed.top; y < placed.bottom; ++y) {
        uint8_t *row = pmr_region::At(placed, placed.left, y);
        for (int32_t x = 0; x < placed.right - placed.left; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
    PmrBlend_PaintMaskColor(image, &placed, colour, a, PMR_BLEND_MULTIPLY);
    PmrMask_Free(pool, &placed);
    return 0;
}

namespace {

// Kind and lid are template arguments, so each instance has exactly the signature of
// PmrStrokeApplyFn and can be stored as a plain function pointer.
template <const StrokeKind &Kind, int32_t Lid>
int32_t ApplyAs(MemPool *pool, PmrImage *image, const LmvPoint leftEye[4], const LmvPoint rightEye[4],
                const PmrModel *tmpl, PmrColor colour, int32_t intensity) {
    return ApplyStroke(Kind, pool, image, leftEye, rightEye, tmpl, colour, intensity, Lid);
}

}  // namespace

// These constants are visible to other sources only through the extern declaration in the header;
// a namespace-scope const is otherwise local to its source file.
const PmrStrokeApplyFn PmrLine_ApplyUpper = ApplyAs<kLine, 1>;
const PmrStrokeApplyFn PmrLine_ApplyLower = ApplyAs<kLine, 3>;
const PmrStrokeApplyFn PmrLash_ApplyUpper = ApplyAs<kLash, 1>;
const PmrStrokeApplyFn PmrLash_ApplyLower = ApplyAs<kLash, 3>;

int32_t PMR_EyeLine(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    // The default settings only give the call something to pass when the engine is null;
    // RunStrokes rejects that engine before it reads them.
    return RunStrokes(kLine, engine, image, engine != nullptr ? engine->line : PmrLineSettings{});
}

int32_t PMR_EyeLash(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    return RunStrokes(kLash, engine, image, engine != nullptr ? engine->lash : PmrLashSettings{});
}
