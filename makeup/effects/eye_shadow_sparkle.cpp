// Sparkle and glitter: white added through a mask placed by the two eye
// corners, with the eye cut out.
#include "makeup/effects/effect_common.h"
#include "makeup/effects/eye_shadow.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_blend.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_warp.h"

using pmr_effect::Apex;

namespace {

// Adds white to the image through masks placed by the two eye corners, with a computed apex as
// third point. Sparkle derives its mask from the shadow planes and the resized sparkle picture,
// glitter from the largest value over its template's planes. Both then paint the left eye, mirror
// the mask in place and paint the right eye through PmrShadow_PaintAdd, so the left eye has to
// come first.
constexpr PmrColor kWhite = 0xFFFFFF;

// Borrows the picture's pixels; the picture stays the owner and must outlive the mask.
LmvMask PictureMask(const PmrImage &p) { return LmvMask{p.plane[0], p.pitch[0], 0, 0, p.width, p.height}; }

LmvPoint Mirrored(LmvPoint p, int32_t w) { return LmvPoint{w - 1 - p.x, p.y}; }

}  // namespace

// Both triangles get their third point from the same Apex rule, so two corners are enough for an
// affine map. A placement that cannot be used counts as success with nothing painted.
int32_t PmrShadow_PaintAdd(MemPool *pool, PmrImage *image, const LmvMask *mask, const LmvPoint s[2],
                           const LmvPoint d[2], const LmvMask *eyeMask, int32_t intensity, PmrColor colour) {
    const LmvPoint from[3] = {s[0], s[1], Apex(s[0], s[1])}, to[3] = {d[0], d[1], Apex(d[0], d[1])};
    if (!pmr_effect::PlacementUsable(pmr_region::RectOf(*mask), from, to, image->width, image->height)) return 0;
    LmvMask placed{};
    // Frees the placed mask on every way out, including a failed warp.
    pmr_region::MaskGuard guard(pool, &placed);
    const int32_t status = PmrWarp_TemplateMask(pool, mask, from, to, &placed, PMR_WARP_DIRECT, 0);
    if (status != 0) return status;
    pmr_effect::CutEye(&placed, eyeMask);
    PmrBlend_PaintMaskColor(image, &placed, colour, intensity, PMR_BLEND_ADD);
    return 0;
}

// Sums over the planes how far the shadow differs from the sparkle, weighted by the shadow itself
// and by t. For pv = 50, one plane with sk = 200 and t = 179: 150 * 200 / 255 = 117, times 179 is
// 20943, and / 256 gives 81. The output may be the sparkle picture itself, because each sample is
// read before its own position is written and no neighbour is used.
int32_t PmrShadow_SparkleStrength(MemPool *, const PmrModel *shadow, const PmrImage *sparkle, const int32_t t[4],
                                  PmrImage *out) {
    const int32_t planes = PmrFmt_Count(shadow->format);
    // The limit of four planes also keeps k inside t.
    if (!PmrFmt_IsGray(shadow->format) || planes < 1 || planes > 4) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (shadow->width != sparkle->width || shadow->height != sparkle->height) return LMV_ERR_IMAGE_MISMATCH;
    for (int32_t y = 0; y < sparkle->height; ++y) {
        const uint8_t *p = sparkle->plane[0] + static_cast<int64_t>(y) * sparkle->pitch[0];
        uint8_t *o = out->plane[0] + static_cast<int64_t>(y) * out->pitch[0];
        for (int32_t x = 0; x < sparkle->width; ++x) {
            const int32_t pv = p[x];
            // Sparkle samples above 128 give no strength, whatever the shadow holds there.
            if (pv > 128) {
                o[x] = 0;
                continue;
            }
            int64_t v = 0;
            for (int32_t k = 0; k < planes; ++k) {
                const int32_t sk = shadow->plane[k][static_cast<int64_t>(y) * shadow->pitch[k] + x];
                v += int64_t{(sk > pv ? sk - pv : pv - sk) * sk / 255} * t[k];
            }
            // Several planes can add up to more than a byte holds, so the sum is capped before the
            // cast.
            o[x] = static_cast<uint8_t>(v / 256 > 255 ? 255 : v / 256);
        }
    }
    return 0;
}

int32_t PmrShadow_ApplySparkle(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *shadow,
                               PmrImage *sparkle, const int32_t sparkleLevels[4]) {
    if (sparkleLevels[0] < 1 && sparkleLevels[1] < 1 && sparkleLevels[2] < 1 && sparkleLevels[3] < 1) return 0;
    if (shadow->anchorCount != 4) return PMR_ERR_BAD_POINT_COUNT;
    if (sparkle->format != PMR_FMT_PLANES1) return PMR_ERR_NOT_MASK_TEMPLATE;
    int32_t t[4];
    // Level 100 becomes 179, level 50 becomes 89.
    for (int32_t k = 0; k < 4; ++k) t[k] = sparkleLevels[k] * 17920 / 10000;
    // Input and output are the same picture: from here on it holds strengths, and the original
    // sparkle values are gone.
    int32_t status = PmrShadow_SparkleStrength(pool, shadow, sparkle, t, sparkle);
    if (status != 0) return status;
    const LmvPoint a0 = PmrModel_Anchor(shadow, 0), a2 = PmrModel_Anchor(shadow, 2);
    const LmvMask mask = PictureMask(*sparkle);
    const LmvPoint *le = eyes->points[0], *re = eyes->points[1];
    const LmvPoint tl[2] = {a0, a2}, el[2] = {le[0], le[2]};
    // The strength is fixed at 128 because the levels already went into the mask through t.
    status = PmrShadow_PaintAdd(pool, image, &mask, tl, el, eyes->mask[0], 128, kWhite);
    if (status != 0) return status;
    pmr_effect::MirrorColumns(mask.data, mask.pitch, 0, sparkle->width, sparkle->height);
    // After mirroring, anchor 0 lies on the other side, so the eye corners are listed in reverse
    // to match it. Swapping the template points instead would give the same pairs.
    const LmvPoint tr[2] = {Mirrored(a0, sparkle->width), Mirrored(a2, sparkle->width)}, er[2] = {re[2], re[0]};
    return PmrShadow_PaintAdd(pool, image, &mask, tr, er, eyes->mask[1], 128, kWhite);
}

// Keeps the strongest plane at each position: 40, 90 and 10 give 90. The output must be at least
// as large as the template.
int32_t PmrShadow_MergePlanes(const PmrModel *tmpl, PmrImage *out) {
    const int32_t planes = PmrFmt_Count(tmpl->format);
    if (!PmrFmt_IsGray(tmpl->format) || planes < 1 || planes > 4) return LMV_ERR_UNSUPPORTED_FORMAT;
    for (int32_t y = 0; y < tmpl->height; ++y) {
        uint8_t *o = out->plane[0] + static_cast<int64_t>(y) * out->pitch[0];
        for (int32_t x = 0; x < tmpl->width; ++x) {
            uint8_t v = 0;
            for (int32_t k = 0; k < planes; ++k) {
                const uint8_t s = tmpl->plane[k][static_cast<int64_t>(y) * tmpl->pitch[k] + x];
                v = s > v ? s : v;
            }
            o[x] = v;
        }
    }
    return 0;
}

int32_t PmrShadow_ApplyGlitter(MemPool *pool, PmrImage *image, const PmrShadowEyes *eyes, const PmrModel *glitter,
                               int32_t level) {
    if (level < 1) return 0;
    // Unlike sparkle, the merged mask carries no level, so it is passed as the blend intensity;
    // level 100 gives 179.
    const int32_t g = level * 17920 / 10000;
    if (glitter->anchorCount != 2) return PMR_ERR_BAD_POINT_COUNT;
    PmrImage picture{};
    int32_t status = PmrImg_Create(pool, &picture, PMR_FMT_PLANES1, glitter->width, glitter->height);
    if (status != 0) return status;
    // A one-plane template is the merge of its one plane.
    status = PmrShadow_MergePlanes(glitter, &picture);
    if (status == 0) {
        const LmvPoint a0 = PmrModel_Anchor(glitter, 0), a1 = PmrModel_Anchor(glitter, 1);
        const LmvMask mask = PictureMask(picture);
        const LmvPoint *le = eyes->points[0], *re = eyes->points[1];
        const LmvPoint tl[2] = {a0, a1}, el[2] = {le[0], le[2]};
        status = PmrShadow_PaintAdd(pool, image, &mask, tl, el, eyes->mask[0], g, kWhite);
        if (status == 0) {
            pmr_effect::MirrorColumns(mask.data, mask.pitch, 0, picture.width, picture.height);
            const LmvPoint tr[2] = {Mirrored(a0, picture.width), Mirrored(a1, picture.width)}, er[2] = {re[2], re[0]};
            status = PmrShadow_PaintAdd(pool, image, &mask, tr, er, eyes->mask[1], g, kWhite);
        }
    }
    // Reached after a failed merge or paint as well, so the picture is released on each path that
    // created it.
    PmrImg_Free(pool, &picture);
    return status;
}
