#include "makeup/toolkit/model_validate.h"

#include "makeup/toolkit/pmr_format.h"

#include <cstring>

namespace {

constexpr int64_t kMaxBytes = 0x7FFFFFF0;

// Bytes per pixel of a template format, 0 when it is none.
int32_t PixelBytes(uint32_t format) {
    if (PmrFmt_Resolve(format) == PMR_FMT_COLOR24) return 3;
    return PmrModel_PlaneCount(format) > 0 ? 1 : 0;
}

}  // namespace

int32_t PmrModel_PlaneCount(uint32_t format) {
    // Judged on the resolved code, as every reader sees it.
    const uint32_t resolved = PmrFmt_Resolve(format);
    if (resolved >= PMR_FMT_PLANES1 && resolved <= PMR_FMT_PLANES4) return PmrFmt_Count(resolved);
    if (resolved == PMR_FMT_COLOR24) return 1;
    return 0;
}

int32_t PmrModel_Validate(const PmrModel *model, int32_t minPitch) {
    if (model == nullptr) return LMV_ERR_INVALID_PARAM;
    if (model->format != 0) {
        const int32_t planes = PmrModel_PlaneCount(model->format);
        const int32_t bpp = PixelBytes(model->format);
        if (planes == 0) return LMV_ERR_INVALID_PARAM;
        if (model->width < 1 || model->width > PMR_MODEL_MAX_SIDE || model->height < 1 ||
            model->height > PMR_MODEL_MAX_SIDE)
            return LMV_ERR_INVALID_PARAM;
        const int64_t rowBytes = static_cast<int64_t>(model->width) * bpp;
        for (int32_t i = 0; i < planes; ++i) {
            const int64_t pitch = model->pitch[i];
            if (model->plane[i] == nullptr || pitch < rowBytes || pitch < minPitch ||
                pitch * model->height > kMaxBytes)
                return LMV_ERR_INVALID_PARAM;
        }
    }
    if (model->anchorCount < 0) return LMV_ERR_INVALID_PARAM;
    if (model->anchorCount > 0) {
        if (model->anchors == nullptr) return LMV_ERR_INVALID_PARAM;
        for (int32_t i = 0; i < model->anchorCount; ++i) {
            const LmvPoint p = PmrModel_Anchor(model, i);
            if (p.x < -PMR_MODEL_MAX_SIDE || p.x > PMR_MODEL_MAX_SIDE || p.y < -PMR_MODEL_MAX_SIDE ||
                p.y > PMR_MODEL_MAX_SIDE)
                return LMV_ERR_INVALID_PARAM;
        }
    }
    return 0;
}

int32_t PmrModel_MinPitch(const PmrModel *model, PmrModelStride stride) {
    const int64_t w = model->width;
    if (w < 1 || w > PMR_MODEL_MAX_SIDE) return 0;
    switch (stride) {
    case PMR_STRIDE_WIDTH: return static_cast<int32_t>(w);
    case PMR_STRIDE_IRIS: return static_cast<int32_t>((w + 3) & ~int64_t{3});
    case PMR_STRIDE_LENS: return static_cast<int32_t>((3 * w + 3) & ~int64_t{3});
    default: return 0;
    }
}

LmvPoint PmrModel_Anchor(const PmrModel *model, int32_t i) {
    LmvPoint p;
    std::memcpy(&p, reinterpret_cast<const uint8_t *>(model->anchors) + static_cast<size_t>(i) * sizeof p, sizeof p);
    return p;
}
