// Tracked road: each face segmented with its slot's history as prior, the
// output blended with up to five earlier outputs.
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "skin_segmentation/dlx_internal.h"

namespace {

// Segments each face of an image with help from earlier calls and writes a blended mask.
// DLX_ComputeMaskTracked settles who provides the mask buffer, drops stale history, pushes the
// last output into the ring, then takes the faces one by one through _DealOneFace and
// DLX_BlendMaskHistory. The handle carries the state between calls: a prior flag, histograms and a
// rectangle per slot, and one last output for the whole image. A face's index in the prepared list
// is its slot, so history follows list position. The histogram cube depends on the image format,
// so a change of cube clears the stored state.
int32_t Cube(int32_t format) { return format == DLX_FMT_BGR24 ? 16 : 32; }

// Keeps the prevOutput record but frees its pixels; the null data then makes the rest of the call
// behave as on a first one.
void ClearAllState(DlxHandle *h) {
    for (int32_t s = 0; s < DLX_MAX_SLOTS; ++s) DLX_ClearFaceState(h, s);
    DLX_ClearHistory(h);
    if (h->prevOutput != nullptr) DLX_MaskFree(h->mem, h->prevOutput);
}

// Mode of the caller's mask: fixed by the first call that passes every check.
int32_t CheckMask(DlxHandle *h, const DlxImage *image, const DlxMask *mask, int32_t *useCaller) {
    // Once the mode is set, a handle in caller-buffer mode refuses a null mask->data, while one
    // that makes its own masks ignores whatever pointer is left there from the last call.
    if (h->modeFixed) {
        *useCaller = h->callerBuffer;
        if (!h->callerBuffer) return 0;
        if (mask->data == nullptr) return DLX_ERR_NULLARG;
        return DLX_CheckMaskGeometry(image, mask);
    }
    *useCaller = mask->data != nullptr;
    return *useCaller ? DLX_CheckMaskGeometry(image, mask) : 0;
}

}  // namespace

int32_t _DealOneFace(DlxHandle *h, const DlxFaceRecord *face, int32_t slot, const DlxImage *image,
                     const DlxMask *previous, DlxMask *mask) {
    const uint32_t start = Os_TickMs();
    if (h == nullptr || face == nullptr || image == nullptr || mask == nullptr) return DLX_ERR_NULLARG;
    MemPool *mem = h->mem;
    const LmvRect &rect = face->rect;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return DLX_ERR_FACESIZE;
    int32_t size = 0;
    int32_t rc = DLX_FaceSize(&rect, nullptr, 0, face->roll, &size);
    if (rc != 0) return rc;
    LmvRect box;
    float scale = 1.0f;
    DLX_RotatedFaceRoi(&rect, face->roll, image->width, image->height, 20, &box);
    DLX_WorkScale(&box, size, face->roll, 20000, &scale);
    const float k = static_cast<float>(image->width) / static_cast<float>(mask->width);
    // Both factors are source pixels per target pixel, and taking the larger keeps the work image
    // from being finer than the mask: a 640 wide image with a 320 wide mask gives k = 2, so scale
    // is at least 2.
    if (k > scale) scale = k;
    DlxImage work{};
    rc = DLX_CropResample(mem, image, scale, &box, &work);
    if (rc != 0) return rc;
    DlxBuffer *faceMask = DLX_BufferCreate(mem, work.width, work.height, 8, 1);
    DlxBuffer *prior = nullptr;
    if (faceMask == nullptr) rc = DLX_ERR_NOMEM;
    LmvRect fm{};
    DlxFaceRecord record{};
    if (rc == 0) {
        DLX_MapRect(&rect, &fm, mask->width, mask->height, 0, 0, k);
        DLX_MapRect(&rect, &record.rect, work.width, work.height, box.left, box.top, scale);
        // Only the rectangle and the roll are carried over; the points stay null, so KeyPointModel
        // returns 0 for the tracked cleanup.
        record.roll = face->roll;
        DLX_ClampFaceRecord(&record, work.width, work.height);
        const bool havePrior = h->hasPrior[slot] && previous != nullptr && previous->data != nullptr &&
                               h->fgSum[slot] != nullptr && h->bgSum[slot] != nullptr;
        if (havePrior) {
            const DlxHistPair hist{Cube(image->format), h->fgTotal[slot], h->bgTotal[slot], h->fgSum[slot],
                                   h->bgSum[slot]};
            const float r1 = static_cast<float>(mask->width) / static_cast<float>(previous->width);
            LmvRect prevBox;
            DLX_MapRect(&box, &prevBox, previous->width, previous->height, 0, 0,
                        static_cast<float>(image->width) / static_cast<float>(previous->width));
            prior = DLX_BufferCreate(mem, work.width, work.height, 8, 1);
            if (prior == nullptr) {
                rc = DLX_ERR_NOMEM;
            } else {
                const LmvRect &last = h->lastRect[slot];
                // The prior moves by two thirds of the face centre's travel, in pixels of the
                // previous mask. With r1 = 1, rows 40 to 80 now and 34 to 70 before give centres
                // 60 and 52, and 2 * 8 / 3 = 5. lastRect must still hold the earlier rectangle
                // here; it is replaced after the segmentation.
                const int32_t dy = (2 * DlxTrunc((fm.top + fm.bottom) / (2 * r1) - (last.top + last.bottom) / 2)) / 3;
                const int32_t dx = (2 * DlxTrunc((fm.left + fm.right) / (2 * r1) - (last.left + last.right) / 2)) / 3;
                DLX_ShiftPrior(previous, &prevBox, prior, dx, dy);
                rc = DLX_SegmentFaceTracked(mem, &work, &record, prior, &hist, faceMask);
            }
        } else {
            rc = DLX_SegmentFaceTracked(mem, &work, &record, nullptr, nullptr, faceMask);
        }
    }
    if (rc == 0) {
        const int32_t p = DLX_IsMaskPlausible(faceMask, &record);
        // An implausible mask is still pasted below, but it is not kept as a prior, so the next
        // call for this slot starts from the trimap.
        h->hasPrior[slot] = p;
        h->lastRect[slot] = fm;
        if (p) {
            rc = DLX_StoreFaceState(h, &work, faceMask, slot);
        } else {
            DLX_ClearFaceState(h, slot);
        }
    }
    if (rc == 0) {
        LmvRect maskBox;
        DLX_MapRect(&box, &maskBox, mask->width, mask->height, 0, 0, k);
        rc = DLX_PasteMask(faceMask, &maskBox, mask);
        if (rc == 0) {
            std::printf("_DealOneFace time : %d \n", static_cast<int>(Os_TickMs() - start));
            std::fflush(stdout);
        }
    }
    DLX_BufferFree(mem, &prior);
    DLX_BufferFree(mem, &faceMask);
    DLX_ImageDataFree(mem, &work);
    return rc;
}

int32_t DLX_ComputeMaskTracked(DlxHandle *h, DlxImage *image, DlxFaceList *faces, DlxMask *mask) {
    int32_t rc = DLX_CheckEntry(h, image, faces, mask);
    if (rc != 0) return rc;
    if (faces->count > DLX_MAX_SLOTS) return DLX_ERR_FACECOUNT;
    int32_t useCaller = 0;
    rc = CheckMask(h, image, mask, &useCaller);
    if (rc != 0) return rc;
    h->modeFixed = 1;
    h->callerBuffer = useCaller;
    MemPool *mem = h->mem;

    // History of another format or size cannot be mixed in: start afresh.
    int32_t outW = mask->width, outH = mask->height;
    // This size follows the widest face, so in this mode a face that grows can change it and
    // thereby clear the whole history.
    if (!useCaller) DLX_MadeMaskSize(image, faces, &outW, &outH);
    if (h->prevOutput != nullptr &&
        (h->stateCube != Cube(image->format) || h->stateImageWidth != image->width ||
         h->stateImageHeight != image->height || h->stateMaskWidth != outW || h->stateMaskHeight != outH))
        ClearAllState(h);
    h->stateCube = Cube(image->format);
    h->stateImageWidth = image->width;
    h->stateImageHeight = image->height;
    h->stateMaskWidth = outW;
    h->stateMaskHeight = outH;

    if (h->prevOutput == nullptr) {
        h->prevOutput = static_cast<DlxMask *>(Mem_Alloc(mem, sizeof(DlxMask)));
        if (h->prevOutput == nullptr) return DLX_ERR_NOMEM;
        *h->prevOutput = DlxMask{};
    }
    // An earlier call that failed lost its output: the ring would fall out of
    // step with the rectangle history, so both start again.
    if (h->prevOutput->data == nullptr) DLX_ClearHistory(h);
    DlxMask previous{};
    if (h->prevOutput->data != nullptr) {
        rc = DLX_MaskInit(mem, &previous, h->prevOutput->width, h->prevOutput->height);
        if (rc != 0) return rc;
        // The sizes agree because both pitches are Mem_Align4 of the width, set by DLX_MaskInit or
        // enforced by DLX_CheckMaskGeometry. A copy is needed because it gets binarised, while the
        // ring receives the output as it was.
        std::memcpy(previous.data, h->prevOutput->data,
                    static_cast<size_t>(h->prevOutput->pitch) * static_cast<size_t>(h->prevOutput->height));
        DLX_BinariseMask(&previous, 120);
        if (DLX_PushMaskHistory(mem, h->prevOutput, h) != 0) {
            // Ring and rectangle history describe the same calls: drop both,
            // with the output that could not be kept, and start afresh.
            DLX_ClearHistory(h);
            DLX_MaskFree(mem, h->prevOutput);
            DLX_MaskFree(mem, &previous);
            return DLX_ERR_NOMEM;
        }
        // Without a caller buffer this is the block the last call returned in mask->data, so the
        // caller's old pointer ends here.
        DLX_MaskFree(mem, h->prevOutput);
    }
    if (!useCaller) {
        rc = DLX_MaskInit(mem, mask, outW, outH);
        if (rc != 0) {
            mask->data = nullptr;
            DLX_MaskFree(mem, &previous);
            return rc;
        }
        h->prevOutput->data = mask->data;
    }
    // Faces are pasted into parts of the mask, so the rest has to be zero beforehand.
    Mem_Set(mask->data, 0, static_cast<uint32_t>(static_cast<int64_t>(mask->pitch) * mask->height));
    // With a caller's buffer, prevOutput->data is still null here and is set at the very end, so
    // an early return makes the next call reset the history.
    h->prevOutput->width = mask->width;
    h->prevOutput->height = mask->height;
    h->prevOutput->pitch = mask->pitch;

    DlxFaceList list;
    // DLX_PrepareFaces gets a writable list, so it works on a private copy and the caller's faces
    // stay as they are.
    rc = DLX_CopyFaceList(mem, faces, &list);
    if (rc == 0) rc = DLX_PrepareFaces(&list, image->width, image->height);
    if (rc != 0) {
        DLX_FreeFaceList(mem, &list);
        DLX_MaskFree(mem, &previous);
        return rc;
    }
    // Slots of faces that are gone must not lend their mask to a newcomer.
    for (int32_t s = list.count; s < DLX_MAX_SLOTS; ++s) DLX_ClearFaceState(h, s);
    const DlxMask *prevArg = previous.data != nullptr ? &previous : nullptr;
    // Mask pixels per image pixel, the inverse of k in _DealOneFace.
    const double k = static_cast<double>(mask->width) / image->width;
    int32_t first = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        DlxFaceRecord record{list.rects[i], list.rolls[i], 0, nullptr};
        if (list.keyPointSets != nullptr) {
            record.pointCount = list.keyPointSets[i].count;
            record.points = list.keyPointSets[i].points;
        }
        int32_t r = _DealOneFace(h, &record, i, image, prevArg, mask);
        if (r == 0) {
            const LmvRect scaled = {DlxTrunc(record.rect.left * k), DlxTrunc(record.rect.top * k),
                                    DlxTrunc(record.rect.right * k), DlxTrunc(record.rect.bottom * k)};
            r = DLX_BlendMaskHistory(h, mask, &scaled);
        } else {
            DLX_ClearFaceState(h, i);
        }
        // The first error is kept and returned, but the remaining faces are still processed.
        if (r < 0 && first == 0) first = r;
        DLX_PushRectHistory(h, &record.rect, i, static_cast<float>(k), i == 0);
    }
    // A call in which a face failed left that face blank: kept as the previous
    // output it would dilute the next images' masks through the ring, so it is
    // dropped and the history starts again with the next call.
    if (useCaller && first == 0) {
        // The caller may reuse its buffer after the return, so the handle keeps pixels of its own
        // for the next call.
        DlxMask copy{};
        if (DLX_MaskInit(mem, &copy, mask->width, mask->height) != 0) {
            first = DLX_ERR_NOMEM;
        } else {
            std::memcpy(copy.data, mask->data, static_cast<size_t>(mask->pitch) * static_cast<size_t>(mask->height));
            h->prevOutput->data = copy.data;
        }
    }
    DLX_FreeFaceList(mem, &list);
    DLX_MaskFree(mem, &previous);
    return first;
}
