// Creating and releasing a makeup engine, and dropping its iris caches.
#include "makeup/curves.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

// Relies on an engine that has just been zeroed: levels not named here, such as
// lip.tattooIntensity and lip.smoothIntensity, stay 0. Called later, it would leave old values in
// those fields.
void SetDefaults(PmrEngine *e) {
    e->shadow.shadowIntensity[0] = 50;
    e->shadow.sparkleIntensity[0] = 50;
    e->shadow.glitterIntensity = 50;
    e->shadow.shadowColor[0] = 0x45423E;
    // Goes with the index 0 entries above: one layer in use, the other entries zero. The blush
    // below follows the same pattern.
    e->shadow.layerCount = 1;
    e->line.intensity = 50;
    e->lash.intensity = 50;
    e->blush.intensity[0] = 50;
    e->blush.colour[0] = 0x6D80E1;
    e->blush.layerCount = 1;
    e->irisColor.intensity = 50;
    e->lens.intensity = 50;
    e->catchLight.intensity = 50;
    e->lip.lipStickIntensity = 50;
    e->lip.glossIntensity = 50;
    e->lip.lipStickColor = 0x7D6EED;
    e->brow.intensity = 50;
    e->brow.thickness = 50;
}

}  // namespace

int32_t PMR_InitialEngine(MemPool *memHandle, PmrEngine **out) {
    // Past this check *out is null on failure, so the caller never holds a stale engine pointer.
    if (out == nullptr) return LMV_ERR_INVALID_PARAM;
    *out = nullptr;
    auto *e = static_cast<PmrEngine *>(Mem_Alloc(memHandle, sizeof(PmrEngine)));
    if (e == nullptr) return LMV_ERR_NO_MEMORY;
    // The release functions take a null pointer to mean nothing is held, so every cache field must
    // start as zero. It has to come before memHandle and the defaults, which it would wipe.
    Mem_Set(e, 0, sizeof(PmrEngine));
    e->memHandle = memHandle;
    SetDefaults(e);
    *out = e;
    return 0;
}

// Releases each patch's two buffers before the array, since their pointers are stored inside it.
// Clearing eyePatches at the end makes a second call harmless.
void PmrIris_DropPatches(PmrEngine *engine) {
    PmrEyePatch *patches = engine->iris.eyePatches;
    if (patches == nullptr) return;
    for (int i = 0; i < 2; ++i) {
        if (patches[i].pixels != nullptr) Mem_Free(engine->memHandle, patches[i].pixels);
        patches[i].pixels = nullptr;
        if (patches[i].eyeArea != nullptr) Mem_Free(engine->memHandle, patches[i].eyeArea);
        patches[i].eyeArea = nullptr;
    }
    Mem_Free(engine->memHandle, patches);
    engine->iris.eyePatches = nullptr;
}

void PmrIris_DropCircles(PmrEngine *engine) {
    if (engine->iris.circles != nullptr) Mem_Free(engine->memHandle, engine->iris.circles);
    engine->iris.circles = nullptr;
    // Reset along with the pointer, so the flag cannot outlive the circles it speaks of.
    engine->iris.circlesGiven = 0;
}

// Frees the data of both masks first, then the array holding them; it can be repeated, as the null
// test returns early.
void PmrIris_DropMasks(PmrEngine *engine) {
    PmrIrisMask *masks = engine->iris.irisMasks;
    if (masks == nullptr) return;
    for (int i = 0; i < 2; ++i) {
        if (masks[i].data != nullptr) Mem_Free(engine->memHandle, masks[i].data);
        masks[i].data = nullptr;
    }
    Mem_Free(engine->memHandle, masks);
    engine->iris.irisMasks = nullptr;
}

void PmrLip_DropMask(PmrEngine *engine) {
    LmvMask &m = engine->lipMask;
    // A record filled without a known start (no clip yet) frees its data.
    uint8_t *block = engine->lipMaskBase != nullptr ? engine->lipMaskBase : m.data;
    // PmrLip_ClipMask may have moved m.data into its block: cutting 3 rows and 2 columns at pitch
    // 100 shifts it by 302 bytes. The free therefore needs the block's start and not the shifted
    // pointer.
    if (m.data != nullptr && block != nullptr) Mem_Free(engine->memHandle, block);
    // Clears the rectangle and pitch as well, so no later step finds bounds without data.
    m = LmvMask{};
    engine->lipMaskBase = nullptr;
}

void PMR_UninitialEngine(PmrEngine *engine) {
    if (engine == nullptr) return;
    // Kept in a local because the engine that holds it is itself freed last.
    MemPool *pool = engine->memHandle;
    PmrIris_DropPatches(engine);
    PmrIris_DropCircles(engine);
    PmrIris_DropMasks(engine);
    for (LmvMask &m : engine->eyeMask) PmrMask_Free(pool, &m);
    for (LmvPointGroup &g : engine->eyeCurve) PmrCurve_FreePoints(pool, &g);
    PmrCurve_FreePoints(pool, &engine->jawCurve);
    // Not PmrMask_Free as for the other masks, because a clipped lip mask no longer points at the
    // start of its block.
    PmrLip_DropMask(engine);
    PmrMask_Free(pool, &engine->lipMaskPlain);
    for (LmvPointGroup &g : engine->lipCurve) PmrCurve_FreePoints(pool, &g);
    for (LmvPointGroup &g : engine->lipCurveFixed) PmrCurve_FreePoints(pool, &g);
    for (LmvPointGroup &g : engine->brow.browCurve) PmrCurve_FreePoints(pool, &g);
    for (LmvMask &m : engine->brow.browMask) PmrMask_Free(pool, &m);
    // Frees just the record that PMR_SetInputImage allocated; the planes it refers to are not
    // released here.
    if (engine->input != nullptr) Mem_Free(pool, engine->input);
    engine->input = nullptr;
    Mem_Free(pool, engine);
}

int32_t PMR_SetInputImage(PmrEngine *engine, const PmrImage *image) {
    if (engine == nullptr || image == nullptr) return LMV_ERR_INVALID_PARAM;
    // The record is allocated on the first call and reused afterwards. If that allocation fails,
    // the function returns before any cache is dropped.
    if (engine->input == nullptr) {
        auto *input = static_cast<PmrImage *>(Mem_Alloc(engine->memHandle, sizeof(PmrImage)));
        if (input == nullptr) return LMV_ERR_NO_MEMORY;
        Mem_Set(input, 0, sizeof(PmrImage));
        engine->input = input;
    }
    // Format and size are checked by each operation that reads the pixels.
    PmrImg_ResolveFormat(engine->input, image);
    // The iris caches go on every call, even when the same image is set again. The eye masks and
    // curves are kept.
    PmrIris_DropPatches(engine);
    PmrIris_DropCircles(engine);
    PmrIris_DropMasks(engine);
    // The refined lip mask comes from the input's colours.
    if (engine->adaptiveLipMask != 0) PmrLip_DropMask(engine);
    return 0;
}

void PmrModel_StoreResolved(PmrModel *slot, const PmrModel *in) {
    *slot = *in;
    // Resolves the slot's own copy and leaves *in untouched, so later comparisons with a concrete
    // format, as in PmrTattoo_Apply, see the resolved value.
    slot->format = PmrFmt_Resolve(slot->format);
}
