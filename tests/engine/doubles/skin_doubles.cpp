// Doubles of the skin engine's entry points and retouching features.
#include "core/common.h"
#include "skin_engine/mrv.h"
#include "tests/engine/doubles/recorder.h"

namespace ternavo_test {
// Declared here and not in the recorder header, which offers tests only a const view of the feeds.
std::vector<SkinFeed> &MutableSkinFeeds();
// Neither counter is cleared by ResetRecorder; tests that share a program should compare
// differences.
int g_skinMade = 0, g_skinReleased = 0;
int SkinEnginesMade() { return g_skinMade; }
int SkinEnginesReleased() { return g_skinReleased; }
}  // namespace ternavo_test

using namespace ternavo_test;

namespace {
// Fake handles: addresses only, never dereferenced.
unsigned char g_handles[4096];
int g_next = 0;
constexpr LmvVersion kSkinVersion = {3, 1, 0, 45, "Ternavo_Morvane_3.1.0.45", "03/28/2013", TERNAVO_NOTICE};
constexpr LmvVersion kDlxVersion = {1, 0, 0, 23, "Ternavo_Dermalyx_1.0.0.23", "3/15/2013", TERNAVO_NOTICE};
}  // namespace

int32_t MRV_Init(MemPool *mem, MrvConfig config, MrvEngine **out) {
    *out = reinterpret_cast<MrvEngine *>(&g_handles[(g_next++ % 4096)]);
    // Counted before the result is looked up, so an initialisation forced to fail still counts and
    // still yields a handle.
    ++g_skinMade;
    return Record("MRV_Init", {Id(mem), config, Id(*out)});
}

void MRV_Uninit(MrvEngine *engine) {
    // Releasing null is recorded but not counted, so the made and released totals can be matched
    // against real handles.
    if (engine != nullptr) ++g_skinReleased;
    Record("MRV_Uninit", {Id(engine)});
}

int32_t MRV_SetInputImage(MrvEngine *engine, MrvImage *image, MrvFaceList *faces) {
    // Rectangles and point counts are copied by value, since the caller's lists may change or go
    // away before the test inspects them. The feed is stored even when the call is forced to fail.
    SkinFeed feed{Id(engine), image->format, faces->count, {}, {}};
    for (int32_t i = 0; i < faces->count; ++i) {
        feed.rects.push_back(faces->rects[i]);
        feed.pointCounts.push_back(faces->keyPointSets[i].count);
    }
    MutableSkinFeeds().push_back(feed);
    return Record("MRV_SetInputImage", {Id(engine), image->format, faces->count});
}

int32_t MRV_SkinMaskSet(MrvEngine *engine, MrvMask *mask) { return Record("MRV_SkinMaskSet", {Id(engine), Id(mask)}); }

// A null image means the engine's stored one (the mask getters pass null).
int32_t MRV_SkinMaskDetect(MrvEngine *engine, int32_t ignored, MrvImage *image, MrvMask *out) {
    // The -1 in the format position marks a null image, and 0 stands for its address.
    if (image == nullptr) return Record("MRV_SkinMaskDetect", {Id(engine), ignored, -1, 0, Id(out)});
    // The packed pointer is preferred and the first plane is the fallback, so one argument
    // identifies the source buffer for both kinds of image.
    return Record("MRV_SkinMaskDetect", {Id(engine), ignored, image->format, Id(image->data ? image->data : image->plane[0]), Id(out)});
}

const LmvVersion *MRV_GetVersion(void) { return &kSkinVersion; }
const LmvVersion *MRV_GetDermalyxVersion(void) { return &kDlxVersion; }

int32_t MRV_SetSkinComplexionColor(MrvEngine *e, uint32_t colour) {
    return Record("MRV_SetSkinComplexionColor", {Id(e), colour});
}
int32_t MRV_SetSkinComplexionLevels(MrvEngine *e, int32_t bright, int32_t foundation) {
    return Record("MRV_SetSkinComplexionLevels", {Id(e), bright, foundation});
}

// The source type is a parameter because some of these functions take a const image. The signature
// has to match the header, or the declared function would be left undefined.
#define FEATURE_DOUBLE(name, SrcType)                                                          \
    int32_t name(MrvEngine *e, SrcType *src, MrvImage *dst, int32_t a, int32_t b) {             \
        return Record(#name, {Id(e), Id(src), Id(dst), src->format, a, b});                     \
    }
FEATURE_DOUBLE(MRV_SkinComplexion, MrvImage)
FEATURE_DOUBLE(TDB_Deblemish, MrvImage)
FEATURE_DOUBLE(TDP_DePouch, const MrvImage)
FEATURE_DOUBLE(TEB_Eye_Brightening, MrvImage)
FEATURE_DOUBLE(TTW_Teeth_Whitening, const MrvImage)
FEATURE_DOUBLE(TAS_Antishine, MrvImage)
FEATURE_DOUBLE(TSS_SkinSoften, MrvImage)

#define LEVEL_DOUBLE(name) \
    int32_t name(MrvEngine *e, int32_t v) { return Record(#name, {Id(e), v}); }
LEVEL_DOUBLE(TEB_SetLevel)
LEVEL_DOUBLE(TTW_SetLevel)
LEVEL_DOUBLE(TSS_SetLevel)
LEVEL_DOUBLE(TSS_SetMode)
