// Per-face history of the tracked road: plausibility, colour sums, the prior
// shift, the ring of earlier outputs with its weights, and the blend.
#include <algorithm>
#include <cstring>

#include "skin_segmentation/dlx_internal.h"

namespace {

// Keeps what earlier frames left behind for each face and uses it to judge and steady the current
// mask. DlxHandle holds two stores of at most DLX_HISTORY entries, oldest at index 0: colour
// histograms per slot with running sums, and past output masks with their face rectangles.
// DLX_BlendMaskHistory lets DLX_HistoryWeights pick the past masks that still line up, adds them
// to the current one through DLX_AccumulateMask and scales the result with DLX_NormaliseMask.
// Entry i of the rectangles is read against entry i of the masks, so the two have to be pushed in
// step.
int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Has to agree with the cube side put into the histogram pair by DLX_StoreFaceState: side 16 gives
// 4096 bins, side 32 gives 32768.
int64_t CubeBins(int32_t format) { return format == DLX_FMT_BGR24 ? 16 * 16 * 16 : 32 * 32 * 32; }

}  // namespace

// With no mask or no face there is nothing to judge, so null input passes as plausible.
int32_t DLX_IsMaskPlausible(const DlxBuffer *mask, const DlxFaceRecord *face) {
    if (mask == nullptr || face == nullptr) return 1;
    const int32_t L = face->rect.left, T = face->rect.top, R = face->rect.right, B = face->rect.bottom;
    const int64_t area = static_cast<int64_t>(R - L) * (B - T);
    int64_t total = 0, inside = 0, top = 0, bottom = 0, left = 0, right = 0;
    for (int32_t y = 0; y < mask->height; ++y) {
        const uint8_t *row = mask->rows[y];
        for (int32_t x = 0; x < mask->width; ++x) {
            if (row[x] != 255) continue;
            ++total;
            // Both tests are strict, so a pixel exactly on a rectangle line or diagonally off a
            // corner adds to total but to no region.
            const bool inX = L < x && x < R, inY = T < y && y < B;
            if (inX && inY) ++inside;
            else if (inX && y < T) ++top;
            else if (inX && y > B) ++bottom;
            else if (inY && x < L) ++left;
            else if (inY && x > R) ++right;
        }
    }
    const int64_t most = DlxTrunc(static_cast<double>(mask->width) * mask->height * 0.95);
    // For a 100 x 100 face this asks for at least 1000 set pixels, 625 of them inside, and no more
    // than 95% of the buffer filled.
    if (total < area / 10 || total > most || inside < area / 16) return 0;
    const int32_t roll = face->roll;
    int64_t sides;
    // Three sides count against the face, and roll picks the one left out: bottom near 0, right
    // near 90, top near 180, left near 270. With 900 pixels inside and 950 on the counted sides
    // the mask fails; a tie passes.
    if (roll <= 45 || roll > 315) sides = left + right + top;
    else if (roll <= 135) sides = bottom + left + top;
    else if (roll <= 224) sides = bottom + right + left;
    else sides = bottom + right + top;
    return inside >= sides ? 1 : 0;
}

// Pointers and counts are reset along with the frees, so the next DLX_StoreFaceState finds null
// sums and starts the slot afresh.
void DLX_ClearFaceState(DlxHandle *h, int32_t slot) {
    if (h == nullptr || slot < 0 || slot >= DLX_MAX_SLOTS) return;
    for (int32_t e = 0; e < DLX_HISTORY; ++e) {
        Mem_Free(h->mem, h->fgHist[e][slot]);
        Mem_Free(h->mem, h->bgHist[e][slot]);
        h->fgHist[e][slot] = h->bgHist[e][slot] = nullptr;
        h->fgTotalHist[e][slot] = h->bgTotalHist[e][slot] = 0;
    }
    Mem_Free(h->mem, h->fgSum[slot]);
    Mem_Free(h->mem, h->bgSum[slot]);
    h->fgSum[slot] = h->bgSum[slot] = nullptr;
    h->fgTotal[slot] = h->bgTotal[slot] = 0;
    h->histCount[slot] = 0;
    h->hasPrior[slot] = 0;
}

// Keeps each sum equal to the bin-by-bin total of the slot's stored entries, so readers need not
// add the ring up. Sums and entries are walked with the bin count of the current format, so a slot
// must keep one cube size until it is cleared.
int32_t DLX_StoreFaceState(DlxHandle *h, const DlxImage *work, const DlxBuffer *mask, int32_t slot) {
    if (h == nullptr || work == nullptr || mask == nullptr || slot < 0 || slot >= DLX_MAX_SLOTS)
        return DLX_ERR_NULLARG;
    const int32_t f = work->format;
    if (f != DLX_FMT_BGR24 && f != DLX_FMT_YUV24 && f != DLX_FMT_YUYV) return DLX_ERR_FORMAT;
    MemPool *mem = h->mem;
    DlxHistPair pair{f == DLX_FMT_BGR24 ? 16 : 32, 0, 0, nullptr, nullptr};
    const int32_t rc = DLX_HistPairBuild(mem, work, mask, 255, 0, &pair);
    // The slot has not been touched yet, so a failed build leaves its history as it was.
    if (rc != 0) return rc;
    const int64_t bins = CubeBins(f);
    const uint32_t bytes = static_cast<uint32_t>(bins * 4);
    const int32_t n = h->histCount[slot];
    if (n < DLX_HISTORY) {
        if (h->fgSum[slot] != nullptr && h->bgSum[slot] != nullptr) {
            for (int64_t i = 0; i < bins; ++i) {
                h->fgSum[slot][i] += pair.fgBins[i];
                h->bgSum[slot][i] += pair.bgBins[i];
            }
            h->fgTotal[slot] += pair.fgTotal;
            h->bgTotal[slot] += pair.bgTotal;
        } else {
            // The sums get arrays of their own because the pair's arrays go into the ring and are
            // freed when that entry is dropped, while the sums live on.
            uint32_t *fg = Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(bins));
            uint32_t *bg = Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(bins));
            if (fg == nullptr || bg == nullptr) {
                // Neither the pair nor a half-made slot may stay behind.
                Mem_Free(mem, fg);
                Mem_Free(mem, bg);
                DLX_HistPairFree(mem, &pair);
                DLX_ClearFaceState(h, slot);
                return DLX_ERR_NOMEM;
            }
            std::memcpy(fg, pair.fgBins, bytes);
            std::memcpy(bg, pair.bgBins, bytes);
            h->fgSum[slot] = fg;
            h->bgSum[slot] = bg;
            h->fgTotal[slot] = pair.fgTotal;
            h->bgTotal[slot] = pair.bgTotal;
        }
        // Ownership of the pair's arrays moves to the ring here, which is why the success path
        // does not free the pair.
        h->fgHist[n][slot] = pair.fgBins;
        h->bgHist[n][slot] = pair.bgBins;
        h->fgTotalHist[n][slot] = pair.fgTotal;
        h->bgTotalHist[n][slot] = pair.bgTotal;
        h->histCount[slot] = n + 1;
        return 0;
    }
    for (int64_t i = 0; i < bins; ++i) {
        // Adds the newest entry and takes out the oldest in one step: a bin sum of 50 with 3
        // arriving and 10 leaving becomes 43. The oldest arrays must stay allocated until this
        // loop is done.
        h->fgSum[slot][i] += pair.fgBins[i] - h->fgHist[0][slot][i];
        h->bgSum[slot][i] += pair.bgBins[i] - h->bgHist[0][slot][i];
    }
    h->fgTotal[slot] += pair.fgTotal - h->fgTotalHist[0][slot];
    h->bgTotal[slot] += pair.bgTotal - h->bgTotalHist[0][slot];
    Mem_Free(mem, h->fgHist[0][slot]);
    Mem_Free(mem, h->bgHist[0][slot]);
    for (int32_t e = 0; e + 1 < DLX_HISTORY; ++e) {
        h->fgHist[e][slot] = h->fgHist[e + 1][slot];
        h->bgHist[e][slot] = h->bgHist[e + 1][slot];
        h->fgTotalHist[e][slot] = h->fgTotalHist[e + 1][slot];
        h->bgTotalHist[e][slot] = h->bgTotalHist[e + 1][slot];
    }
    h->fgHist[4][slot] = pair.fgBins;
    h->bgHist[4][slot] = pair.bgBins;
    h->fgTotalHist[4][slot] = pair.fgTotal;
    h->bgTotalHist[4][slot] = pair.bgTotal;
    return 0;
}

// Fills out by nearest-neighbour sampling of the previous mask inside box, moved by dx and dy. A
// positive dx reads further left, so the content moves right.
int32_t DLX_ShiftPrior(const DlxMask *previous, const LmvRect *box, DlxBuffer *out, int32_t dx, int32_t dy) {
    if (previous == nullptr || previous->data == nullptr || box == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    const float ratio = static_cast<float>(box->right - box->left) / static_cast<float>(out->width);
    // Step in 16.16 fixed point. A box 200 wide read into 100 columns gives ratio 2 and step
    // 131072, so column 3 reads offset 6; limit is then 20. The width ratio also serves the rows.
    const int64_t step = DlxTrunc(ratio * 65536.0f);
    const int32_t limit = DlxTrunc(ratio * 10.0f);
    // Capped from above only, as the shift was tuned.
    if (dx > limit) dx = limit;
    if (dy > limit) dy = limit;
    for (int32_t r = 0; r < out->height; ++r) {
        const int64_t sy = ((r * step) >> 16) - dy + box->top;
        // Positions outside the previous mask repeat its nearest edge row or column, so no shift
        // can read out of bounds.
        const int32_t py = DlxClamp(static_cast<int32_t>(DlxClamp64(sy)), 0, previous->height - 1);
        const uint8_t *src = previous->data + static_cast<int64_t>(py) * previous->pitch;
        uint8_t *o = out->rows[r];
        for (int32_t c = 0; c < out->width; ++c) {
            const int64_t sx = ((c * step) >> 16) - dx + box->left;
            o[c] = src[DlxClamp(static_cast<int32_t>(DlxClamp64(sx)), 0, previous->width - 1)];
        }
    }
    return 0;
}

// The ring owns a deep copy, made before any entry moves, so a failed allocation leaves the
// history unchanged. DLX_ClearHistory frees the copies through h->mem, so mem has to be that same
// pool.
int32_t DLX_PushMaskHistory(MemPool *mem, const DlxMask *src, DlxHandle *h) {
    if (src == nullptr || h == nullptr || src->data == nullptr) return DLX_ERR_NULLARG;
    DlxMask *copy = static_cast<DlxMask *>(Mem_Alloc(mem, sizeof(DlxMask)));
    if (copy == nullptr) return DLX_ERR_NOMEM;
    if (DLX_MaskInit(mem, copy, src->width, src->height) != 0) {
        Mem_Free(mem, copy);
        return DLX_ERR_NOMEM;
    }
    std::memcpy(copy->data, src->data, static_cast<size_t>(src->pitch) * static_cast<size_t>(src->height));
    if (h->maskRingCount < DLX_HISTORY) {
        h->maskRing[h->maskRingCount++] = copy;
        return 0;
    }
    DLX_MaskFree(mem, h->maskRing[0]);
    Mem_Free(mem, h->maskRing[0]);
    for (int32_t e = 0; e + 1 < DLX_HISTORY; ++e) h->maskRing[e] = h->maskRing[e + 1];
    h->maskRing[DLX_HISTORY - 1] = copy;
    return 0;
}

void DLX_PushRectHistory(DlxHandle *h, const LmvRect *rect, int32_t face, float k, int32_t first) {
    if (h == nullptr || rect == nullptr || face < 0 || face >= DLX_MAX_SLOTS) return;
    const LmvRect scaled = {DlxTrunc(rect->left * k), DlxTrunc(rect->top * k), DlxTrunc(rect->right * k),
                            DlxTrunc(rect->bottom * k)};
    const int32_t c = h->rectHistoryCount;
    if (c < DLX_HISTORY) {
        h->rectHistory[c][face] = scaled;
        h->rectHistorySet[c][face] = 1;
        // Only a call with first set advances the count shared by all faces. At count 2, face 1
        // pushed without it and then face 0 with it both land in row 2, and the count becomes 3.
        if (first) h->rectHistoryCount = c + 1;
        return;
    }
    // Once the count is full, each push shifts the column of its own face only.
    for (int32_t e = 0; e + 1 < DLX_HISTORY; ++e) {
        h->rectHistory[e][face] = h->rectHistory[e + 1][face];
        h->rectHistorySet[e][face] = h->rectHistorySet[e + 1][face];
    }
    h->rectHistory[DLX_HISTORY - 1][face] = scaled;
    h->rectHistorySet[DLX_HISTORY - 1][face] = 1;
}

void DLX_ClearHistory(DlxHandle *h) {
    for (int32_t e = 0; e < h->maskRingCount; ++e) {
        DLX_MaskFree(h->mem, h->maskRing[e]);
        Mem_Free(h->mem, h->maskRing[e]);
        h->maskRing[e] = nullptr;
    }
    h->maskRingCount = 0;
    std::memset(h->rectHistory, 0, sizeof h->rectHistory);
    std::memset(h->rectHistorySet, 0, sizeof h->rectHistorySet);
    h->rectHistoryCount = 0;
}

// Rates each past mask by how far the centre of face 0 has moved since. weights needs room for
// maskRingCount + 1 values, the last being the current mask's own weight.
void DLX_HistoryWeights(const DlxHandle *h, const LmvRect *faceRect, int32_t maskWidth, uint32_t *weights) {
    const int32_t n = h->maskRingCount;
    const int64_t cw = static_cast<int64_t>(faceRect->right) - faceRect->left;
    const int64_t t20 = cw / 20, t10 = cw / 10;
    const int64_t cx = (static_cast<int64_t>(faceRect->left) + faceRect->right) / 2;
    const int64_t cy = (static_cast<int64_t>(faceRect->top) + faceRect->bottom) / 2;
    weights[n] = 2;
    for (int32_t i = 0; i < n; ++i) {
        weights[i] = 0;
        if (!h->rectHistorySet[i][0] || h->maskRing[i] == nullptr || h->maskRing[i]->width < 1) continue;
        // Past masks may have another size, so their rectangles are brought to the current mask's
        // scale before centres are compared.
        const double k = static_cast<double>(maskWidth) / h->maskRing[i]->width;
        const LmvRect &r = h->rectHistory[i][0];
        const int64_t l = DlxTrunc(r.left * k), t = DlxTrunc(r.top * k);
        const int64_t rr = DlxTrunc(r.right * k), b = DlxTrunc(r.bottom * k);
        const int64_t dx = Abs64((l + rr) / 2 - cx), dy = Abs64((t + b) / 2 - cy);
        // Both axes are measured against the face width. At width 200 the limits are 10 and 20: a
        // centre moved by 8 weighs 2, by 15 weighs 1, by 25 nothing.
        if (dx <= t20 && dy <= t20) weights[i] = 2;
        else if (dx <= t10 && dy <= t10) weights[i] = 1;
    }
}

void DLX_AccumulateMask(uint32_t *acc, int32_t accWidth, int32_t accHeight, const DlxMask *src,
                        const LmvRect *region, uint32_t weight) {
    if (acc == nullptr || src == nullptr || src->data == nullptr || region == nullptr) return;
    if (src->width < 1 || src->height < 1 || accWidth / src->width != accHeight / src->height) return;
    // A source 120 high under an output 240 high gives step 32768, so output column 101 reads
    // source column 50. One step serves both axes, hence the matching size ratios required above.
    // The region is not clipped here and must already lie inside acc.
    const int64_t step = (static_cast<int64_t>(src->height) << 16) / accHeight;
    for (int32_t y = region->top; y < region->bottom; ++y) {
        // Source positions clamped: a ring entry may be smaller than the output.
        const int32_t sy = DlxMin(static_cast<int32_t>((y * step) >> 16), src->height - 1);
        const uint8_t *s = src->data + static_cast<int64_t>(sy) * src->pitch;
        uint32_t *a = acc + static_cast<int64_t>(y) * accWidth;
        for (int32_t x = region->left; x < region->right; ++x) {
            const int32_t sx = DlxMin(static_cast<int32_t>((x * step) >> 16), src->width - 1);
            a[x] += weight * s[sx];
        }
    }
}

void DLX_NormaliseMask(const uint32_t *acc, DlxMask *mask, uint32_t sum) {
    if (acc == nullptr || mask == nullptr || mask->data == nullptr || sum == 0) return;
    // The reciprocal is rounded down, so results can fall just short: with sum 3, a total of 510
    // gives 169 rather than 170.
    const uint64_t q = 65536u / sum;
    for (int32_t y = 0; y < mask->height; ++y) {
        uint8_t *m = mask->data + static_cast<int64_t>(y) * mask->pitch;
        const uint32_t *a = acc + static_cast<int64_t>(y) * mask->width;
        // Cells with a zero total keep their old value. This preserves the mask outside the
        // blended region; inside it, a zero total means the current mask was zero already.
        for (int32_t x = 0; x < mask->width; ++x)
            if (a[x] != 0) m[x] = static_cast<uint8_t>(DlxMin(255, static_cast<int32_t>((a[x] * q) >> 16)));
    }
}

int32_t DLX_BlendMaskHistory(DlxHandle *h, DlxMask *mask, const LmvRect *faceRect) {
    if (h == nullptr || mask == nullptr || mask->data == nullptr || faceRect == nullptr) return DLX_ERR_NULLARG;
    const int64_t l = faceRect->left, r = faceRect->right, t = faceRect->top, b = faceRect->bottom;
    // Grows the face by its own width and height on every side, clipped to the mask: left 100 and
    // right 200 become 0 and 300. A face far outside leaves an empty region, and the mask stays
    // unchanged.
    const LmvRect region = {static_cast<int32_t>(DlxClamp64(std::max<int64_t>(0, 2 * l - r))),
                            static_cast<int32_t>(DlxClamp64(std::max<int64_t>(0, 2 * t - b))),
                            static_cast<int32_t>(DlxClamp64(std::min<int64_t>(mask->width, 2 * r - l))),
                            static_cast<int32_t>(DlxClamp64(std::min<int64_t>(mask->height, 2 * b - t)))};
    const uint64_t cells = static_cast<uint64_t>(mask->width) * static_cast<uint64_t>(mask->height);
    uint32_t *acc = Mem_AllocArray<uint32_t>(h->mem, cells);
    if (acc == nullptr) return DLX_ERR_NOMEM;
    Mem_Set(acc, 0, static_cast<uint32_t>(cells * 4));
    uint32_t weights[DLX_HISTORY + 1];
    DLX_HistoryWeights(h, faceRect, mask->width, weights);
    // The mask is both source and destination, so totals are gathered in acc and written back only
    // at the end. The weight 2 passed here must match the starting sum.
    DLX_AccumulateMask(acc, mask->width, mask->height, mask, &region, 2);
    uint32_t sum = 2;
    for (int32_t i = 0; i < h->maskRingCount; ++i) {
        if (weights[i] == 0) continue;
        DLX_AccumulateMask(acc, mask->width, mask->height, h->maskRing[i], &region, weights[i]);
        sum += weights[i];
    }
    DLX_NormaliseMask(acc, mask, sum);
    Mem_Free(h->mem, acc);
    return 0;
}
