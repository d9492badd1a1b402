// Private template copies of the region builders.
#include <string.h>

#include "makeup/region_common.h"

// Copies a template's first plane, and its six anchors where needed, into pool memory, so a
// builder can alter the pixels without touching the engine's template.
int32_t pmr_region::CopyTemplatePlane(MemPool *mem, const PmrModel *model, LmvMask *out) {
    *out = LmvMask{};
    const int64_t bytes = PmrImg_BlockBytes(model->pitch[0], model->height);
    // A negative size must not reach the uint32_t cast, where it would become a huge request.
    uint8_t *data = bytes < 0 ? nullptr : static_cast<uint8_t *>(Mem_Alloc(mem, static_cast<uint32_t>(bytes)));
    if (data == nullptr) return LMV_ERR_NO_MEMORY;
    memcpy(data, model->plane[0], static_cast<size_t>(bytes));
    *out = LmvMask{data, model->pitch[0], 0, 0, model->width, model->height};
    return 0;
}

int32_t pmr_region::CopySixAnchorTemplate(MemPool *mem, const PmrModel *model, TemplateCopy *out) {
    const int32_t status = CopyTemplatePlane(mem, model, &out->mask);
    if (status != 0) return status;
    // The plane borrows the mask's pixels, so only the mask is freed.
    out->plane = PmrPlane{out->mask.data, out->mask.pitch, model->width, model->height};
    for (int32_t i = 0; i < 6; ++i) out->anchors[i] = PmrModel_Anchor(model, i);
    return 0;
}
