// 8-connected component labelling with a union-find table sized once.
#include "skin_segmentation/dlx_internal.h"

namespace {


// Labels connected foreground pixels in two passes and returns their boxes, pixel counts and mean
// positions. The first pass gives provisional labels and joins those that meet through Union; the
// second replaces them with final numbers and gathers the figures. Throughout, an entry's label is
// never above its own index, and a root is an entry whose label equals its index. Chains therefore
// strictly fall and FindRoot ends.
int32_t FindRoot(const DlxComponent *t, int32_t i) {
    while (t[i].label < i) i = t[i].label;
    return i;
}

// Points every entry on i's chain at root.
void SetRoot(DlxComponent *t, int32_t i, int32_t root) {
    while (t[i].label < i) {
        const int32_t next = t[i].label;
        t[i].label = root;
        i = next;
    }
    t[i].label = root;
}

// The smaller root wins, which keeps labels at or below their index. Joining roots 5 and 2 points
// both chains at 2.
int32_t Union(DlxComponent *t, int32_t a, int32_t b) {
    const int32_t ra = FindRoot(t, a), rb = FindRoot(t, b);
    const int32_t root = DlxMin(ra, rb);
    SetRoot(t, a, root);
    SetRoot(t, b, root);
    return root;
}

}  // namespace

// The label buffer is zeroed before src32 is read, so the two must not share storage. On success
// the caller owns *list, which stays null when the count is 0.
int32_t DLX_LabelComponents(MemPool *mem, DlxBuffer *src32, int32_t background, DlxBuffer *labels32,
                            DlxComponent **list) {
    if (src32 == nullptr || labels32 == nullptr || list == nullptr) return DLX_ERR_NULLARG;
    *list = nullptr;
    const int32_t W = src32->width, H = src32->height;
    if (labels32->width != W || labels32->height != H) return DLX_ERR_BADARG;
    const int32_t limit = static_cast<int32_t>(DlxMax(1024, static_cast<int64_t>(W) * H / 32));
    DlxComponent *t = Mem_AllocArray<DlxComponent>(mem, static_cast<uint64_t>(limit));
    if (t == nullptr) return DLX_ERR_NOMEM;
    // Row 0 and column 0 never count as foreground, so the scan can look left and up without
    // leaving the image. The x < W test covers the upper-right neighbour in the last column.
    auto fg = [&](int32_t x, int32_t y) {
        return x >= 1 && y >= 1 && x < W && DlxRow32(src32, y)[x] != background;
    };
    // Provisional labels go into the label buffer (0 = none) during the scan.
    for (int32_t y = 0; y < H; ++y) {
        int32_t *l = DlxRow32(labels32, y);
        for (int32_t x = 0; x < W; ++x) l[x] = 0;
    }
    int32_t next = 1;
    bool full = false;
    for (int32_t y = 1; y < H && !full; ++y) {
        int32_t *l = DlxRow32(labels32, y);
        const int32_t *up = DlxRow32(labels32, y - 1);
        for (int32_t x = 1; x < W; ++x) {
            if (!fg(x, y)) continue;
            const int32_t n[4] = {fg(x - 1, y) ? l[x - 1] : 0, fg(x - 1, y - 1) ? up[x - 1] : 0,
                                  fg(x, y - 1) ? up[x] : 0, fg(x + 1, y - 1) ? up[x + 1] : 0};
            int32_t label = 0;
            for (int32_t k = 0; k < 4; ++k) {
                if (n[k] == 0) continue;
                label = label == 0 ? FindRoot(t, n[k]) : Union(t, label, n[k]);
            }
            if (label == 0) {
                // Running out of table entries drops the whole result: the labels become
                // background and 0 is returned, just as for an empty image. At 640 x 480 the table
                // has 9600 entries, and index 0 is never used.
                if (next == limit - 1) {
                    full = true;
                    break;
                }
                label = next++;
                t[label].label = label;
            }
            l[x] = label;
        }
    }
    if (full) {
        for (int32_t y = 0; y < H; ++y) {
            int32_t *l = DlxRow32(labels32, y);
            for (int32_t x = 0; x < W; ++x) l[x] = background;
        }
        Mem_Free(mem, t);
        return 0;
    }
    // Roots in increasing order are the components in scan order of their first pixel.
    int32_t count = 0;
    for (int32_t i = 1; i < next; ++i) {
        const int32_t r = FindRoot(t, i);
        if (r == i) t[i].meanX = ++count;  // meanX holds the final number until the sums are taken
    }
    DlxComponent *out = nullptr;
    if (count > 0) {
        out = Mem_AllocArray<DlxComponent>(mem, static_cast<uint64_t>(count));
        if (out == nullptr) {
            Mem_Free(mem, t);
            return DLX_ERR_NOMEM;
        }
    }
    int64_t *sums = count > 0 ? Mem_AllocArray<int64_t>(mem, 2 * static_cast<uint64_t>(count)) : nullptr;
    if (count > 0 && sums == nullptr) {
        Mem_Free(mem, out);
        Mem_Free(mem, t);
        return DLX_ERR_NOMEM;
    }
    for (int32_t c = 0; c < count; ++c) {
        out[c] = DlxComponent{c + 1, W, H, -1, -1, 0, 0, 0};
        sums[2 * c] = sums[2 * c + 1] = 0;
    }
    for (int32_t y = 0; y < H; ++y) {
        int32_t *l = DlxRow32(labels32, y);
        for (int32_t x = 0; x < W; ++x) {
            if (l[x] == 0) {
                l[x] = background;
                continue;
            }
            // Only roots carry a final number, so each provisional label is resolved first. Number
            // n describes out[n - 1].
            const int32_t number = t[FindRoot(t, l[x])].meanX;
            l[x] = number;
            DlxComponent &c = out[number - 1];
            c.minX = DlxMin(c.minX, x);
            c.maxX = DlxMax(c.maxX, x);
            c.minY = DlxMin(c.minY, y);
            c.maxY = DlxMax(c.maxY, y);
            ++c.count;
            sums[2 * (number - 1)] += x;
            sums[2 * (number - 1) + 1] += y;
        }
    }
    for (int32_t c = 0; c < count; ++c) {
        // The count is at least 1, because each root was written to the pixel that created it.
        // Means round down: columns 3 and 4 give 3.
        out[c].meanX = static_cast<int32_t>(sums[2 * c] / out[c].count);
        out[c].meanY = static_cast<int32_t>(sums[2 * c + 1] / out[c].count);
    }
    Mem_Free(mem, sums);
    Mem_Free(mem, t);
    *list = out;
    return count;
}
