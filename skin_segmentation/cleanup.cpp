// Face-mask cleanup: short runs trimmed, components kept by size and place.
#include "skin_segmentation/dlx_internal.h"

namespace {


int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Counts the component's own pixels within r. Only the overlap of both boxes, clipped to the
// image, is scanned, with right and bottom edges excluded.
int32_t PixelsInside(const DlxBuffer *labels, const DlxComponent &c, const LmvRect *r) {
    const int32_t x0 = DlxMax(c.minX, r->left), x1 = DlxMin(c.maxX, r->right);
    const int32_t y0 = DlxMax(c.minY, r->top), y1 = DlxMin(c.maxY, r->bottom);
    int32_t n = 0;
    for (int32_t y = DlxMax(y0, 0); y < y1 && y < labels->height; ++y) {
        const int32_t *l = DlxRow32(labels, y);
        for (int32_t x = DlxMax(x0, 0); x < x1 && x < labels->width; ++x) n += l[x] == c.label;
    }
    return n;
}

// Expects remove to be filled with 1 and resets the entries worth keeping. The main component is
// always kept; mode 0 adds none by position, mode 1 adds the neck, mode 2 the neck, forehead and
// inner parts. The landmark rule at the end applies in every mode.
void MarkKeep(const DlxComponent *comps, int32_t count, int32_t mainIndex, const LmvRect *face, int32_t mode,
              int32_t model, const LmvPoint *points, int32_t *remove) {
    const DlxComponent &m = comps[mainIndex];
    const int32_t L = face->left, T = face->top, R = face->right, B = face->bottom;
    const int32_t fw = R - L, fh = B - T;
    remove[mainIndex] = 0;
    for (int32_t i = 0; i < count && mode != 0; ++i) {
        if (i == mainIndex) continue;
        const DlxComponent &c = comps[i];
        // The centre lies at or below the main part's bottom, nearly in line with it, with little
        // gap between. For a face 90 wide and 120 high, the sideways offset must be under 30 and
        // the gap under 12.
        const bool neck = c.meanY >= m.maxY && Abs(c.meanX - m.meanX) < fw / 3 && c.minY - m.maxY < fh / 10;
        if (mode == 1) {
            if (c.count >= 20 && neck) remove[i] = 0;
        } else if (mode == 2) {
            if (c.count < 20) continue;
            // A part may sit just above the main one, less than 5 rows away, but must stay
            // strictly between the face's sides and be better centred than a neck.
            const bool forehead = T - 5 < c.meanY && c.meanY < m.maxY && m.minY - c.maxY < 5 && c.minX > L &&
                                  c.maxX < R && Abs(c.meanX - m.meanX) < fw / 5;
            const bool within = c.minX > m.minX && c.maxX < m.maxX && c.minY > T && c.maxY < B &&
                                Abs(c.meanX - m.meanX) < fw / 3;
            if (neck || forehead || within) remove[i] = 0;
        }
    }
    // The remaining rule reads fixed landmark indices, up to 14 for model 1 and 31 for model 2, so
    // points must be that long.
    if (points == nullptr || (model != 1 && model != 2)) return;
    int32_t eyeY, chinY, leftX, rightX;
    if (model == 1) {
        eyeY = (points[1].y + points[2].y) / 2;
        chinY = points[14].y;
        leftX = points[0].x;
        rightX = points[7].x;
    } else {
        eyeY = (points[22].y + points[31].y) / 2;
        chinY = points[9].y;
        leftX = points[0].x;
        rightX = points[18].x;
    }
    // Gives components still marked for removal a second chance. They need at least 11 pixels but
    // less than half the main one's count, a bottom edge between the eye level less 10 and the
    // chin, and a centre between the outer landmarks.
    for (int32_t i = 0; i < count; ++i) {
        const DlxComponent &c = comps[i];
        if (!remove[i]) continue;
        if (c.count >= 11 && c.count < m.count / 2 && eyeY - 10 < c.maxY && c.maxY < chinY && c.minX > leftX - 10 &&
            c.maxX < rightX + 10 && leftX < c.meanX && c.meanX < rightX)
            remove[i] = 0;
    }
}

// Clears a 255 on the image border when its inner neighbour is not 255. Sizes above 1 are required
// so that this neighbour exists.
void TrimBorder(DlxBuffer *m) {
    const int32_t W = m->width, H = m->height;
    for (int32_t y = 0; y < H && W > 1; ++y) {
        uint8_t *r = m->rows[y];
        if (r[0] == 255 && r[1] != 255) r[0] = 0;
        if (r[W - 1] == 255 && r[W - 2] != 255) r[W - 1] = 0;
    }
    for (int32_t x = 0; x < W && H > 1; ++x) {
        if (m->rows[0][x] == 255 && m->rows[1][x] != 255) m->rows[0][x] = 0;
        if (m->rows[H - 1][x] == 255 && m->rows[H - 2][x] != 255) m->rows[H - 1][x] = 0;
    }
}

}  // namespace

// Clears short runs of 255 along rows, then along columns, so the second pass already sees the
// gaps left by the first. Single pixels go wherever they are; longer runs under maxLen go only by
// their position relative to box.
int32_t DLX_RemoveShortRuns(DlxBuffer *mask, const LmvRect *box, int32_t maxLen) {
    if (mask == nullptr || box == nullptr) return DLX_ERR_BADARG;
    const int32_t W = mask->width, H = mask->height;
    for (int32_t y = 0; y < H; ++y) {
        uint8_t *r = mask->rows[y];
        for (int32_t x = 0; x < W;) {
            if (r[x] != 255) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end < W && r[end] == 255) ++end;
            // A run reaching the right border may continue outside the image, so its true length
            // is unknown and it is kept.
            if (end < W) {
                const int32_t len = end - x;
                const bool misses = end < box->left || x > box->right;
                // With maxLen 5, a run of 3 beside or above the box is cleared, while the same run
                // inside it stays.
                if (len == 1 || (len < maxLen && (misses || y < box->top)))
                    for (int32_t k = x; k < end; ++k) r[k] = 0;
            }
            x = end;
        }
    }
    for (int32_t x = 0; x < W; ++x) {
        const bool outside = x < box->left || x > box->right;
        for (int32_t y = 0; y < H;) {
            if (mask->rows[y][x] != 255) {
                ++y;
                continue;
            }
            int32_t end = y;
            while (end < H && mask->rows[end][x] == 255) ++end;
            // Runs that reach the bottom border are kept, as at the right border for rows.
            if (end < H) {
                const int32_t len = end - y;
                if (len == 1 || (len < maxLen && outside))
                    for (int32_t k = y; k < end; ++k) mask->rows[k][x] = 0;
            }
            y = end;
        }
    }
    return 0;
}

// Picks the box and length limit for DLX_RemoveShortRuns and applies it to dst. src and dst may be
// the same buffer; otherwise src is copied first and left unchanged.
int32_t DLX_TrimRuns(DlxBuffer *src, const LmvRect *face, int32_t model, const LmvPoint *points, DlxBuffer *dst) {
    if (src == nullptr || face == nullptr || dst == nullptr || src->width != dst->width ||
        src->height != dst->height)
        return DLX_ERR_BADARG;
    if (src != dst)
        for (int32_t y = 0; y < src->height; ++y)
            for (int32_t x = 0; x < src->width; ++x) dst->rows[y][x] = src->rows[y][x];
    LmvRect box;
    int32_t limit = 5;
    if (model == 1 && points != nullptr) {
        // The top mirrors the chin about the height of points[2]: with 80 there and 150 at the
        // chin it is 10. A result above the image is held at 0.
        box = {points[12].x, DlxMax(0, 2 * points[2].y - points[14].y), points[13].x, points[14].y};
    } else if (model == 2 && points != nullptr) {
        box = {points[1].x, DlxMax(0, 2 * points[21].y - points[9].y), points[17].x, points[9].y};
    } else {
        // Without usable landmarks the face rect is extended upward by a fifth of its height: top
        // 100 and bottom 200 give 80. The limit drops to 4, so runs of 4 survive here.
        box = {face->left, DlxMax(0, face->top - (face->bottom - face->top) / 5), face->right, face->bottom};
        limit = 4;
    }
    return DLX_RemoveShortRuns(dst, &box, limit);
}

// Label n is governed by remove[n - 1]. Label 0 and labels beyond count are left alone, as are
// values other than 255.
int32_t DLX_ApplyRemoval(DlxBuffer *values32, const DlxBuffer *labels32, const int32_t *remove, int32_t count) {
    if (values32 == nullptr || labels32 == nullptr || (remove == nullptr && count > 0)) return DLX_ERR_NULLARG;
    for (int32_t y = 0; y < values32->height; ++y) {
        int32_t *v = DlxRow32(values32, y);
        const int32_t *l = DlxRow32(labels32, y);
        for (int32_t x = 0; x < values32->width; ++x)
            if (v[x] == 255 && l[x] >= 1 && l[x] <= count && remove[l[x] - 1]) v[x] = 0;
    }
    return 0;
}

// Trims short runs, labels what is left, chooses a main component, lets MarkKeep decide which
// others stay, and writes the result back to mask. The trimming is done in place first, so mask
// has already changed if a later allocation fails.
int32_t DLX_CleanMask(MemPool *mem, DlxBuffer *mask, const LmvRect *face, int32_t mode, int32_t model,
                      const LmvPoint *points, int32_t pointCount) {
    (void)pointCount;
    if (mask == nullptr || face == nullptr) return DLX_ERR_NULLARG;
    int32_t rc = DLX_TrimRuns(mask, face, model, points, mask);
    if (rc != 0) return rc;
    DlxBuffer *wide = DLX_BufferCreate(mem, mask->width, mask->height, 32, 1);
    DlxBuffer *labels = DLX_BufferCreate(mem, mask->width, mask->height, 32, 1);
    DlxComponent *comps = nullptr;
    int32_t *remove = nullptr;
    // Preset so that a failed buffer falls straight through to the shared release code.
    rc = DLX_ERR_NOMEM;
    if (wide != nullptr && labels != nullptr) {
        DLX_BufferWiden(mask, wide);
        const int32_t count = DLX_LabelComponents(mem, wide, 0, labels, &comps);
        // A negative count is an error code and is passed on. Zero components is a success that
        // leaves the trimmed mask as it is.
        rc = count < 0 ? count : 0;
        if (count > 0) {
            remove = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(count));
            if (remove == nullptr) {
                rc = DLX_ERR_NOMEM;
            } else {
                for (int32_t i = 0; i < count; ++i) remove[i] = 1;
                // The three largest components touching the face; the main one
                // has the most of its pixels inside the face rectangle.
                int32_t top3[3] = {-1, -1, -1};
                for (int32_t i = 0; i < count; ++i) {
                    const DlxComponent &c = comps[i];
                    if (!(c.minX < face->right && c.maxX > face->left && c.minY < face->bottom && c.maxY > face->top))
                        continue;
                    for (int32_t k = 0; k < 3; ++k) {
                        // Keeps the list in descending order by insertion: counts 50, 80, 60 end
                        // as 80, 60, 50. Equal counts leave the earlier component in front.
                        if (top3[k] == -1 || c.count > comps[top3[k]].count) {
                            for (int32_t s = 2; s > k; --s) top3[s] = top3[s - 1];
                            top3[k] = i;
                            break;
                        }
                    }
                }
                // Starting from 0 means the main component needs at least one pixel in the face;
                // overlapping boxes alone are not enough.
                int32_t mainIndex = -1, mainInside = 0;
                for (int32_t k = 0; k < 3; ++k) {
                    if (top3[k] == -1) continue;
                    const int32_t inside = PixelsInside(labels, comps[top3[k]], face);
                    if (inside > mainInside) {
                        mainInside = inside;
                        mainIndex = top3[k];
                    }
                }
                // With no main component all entries stay 1, so every labelled component is
                // cleared below.
                if (mainIndex >= 0) MarkKeep(comps, count, mainIndex, face, mode, model, points, remove);
                DLX_ApplyRemoval(wide, labels, remove, count);
                DLX_BufferNarrow(wide, mask);
                TrimBorder(mask);
            }
        }
    }
    Mem_Free(mem, remove);
    Mem_Free(mem, comps);
    DLX_BufferFree(mem, &wide);
    DLX_BufferFree(mem, &labels);
    return rc;
}
