// Caller-set eye boxes and iris masks.
#include <cstring>


#include "makeup/iris/pmr_iris.h"
#include "makeup/toolkit/pmr_plane.h"

// Stores eye boxes and iris masks supplied from outside in the engine. Boxes are copied as
// records, while mask planes are duplicated into the engine's pool, so the caller keeps its own
// buffers.
int32_t PmrIris_SetEyeBoxes(PmrEngine *engine, const LmvRect *left, const LmvRect *right) {
    if (engine == nullptr || left == nullptr || right == nullptr) return LMV_ERR_INVALID_PARAM;
    engine->geometry.eyeBox[0] = *left;
    engine->geometry.eyeBox[1] = *right;
    return 0;
}

namespace {

int64_t MaskBytes(const PmrIrisMask &m) {
    // Rows are padded to a multiple of four bytes, so a width of 5 takes 8.
    return PmrImg_BlockBytes((int64_t{m.right} - m.left + 3) & ~int64_t{3}, int64_t{m.bottom} - m.top);
}

}  // namespace

int32_t PmrIris_SetMasks(PmrEngine *engine, const PmrIrisMask *left, const PmrIrisMask *right) {
    if (engine == nullptr || left == nullptr || right == nullptr) return LMV_ERR_INVALID_PARAM;
    const PmrIrisMask *in[2] = {left, right};
    // Both masks are checked before a held one is touched, so a bad right mask leaves the left one
    // as it was.
    for (const PmrIrisMask *m : in)
        if (m->data == nullptr || MaskBytes(*m) < 1) return LMV_ERR_INVALID_PARAM;
    MemPool *pool = engine->memHandle;
    if (engine->iris.irisMasks == nullptr) {
        auto *pair = static_cast<PmrIrisMask *>(Mem_Alloc(pool, 2 * sizeof(PmrIrisMask)));
        if (pair == nullptr) return LMV_ERR_NO_MEMORY;
        // The loop below frees any non-null plane, so a new pair has to start with null ones.
        Mem_Set(pair, 0, 2 * sizeof(PmrIrisMask));
        engine->iris.irisMasks = pair;
    }
    for (int i = 0; i < 2; ++i) {
        PmrIrisMask &held = engine->iris.irisMasks[i];
        if (held.data != nullptr) Mem_Free(pool, held.data);
        held = *in[i];
        // Cleared before allocating, so a failure leaves neither the caller's pointer nor the
        // freed plane in the record.
        held.data = nullptr;
        const int64_t bytes = MaskBytes(*in[i]);
        auto *data = static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(bytes)));
        if (data == nullptr) return LMV_ERR_NO_MEMORY;
        std::memcpy(data, in[i]->data, static_cast<size_t>(bytes));
        held.data = data;
    }
    return 0;
}
