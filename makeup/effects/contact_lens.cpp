// Contact lens: a 3-byte lens picture resized to each iris and mixed in
// through the iris mask. Normal mode darkens toward the centre (the pupil),
// actual mode takes the picture's own brightness.
#include <algorithm>

#include "makeup/effects/iris_common.h"
#include "makeup/iris/pmr_iris.h"
#include "makeup/effects/iris_effects.h"
#include "makeup/toolkit/pmr_convert.h"

namespace {

struct LensRule {
    const uint8_t *texels;
    int32_t pitch;
    int32_t s2, actual;
    int64_t r2;
    void operator()(int32_t tx, int32_t ty, int64_t d2, int32_t m, int32_t &y, int32_t &cb, int32_t &cr) const {
        const uint8_t *b = texels + static_cast<ptrdiff_t>(ty) * pitch + 3 * tx;
        // b2 plays red, b0 blue.
        const uint32_t ycc = PmrConv_ColorToYCbCr((uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2]);
        const int32_t a = (m * s2) / 256;
        y = PmrLens_PixelLuma(y, core::C0(ycc), d2, r2, a, actual);
        cb = (core::C1(ycc) * a + cb * (256 - a) + 128) >> 8;
        cr = (core::C2(ycc) * a + cr * (256 - a) + 128) >> 8;
    }
};

int32_t Tint(MemPool *pool, const PmrIrisMask masks[2], const PmrModel *texture, PmrImage *image, int32_t alpha,
             const PmrEyeTransform *t, int32_t actual) {
    // Only 3-byte colour rows can be read as texels.
    if (texture->format != PMR_FMT_COLOR24) return PMR_ERR_BAD_MODEL_CHANNELS;
    const PmrImage src = PmrIris_TemplateImage(texture, PMR_FMT_COLOR24);
    const int32_t s2 = std::min(2 * alpha, 256);
    // Both eyes unmirrored; the per-pixel walk starts at cx - hw itself.
    return pmr_iris::EachEyeTexture(pool, masks, t, src, PMR_FMT_COLOR24,
                                    [&](int eye, const PmrIrisFootprint &f, const PmrImage &sized) {
                                        const LensRule rule{sized.plane[0], sized.pitch[0], s2, actual, f.r2};
                                        pmr_iris::Paint(image, &masks[eye], t, f, f.cx - f.hw, rule);
                                    });
}

}  // namespace

int32_t PmrLens_PixelLuma(int32_t y, int32_t yt, int64_t d2, int64_t r2, int32_t a, int32_t actual) {
    int64_t yn = yt;
    if (!actual) {
        yn = (yt * d2) / r2;
        if (d2 < (r2 >> 2)) yn /= 4;
    }
    // Beyond the radius the product passes 255; a byte must not wrap to dark.
    const int32_t target = pmr_iris::Clamp255(yn);
    return (target * a + y * (256 - a) + 128) >> 8;
}

int32_t PmrLens_Apply(MemPool *pool, PmrImage *image, const PmrIrisMask masks[2], const PmrEyeTransform *t,
                      const PmrModel *texture, int32_t intensity, int32_t actual) {
    const int32_t s = (pmr_effect::Level(intensity) * 6) / 8;
    if (s < 1) return 0;
    if (!PmrIris_HasMasks(masks)) return LMV_ERR_INVALID_PARAM;
    if (PmrIris_TemplateEmpty(texture) || texture->width < 1 || texture->height < 1) return PMR_ERR_NO_MODEL;
    const int32_t luma = PmrIris_MeanLuminance(image, masks, t);
    const int32_t alpha = std::min(256, ((luma / 2 + 128) * s) / 100);
    return Tint(pool, masks, texture, image, alpha, t, actual);
}

int32_t PMR_ContactLen(PmrEngine *engine, const PmrImage *image, int32_t, int32_t) {
    return pmr_iris::RunEffect(engine, image, &PmrEngine::lens, &PmrLensSettings::model, [engine](const auto &set, PmrIrisCall &c) {
        return PmrLens_Apply(engine->memHandle, &c.image, c.masks, &engine->iris.transform, &c.model, set.intensity,
                             set.actual);
    });
}
