// The lipstick: a white gloss highlight, then the lipstick colour through the
// face's lip mask, in place. The cached lip mask is left clipped to the image.
#include "makeup/effects/effect_common.h"
#include "makeup/effects/lips.h"
#include "makeup/region_common.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_blend.h"

using pmr_effect::Level;

void PmrLip_ClipMask(PmrEngine *engine, int32_t width, int32_t height) {
    LmvMask &m = engine->lipMask;
    const int32_t left = m.left < 0 ? 0 : m.left, top = m.top < 0 ? 0 : m.top;
    const int32_t right = m.right > width ? width : m.right, bottom = m.bottom > height ? height : m.bottom;
    if (right <= left || bottom <= top) return;  // nothing left over the image: keep the record as it is
    if (m.data != nullptr) {
        const ptrdiff_t cut = static_cast<ptrdiff_t>(top - m.top) * m.pitch + static_cast<ptrdiff_t>(left - m.left);
        m.data += cut;
    }
    m.left = left, m.top = top, m.right = right, m.bottom = bottom;
}

int32_t PmrLip_PaintGloss(MemPool *pool, PmrImage *image, const LmvMask *lipMask, const LmvPoint anchors[6],
                          int32_t glossIntensity, const PmrModel *glossModel) {
    // Without a gloss template the lipstick paints its colour alone.
    if (glossIntensity < 1 || glossModel == nullptr || glossModel->format == 0) return 0;
    const int32_t g = glossIntensity * 256 / 100;
    LmvMask highlight{};
    const int32_t status = PmrRegion_GlossMask(pool, image, anchors, lipMask, g, glossModel, &highlight);
    if (status == 0) PmrBlend_PaintMaskColor(image, &highlight, 0xFFFFFF, g, PMR_BLEND_NORMAL);
    PmrMask_Free(pool, &highlight);
    return status;
}

int32_t PmrLip_PaintColor(MemPool *, PmrImage *image, const LmvMask *lipMask, PmrColor colour,
                          int32_t lipStickIntensity) {
    if (lipStickIntensity < 1) return 0;
    // Adaptive with the texture kept: the luma moves by the colour's distance
    // from the mean under the mask, so the highlight stays visible.
    PmrBlend_PaintMaskColor(image, lipMask, colour, lipStickIntensity * 256 / 100,
                            PMR_BLEND_ADAPTIVE + PMR_BLEND_KEEP_TEXTURE);
    return 0;
}

int32_t PmrLip_EngineAnchors(PmrEngine *engine, LmvPoint out[6]) {
    const PmrFaceGeometry &g = engine->geometry;
    const LmvPointGroup &outer = engine->lipCurveFixed[0], &inner = engine->lipCurveFixed[1];
    return PmrRegion_LipAnchors(g.lip14, g.lip6, g.lipMode, outer.points, outer.count, inner.points, inner.count, out);
}

int32_t PMR_LipStick(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->geometry.lipMode == 0) return PMR_ERR_NO_KEYPOINTS;
    const PmrLipSettings &lip = engine->lip;
    const int32_t colourLevel = Level(lip.lipStickIntensity);
    const int32_t glossLevel = Level(lip.glossIntensity);
    if (colourLevel < 1 && glossLevel < 1 && Level(lip.smoothIntensity) < 1) return 0;
    PmrImage work;
    PmrImg_ResolveFormat(&work, image);
    int32_t status = PMR_GetLipMask(engine, nullptr);
    if (status != 0) return status;
    PmrLip_ClipMask(engine, work.width, work.height);
    LmvPoint anchors[6];
    status = PmrLip_EngineAnchors(engine, anchors);
    if (status != 0) return status;
    MemPool *pool = engine->memHandle;
    status = PmrLip_PaintGloss(pool, &work, &engine->lipMask, anchors, glossLevel, &lip.glossModel);
    if (status != 0) return status;
    return PmrLip_PaintColor(pool, &work, &engine->lipMask, lip.lipStickColor, colourLevel);
}
