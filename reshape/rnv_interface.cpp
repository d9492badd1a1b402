// The five reshape entry points over a variant: handle life, intensity and
// the per-face driver.
#include <cstddef>

#include "reshape/rnv_internal.h"

// Creates the handle with its work buffers, stores mode and intensity, and runs each face through
// setup and region processing. A handle comes from RnvCore_Init, may be adjusted by
// RnvCore_SetIntensity, is passed to RnvCore_Transform and ends in RnvCore_UnInit. Nodes made for
// a face live in the handle's region set and are released before the next face. The asserts pin
// the structure layouts, which assume 8-byte pointers.
static_assert(sizeof(RnvImage) == 24 && offsetof(RnvImage, width) == 0 && offsetof(RnvImage, height) == 4 &&
              offsetof(RnvImage, format) == 8 && offsetof(RnvImage, pitch) == 12 && offsetof(RnvImage, data) == 16);
static_assert(sizeof(RnvFaces) == 40 && offsetof(RnvFaces, rects) == 0 && offsetof(RnvFaces, aux) == 8 &&
              offsetof(RnvFaces, count) == 16 && offsetof(RnvFaces, points) == 24 &&
              offsetof(RnvFaces, pointCount) == 32);
static_assert(sizeof(LmvPoint) == 8 && sizeof(LmvRect) == 16);

namespace {

using namespace rnv;

// Zeroed memory matters to RnvCore_Init: members not yet allocated read as null, which
// DestroyHandle tests for.
template <typename T>
T *AllocZeroed(MemPool *pool, uint64_t count = 1) {
    T *p = Mem_AllocArray<T>(pool, count);
    if (p != nullptr) Mem_Set(p, 0, static_cast<uint32_t>(sizeof(T) * count));
    return p;
}

// Also takes a half-built handle from RnvCore_Init. Contents go before their containers, and the
// pool pointer is saved first because the handle itself lives in that pool.
void DestroyHandle(RnvHandle *h) {
    MemPool *pool = h->pool;
    Mem_Free(pool, h->warp);
    Mem_Free(pool, h->shade);
    if (h->regionSet != nullptr) FreeRegionList(pool, h->regionSet);
    Mem_Free(pool, h->regionSet);
    if (h->regions != nullptr) Mem_Free(pool, h->regions->rects);
    Mem_Free(pool, h->regions);
    Mem_Free(pool, h);
}

// Copies width x height pixels between two images of one format.
void CopyWhole(const RnvImage &src, const RnvImage &dst) {
    Mem_CopyRows(dst.data, dst.pitch, src.data, src.pitch, src.width * BytesPerPixel(src.format), src.height);
}

// Faces the setup refuses before looking at pixels: a count other than 95, a
// face off the image, or a roll on a three-byte image outside mode 6.
bool AnyFaceRefused(int32_t mode, const RnvImage *img, const RnvFaces *faces) {
    // No faces means nothing to refuse, and the return also guards the division below.
    if (faces->count <= 0) return false;
    const int32_t perFace = faces->pointCount / faces->count;
    if (faces->points == nullptr || perFace != 95 || faces->rects == nullptr) return true;
    const bool turnable = mode == kModeNoseHighlight || BytesPerPixel(img->format) != 3;
    for (int32_t i = 0; i < faces->count; ++i) {
        const LmvPoint *points = faces->points + static_cast<int64_t>(i) * perFace;
        if (FaceOffImage(img, points) || (!turnable && FaceRoll(img, points) != 0)) return true;
    }
    return false;
}

}  // namespace

int32_t RnvCore_Init(const RnvVariant *, MemPool *mem, int32_t mode, RnvHandle **out) {
    if (static_cast<uint32_t>(mode) - 1u > 5u) return RNV_ERR_PARAM;  // mode - 1 > 5, unsigned
    if (out == nullptr || Mem_PoolAligned(mem) == 0) return RNV_ERR_PARAM;
    RnvHandle *h = AllocZeroed<RnvHandle>(mem);
    if (h == nullptr) return RNV_ERR_NO_MEMORY;
    h->pool = mem;
    h->warp = AllocZeroed<Warp>(mem);
    // Each allocation runs only if the one before succeeded, so a single test of the last links
    // below covers the whole chain.
    if (h->warp != nullptr) h->shade = AllocZeroed<Shade>(mem);
    if (h->shade != nullptr) h->regionSet = AllocZeroed<RegionSet>(mem);
    if (h->regionSet != nullptr) h->regions = AllocZeroed<RegionList>(mem);
    if (h->regions != nullptr) h->regions->rects = AllocZeroed<LmvRect>(mem, 3);
    if (h->regions == nullptr || h->regions->rects == nullptr) {
        DestroyHandle(h);
        return RNV_ERR_NO_MEMORY;
    }
    h->mode = mode;
    h->intensity = 50;
    *out = h;
    return RNV_OK;
}

int32_t RnvCore_SetIntensity(RnvHandle *h, int32_t level) {
    if (h == nullptr) return RNV_ERR_PARAM;
    const int32_t clamped = level < 0 ? 0 : level > 100 ? 100 : level;
    // Outside kModeNoseHighlight the 0..100 level maps to 0..60. Integer division turns level 1
    // into 0, and RnvCore_Transform then applies no effect.
    h->intensity = h->mode == kModeNoseHighlight ? clamped : clamped * 6 / 10;
    return RNV_OK;
}

int32_t RnvCore_Transform(const RnvVariant *variant, RnvHandle *h, RnvImage *img, RnvFaces *faces, RnvImage *out) {
    if (h == nullptr || img == nullptr || faces == nullptr) return RNV_ERR_PARAM;
    const bool knownFormat = img->format >= kFmt24A && img->format <= kFmt565B;
    const bool modeTakesOutput = h->mode != kMode4 && (h->mode != kModeNoseHighlight || variant->noseUsesOutput);
    // When the output is not used, because of the mode, an unknown format, a null pointer or the
    // same image object, the work is done in place on img.
    const bool separate = knownFormat && modeTakesOutput && out != nullptr && out != img;
    if (separate) {
        // CopyWhole takes size and format from the source alone, so the output must match exactly.
        if (out->width != img->width || out->height != img->height || out->format != img->format)
            return RNV_ERR_PARAM;
        // Everything the setup would refuse is refused before the first byte
        // is copied, so a refused call leaves the output as it was.
        if (!HostImageUsable(img) || !HostImageUsable(out) || !FormatAdmitted(img->format, img->width))
            return RNV_ERR_PARAM;
        if (h->intensity > 0 && AnyFaceRefused(h->mode, img, faces)) return RNV_ERR_PARAM;
        CopyWhole(*img, *out);
    }
    // This comes after the copy, so a separate output still receives the unchanged image at
    // intensity 0.
    if (h->intensity <= 0) return RNV_OK;
    RnvImage *work = separate ? out : img;
    // Guards against dividing by a zero count; with no faces the loop does not run and the call
    // succeeds.
    const int32_t perFace = faces->count > 0 ? faces->pointCount / faces->count : 0;
    for (int32_t i = 0; i < faces->count; ++i) {
        const LmvPoint *points = faces->points != nullptr ? faces->points + static_cast<int64_t>(i) * perFace : nullptr;
        RegionList *list = nullptr;
        int32_t rc = SetupFace(h, work, faces->rects != nullptr ? faces->rects + i : nullptr, points,
                               faces->points != nullptr ? perFace : 0, h->mode, h->intensity, &list);
        // Each node goes with the list entry of the same position.
        Node *node = h->regionSet->nodes;
        // Stops at the first failing region. The node chain may be shorter than the list, in which
        // case node stays null for the rest.
        for (int32_t k = 0; rc == RNV_OK && list != nullptr && k < list->count; ++k) {
            rc = ProcessRegion(h, img, separate ? out : nullptr, &list->rects[k], node);
            if (node != nullptr) node = node->next;
        }
        // A face's nodes never outlive it, whatever the outcome.
        FreeRegionList(h->pool, h->regionSet);
        if (rc != RNV_OK) return rc;
        // The next face reads img, so it must see this face's result. With several faces the input
        // image is therefore modified too; after the last face nothing reads it, and the copy is
        // skipped.
        if (separate && i + 1 < faces->count) CopyWhole(*out, *img);
    }
    return RNV_OK;
}

// The handle is invalid afterwards; the pool stays with the caller.
int32_t RnvCore_UnInit(RnvHandle *h) {
    if (h == nullptr) return RNV_ERR_PARAM;
    DestroyHandle(h);
    return RNV_OK;
}
