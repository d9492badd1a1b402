// Footprint of an eye and the mask sample under an image pixel.
#include "makeup/effects/iris_common.h"

#include "makeup/effects/iris_effects.h"
#include "makeup/iris/pmr_iris.h"

// Moves between the eye-patch frame of the iris masks and image pixels, and gathers what an iris
// effect needs before it paints. The footprint scales a mask rectangle around its mapped centre,
// while the sample lookup goes the other way, from an image pixel back to the patch. The entry
// step collects masks, image and template in one PmrIrisCall.
bool PmrIris_Footprint(const PmrIrisMask *mask, const PmrEyeTransform *t, PmrIrisFootprint *out) {
    const LmvPoint c = PmrEye_PatchToImage((mask->left + mask->right) / 2, (mask->top + mask->bottom) / 2, t);
    out->cx = c.x;
    out->cy = c.y;
    out->w = PmrIris_ToImageScale(mask->right - mask->left, t);
    out->h = PmrIris_ToImageScale(mask->bottom - mask->top, t);
    out->hw = out->w / 2;
    out->hh = out->h / 2;
    out->r2 = int64_t{out->hw} * out->hw + int64_t{out->hh} * out->hh;
    return out->w >= 1 && out->h >= 1 && out->r2 > 0 && mask->data;
}

int32_t PmrIris_MaskSampleAt(const PmrIrisMask *mask, const PmrEyeTransform *t, int32_t x, int32_t y) {
    const LmvPoint p = PmrEye_ImageToPatch(x, y, t);
    if (p.x < mask->left || p.x >= mask->right || p.y < mask->top || p.y >= mask->bottom) return -1;
    // Mask rows are padded to a multiple of four bytes, so a rectangle 5 wide has a pitch of 8.
    const int32_t pitch = (mask->right - mask->left + 3) & ~3;
    return mask->data[static_cast<ptrdiff_t>(p.y - mask->top) * pitch + (p.x - mask->left)];
}

bool PmrIris_HasMasks(const PmrIrisMask masks[2]) { return masks && masks[0].data && masks[1].data; }

bool PmrIris_TemplateEmpty(const PmrModel *model) {
    return !model || model->format == 0 || !model->plane[0];
}

PmrImage PmrIris_TemplateImage(const PmrModel *model, uint32_t format) {
    PmrImage img{};
    img.format = format;
    img.width = model->width;
    img.height = model->height;
    // The picture borrows the template's plane without copying it, so it is valid only as long as
    // that plane is.
    img.plane[0] = model->plane[0];
    img.pitch[0] = model->pitch[0];
    return img;
}

int32_t PmrIris_BeginEffect(PmrEngine *engine, const PmrImage *image, int32_t level, const PmrModel *slot,
                            PmrIrisCall *out) {
    if (!engine || !image) return LMV_ERR_INVALID_PARAM;
    if (pmr_effect::Level(level) < 1) return 0;
    *out = PmrIrisCall{};
    const int32_t rc = PmrIris_GetMasks(engine, &out->masks[0], &out->masks[1]);
    if (rc != 0) return rc;
    PmrImg_ResolveFormat(&out->image, image);
    if (slot->format != 0) out->model = *slot;
    return 1;
}
