// Bridge to the skin segmentation: the engine's image, faces and mask turned
// into the module's records, one-shot or tracked.
#include "memory/mem.h"
#include "core/convert.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

namespace {

// Copies of the faces handed to the module, freed on every path.
struct FaceCopies {
    // This and count come first so that `{mem, count}` fills them, while the three pointers keep
    // their null defaults, which the destructor relies on after an early return.
    MemPool *mem;
    int32_t count;
    LmvRect *rects = nullptr;
    int32_t *rolls = nullptr;
    LmvPointGroup *groups = nullptr;
    ~FaceCopies() {
        // The groups array is null when no key points were given or its allocation failed, and the
        // loop would then read through a null pointer.
        if (groups != nullptr)
            for (int32_t i = 0; i < count; ++i) Mem_Free(mem, groups[i].points);
        // The array goes after the point lists, because their addresses are stored in it.
        Mem_Free(mem, groups);
        Mem_Free(mem, rolls);
        Mem_Free(mem, rects);
    }
};

struct Reduced {
    MemPool *mem;
    // Both start zeroed because the destructor passes them to MrvImg_Free even on the YUYV path,
    // which allocates neither.
    MrvImage yuv{}, bgr{};
    ~Reduced() {
        MrvImg_Free(mem, &bgr);
        MrvImg_Free(mem, &yuv);
    }
};

// Copying lets the caller's arrays stay unchanged when MrvSkin_DetectByDermalyx later divides the
// coordinates in place. Null rolls or keyPoints leave the matching member null, and the module
// gets that null. A failed allocation returns at once with a partial set, which the destructor of
// f cleans up.
int32_t CopyFaces(FaceCopies &f, const LmvRect *rects, const int32_t *rolls, const MrvKeyPtSet *keyPoints) {
    const uint64_t n = static_cast<uint64_t>(f.count);
    f.rects = Mem_AllocArray<LmvRect>(f.mem, n);
    if (f.rects == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_Set(f.rects, 0, static_cast<uint32_t>(n * sizeof(LmvRect)));
    Mem_Copy(f.rects, rects, static_cast<uint32_t>(n * sizeof(LmvRect)));
    if (rolls != nullptr) {
        f.rolls = Mem_AllocArray<int32_t>(f.mem, n);
        if (f.rolls == nullptr) return LMV_ERR_NO_MEMORY;
        Mem_Copy(f.rolls, rolls, static_cast<uint32_t>(n * sizeof(int32_t)));
    }
    if (keyPoints != nullptr) {
        f.groups = Mem_AllocArray<LmvPointGroup>(f.mem, n);
        if (f.groups == nullptr) return LMV_ERR_NO_MEMORY;
        // Zeroing makes each points pointer null before the loop, so the destructor can walk all
        // count entries even if an allocation fails halfway.
        Mem_Set(f.groups, 0, static_cast<uint32_t>(n * sizeof(LmvPointGroup)));
        for (int32_t i = 0; i < f.count; ++i) {
            const int32_t c = keyPoints[i].count;
            f.groups[i].count = c;
            if (c <= 0) continue;
            f.groups[i].points = Mem_AllocArray<LmvPoint>(f.mem, static_cast<uint64_t>(c));
            if (f.groups[i].points == nullptr) return LMV_ERR_NO_MEMORY;
            Mem_Copy(f.groups[i].points, keyPoints[i].pt, static_cast<uint32_t>(c * sizeof(LmvPoint)));
        }
    }
    return 0;
}

// The module works at most on the mask's size except for YUYV, which it
// takes at full size.
int32_t ReducedBgr(Reduced &red, MrvImage *image, const MrvPlane *mask, int32_t sX, int32_t sY) {
    const int32_t w = mask->width, h = mask->height;
    if (MrvImg_Alloc(red.mem, &red.yuv, MRV_FMT_YUV24, w, h) != 0) return LMV_ERR_NO_MEMORY;
    // Packed kernels skip an odd last column: cleared, it reads as black.
    for (int32_t y = 0; y < h; ++y)
        Mem_Set(red.yuv.data + static_cast<ptrdiff_t>(red.yuv.pitch[0]) * y, 0, static_cast<uint32_t>(3 * w));
    MrvImg_Downscale(image, &red.yuv, sX, sY);
    if (MrvImg_Alloc(red.mem, &red.bgr, MRV_FMT_BGR24, w, h) != 0) return LMV_ERR_NO_MEMORY;
    return MrvCvt_ConvertImage(&red.yuv, &red.bgr);
}

}  // namespace

// Face coordinates arrive in full-image pixels, and the mask's size sets the size of the reduced
// image. The mask's rect is set only on success; after an error it keeps its former value.
int32_t MrvSkin_DetectByDermalyx(MemPool *mem, DlxHandle *dlx, MrvImage *image, const LmvRect *rects, int32_t count,
                                 const int32_t *rolls, const MrvKeyPtSet *keyPoints, int32_t scaleX, int32_t scaleY,
                                 MrvPlane *mask) {
    // Normalising works on a copy of the record, so the caller's own record keeps its fields.
    MrvImage img = *image;
    int32_t r = MrvImg_Normalize(&img);
    if (r != 0) return r;
    FaceCopies faces{mem, count};
    r = CopyFaces(faces, rects, rolls, keyPoints);
    if (r != 0) return r;

    // Declared at function level because dimg.plane[0] may point into red.bgr, which has to live
    // until the module call returns.
    Reduced red{mem};
    DlxImage dimg{};
    if (img.format == MRV_FMT_YUYV) {
        dimg.format = DLX_FMT_YUYV;
        dimg.width = img.width;
        dimg.height = img.height;
        dimg.plane[0] = img.data;
        dimg.pitch[0] = img.pitch[0];
    } else {
        r = ReducedBgr(red, &img, mask, scaleX, scaleY);
        if (r != 0) return r;
        dimg.format = DLX_FMT_BGR24;
        dimg.width = red.bgr.width;
        dimg.height = red.bgr.height;
        dimg.plane[0] = red.bgr.data;
        dimg.pitch[0] = red.bgr.pitch[0];
        for (int32_t i = 0; i < count; ++i) {
            // Integer division drops the fraction: with scaleX 4, edges 100 and 203 become 25 and
            // 50. Only this branch scales, since YUYV goes in at full size with unscaled faces.
            faces.rects[i].left /= scaleX;
            faces.rects[i].right /= scaleX;
            faces.rects[i].top /= scaleY;
            faces.rects[i].bottom /= scaleY;
            if (faces.groups == nullptr) continue;
            for (int32_t k = 0; k < faces.groups[i].count; ++k) {
                faces.groups[i].points[k].x /= scaleX;
                faces.groups[i].points[k].y /= scaleY;
            }
        }
    }
    DlxFaceList list{};
    list.rects = faces.rects;
    list.rolls = faces.rolls;
    list.keyPointSets = faces.groups;
    list.count = count;
    DlxMask dmask{};
    // The record points at the caller's own mask buffer, so nothing is copied back afterwards.
    dmask.data = mask->data;
    dmask.pitch = mask->pitch;
    dmask.width = mask->width;
    dmask.height = mask->height;

    if (dlx != nullptr) {
        r = DLX_ComputeMaskTracked(dlx, &dimg, &list, &dmask);
    } else {
        // Without a handle, a temporary one serves this single call. It starts null because
        // DLX_Release is reached even when DLX_Create fails.
        DlxHandle *temp = nullptr;
        r = DLX_Create(mem, &temp);
        if (r == 0) r = DLX_ComputeMask(temp, &dimg, &list, &dmask);
        DLX_Release(temp);
    }
    if (r == 0) {
        mask->rect[0] = 0;
        mask->rect[1] = 0;
        mask->rect[2] = mask->width;
        mask->rect[3] = mask->height;
    }
    return r;
}
