// Cutting a skin region into tasks whose working memory fits one scratch
// slice: strips grown row by row under the estimate, or row chunks with an
// equal share of the region's samples.
#include "skin_engine/retouch/skin_soften/tss.h"

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
inline int64_t Align4(int64_t n) { return (n + 3) & ~(int64_t)3; }

// Colour planes by chroma class: two full, one of half width, or half of one.
inline int64_t ColourShare(int64_t c, uint32_t format) {
    const uint32_t cls = format & 0xE0000000u;
    if (cls == 0) return 2 * c;
    if (cls == 0x20000000u) return c;
    return c / 2;
}

// Finds the first and last set columns of a row, both inclusive, ignoring gaps between them. A
// blank row gives -1 for both and returns false.
bool RowSpan(const MrvPlane *region, int32_t y, int32_t *left, int32_t *right) {
    const uint8_t *row = region->data + (ptrdiff_t)y * region->pitch;
    int32_t l = -1, r = -1;
    for (int32_t x = region->rect[0]; x < region->rect[2]; x++)
        if (row[x] != 0) {
            if (l < 0) l = x;
            r = x;
        }
    *left = l;
    *right = r;
    return l >= 0;
}

struct Estimator {
    int32_t depth, colourDepth, scale;
    uint32_t lumaFlags, colourFlags, format;
    bool Fits(int64_t width, int64_t height) const {
        // Checked before the casts below, which would otherwise cut a large size down to a small
        // one that seems to fit.
        if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
        return TSS_StripScratchBytes((int32_t)width, (int32_t)height, depth, colourDepth, scale, scale, lumaFlags,
                                     colourFlags, format) +
                   TSS_SLICE_MARGIN <=
               TSS_SLICE_BYTES;
    }
    bool FitsRect(const TssRect &r) const {
        return Fits((int64_t)(r.right - r.left) * scale, (int64_t)(r.bottom - r.top) * scale);
    }
};

// Takes whole rows from cursor->top until the quota of set samples is reached, and shrinks the
// columns to those samples. takeAll ignores the quota, so the last chunk runs to the end of the
// region.
void NextRowChunk(const MrvPlane *region, int64_t P, TssRect *cursor, int32_t T, bool takeAll) {
    // Rounded up, so 10 samples in 3 chunks give a quota of 4.
    const int64_t quota = (P + T - 1) / T;
    int64_t counted = 0;
    // The edges start crossed over, so the first set sample fixes both of them.
    cursor->left = region->rect[2];
    cursor->right = region->rect[0];
    int32_t y = cursor->top;
    // The row at cursor->top is taken even when the quota is 0, so each call moves forward and the
    // caller's loop ends.
    for (; y < region->rect[3] && (takeAll || counted < quota || y == cursor->top); y++) {
        const uint8_t *row = region->data + (ptrdiff_t)y * region->pitch;
        for (int32_t x = region->rect[0]; x < region->rect[2]; x++)
            if (row[x] != 0) {
                counted++;
                if (x < cursor->left) cursor->left = x;
                if (x > cursor->right) cursor->right = x;
            }
    }
    cursor->bottom = y;
    cursor->right += 1;
}

// Collects task rectangles, counting past the capacity.
struct Emitter {
    TssRect *out;
    int32_t capacity;
    int32_t count = 0;
    // Counting without storing lets TSS_RunTiles call the cutter once with a null array to learn
    // the size, then again to fill it.
    void Put(const TssRect &r) {
        if (out != nullptr && count < capacity) out[count] = r;
        count++;
    }
};

int32_t Gcd(int32_t a, int32_t b) {
    while (b != 0) {
        const int32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// A one-row strip over the estimate: the fewest equal column tiles that fit,
// with inner edges on mask columns whose image column is a multiple of 8.
void EmitTiles(const TssRect &strip, const Estimator &est, Emitter *emit) {
    const int32_t cols = strip.right - strip.left;
    const int32_t s = est.scale > 0 ? est.scale : 1;
    // The smallest number of mask columns that spans a multiple of 8 image columns: scale 2 gives
    // 4, scale 16 gives 1, scale 3 gives 8.
    const int32_t step = 8 / Gcd(s, 8);
    for (int32_t k = 2; k <= cols; k++) {
        bool fits = true;
        int32_t prev = strip.left;
        for (int32_t i = 1; i <= k && fits; i++) {
            int32_t edge = strip.right;
            if (i < k) {
                edge = strip.left + (int32_t)((int64_t)i * cols / k);
                // Rounds up on the region's own column grid, not from the strip's left edge. A
                // strip from 3 to 13 cut in two at step 4 has its inner edge at 8.
                edge = (edge + step - 1) / step * step;
                if (edge > strip.right) edge = strip.right;
            }
            // After rounding, neighbouring edges can meet; such an empty tile is skipped here and
            // in the emitting pass.
            if (edge > prev) fits = est.FitsRect({prev, strip.top, edge, strip.bottom});
            prev = edge > prev ? edge : prev;
        }
        if (!fits) continue;
        // Nothing is emitted until every tile of this k has passed. The edges are then worked out
        // again, so both loops must keep the same arithmetic.
        prev = strip.left;
        for (int32_t i = 1; i <= k; i++) {
            int32_t edge = strip.right;
            if (i < k) {
                edge = strip.left + (int32_t)((int64_t)i * cols / k);
                edge = (edge + step - 1) / step * step;
                if (edge > strip.right) edge = strip.right;
            }
            if (edge > prev) emit->Put({prev, strip.top, edge, strip.bottom});
            prev = edge > prev ? edge : prev;
        }
        return;
    }
    emit->Put(strip);  // a single column cannot be cut further
}

// TSS_NextStrip adds a second row only while the estimate holds, so a strip over the estimate has
// one row and can be cut only by columns.
void EmitStrip(const TssRect &strip, const Estimator &est, Emitter *emit) {
    if (est.FitsRect(strip) || strip.bottom - strip.top > 1) emit->Put(strip);
    else EmitTiles(strip, est, emit);
}

}  // namespace

int64_t TSS_StripScratchBytes(int32_t w, int32_t h, int32_t n, int32_t m, int32_t scaleX, int32_t scaleY,
                              uint32_t lumaFlags, uint32_t colourFlags, uint32_t format) {
    const int32_t e = n > m ? n : m;
    // The padding is set by the deeper of the two pyramids and halves with each level: depths 4
    // and 3 give 8 << 4 = 128 samples at level 0.
    const int64_t P = e > 0 ? (int64_t)8 << e : 8;
    int64_t bytes = 0;
    // For w = 1000, h = 500 and n = 2 without colour, the padding is 32 and the levels add 1032 *
    // 532 and 516 * 266, together 686280 bytes.
    for (int32_t i = 0; i < n; i++) bytes += (((int64_t)w + P) >> i) * (((int64_t)h + P) >> i);
    for (int32_t j = 0; j < m; j++) bytes += ColourShare((((int64_t)w + P) >> j) * (((int64_t)h + P) >> j), format);
    const int64_t sx = scaleX > 0 ? scaleX : 1, sy = scaleY > 0 ? scaleY : 1;
    const int64_t mask = Align4(w / sx + 8) * (h / sy + 8);
    // A level whose flag byte is 0 adds no band mask to the estimate. The others each add one at
    // mask resolution with 8 spare columns and rows.
    for (int32_t i = 0; i < n; i++)
        if (TSS_FlagByte(lumaFlags, i) != 0) bytes += mask;
    for (int32_t j = 0; j < m; j++)
        if (TSS_FlagByte(colourFlags, j) != 0) bytes += ColourShare(mask, format);
    return bytes + 16384;
}

// Resumes at cursor->bottom and ignores the other cursor fields on entry. Returns 0 once no set
// row is left; otherwise the exclusive bottom it leaves is where the next call starts.
int32_t TSS_NextStrip(const MrvPlane *region, TssRect *cursor, int32_t depth, int32_t colourDepth, int32_t scaleX,
                      int32_t scaleY, uint32_t lumaFlags, uint32_t colourFlags, uint32_t format) {
    auto fits = [&](int64_t w, int64_t h) {
        return TSS_StripScratchBytes((int32_t)w, (int32_t)h, depth, colourDepth, scaleX, scaleY, lumaFlags,
                                     colourFlags, format) +
                   TSS_SLICE_MARGIN <=
               TSS_SLICE_BYTES;
    };
    int32_t y = cursor->bottom;
    cursor->top = -1;
    for (; y < region->rect[3]; y++) {
        int32_t l, r;
        // Blank rows do not end a strip. Those between set rows count in the height tested below,
        // while trailing ones stay outside because bottom moves only on a set row.
        if (!RowSpan(region, y, &l, &r)) continue;
        if (cursor->top < 0) {
            *cursor = {l, y, r, y};
            // The first row is kept even when it alone is over the estimate, so the walk always
            // advances and the caller can split that row into tiles.
            if (!fits((int64_t)(r - l + 1) * scaleX, scaleY)) break;
            continue;
        }
        const int32_t nl = l < cursor->left ? l : cursor->left, nr = r > cursor->right ? r : cursor->right;
        if (!fits((int64_t)(nr - nl + 1) * scaleX, (int64_t)(y - cursor->top + 1) * scaleY)) break;
        cursor->bottom = y;
        cursor->left = nl;
        cursor->right = nr;
    }
    if (cursor->top < 0) return 0;
    // Inside the loop right and bottom are inclusive; from here on they follow TssRect and are
    // exclusive.
    cursor->right += 1;
    cursor->bottom += 1;
    return 1;
}

void TSS_NextRowChunk(const MrvPlane *region, int64_t maskPixels, TssRect *cursor, int32_t chunks) {
    NextRowChunk(region, maskPixels, cursor, chunks, false);
}

// Counts the strips first. If there are at least as many as workers, they become the tasks;
// otherwise the region is cut into row chunks so that more workers get a share.
int32_t TSS_CutTasks(const MrvPlane *region, int32_t s, const TssRunParams *run, uint32_t format, TssRect *out,
                     int32_t capacity) {
    const Estimator est{run->depth, run->colourDepth, s, run->table.group[0].flags, run->table.group[1].flags,
                        format};
    const int32_t *rect = region->rect;
    Emitter emit{out, capacity};
    int32_t strips = 0;
    TssRect cursor{0, rect[1], 0, rect[1]};
    while (TSS_NextStrip(region, &cursor, est.depth, est.colourDepth, s, s, est.lumaFlags, est.colourFlags, format))
        strips++;
    if (strips < 1) strips = 1;
    if (strips < MrvPool_WorkerCount()) {
        const int64_t area = (int64_t)(rect[2] - rect[0]) * (rect[3] - rect[1]) * s * s;
        int32_t T = 1;
        if (area > 65536) {
            // One chunk per 65536 image pixels, rounded up and capped at the worker count: 200000
            // pixels ask for 4.
            const int64_t t = (area + 65535) / 65536;
            T = t < MrvPool_WorkerCount() ? (int32_t)t : MrvPool_WorkerCount();
        }
        int64_t P = 0;
        for (int32_t y = rect[1]; y < rect[3]; y++)
            for (int32_t x = rect[0]; x < rect[2]; x++) P += region->data[(ptrdiff_t)y * region->pitch + x] != 0;
        cursor = {0, rect[1], 0, rect[1]};
        // Ends when the rows run out, which can be before T chunks if whole rows overshoot the
        // quota.
        for (int32_t k = 0; cursor.bottom < rect[3]; k++) {
            cursor.top = cursor.bottom;
            NextRowChunk(region, P, &cursor, T, k == T - 1);
            if (est.FitsRect(cursor)) {
                emit.Put(cursor);
                continue;
            }
            // Over the slice: the strips of its rows take its place.
            MrvPlane rows = *region;
            // Only the copied header is narrowed to the chunk's rows; the samples are still the
            // region's own.
            rows.rect[1] = cursor.top;
            rows.rect[3] = cursor.bottom;
            TssRect sc{0, cursor.top, 0, cursor.top};
            while (TSS_NextStrip(&rows, &sc, est.depth, est.colourDepth, s, s, est.lumaFlags, est.colourFlags,
                                 format))
                EmitStrip(sc, est, &emit);
        }
        return emit.count;
    }
    // The counting walk used up the cursor, so it starts again at the first row and finds the same
    // strips.
    cursor = {0, rect[1], 0, rect[1]};
    while (TSS_NextStrip(region, &cursor, est.depth, est.colourDepth, s, s, est.lumaFlags, est.colourFlags, format))
        EmitStrip(cursor, est, &emit);
    return emit.count;
}
