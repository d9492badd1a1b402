// Per-face drivers: trimap, graph cut and cleanup of one work image.
#include "core/convert.h"
#include "skin_segmentation/dlx_internal.h"

namespace {

// Runs the chain of steps that turns one work image and one face into an 8-bit mask.
// DLX_SegmentFace handles a single image: trimap, graph cut, cleanup, hole filling, closing.
// DLX_SegmentFaceTracked can also take an earlier mask with its histograms; when both are given,
// that mask replaces the trimap as the seed of the cut, and the trimap only supplies the current
// histograms. Later stages run only while no error is set, and the scratch buffers are freed at
// the end on success and failure alike.
int32_t KeyPointModel(const DlxFaceRecord *face) {
    if (face->points == nullptr) return 0;
    return face->pointCount == 16 ? 1 : (face->pointCount == 95 ? 2 : 0);
}

void Clear(DlxBuffer *b) { Mem_Set(b->data, 0, static_cast<uint32_t>(b->size)); }

int32_t FillHolesOf(MemPool *mem, DlxBuffer *mask, DlxBuffer *wide) {
    // The hole filler gets a 32-bit copy, and the mask is written back only on success, so a
    // failure leaves it as it was.
    DLX_BufferWiden(mask, wide);
    const int32_t rc = DLX_FillHoles(mem, wide, 0);
    if (rc == 0) DLX_BufferNarrow(wide, mask);
    return rc;
}

}  // namespace

void DLX_BandBox(int32_t roll, int32_t width, int32_t height, const LmvRect *face, LmvRect *box) {
    // Near 0 or 180 degrees the band runs the full height within the face's columns, otherwise the
    // full width within its rows. Roll 135 gives a sideways band, 136 to 224 an upright one, 225 a
    // sideways one again.
    if (roll < 45 || roll >= 316 || (roll >= 136 && roll <= 224))
        *box = LmvRect{face->left, 0, face->right, height};
    else
        *box = LmvRect{0, face->top, width, face->bottom};
}

int32_t DLX_SegmentFace(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxBuffer *out) {
    if (work == nullptr || face == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    Clear(out);
    DlxBuffer *wide = DLX_BufferCreate(mem, out->width, out->height, 32, 1);
    if (wide == nullptr) return DLX_ERR_NOMEM;
    int32_t rc;
    if (work->format == DLX_FMT_BGR24) {
        // The trimap's colour gates work in Y, Cb, Cr; the cut sees B, G, R.
        DlxImage ycc;
        rc = DLX_ImageInit(mem, &ycc, DLX_FMT_YUV24, work->width, work->height);
        if (rc == 0) {
            MrvCvt_BgrToYuv24(work->plane[0], work->pitch[0], ycc.plane[0], ycc.pitch[0], work->width, work->height);
            rc = DLX_BuildTrimap(mem, &ycc, face, out);
        }
        DLX_ImageDataFree(mem, &ycc);
    } else {
        rc = DLX_BuildTrimap(mem, work, face, out);
    }
    // Positive codes count as success in this function: the chain goes on and the final result
    // becomes 0.
    if (rc >= 0) {
        LmvRect band;
        DLX_BandBox(face->roll, work->width, work->height, &face->rect, &band);
        // out is both the trimap that is read and the mask that is written, and the band is passed
        // as the ints that start at left.
        rc = DLX_GraphCut(mem, work, out, &band.left, out);
    }
    if (rc >= 0) rc = DLX_CleanMask(mem, out, &face->rect, 1, KeyPointModel(face), face->points, face->pointCount);
    if (rc >= 0) rc = FillHolesOf(mem, out, wide);
    if (rc >= 0) rc = DLX_CloseMask(mem, out, 1);
    DLX_BufferFree(mem, &wide);
    return rc < 0 ? rc : 0;
}

int32_t DLX_TrackedTrimap(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxHistPair *hist,
                          DlxBuffer **trimap) {
    if (work == nullptr || face == nullptr || hist == nullptr || trimap == nullptr) return DLX_ERR_NULLARG;
    DlxBuffer *t = DLX_BufferCreate(mem, work->width, work->height, 8, 1);
    if (t == nullptr) return DLX_ERR_NOMEM;
    int32_t rc = DLX_BuildTrimap(mem, work, face, t);
    if (rc != 0) {
        DLX_BufferFree(mem, &t);
        return rc;
    }
    const int32_t x0 = DlxClamp(face->rect.left, 0, t->width), x1 = DlxClamp(face->rect.right, 0, t->width);
    const int32_t y0 = DlxClamp(face->rect.top, 0, t->height), y1 = DlxClamp(face->rect.bottom, 0, t->height);
    // No pixel inside the face rectangle may stay fixed as background, so each label below 255
    // becomes undecided before the histograms are counted. Labels outside the rectangle stay.
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (t->rows[y][x] < 255) t->rows[y][x] = DLX_TRI_UNDECIDED;
    *trimap = t;
    // The trimap has been handed over by now, so the caller must free it even if this step fails.
    return DLX_HistPairBuild(mem, work, t, 255, 0, hist);
}

int32_t DLX_SegmentFaceTracked(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxBuffer *prior,
                               const DlxHistPair *priorHist, DlxBuffer *out) {
    if (work == nullptr || face == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    if (face->pointCount > 0 && face->points == nullptr) return DLX_ERR_BADARG;
    Clear(out);
    DlxBuffer *wide = DLX_BufferCreate(mem, out->width, out->height, 32, 1);
    if (wide == nullptr) return DLX_ERR_NOMEM;
    DlxBuffer *trimap = nullptr;
    DlxHistPair current{work->format == DLX_FMT_BGR24 ? 16 : 32, 0, 0, nullptr, nullptr};
    int32_t rc = DLX_TrackedTrimap(mem, work, face, &current, &trimap);
    if (rc == 0 && (current.fgBins == nullptr || current.bgBins == nullptr)) rc = DLX_ERR_BADARG;
    if (rc == 0) {
        if (prior != nullptr && priorHist != nullptr) {
            if (priorHist->binsPerAxis != current.binsPerAxis || priorHist->fgBins == nullptr ||
                priorHist->bgBins == nullptr) {
                rc = DLX_ERR_BADARG;
            } else {
                rc = DLX_MarkUncertainBand(mem, prior);
            }
            if (rc == 0) {
                const int64_t n = static_cast<int64_t>(current.binsPerAxis) * current.binsPerAxis * current.binsPerAxis;
                // Current skin counts double: 5 pixels now and 4 before give a bin of 14, and the
                // total is scaled the same way. Background comes from the prior alone. The sums go
                // into current.fgBins, so the prior's arrays stay unchanged and combined merely
                // borrows its pointers.
                for (int64_t i = 0; i < n; ++i) current.fgBins[i] = 2 * current.fgBins[i] + priorHist->fgBins[i];
                const DlxHistPair combined{current.binsPerAxis, 2 * current.fgTotal + priorHist->fgTotal,
                                           priorHist->bgTotal, current.fgBins, priorHist->bgBins};
                rc = DLX_GraphCutTracked(mem, work, prior, &combined, out);
            }
        } else {
            rc = DLX_MarkUncertainBand(mem, trimap);
            if (rc == 0) rc = DLX_GraphCutTracked(mem, work, trimap, &current, out);
        }
    }
    if (rc == 0) rc = DLX_CleanMask(mem, out, &face->rect, 2, KeyPointModel(face), face->points, face->pointCount);
    if (rc == 0) rc = FillHolesOf(mem, out, wide);
    DLX_HistPairFree(mem, &current);
    DLX_BufferFree(mem, &trimap);
    DLX_BufferFree(mem, &wide);
    return rc;
}
