// Skin brightening and foundation: the setters, the entry and the weights.
#include "core/common.h"
#include "core/convert.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/complexion/complexion.h"

// Turns stored brightening and foundation settings into an in-place recolouring of the skin. The
// setters only record raw values in the engine; limits are applied when levels become weights.
// MRV_SkinComplexion prepares the image pair and runs mask detection first, because
// MrvSkin_ComplexionPrepare then takes the mask, its scale and the memory pools from the same
// engine record.
int32_t MRV_SetSkinComplexionColor(MrvEngine *engine, uint32_t colour) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    engine->foundationColour = colour;
    return 0;
}

// A level of -1 keeps the stored one; other values are stored as given, even out of range.
int32_t MRV_SetSkinComplexionLevels(MrvEngine *engine, int32_t brightLevel, int32_t foundationLevel) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (brightLevel != -1) engine->brightLevel = brightLevel;
    if (foundationLevel != -1) engine->foundationLevel = foundationLevel;
    return 0;
}

// Level 50 gives 96 and 100 gives 192; the cap of 256 is reached from 134. The 64-bit product
// keeps huge levels from overflowing.
int32_t MrvSkin_ComplexionBrightWeight(int32_t brightLevel) {
    const int64_t b = (int64_t)brightLevel * 96 / 50;
    return b < 0 ? 0 : (b > 256 ? 256 : (int32_t)b);
}

// Quadratic: level 50 gives 30 and 100 gives 60. Up to 15 the divided square is 0, the sum stays
// at 20 and the weight is 0; 16 gives 21, the first to count.
int32_t MrvSkin_ComplexionFoundationWeight(int32_t foundationLevel) {
    const int32_t level = foundationLevel < 0 ? 0 : (foundationLevel > 100 ? 100 : foundationLevel);
    const int32_t f = level * level / 250 + 20;
    return f < 21 ? 0 : f;
}

// Swaps the first and third bytes, so 0x112233 becomes 0x332211. The kernels read Y from bits 16
// to 23 of the result, U from bits 8 to 15 and V from the lowest byte.
uint32_t MrvSkin_ComplexionTarget(uint32_t colour) {
    const uint32_t rgb = (colour & 0xFF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
    uint32_t yuv = 0;
    MrvCvt_PixelRgbToYuv(rgb, &yuv);
    return yuv;
}

int32_t MrvSkin_ComplexionPrepare(MrvEngine *engine, MrvImage *src, MrvImage *dst) {
    if (engine == nullptr || src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    if (src->width != dst->width || src->height != dst->height) return LMV_ERR_IMAGE_MISMATCH;
    if (src->format != dst->format) return LMV_ERR_UNSUPPORTED_FORMAT;
    const int32_t s = engine->maskScale;
    if (s < 1) return LMV_ERR_INVALID_PARAM;
    MrvPlane mask = engine->mask;
    if (mask.data == nullptr || mask.width < 1 || mask.height < 1) return 0;
    return MrvSkin_ComplexionRunBands(engine->pool, &engine->scratchSlices, &engine->scratchPools, engine->mem, src,
                                      dst, &mask, s, MrvSkin_ComplexionBrightWeight(engine->brightLevel),
                                      MrvSkin_ComplexionFoundationWeight(engine->foundationLevel),
                                      engine->foundationColour);
}

int32_t MRV_SkinComplexion(MrvEngine *engine, MrvImage *srcIn, MrvImage *dstIn, int32_t, int32_t) {
    if (engine == nullptr || srcIn == nullptr || dstIn == nullptr) return LMV_ERR_INVALID_PARAM;
    MrvImage src, dst;
    int32_t r = MrvImg_ResolvePair(srcIn, dstIn, &src, &dst);
    if (r != 0) return r;
    // The work is done in place.
    if (srcIn != dstIn) return LMV_ERR_INVALID_PARAM;
    // Leaves before the mask detection when neither effect is on.
    if (engine->brightLevel < 1 && engine->foundationLevel < 1) return 0;
    r = MrvImg_Normalize(&src);
    if (r == 0) r = MrvImg_Normalize(&dst);
    if (r != 0) return r;
    MrvImg_EvenPair(&src, &dst);
    r = MRV_SkinMaskDetect(engine, 0, nullptr, nullptr);
    if (r == LMV_ERR_NOTHING_TO_DO) return 0;
    if (r != 0) return r;
    r = MrvSkin_ComplexionPrepare(engine, &src, &dst);
    return r == LMV_ERR_NOTHING_TO_DO ? 0 : r;
}
