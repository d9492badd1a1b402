// Doubles of the reshape exports as the engine library links them.
#include "core/common.h"
#include "reshape/renuvo.h"
#include "tests/engine/doubles/recorder.h"

using namespace ternavo_test;

namespace {
unsigned char g_handles[256];
int g_next = 0;
constexpr LmvVersion kVersion = {1, 2, 0, 5, "1.2.0.5", "02/06/2013", TERNAVO_NOTICE};
}  // namespace

void RNV_GetVersion(LmvVersion *out) {
    if (out != nullptr) *out = kVersion;
}
// The handle address is not recorded. The later doubles note only whether a handle was given, so
// expected arguments do not depend on addresses.
int32_t RNV_Init(MemPool *mem, int32_t mode, RnvHandle **out) {
    *out = reinterpret_cast<RnvHandle *>(&g_handles[(g_next++ % 256)]);
    return Record("RNV_Init", {Id(mem), mode});
}
int32_t RNV_SetIntensity(RnvHandle *h, int32_t level) { return Record("RNV_SetIntensity", {h != nullptr, level}); }
int32_t RNV_Transform(RnvHandle *h, RnvImage *img, RnvFaces *faces, RnvImage *out) {
    // Comparing out with img records whether the transform was asked to work in place. The first
    // rectangle is read whatever the count, so rects must not be null.
    return Record("RNV_Transform", {h != nullptr, img->format, img->pitch, faces->count, faces->pointCount,
                                    out == img, faces->rects->left});
}
int32_t RNV_UnInit(RnvHandle *h) { return Record("RNV_UnInit", {h != nullptr}); }
