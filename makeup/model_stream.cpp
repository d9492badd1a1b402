// The makeup template stream: typed records stored in place into the
// engine's slots. Every read goes through one bounded reader; each record's
// geometry passes the template validator with its slot's stride.
#include <cstring>

#include "makeup/model_slots.h"
#include "makeup/toolkit/pmr_plane.h"

int32_t PmrImg_ParseModelRecord(MemReader &in, PmrModel *model, PmrColourSpan *colours) {
    *model = PmrModel{};
    *colours = PmrColourSpan{nullptr, 0};
    const int32_t n = in.readI32();
    const uint8_t *anchors = in.take(8 * int64_t{n});
    const int32_t c = in.readI32();
    const uint8_t *colourBytes = in.take(4 * int64_t{c});
    model->width = in.readI32();
    model->height = in.readI32();
    model->format = in.readU32();
    if (!in.ok()) return LMV_ERR_INVALID_PARAM;
    model->anchors = reinterpret_cast<LmvPoint *>(const_cast<uint8_t *>(anchors));
    model->anchorCount = n;
    if (n == 0) model->anchors = nullptr;
    colours->bytes = colourBytes;
    colours->count = c;
    // The format is compared signed: 17..20 carry (format & 15) planes, 51 one.
    const auto format = static_cast<int32_t>(model->format);
    int32_t planes = 0;
    if (format >= 17 && format <= 20)
        planes = format & 15;
    else if (format == 51)
        planes = 1;
    if (planes > 0 && model->height < 0) {
        in.has(-1);
        return LMV_ERR_INVALID_PARAM;
    }
    for (int32_t i = 0; i < planes; ++i) {
        const int32_t pitch = in.readI32();
        if (pitch < 0) in.has(-1);
        const uint8_t *rows = in.take(int64_t{pitch} * model->height);
        if (!in.ok()) return LMV_ERR_INVALID_PARAM;
        model->plane[i] = const_cast<uint8_t *>(rows);
        model->pitch[i] = pitch;
    }
    return 0;
}

int32_t PMR_SetModelData(PmrEngine *engine, const uint8_t *data, int32_t size) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (size <= 0) return 0;
    if (data == nullptr) return LMV_ERR_INVALID_PARAM;
    MemReader in(data, size);
    int32_t result = 0;
    // A tail of 1 to 3 bytes where a type word would start ends the stream.
    uint32_t type = 0;
    while (in.peekU32(&type)) {
        in.readU32();
        PmrModel model;
        PmrColourSpan colours;
        // A structural fault ends the stream; records before it stay.
        if (PmrImg_ParseModelRecord(in, &model, &colours) != 0) return LMV_ERR_INVALID_PARAM;
        if (type >= PMR_MODEL_TYPES) continue;
        const PmrModelSlot &slot = kPmrModelSlots[type];
        if (PmrModel_Validate(&model, PmrModel_MinPitch(&model, slot.stride)) != 0) {
            result = LMV_ERR_INVALID_PARAM;  // skipped whole; the rest still applies
            continue;
        }
        PmrModel_StoreResolved(slot.slot(*engine), &model);
        if (slot.colours == PmrModelColours::kNone) continue;
        PmrColor *list = slot.colours == PmrModelColours::kBlush ? engine->blush.colour : engine->shadow.shadowColor;
        int32_t *count = slot.colours == PmrModelColours::kBlush ? &engine->blush.layerCount : &engine->shadow.layerCount;
        // The blocks hold four colours.
        const int32_t stored = colours.count < 4 ? colours.count : 4;
        if (stored > 0) std::memcpy(list, colours.bytes, 4 * static_cast<size_t>(stored));
        *count = stored;
    }
    return result;
}
