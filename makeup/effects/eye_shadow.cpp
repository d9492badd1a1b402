// Eye shadow entry: the template checks, the two-anchor completion, the
// sparkle picture at the shadow's size, then layers, sparkle and glitter.
#include "makeup/effects/eye_shadow.h"

#include "makeup/effects/effect_common.h"
#include "makeup/pmr_engine.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_blend.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_warp.h"

using pmr_effect::Apex;
using pmr_effect::Level;

// Tints eyelids with up to four gray template layers, then adds white sparkle and glitter.
// PMR_EyeShadow turns the settings into levels, fetches both eye masks and runs the template
// checks before the first pixel is painted. ApplyLayers then splits the template into single
// planes, ApplyLayer handles both eyes, and PaintLayer places, cuts and blends one of them.
// Placement warps the whole layer twice, once by each lid, and joins the results along the corner
// line. The layers must read the resized sparkle picture before PmrShadow_ApplySparkle overwrites
// it, and all stages draw on one work image.
int32_t PmrShadow_PlaceFourPoints(MemPool *pool, const LmvPoint s[4], const LmvMask *layer, const LmvPoint d[4],
                                  int32_t imageWidth, int32_t imageHeight, LmvMask *out) {
    *out = LmvMask{};
    const LmvPoint up[3] = {s[0], s[1], s[2]}, upTo[3] = {d[0], d[1], d[2]};
    const LmvPoint low[3] = {s[0], s[3], s[2]}, lowTo[3] = {d[0], d[3], d[2]};
    // A flat triangle has no affine map. The result is success with an empty mask, which
    // PaintLayer recognises by its null data.
    if (pmr_effect::Collinear(up) || pmr_effect::Collinear(upTo)) return 0;
    // A flat lower lid: that half stays 0.
    const bool lowerUsable = !pmr_effect::Collinear(low) && !pmr_effect::Collinear(lowTo);
    const LmvRect tr = pmr_region::RectOf(*layer);
    LmvRect box, lowBox;
    PmrWarp_AffineRectBounds(&box, &tr, up, upTo);
    if (lowerUsable) box = PmrMath_RectUnion(box, *PmrWarp_AffineRectBounds(&lowBox, &tr, low, lowTo));
    // Every sample depends on its position only: the part on the picture is all there is to paint.
    box = PmrMath_RectIntersect(box, PmrMath_RectOfSize(imageWidth, imageHeight));
    if (PmrRect_IsEmpty(box)) return 0;
    LmvMask lower{};
    pmr_region::MaskGuard outGuard(pool, out), lowerGuard(pool, &lower);
    // Both masks get the same box, so the merge below can step its two row pointers together.
    if (PmrMask_Alloc(pool, out, &box) != 0 || PmrMask_Alloc(pool, &lower, &box) != 0) return LMV_ERR_NO_MEMORY;
    int32_t status = PmrWarp_AffineMask(pool, layer, up, upTo, out, nullptr, PMR_WARP_DIRECT);
    if (status == 0 && lowerUsable) status = PmrWarp_AffineMask(pool, layer, low, lowTo, &lower, nullptr, PMR_WARP_DIRECT);
    if (status != 0) return status;
    // The sign of a cross product tells the side of the corner line. With d[0] = (60,50) and d[2]
    // = (100,50), ay is 0 and ax is -40; pixel (80,55) gives 0 - 5 * -40 = 200, so it takes the
    // lower map. Pixels on the line give 0 and keep the upper one. This needs d[0] to be the left
    // corner, and 64 bits keep the products from overflowing.
    const int64_t ay = int64_t{d[0].y} - d[2].y, ax = int64_t{d[0].x} - d[2].x;
    for (int32_t y = box.top; y < box.bottom; ++y) {
        uint8_t *o = pmr_region::At(*out, box.left, y);
        const uint8_t *l = pmr_region::At(lower, box.left, y);
        for (int32_t x = box.left; x < box.right; ++x, ++o, ++l)
            if ((int64_t{x} - d[0].x) * ay - (int64_t{y} - d[0].y) * ax > 0) *o = *l;
    }
    // From here the caller owns the mask; without the release the guard would free it on return.
    outGuard.release();
    return 0;
}

int32_t PmrShadow_PaintLayer(MemPool *pool, PmrImage *image, const LmvMask *layer, const LmvPoint tmplPts[4],
                             const LmvPoint eyePts[4], const LmvMask *eyeMask, int32_t s, PmrColor colour) {
    // Needs no initial value, since the placement clears it first. After a failed placement there
    // is nothing to free here.
    LmvMask placed;
    const int32_t status =
        PmrShadow_PlaceFourPoints(pool, tmplPts, layer, eyePts, image->width, image->height, &placed);
    if (status != 0 || placed.data == nullptr) return status;
    pmr_effect::CutEye(&placed, eyeMask);
    PmrBlend_PaintMaskColor(image, &placed, colour, s, PMR_BLEND_RATIO);
    PmrMask_Free(pool, &placed);
    return 0;
}

// Lifts layer samples where the sparkle is darker, by (m - p) * p scaled with a. With m = 150, p =
// 50 and a = 256 the lift is 100 * 50 * 256 / 128 / 256 = 39, giving 189. Where p is 0 or equals m
// nothing changes. The loops run over the layer's size, so the sparkle picture must be at least
// that large.
void PmrShadow_SparkleIntoLayer(LmvMask *layer, const PmrImage *sparkle, int32_t a) {
    for (int32_t y = 0; y < layer->bottom - layer->top; ++y) {
        uint8_t *m = layer->data + static_cast<int64_t>(y) * layer->pitch;
        const uint8_t *p = sparkle->plane[0] + static_cast<int64_t>(y) * sparkle->pitch[0];
        for (int32_t x = 0; x < layer->right - layer->left; ++x) {
            // Leaving out brighter sparkle samples keeps the difference from going negative, so
            // for a positive a only the upper clamp is needed.
            if (p[x] > m[x]) continue;
            const int64_t v = m[x] + (int64_t{m[x] - p[x]} * p[x] * a / 128) / 256;
            m[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

int32_t PmrShadow_ApplyLayer(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *layer,
                             PmrColor colour, int32_t level, const PmrImage *sparkle, int32_t sparkleLevel) {
    if (level < 1) return 0;
    if (layer->anchorCount != 4) return PMR_ERR_BAD_POINT_COUNT;
    if (layer->format != PMR_FMT_PLANES1) return PMR_ERR_NOT_MASK_TEMPLATE;
    // Level 100 gives 217 and level 50 gives 108; the division truncates.
    const int32_t s = level * 21760 / 10000;
    LmvMask copy{};
    // The plane is copied because it is brightened and later mirrored in place, while the
    // template's own pixels must stay as they are for later calls.
    if (pmr_effect::CopyPlane(pool, layer, &copy) != 0) return LMV_ERR_NO_MEMORY;
    pmr_region::MaskGuard guard(pool, &copy);
    // Has to happen before the mirroring, while the layer and the sparkle picture still share one
    // orientation. A sparkle level of 50 becomes 128.
    if (sparkleLevel != 0 && sparkle != nullptr) PmrShadow_SparkleIntoLayer(&copy, sparkle, sparkleLevel * 256 / 100);
    LmvPoint a[4];
    for (int32_t i = 0; i < 4; ++i) a[i] = PmrModel_Anchor(layer, i);
    const LmvPoint *le = eyes->points[0], *re = eyes->points[1];
    // Point 1 is computed from the corners on both sides, so neither the template's anchor 1 nor
    // the eye's upper lid point influences the placement.
    const LmvPoint tl[4] = {a[0], Apex(a[0], a[2]), a[2], a[3]};
    const LmvPoint el[4] = {le[0], Apex(le[0], le[2]), le[2], le[3]};
    int32_t status = PmrShadow_PaintLayer(pool, image, &copy, tl, el, eyes->mask[0], s, colour);
    if (status != 0) return status;
    const int32_t w = layer->width;
    pmr_effect::MirrorColumns(copy.data, copy.pitch, 0, w, layer->height);
    // Mirroring sends column x to w - 1 - x, so the corners trade places to keep point 0 on the
    // left, as the side test in the placement needs. With w = 200, corners at 30 and 160 become
    // 169 and 39, and the one at 39 comes first.
    const LmvPoint m2{w - 1 - a[2].x, a[2].y}, m0{w - 1 - a[0].x, a[0].y};
    const LmvPoint tr[4] = {m2, Apex(m2, m0), m0, {w - 1 - a[3].x, a[3].y}};
    const LmvPoint er[4] = {re[0], Apex(re[0], re[2]), re[2], re[3]};
    return PmrShadow_PaintLayer(pool, image, &copy, tr, er, eyes->mask[1], s, colour);
}

int32_t PmrShadow_ApplyLayers(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *shadow,
                              const PmrColor colours[4], const int32_t levels[4], const PmrImage *sparkle,
                              const int32_t sparkleLevels[4]) {
    const int32_t n = PmrFmt_Count(shadow->format);
    for (int32_t k = 0; k < n && k < 4; ++k) {
        // A shallow copy: size and anchors carry over and the plane pointer still refers to the
        // template's pixels, so there is nothing to free.
        PmrModel layer = *shadow;
        layer.format = PMR_FMT_PLANES1;
        for (int32_t i = 0; i < 4; ++i) {
            layer.plane[i] = i == 0 ? shadow->plane[k] : nullptr;
            layer.pitch[i] = i == 0 ? shadow->pitch[k] : 0;
        }
        const int32_t status =
            PmrShadow_ApplyLayer(pool, image, eyes, &layer, colours[k], levels[k], sparkle, sparkleLevels[k]);
        if (status != 0) return status;
    }
    return 0;
}

namespace {

bool AnyAtLeast1(const int32_t v[4]) { return v[0] >= 1 || v[1] >= 1 || v[2] >= 1 || v[3] >= 1; }

// Every template check a later step would make at these levels, before
// anything is painted, with the codes of the steps that make them.
int32_t CheckTemplates(const PmrModel &shadow, const PmrModel &sparkle, const PmrModel &glitter,
                       const int32_t levels[4], const int32_t sparkleLevels[4], int32_t glitterLevel) {
    const bool anySparkle = AnyAtLeast1(sparkleLevels);
    if (anySparkle && sparkle.format != PMR_FMT_PLANES1) return PMR_ERR_NOT_MASK_TEMPLATE;
    // A colour template would be read as planes it does not have.
    const int32_t planes = PmrFmt_Count(shadow.format);
    if (!PmrFmt_IsGray(shadow.format) || planes < 1 || planes > 4) return PMR_ERR_NOT_MASK_TEMPLATE;
    bool anyLayer = false;
    // Only planes the template has are counted; a level set for plane 3 of a two-plane template
    // asks for nothing.
    for (int32_t k = 0; k < planes; ++k) anyLayer = anyLayer || levels[k] >= 1;
    if ((anyLayer || anySparkle) && shadow.anchorCount != 4) return PMR_ERR_BAD_POINT_COUNT;
    if (glitterLevel >= 1 && glitter.anchorCount != 2) return PMR_ERR_BAD_POINT_COUNT;
    if (glitterLevel >= 1 && !PmrFmt_IsGray(glitter.format)) return LMV_ERR_UNSUPPORTED_FORMAT;
    return 0;
}

// Two corner anchors to four: the apex between them, and the eye-area
// template's lower-lid anchor under the map of its first three onto these.
int32_t CompleteAnchors(const PmrModel &eyeArea, const PmrModel &shadow, LmvPoint out[4]) {
    LmvPoint ea[4] = {};
    PmrRegion_TemplateAnchors(ea, &eyeArea);
    // The first three anchors must span a triangle, or the map that carries the lower-lid anchor
    // does not exist.
    if (pmr_effect::Collinear(ea)) return PMR_ERR_BAD_POINT_COUNT;
    out[0] = PmrModel_Anchor(&shadow, 0);
    out[2] = PmrModel_Anchor(&shadow, 1);
    out[1] = Apex(out[0], out[2]);
    // Comes last because it reads out[0] to out[2] as the target triangle.
    out[3] = PmrWarp_AffinePoint(&ea[3], ea, out);
    return 0;
}

}  // namespace

int32_t PMR_EyeShadow(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.eyesSet == 0) return PMR_ERR_NO_KEYPOINTS;
    const PmrShadowSettings &set = engine->shadow;
    int32_t levels[4], sparkleLevels[4];
    for (int32_t k = 0; k < 4; ++k) levels[k] = Level(set.shadowIntensity[k]), sparkleLevels[k] = Level(set.sparkleIntensity[k]);
    const int32_t glitterLevel = Level(set.glitterIntensity);
    // With everything off the call succeeds before masks or templates are looked at, so absent
    // templates matter only once something is switched on.
    if (!AnyAtLeast1(levels) && !AnyAtLeast1(sparkleLevels) && glitterLevel < 1) return 0;
    PmrModel shadow = set.shadowModel;
    const PmrModel sparkle = set.sparkleModel, glitter = set.glitterModel;
    PmrImage work;
    PmrImg_ResolveFormat(&work, image);
    LmvMask eyeMask[2];
    int32_t status = PMR_GetEyeMasks(engine, &eyeMask[0], &eyeMask[1]);
    if (status != 0) return status;
    // All three templates must be loaded, even those whose own level is 0.
    if (shadow.format == 0 || sparkle.format == 0 || glitter.format == 0) return PMR_ERR_NO_MODEL;
    // Declared at function scope because shadow.anchors points into it until the last paint step.
    LmvPoint completed[4];
    if (shadow.anchorCount == 2) {
        status = CompleteAnchors(engine->eyeAreaTemplate, shadow, completed);
        if (status != 0) return status;
        shadow.anchors = completed;
        shadow.anchorCount = 4;
    }
    // Runs after the completion, since a shadow template with two anchors would fail the test for
    // four.
    status = CheckTemplates(shadow, sparkle, glitter, levels, sparkleLevels, glitterLevel);
    if (status != 0) return status;
    MemPool *pool = engine->memHandle;
    PmrImage picture{};
    if (AnyAtLeast1(sparkleLevels)) {
        // Made at the shadow's size because the layer and strength steps pair the two sample by
        // sample.
        status = PmrImg_Create(pool, &picture, PMR_FMT_PLANES1, shadow.width, shadow.height);
        if (status != 0) return status;
        PmrImg_ResizePlane(sparkle.plane[0], sparkle.pitch[0], sparkle.width, sparkle.height, picture.plane[0],
                           picture.pitch[0], shadow.width, shadow.height, 0);
    }
    const PmrShadowEyes eyes{{&eyeMask[0], &eyeMask[1]}, {engine->geometry.eyes[0], engine->geometry.eyes[1]}};
    status = PmrShadow_ApplyLayers(pool, &work, &eyes, &shadow, set.shadowColor, levels,
                                   picture.plane[0] != nullptr ? &picture : nullptr, sparkleLevels);
    // With all sparkle levels below 1 this returns at once, so the picture that was never created
    // is not read.
    if (status == 0) status = PmrShadow_ApplySparkle(pool, &work, &eyes, &shadow, &picture, sparkleLevels);
    if (status == 0) status = PmrShadow_ApplyGlitter(pool, &work, &eyes, &glitter, glitterLevel);
    PmrImg_Free(pool, &picture);
    return status;
}
