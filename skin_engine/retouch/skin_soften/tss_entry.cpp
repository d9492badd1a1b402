// Skin softening entry and its setters.
#include "core/common.h"
#include "core/numeric.h"
#include "skin_engine/mrv.h"
#include "engine/lumivelle.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

// Detected masks satisfy what the pyramid depth and the band-mask lookups
// rely on; a host mask is used as it is only when it does too.
bool MaskUsable(const MrvPlane &m, int32_t s, int32_t W, int32_t H) {
    return s >= 2 && (s & (s - 1)) == 0 && (int64_t)m.width * m.height <= 65536 && (int64_t)m.width * s <= W &&
           (int64_t)m.height * s <= H;
}

}  // namespace

int32_t TSS_SetLevel(MrvEngine *engine, int32_t level) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    const int32_t previous = engine->softenLevel;
    engine->softenLevel = level;
    return previous;
}

int32_t TSS_SetMode(MrvEngine *engine, int32_t mode) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    const int32_t previous = engine->softenMode;
    engine->softenMode = mode;
    return previous;
}

int32_t TSS_SkinSoften(MrvEngine *engine, MrvImage *srcIn, MrvImage *dstIn, int32_t, int32_t) {
    if (engine == nullptr || srcIn == nullptr || dstIn == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage src, dst;
    int32_t r = MrvImg_ResolvePair(srcIn, dstIn, &src, &dst);
    if (r != 0) return r;
    MrvImg_EvenPair(&src, &dst);
    r = MRV_SkinMaskDetect(engine, 0, nullptr, nullptr);
    if (r == 0 && engine->mask.data != nullptr && src.width > 0 && src.height > 0) {
        const int32_t s = engine->maskScale;
        if (MaskUsable(engine->mask, s, src.width, src.height)) {
            r = TSS_SoftenSkinRegions(engine, &engine->mask, s, &src, &dst);
        } else {
            // Soften under a private copy at the scale detection would pick.
            const MrvPlane &m = engine->mask;
            const int32_t sp = core::DetectionScale((uint32_t)src.width, (uint32_t)src.height);
            MrvPlane own{};
            r = MrvSkin_ResampleMask(engine->mem, &m, engine->maskScale, sp, src.width, src.height, &own);
            if (r == 0) {
                r = TSS_SoftenSkinRegions(engine, &own, sp, &src, &dst);
                MrvPlane_Free(engine->mem, &own);
            }
        }
    }
    return r == LMV_ERR_NOTHING_TO_DO ? 0 : r;
}
