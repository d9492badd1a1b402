// Blush: one template per call, gray layers or a colour texture, left cheek
// then right for each layer.
#include "makeup/effects/blush.h"
#include "makeup/effects/effect_common.h"
#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/model_validate.h"
#include "makeup/toolkit/pmr_blend.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_warp.h"

using pmr_effect::Level;
using pmr_region::At;
using pmr_region::Clamp;
using pmr_region::MaskGuard;

namespace {

// Anchor i is paired with cheek point i when the placement map is built, so the index order must
// be kept.
void TemplateAnchors(const PmrModel *tmpl, LmvPoint out[3]) {
    for (int32_t i = 0; i < 3; ++i) out[i] = PmrModel_Anchor(tmpl, i);
}

// The template's image part as an image record.
PmrImage ImageOf(const PmrModel *m) {
    // The record borrows the template's plane pointers and owns nothing, so it must not be handed
    // to an ImageGuard, which would free the template's planes.
    PmrImage img{};
    img.format = m->format, img.width = m->width, img.height = m->height;
    for (int32_t k = 0; k < 4; ++k) img.plane[k] = m->plane[k], img.pitch[k] = m->pitch[k];
    return img;
}

// Tests run from the most basic to the most specific, and the first failure decides the code.
// Exactly three anchors are required because TemplateAnchors reads indices 0 to 2 and three point
// pairs fix one affine map. The flag picks which family of formats is accepted.
int32_t TemplateFault(const PmrModel *tmpl, bool colour) {
    if (tmpl == nullptr || tmpl->format == 0) return PMR_ERR_NO_MODEL;
    if (tmpl->anchorCount != 3) return PMR_ERR_BAD_POINT_COUNT;
    if (colour ? !PmrFmt_IsColorTexture(tmpl->format) : !PmrFmt_IsMaskTemplate(tmpl->format))
        return PMR_ERR_NOT_MASK_TEMPLATE;
    return 0;
}

}  // namespace

// Two straight pieces that meet at level 50. The lower one gives 32 for level 25. The upper one
// weights 64 and 256 by the distance to each end: level 75 gives (25 * 64 + 25 * 256) / 50 = 160.
// All divisions truncate.
int32_t PmrBlush_Opacity(int32_t level) {
    const int32_t i = Level(level);
    if (i <= 50) return i * 128 / 100;
    return (((100 - i) * 6400 / 100) + (i - 50) * 256) / 50;
}

// Called once per cheek by PmrBlush_ApplyGray, with the view and anchors already mirrored for the
// second call. The view is only read; all changes go to the placed mask, which the guard releases
// on each return.
int32_t PmrBlush_PaintGray(MemPool *pool, PmrImage *image, const LmvMask *view, const LmvPoint templatePts[3],
                           const LmvPoint cheekPts[3], const LmvMask *eyeMask, PmrColor colour, int32_t level) {
    LmvMask placed{};
    MaskGuard placedGuard(pool, &placed);
    const int32_t status = PmrWarp_TemplateMask(pool, view, templatePts, cheekPts, &placed, PMR_WARP_DIRECT, 0);
    if (status != 0) return status;
    // Cutting right and bottom only narrows the rectangle; data and pitch still describe the full
    // allocation, so row addressing stays valid.
    if (placed.right > image->width) placed.right = image->width;
    if (placed.bottom > image->height) placed.bottom = image->height;
    // No mask data after a successful placement means there is nothing to paint, which counts as
    // success, so the caller goes on to the other cheek.
    if (placed.data == nullptr) return 0;
    if (eyeMask != nullptr && eyeMask->data != nullptr) {
        // Only the overlap of both rectangles is walked, so both row pointers stay inside their
        // masks. The subtraction stops at 0: 200 under an eye value of 60 becomes 140, and under
        // 255 becomes 0 instead of wrapping.
        const LmvRect r = PmrMath_RectIntersect(pmr_region::RectOf(placed), pmr_region::RectOf(*eyeMask));
        for (int32_t y = r.top; y < r.bottom; ++y) {
            uint8_t *p = At(placed, r.left, y);
            const uint8_t *e = At(*eyeMask, r.left, y);
            for (int32_t x = 0; x < r.right - r.left; ++x) p[x] = static_cast<uint8_t>(p[x] > e[x] ? p[x] - e[x] : 0);
        }
    }
    PmrBlend_PaintMaskColor(image, &placed, colour, PmrBlush_Opacity(level), PMR_BLEND_MULTIPLY);
    return 0;
}

// Paints the left cheek from a private copy of the plane, then mirrors that copy in place for the
// right cheek, so the template itself stays unchanged for later calls. If the right cheek fails,
// the left one stays painted.
int32_t PmrBlush_ApplyGray(MemPool *pool, PmrImage *image, const LmvPoint cheeksL[3], const LmvPoint cheeksR[3],
                           const LmvMask *eyeMaskL, const LmvMask *eyeMaskR, const PmrModel *tmpl, PmrColor colour,
                           int32_t level) {
    const int32_t fault = TemplateFault(tmpl, false);
    if (fault != 0) return fault;
    LmvMask copy{};
    // Whatever the copy returns on failure is reported as out of memory.
    if (pmr_region::CopyTemplatePlane(pool, tmpl, &copy) != 0) return LMV_ERR_NO_MEMORY;
    MaskGuard copyGuard(pool, &copy);
    PmrPlane plane;
    const LmvRect box = PmrImg_PlaneBoundsNot(PmrMask_AsPlane(&plane, &copy), 0);
    // Nothing to place: a placed empty mask would still go through the painter.
    if (PmrRect_IsEmpty(box)) return 0;
    // The view points into the copy at the corner of the non-zero box and keeps the copy's pitch,
    // while its rectangle stays in template coordinates so that it matches the anchors.
    LmvMask view{At(copy, box.left, box.top), copy.pitch, box.left, box.top, box.right, box.bottom};
    LmvPoint anchors[3];
    TemplateAnchors(tmpl, anchors);
    int32_t status = PmrBlush_PaintGray(pool, image, &view, anchors, cheeksL, eyeMaskL, colour, level);
    if (status != 0) return status;
    // The right cheek takes the mirror image; the view keeps its data.
    for (int32_t y = box.top; y < box.bottom; ++y) {
        // Only the columns inside the box are swapped; an odd middle column stays where it is.
        // This must come after the left cheek is painted, since both cheeks share these bytes.
        uint8_t *row = At(copy, 0, y);
        for (int32_t i = 0; i < (box.right - box.left) / 2; ++i) {
            const uint8_t t = row[box.left + i];
            row[box.left + i] = row[box.right - 1 - i];
            row[box.right - 1 - i] = t;
        }
    }
    const int32_t w = tmpl->width;
    // Moving the rectangle completes the mirror. With width 100, a box of 10..40 becomes 60..90,
    // and an anchor at x 20 moves to 79. The rectangle uses w because its right edge is exclusive;
    // the anchors are pixel positions and use w - 1.
    view.left = w - box.right, view.right = w - box.left;
    for (LmvPoint &a : anchors) a.x = w - 1 - a.x;
    return PmrBlush_PaintGray(pool, image, &view, anchors, cheeksR, eyeMaskR, colour, level);
}

int32_t PmrBlush_ApplyLayers(MemPool *pool, PmrImage *image, const LmvPoint cheeksL[3], const LmvPoint cheeksR[3],
                             const LmvMask *eyeMaskL, const LmvMask *eyeMaskR, const PmrModel *tmpl,
                             const PmrColor colours[4], const int32_t levels[4]) {
    // At most four planes are used, the size of the colour and level arrays. The format is read
    // straight away, so the template must not be null here.
    const int32_t n = PmrFmt_Count(tmpl->format) < 4 ? PmrFmt_Count(tmpl->format) : 4;
    int32_t status = 0;
    for (int32_t k = 0; k < n && status == 0; ++k) {
        // A shallow copy that keeps size and anchors but shows one plane as a single-plane
        // template, which is what PmrBlush_ApplyGray accepts. The plane still belongs to the
        // original template.
        PmrModel layer = *tmpl;
        layer.format = PMR_FMT_PLANES1;
        for (int32_t j = 0; j < 4; ++j) layer.plane[j] = nullptr, layer.pitch[j] = 0;
        layer.plane[0] = tmpl->plane[k], layer.pitch[0] = tmpl->pitch[k];
        // A level-0 layer is still placed, and painted at opacity 0.
        status = PmrBlush_ApplyGray(pool, image, cheeksL, cheeksR, eyeMaskL, eyeMaskR, &layer, colours[k], levels[k]);
    }
    return status;
}

int32_t PmrBlush_PaintTexture(MemPool *pool, PmrImage *image, const PmrImage *texture, const LmvPoint templatePts[3],
                              const LmvPoint cheekPts[3], const LmvMask *eyeMask, int32_t level) {
    // The eye cut below steps three bytes per pixel, so no other layout can be accepted.
    if (texture->format != PMR_FMT_COLOR24) return LMV_ERR_UNSUPPORTED_FORMAT;
    PmrImage placed{};
    pmr_region::ImageGuard placedGuard(pool, &placed);
    LmvRect placedRect{};
    const LmvRect source{0, 0, texture->width, texture->height};
    const int32_t status = PmrWarp_AffineImageToNew(pool, texture, &source, templatePts, cheekPts, &placed, &placedRect,
                                                    255, PMR_WARP_DIRECT);
    if (status != 0) return status;
    if (eyeMask != nullptr && eyeMask->data != nullptr) {
        // White is what the multiply leaves unchanged.
        const LmvRect picture{placedRect.left, placedRect.top, placedRect.left + placed.width,
                              placedRect.top + placed.height};
        const LmvRect r = PmrMath_RectIntersect(picture, pmr_region::RectOf(*eyeMask));
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const uint8_t *e = At(*eyeMask, r.left, y);
            uint8_t *t = placed.plane[0] + static_cast<ptrdiff_t>(y - placedRect.top) * placed.pitch[0] +
                         3 * static_cast<ptrdiff_t>(r.left - placedRect.left);
            // Fades each channel toward white by the eye value, with rounding. Eye value 0 leaves
            // the byte as it is; 255 turns 100 into (100 + 65025 + 128) / 256 = 254, so almost
            // nothing is multiplied in there.
            for (int32_t x = 0; x < r.right - r.left; ++x)
                for (int32_t c = 0; c < 3; ++c, ++t) *t = static_cast<uint8_t>((*t * (256 - e[x]) + 255 * e[x] + 128) / 256);
        }
    }
    PmrBlend_MultiplyTexture(image, &placed, placedRect.left, placedRect.top, PmrBlush_Opacity(level), 0,
                             PMR_BLEND_MULTIPLY);
    return 0;
}

// Same sequence as the gray path, but the whole picture is copied and mirrored instead of a
// non-zero box, so no rectangle has to be moved along.
int32_t PmrBlush_ApplyTexture(MemPool *pool, PmrImage *image, const LmvPoint cheeksL[3], const LmvPoint cheeksR[3],
                              const LmvMask *eyeMaskL, const LmvMask *eyeMaskR, const PmrModel *tmpl, int32_t level) {
    const int32_t fault = TemplateFault(tmpl, true);
    if (fault != 0) return fault;
    PmrImage copy{};
    pmr_region::ImageGuard copyGuard(pool, &copy);
    int32_t status = PmrImg_Create(pool, &copy, PMR_FMT_COLOR24, tmpl->width, tmpl->height);
    if (status != 0) return status;
    // Wrapping the template as an image lets PmrImg_Copy fill the private copy, whose rows are
    // later swapped in place.
    const PmrImage source = ImageOf(tmpl);
    status = PmrImg_Copy(&source, &copy);
    if (status != 0) return status;
    LmvPoint anchors[3];
    TemplateAnchors(tmpl, anchors);
    status = PmrBlush_PaintTexture(pool, image, &copy, anchors, cheeksL, eyeMaskL, level);
    if (status != 0) return status;
    const int32_t w = copy.width;
    for (int32_t y = 0; y < copy.height; ++y) {
        uint8_t *row = copy.plane[0] + static_cast<ptrdiff_t>(y) * copy.pitch[0];
        for (int32_t x = 0; x < w / 2; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                // Whole pixels change places while the channel order inside each stays the same.
                // With width 4, bytes 0..2 swap with bytes 9..11.
                const uint8_t t = row[3 * x + c];
                row[3 * x + c] = row[3 * (w - 1 - x) + c];
                row[3 * (w - 1 - x) + c] = t;
            }
    }
    // The anchors must follow the mirrored pixels, or the right cheek would be placed with the
    // wrong map.
    for (LmvPoint &a : anchors) a.x = w - 1 - a.x;
    return PmrBlush_PaintTexture(pool, image, &copy, anchors, cheeksR, eyeMaskR, level);
}

// Checks levels, cheek points and layer count before any painting, then picks the path from the
// template's format. The two unnamed parameters are not used.
int32_t PMR_Blush(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    const PmrBlushSettings &blush = engine->blush;
    int32_t levels[4];
    bool any = false;
    // Level 0 in all four slots ends the call with success before the key points or the template
    // are looked at.
    for (int32_t k = 0; k < 4; ++k) levels[k] = Level(blush.intensity[k]), any |= levels[k] >= 1;
    if (!any) return 0;
    // Without cheek points the map would be singular or stale.
    if (engine->geometry.cheeksSet == 0) return PMR_ERR_NO_KEYPOINTS;
    const PmrModel &tmpl = blush.model;
    // A 3-byte colour template is one picture.
    const int32_t planes = tmpl.format == PMR_FMT_COLOR24 ? 1 : PmrFmt_Count(tmpl.format);
    // A template of format 0 skips this test so that PmrBlush_ApplyGray can report the missing
    // model instead of a layer count error.
    if (tmpl.format != 0 && blush.layerCount != planes) return PMR_ERR_BAD_LAYER_COUNT;
    PmrImage work;
    PmrImg_ResolveFormat(&work, image);
    if (engine->geometry.eyesSet == 1) {
        // The masks are wanted in the engine, not as results, hence the two nulls. This must run
        // before the eye masks are passed on below.
        const int32_t status = PMR_GetEyeMasks(engine, nullptr, nullptr);
        if (status != 0) return status;
    }
    MemPool *pool = engine->memHandle;
    const LmvPoint *left = engine->geometry.cheeks[0], *right = engine->geometry.cheeks[1];
    const LmvMask *eyeL = &engine->eyeMask[0], *eyeR = &engine->eyeMask[1];
    if (tmpl.format == 0 || tmpl.format == PMR_FMT_PLANES1)
        return PmrBlush_ApplyGray(pool, &work, left, right, eyeL, eyeR, &tmpl, blush.colour[0], levels[0]);
    // A texture is painted in one go, so only the first level sets its opacity.
    if (tmpl.format == PMR_FMT_COLOR24)
        return PmrBlush_ApplyTexture(pool, &work, left, right, eyeL, eyeR, &tmpl, levels[0]);
    // Formats that are neither plain gray nor 3-byte colour and have at most one plane are first
    // turned into a colour picture with the four layer colours, then painted as a texture.
    if (PmrFmt_Count(tmpl.format) <= 1) {
        PmrImage picture{};
        pmr_region::ImageGuard pictureGuard(pool, &picture);
        int32_t status = PmrImg_Create(pool, &picture, PMR_FMT_COLOR24, tmpl.width, tmpl.height);
        if (status != 0) return status;
        const PmrImage source = ImageOf(&tmpl);
        status = PmrBlend_LayerColoursToTexture(&source, blush.colour, &picture);
        if (status != 0) return status;
        // The copy keeps the anchors and size of the template but borrows the planes of the
        // temporary picture. That picture's guard lives until the return, after
        // PmrBlush_ApplyTexture has finished with them.
        PmrModel texture = tmpl;
        texture.format = picture.format;
        for (int32_t k = 0; k < 4; ++k) texture.plane[k] = picture.plane[k], texture.pitch[k] = picture.pitch[k];
        return PmrBlush_ApplyTexture(pool, &work, left, right, eyeL, eyeR, &texture, levels[0]);
    }
    return PmrBlush_ApplyLayers(pool, &work, left, right, eyeL, eyeR, &tmpl, blush.colour, levels);
}
