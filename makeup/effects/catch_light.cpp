// Catch light: one white highlight per iris through a small gray shape,
// turned to the eye line and sized to at most 7/32 of the iris width, placed
// on the brightest upper iris spot both eyes agree on.
#include <algorithm>
#include <cstdlib>

#include "makeup/effects/iris_common.h"
#include "makeup/effects/iris_effects.h"
#include "makeup/iris/pmr_iris.h"
#include "makeup/toolkit/pmr_blend.h"

namespace {

// Turns a 16.16 value into the nearest integer, with halves going up: 1.5 gives 2 and -1.5 gives
// -1.
int32_t Rnd(int64_t v) { return static_cast<int32_t>((v + 32768) >> 16); }

// Planes of one call, freed on every path.
struct Planes {
    MemPool *pool;
    PmrPlane shape{}, turned{}, dot{};
    // The planes start zeroed because all three are released here even when an early return left
    // some of them unallocated.
    ~Planes() {
        PmrImg_FreePlane(pool, &shape);
        PmrImg_FreePlane(pool, &turned);
        PmrImg_FreePlane(pool, &dot);
    }
};

// Looks at the first width bytes of each row only, so padding up to the pitch can't count as
// content.
bool AnyNonZero(const PmrPlane &p) {
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t *row = p.data + static_cast<ptrdiff_t>(y) * p.pitch;
        if (std::any_of(row, row + p.width, [](uint8_t v) { return v != 0; })) return true;
    }
    return false;
}

}  // namespace

// Takes the largest side not above ws with 32 * side <= 7 * irisWidth. For ws 40 and iris width
// 100 that is 21, as 32 * 21 = 672 fits in 700 and 704 does not. The result is 0 for very small
// irises.
int32_t PmrLight_DotSide(int32_t ws, int32_t irisWidth) {
    int32_t w = ws;
    while (w > 0 && 32 * int64_t{w} > 7 * int64_t{irisWidth}) --w;
    return w;
}

int32_t PmrLight_RotateShape(MemPool *pool, const PmrPlane *shape, const PmrEyeTransform *t, PmrPlane *out) {
    const int64_t s = t->sin, c = t->cos, w = shape->width, h = shape->height;
    // These are the turned corners (w, 0), (0, h) and (w, h); the origin stays put. The output
    // size is the larger extent of the two diagonals. A 10 by 6 shape at sine 1 and cosine 0 gives
    // 6 by 10.
    const int32_t ax = Rnd(c * w), ay = Rnd(s * w), bx = Rnd(-s * h), by = Rnd(c * h);
    const int32_t cx = Rnd(c * w - s * h), cy = Rnd(s * w + c * h);
    const int32_t outW = std::max(std::abs(ax - bx), std::abs(cx));
    const int32_t outH = std::max(std::abs(Rnd(c * h + s * w)), std::abs(ay - by));
    // The smallest turned corner becomes output pixel (0, 0), so adding mx and my leads back to
    // turned coordinates.
    const int32_t mx = std::min({ax, bx, cx, 0}), my = std::min({ay, by, cy, 0});
    const int32_t rc = PmrImg_AllocPlane(pool, out, outW, outH);
    if (rc != 0) return rc;
    // The loop skips pixels that fall outside the source, so they must hold 0 beforehand.
    PmrImg_FillPlane(out, 0);
    const uint8_t *src = shape->data;
    const int64_t pitch = shape->pitch;
    for (int32_t j = 0; j < outH; ++j)
        for (int32_t i = 0; i < outW; ++i) {
            // Each output pixel is turned back into the source, which leaves no holes. The shifts
            // round down, so a position just below 0 gives -1 and is skipped.
            const int64_t X = mx + i, Y = my + j;
            const int64_t sx = (c * X + s * Y) >> 8;  // 8.8
            const int64_t sy = c * Y - s * X;         // 16.16
            const int64_t ix = sx >> 8, iy = sy >> 16;
            // Keeps the 2 by 2 read inside the shape. A shape narrower or lower than 3 pixels
            // yields no samples at all, and PmrLight_Apply then reports an empty shape.
            if (ix < 0 || ix >= w - 2 || iy < 0 || iy >= h - 2) continue;
            const int64_t fx = sx & 255, fy = (sy >> 8) & 255;
            const uint8_t *p = src + iy * pitch + ix;
            // The four weights add up to 65536, so the shift by 16 brings the sum back to a byte.
            const int64_t v = p[0] * (256 - fx) * (256 - fy) + p[1] * fx * (256 - fy) + p[pitch] * (256 - fx) * fy +
                              p[pitch + 1] * fx * fy;
            out->data[static_cast<ptrdiff_t>(j) * out->pitch + i] = static_cast<uint8_t>(v >> 16);
        }
    return 0;
}

int32_t PmrLight_Apply(MemPool *pool, PmrImage *image, const PmrIrisMask masks[2], const PmrEyeTransform *t,
                       const PmrModel *shape, int32_t strength) {
    if (strength <= 0) return 0;
    strength = std::min(strength, 200);
    if (!PmrIris_HasMasks(masks)) return LMV_ERR_INVALID_PARAM;
    // Measured before anything is painted, so the highlights can't raise their own opacity.
    const int32_t luma = PmrIris_MeanLuminance(image, masks, t);
    if (PmrIris_TemplateEmpty(shape)) return PMR_ERR_NO_MODEL;
    if (shape->format != PMR_FMT_PLANES1) return PMR_ERR_NOT_MASK_TEMPLATE;
    if (shape->width < 1 || shape->height < 1) return PMR_ERR_EMPTY_LIGHT_SHAPE;
    Planes planes{pool};
    int32_t rc = PmrImg_AllocPlane(pool, &planes.shape, shape->width, shape->height);
    if (rc != 0) return rc;
    // Row by row with the template's own pitch.
    PmrImg_CopyPlaneRows(planes.shape.data, planes.shape.pitch, shape->plane[0], shape->pitch[0], shape->width,
                         shape->height);
    rc = PmrLight_RotateShape(pool, &planes.shape, t, &planes.turned);
    if (rc != 0) return rc;
    if (!AnyNonZero(planes.turned)) return PMR_ERR_EMPTY_LIGHT_SHAPE;
    // Turning adds empty margins; only the non-zero box is measured and later resized, so the
    // margins don't shrink the visible dot.
    const LmvRect bounds = PmrImg_PlaneBoundsNot(&planes.turned, 0);
    const int32_t ws = bounds.right - bounds.left, hs = bounds.bottom - bounds.top;
    // The wider iris sets the limit, and both eyes get a dot of the same size.
    const int32_t irisWidth = std::max(PmrIris_ToImageScale(masks[0].right - masks[0].left, t),
                                       PmrIris_ToImageScale(masks[1].right - masks[1].left, t));
    // Square whatever the shape's proportions.
    const int32_t side = PmrLight_DotSide(ws, irisWidth);
    // Irises too small for a dot, or an empty mask: nothing to place it on.
    const bool emptyMask = std::any_of(masks, masks + 2, [](const PmrIrisMask &m) {
        return m.right <= m.left || m.bottom <= m.top;
    });
    if (side < 1 || emptyMask) return 0;
    // Both spots are searched before the first dot is drawn, then matched and fitted as one set of
    // x, y pairs in mask scale.
    const LmvPoint p0 = PmrLight_FindHighlight(image, &masks[0], t);
    const LmvPoint p1 = PmrLight_FindHighlight(image, &masks[1], t);
    int32_t positions[4] = {p0.x, p0.y, p1.x, p1.y};
    PmrLight_MatchPositions(masks, positions);
    // The dot's side in mask scale, needed because the positions are still in that scale.
    const int32_t dotPatch = Rnd(int64_t{t->scale} * side);
    rc = PmrLight_FitPositions(pool, masks, positions, dotPatch, dotPatch);
    if (rc != 0) return rc;
    rc = PmrImg_AllocPlane(pool, &planes.dot, side, side);
    if (rc != 0) return rc;
    PmrImg_ResizePlane(planes.turned.data + static_cast<ptrdiff_t>(bounds.top) * planes.turned.pitch + bounds.left,
                       planes.turned.pitch, ws, hs, planes.dot.data, planes.dot.pitch, side, side, 1);
    // The mean of luminance and strength as a percentage of 256, truncated: 60 and 100 give 80, so
    // 204.
    const int32_t alpha = (256 * ((luma + strength) / 2)) / 100;
    for (int eye = 0; eye < 2; ++eye) {
        // Goes back to image scale and from centre to corner. Position 100 with an inverse scale
        // of one half and side 6 gives 50 - 3 = 47.
        const int32_t left = Rnd(int64_t{positions[2 * eye]} * t->invScale) - side / 2;
        const int32_t top = Rnd(int64_t{positions[2 * eye + 1]} * t->invScale) - side / 2;
        const LmvMask source{planes.dot.data, planes.dot.pitch, left, top, left + side, top + side};
        LmvMask dot{};
        rc = PmrLight_MapMask(pool, &dot, &source, t->sin, t->cos, 1);
        if (rc != 0) return rc;
        const LmvRect dotRect{dot.left, dot.top, dot.right, dot.bottom};
        // The old reflection has to go before the dot is painted, since the same area is reworked
        // and the new highlight would be affected.
        rc = PmrLight_RemoveReflection(pool, image, &dotRect, t, &masks[eye]);
        if (rc == 0) PmrBlend_PaintMaskColor(image, &dot, 0xFFFFFF, alpha, PMR_BLEND_NORMAL);
        // Planes does not own this mask, so it is freed before the status is tested. A failure on
        // the second eye leaves the first one painted.
        PmrMask_Free(pool, &dot);
        if (rc != 0) return rc;
    }
    return 0;
}

// Doubling the clamped level gives 0..200, the full range of strength that PmrLight_Apply accepts.
int32_t PMR_CatchLight(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    return pmr_iris::RunEffect(engine, image, &PmrEngine::catchLight, &PmrCatchLightSettings::shapeModel, [engine](const auto &set, PmrIrisCall &c) {
        return PmrLight_Apply(engine->memHandle, &c.image, c.masks, &engine->iris.transform, &c.model,
                              2 * pmr_effect::Level(set.intensity));
    });
}
