// One-shot road: every face segmented on its own and merged by maximum.
#include "skin_segmentation/dlx_internal.h"

namespace {

// A made output buffer belongs to the handle until release; the caller's
// record is never touched after the call.
int32_t MakeOutput(DlxHandle *h, const DlxImage *image, const DlxFaceList *faces, DlxMask *mask) {
    int32_t w, hgt;
    DLX_MadeMaskSize(image, faces, &w, &hgt);
    // The node is taken before the pixels, so a failure of either leaves the handle's list and the
    // caller's mask as they were.
    DlxMadeBuffer *node = static_cast<DlxMadeBuffer *>(Mem_Alloc(h->mem, sizeof(DlxMadeBuffer)));
    if (node == nullptr) return DLX_ERR_NOMEM;
    DlxMask made{};
    if (DLX_MaskInit(h->mem, &made, w, hgt) != 0) {
        Mem_Free(h->mem, node);
        return DLX_ERR_NOMEM;
    }
    node->data = made.data;
    node->next = h->madeBuffers;
    h->madeBuffers = node;
    *mask = made;
    return 0;
}

// Works in three pixel grids: the image, the work image (divided by scale) and the mask (divided
// by ratio). The mask is written only after the segmentation has succeeded.
int32_t OneFace(DlxHandle *h, const DlxImage *image, const DlxFaceList *list, int32_t i, DlxMask *mask) {
    MemPool *mem = h->mem;
    const LmvRect rect = list->rects[i];
    const int32_t roll = list->rolls[i];
    // A degenerate rectangle has no region to cut out.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return DLX_ERR_FACESIZE;
    int32_t n = 0;
    LmvPoint *points = nullptr;
    const LmvPointGroup *groups = list->keyPointSets;
    // Group 0 decides for the whole list: when it has no points, the points of later faces are
    // ignored too.
    if (groups != nullptr && groups[0].points != nullptr && groups[0].count > 0 && groups[i].points != nullptr &&
        groups[i].count > 0) {
        n = groups[i].count;
        // A private copy, because the points are rewritten in work pixels below.
        points = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(n));
        if (points == nullptr) return DLX_ERR_NOMEM;
        for (int32_t k = 0; k < n; ++k) points[k] = groups[i].points[k];
    }
    MemGuard<LmvPoint> pointGuard(mem, points);
    int32_t size = 0;
    int32_t rc = DLX_FaceSize(&rect, points, n, roll, &size);
    if (rc < 0) return rc;
    // Landmarks that coincide give size 0 without an error; such a face adds nothing to the mask.
    if (size <= 0) return 0;
    LmvRect box;
    float scale = 1.0f;
    DLX_RotatedFaceRoi(&rect, roll, image->width, image->height, 15, &box);
    DLX_WorkScale(&box, size, roll, 20000, &scale);
    const double ratio = static_cast<double>(image->width) / mask->width;
    // Keeps the work image no finer than the mask: image width 1280 and mask width 320 give ratio
    // 4, so a scale of 2 is raised to 4.
    if (ratio > scale) scale = static_cast<float>(ratio);
    DlxImage work{};
    rc = DLX_CropResample(mem, image, scale, &box, &work);
    if (rc != 0) return rc;
    DlxBuffer *faceMask = DLX_BufferCreate(mem, work.width, work.height, 8, 1);
    if (faceMask == nullptr) {
        DLX_ImageDataFree(mem, &work);
        return DLX_ERR_NOMEM;
    }
    DlxFaceRecord record;
    auto toWork = [scale](int32_t side, int32_t corner) {
        return DlxTrunc(static_cast<float>(static_cast<int64_t>(side) - corner) / scale);
    };
    record.rect = {toWork(rect.left, box.left), toWork(rect.top, box.top), toWork(rect.right, box.left),
                   toWork(rect.bottom, box.top)};
    // Points are rounded where the rectangle is truncated: at scale 2.5 an offset of 207 is 82.8,
    // which becomes 83 for a point and 82 for a side.
    for (int32_t k = 0; k < n; ++k) {
        points[k].x = DlxClamp(DlxTrunc(static_cast<float>(points[k].x - box.left) / scale + 0.5f), 0, work.width - 1);
        points[k].y = DlxClamp(DlxTrunc(static_cast<float>(points[k].y - box.top) / scale + 0.5f), 0, work.height - 1);
    }
    record.roll = roll;
    record.pointCount = n;
    record.points = points;
    DLX_ClampFaceRecord(&record, work.width, work.height);
    rc = DLX_SegmentFace(mem, &work, &record, faceMask);
    if (rc == 0) {
        const LmvRect maskBox = {DlxTrunc(box.left / ratio), DlxTrunc(box.top / ratio), DlxTrunc(box.right / ratio),
                                 DlxTrunc(box.bottom / ratio)};
        rc = DLX_PasteMask(faceMask, &maskBox, mask);
    }
    DLX_BufferFree(mem, &faceMask);
    DLX_ImageDataFree(mem, &work);
    return rc;
}

}  // namespace

int32_t DLX_ComputeMask(DlxHandle *h, DlxImage *image, DlxFaceList *faces, DlxMask *mask) {
    int32_t rc = DLX_CheckEntry(h, image, faces, mask);
    if (rc != 0) return rc;
    if (mask->data != nullptr) {
        rc = DLX_CheckMaskGeometry(image, mask);
        if (rc != 0) return rc;
        // DLX_PasteMask only raises values, so anything left in the caller's buffer would show
        // through.
        Mem_Set(mask->data, 0, static_cast<uint32_t>(static_cast<int64_t>(mask->pitch) * mask->height));
    } else {
        rc = MakeOutput(h, image, faces, mask);
        if (rc != 0) return rc;
    }
    DlxFaceList list;
    // DLX_PrepareFaces writes through the list's const pointers, so it gets a copy and not the
    // caller's list.
    rc = DLX_CopyFaceList(h->mem, faces, &list);
    if (rc == 0) rc = DLX_PrepareFaces(&list, image->width, image->height);
    // The list is freed after a failed copy too, so DLX_CopyFaceList has to leave it in a state
    // DLX_FreeFaceList accepts.
    if (rc != 0) {
        DLX_FreeFaceList(h->mem, &list);
        return rc;
    }
    // Every face is tried; the first failure is the result.
    int32_t first = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        const int32_t r = OneFace(h, image, &list, i, mask);
        if (r < 0 && first == 0) first = r;
    }
    DLX_FreeFaceList(h->mem, &list);
    // A negative result does not mean an empty mask: the faces that succeeded are already merged.
    return first;
}
