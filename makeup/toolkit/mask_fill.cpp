// Seed fills (scanline with a span stack, plain 4-connected), replacement by
// predicate and hole filling by flooding from the border.
#include <algorithm>

#include "makeup/toolkit/pmr_mask_ops.h"

namespace {

// Stack coordinates are int16, so larger planes would wrap.
constexpr int32_t kMaxSide = 32767;

bool SideFits(const PmrPlane *p) { return p->width <= kMaxSide && p->height <= kMaxSide; }

bool Matches(PmrMaskPredicate pred, int32_t pixel, int32_t reference) {
    return pred != nullptr ? pred(pixel, reference) != 0 : pixel == reference;
}

uint8_t ValueOf(PmrMaskMap map, int32_t pixel, int32_t fillValue) {
    return static_cast<uint8_t>(map != nullptr ? map(pixel) : fillValue);
}

struct Span {
    int16_t y, xl, xr, dir, pxl, pxr;
};
static_assert(sizeof(Span) == 12, "span-stack entry of six int16 fields");

// The span stack: bounded (the fill ends short when it fills up) or growing
// through the pool by doubling (a failed growth ends the fill as failed).
struct SpanStack {
    MemPool *pool;
    Span *items;
    int64_t count, capacity;
    bool grows, failed;

    bool Push(const Span &s) {
        if (count == capacity) {
            Span *bigger = grows ? Mem_AllocArray<Span>(pool, static_cast<uint64_t>(capacity) * 2) : nullptr;
            if (bigger == nullptr) {
                failed = true;
                return false;
            }
            Mem_Copy(bigger, items, static_cast<uint32_t>(count * static_cast<int64_t>(sizeof(Span))));
            Mem_Free(pool, items);
            items = bigger;
            capacity *= 2;
        }
        items[count++] = s;
        return true;
    }
    // A bounded stack stops a row scan once 2h - 1 entries are stacked.
    bool Full() const { return failed || (!grows && count >= capacity - 1); }
};

struct ScanFiller {
    const PmrPlane *src;
    PmrPlane *dst;
    PmrMaskPredicate pred;
    int32_t reference;
    PmrMaskMap map;
    int32_t fillValue;
    SpanStack stack;
    LmvRect ext;
    int32_t written = 0;

    // Row y's samples and targets, read into locals so that the byte stores
    // of the fill cannot be taken to change them.
    struct Row {
        const uint8_t *src;
        uint8_t *dst;
        int32_t width;
        PmrMaskPredicate pred;
        int32_t reference;
        PmrMaskMap map;
        int32_t fillValue;
        bool Fillable(int32_t x) const {
            const int32_t s = src[x];
            return Matches(pred, s, reference) && dst[x] != ValueOf(map, s, fillValue);
        }
        void Fill(int32_t x) const { dst[x] = ValueOf(map, src[x], fillValue); }
    };

    // Scans row y over [a, b) and pushes its runs with direction dir; false
    // when the scan stopped on a full stack.
    bool ScanRow(int32_t y, int32_t a, int32_t b, int16_t dir) {
        if (a >= b) return true;
        const Row row{src->data + static_cast<ptrdiff_t>(y) * src->pitch, dst->data + static_cast<ptrdiff_t>(y) * dst->pitch,
                      src->width, pred, reference, map, fillValue};
        int32_t x = a, runStart = -1, filled = 0;
        if (row.Fillable(x)) {
            int32_t l = x - 1;
            for (; l >= 0 && row.Fillable(l); --l, ++filled) row.Fill(l);
            if (l + 1 < x) {
                runStart = l + 1;
                ext.left = std::min(ext.left, runStart);
            }
        }
        bool open = true;
        while (x < b) {
            while (x < b && !row.Fillable(x)) ++x;
            if (x >= b) break;
            const int32_t start = runStart >= 0 ? runStart : x;
            runStart = -1;
            const int32_t parentStart = std::max(start, a);
            for (; x < row.width && row.Fillable(x); ++x, ++filled) row.Fill(x);
            if (x > b) ext.right = std::max(ext.right, x);
            const Span s{static_cast<int16_t>(y), static_cast<int16_t>(start), static_cast<int16_t>(x), dir,
                         static_cast<int16_t>(parentStart), static_cast<int16_t>(std::min(x, b))};
            if (!stack.Push(s) || stack.Full()) {
                open = false;
                break;
            }
        }
        written += filled;
        return open;
    }

    // The span of `e` on row y, without the parent part when `skip`.
    void ScanAround(const Span &e, int32_t y, bool skip, int16_t dir) {
        if (stack.failed || (!stack.grows && stack.count >= stack.capacity)) return;
        if (!skip) {
            ScanRow(y, e.xl, e.xr, dir);
            return;
        }
        if (ScanRow(y, e.xl, e.pxl, dir)) ScanRow(y, e.pxr, e.xr, dir);
    }

    void Run() {
        while (stack.count > 0 && !stack.failed) {
            const Span e = stack.items[--stack.count];
            if (e.y > 0) {
                const int64_t before = stack.count;
                ScanAround(e, e.y - 1, e.dir == -1, 1);
                if (stack.count > before) ext.top = std::min<int32_t>(ext.top, e.y - 1);
            }
            if (e.y < src->height - 1) {
                const int64_t before = stack.count;
                ScanAround(e, e.y + 1, e.dir == 1, -1);
                if (stack.count > before) ext.bottom = std::max<int32_t>(ext.bottom, e.y + 1);
            }
        }
    }
};

enum { kSeedRefused = -1, kStackShort = -2 };

// The scan fill with the stack policy of the caller: the count written, or
// kSeedRefused, or kStackShort when a stack (first or grown) cannot be had.
int32_t ScanFillWith(MemPool *pool, const PmrPlane *src, PmrPlane *dst, LmvRect *extent, int32_t seedX, int32_t seedY,
                     PmrMaskPredicate pred, int32_t reference, PmrMaskMap map, int32_t fillValue, bool grows) {
    if (seedX < 0 || seedY < 0 || seedX >= src->width || seedY >= src->height) return kSeedRefused;
    ScanFiller f{src, dst, pred, reference, map, fillValue, {pool, nullptr, 0, 0, grows, false}, {}};
    const int32_t seed = src->data[static_cast<ptrdiff_t>(seedY) * src->pitch + seedX];
    if (!Matches(pred, seed, reference)) return kSeedRefused;
    dst->data[static_cast<ptrdiff_t>(seedY) * dst->pitch + seedX] = ValueOf(map, seed, fillValue);
    const int64_t capacity = 2 * int64_t{src->height};
    f.stack.items = Mem_AllocArray<Span>(pool, static_cast<uint64_t>(capacity));
    if (f.stack.items == nullptr) return kStackShort;
    f.stack.capacity = capacity;
    f.ext = LmvRect{seedX, seedY, seedX, seedY};
    f.stack.Push(Span{static_cast<int16_t>(seedY), static_cast<int16_t>(seedX), static_cast<int16_t>(seedX + 1), 0,
                      static_cast<int16_t>(seedX), static_cast<int16_t>(seedX + 1)});
    f.Run();
    Mem_Free(pool, f.stack.items);
    if (f.stack.failed) return kStackShort;
    if (extent != nullptr) *extent = f.ext;
    return f.written;
}

bool PlaneUsable(const PmrPlane *p) {
    return p != nullptr && p->data != nullptr && p->width >= 1 && p->height >= 1 && p->pitch >= p->width;
}

// dst is written at src's coordinates, so it must be at least as large.
bool PairUsable(const PmrPlane *src, const PmrPlane *dst) {
    return PlaneUsable(src) && PlaneUsable(dst) && SideFits(src) && dst->width >= src->width &&
           dst->height >= src->height;
}

}  // namespace

int32_t PmrMask_ScanFill(MemPool *pool, const PmrPlane *src, PmrPlane *dst, LmvRect *extent, int32_t seedX,
                         int32_t seedY, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map, int32_t fillValue) {
    if (!PairUsable(src, dst)) return 0;
    return std::max(ScanFillWith(pool, src, dst, extent, seedX, seedY, pred, reference, map, fillValue, false), 0);
}

int32_t PmrMask_ScanFillChecked(MemPool *pool, const PmrPlane *src, PmrPlane *dst, LmvRect *extent, int32_t seedX,
                                int32_t seedY, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map,
                                int32_t fillValue) {
    if (!PairUsable(src, dst)) return 0;
    const int32_t n = ScanFillWith(pool, src, dst, extent, seedX, seedY, pred, reference, map, fillValue, false);
    return n == kStackShort ? LMV_ERR_NO_MEMORY : std::max(n, 0);
}

int32_t PmrMask_FloodFill(MemPool *pool, const PmrPlane *src, PmrPlane *dst, LmvRect *extent, const PmrPlane *limit,
                          int32_t seedX, int32_t seedY, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map,
                          int32_t fillValue) {
    if (!PairUsable(src, dst)) return 0;
    const int32_t w = src->width, h = src->height;
    if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h) return 0;  // the first pop would read outside
    struct Cell {
        int16_t x, y;
    };
    const int64_t room = 4 * int64_t{w} * h;
    MemGuard<Cell> stack(pool, Mem_AllocArray<Cell>(pool, static_cast<uint64_t>(room)));
    if (!stack) return 0;
    Cell *cells = stack.get();
    int64_t n = 0;
    cells[n++] = Cell{static_cast<int16_t>(seedX), static_cast<int16_t>(seedY)};
    LmvRect ext{seedX, seedY, seedX, seedY};
    int32_t written = 0;
    while (n > 0) {
        const Cell c = cells[--n];
        const int32_t x = c.x, y = c.y;
        uint8_t &d = dst->data[static_cast<ptrdiff_t>(y) * dst->pitch + x];
        // Without a map the value is known, so a pixel already filled is
        // passed over before the predicate is asked (the same pixels result).
        if (map == nullptr && d == static_cast<uint8_t>(fillValue)) continue;
        const int32_t s = src->data[static_cast<ptrdiff_t>(y) * src->pitch + x];
        if (!Matches(pred, s, reference)) continue;
        if (limit != nullptr && limit->data[static_cast<ptrdiff_t>(y) * limit->pitch + x] == 0) continue;
        const uint8_t v = ValueOf(map, s, fillValue);
        if (d == v) continue;
        d = v;
        ++written;
        ext = LmvRect{std::min(ext.left, x), std::min(ext.top, y), std::max(ext.right, x), std::max(ext.bottom, y)};
        if (n >= room - 4) continue;
        if (x > 0) cells[n++] = Cell{static_cast<int16_t>(x - 1), c.y};
        if (x < w - 1) cells[n++] = Cell{static_cast<int16_t>(x + 1), c.y};
        if (y > 0) cells[n++] = Cell{c.x, static_cast<int16_t>(y - 1)};
        if (y < h - 1) cells[n++] = Cell{c.x, static_cast<int16_t>(y + 1)};
    }
    if (extent != nullptr) *extent = ext;
    return written;
}

int32_t PmrMask_ReplaceMatching(PmrPlane *p, PmrMaskPredicate pred, int32_t reference, PmrMaskMap map, int32_t value) {
    if (!PlaneUsable(p)) return 0;
    int32_t count = 0;
    for (int32_t y = 0; y < p->height; ++y) {
        uint8_t *row = p->data + static_cast<ptrdiff_t>(y) * p->pitch;
        for (int32_t x = 0; x < p->width; ++x) {
            if (!Matches(pred, row[x], reference)) continue;
            row[x] = ValueOf(map, row[x], value);
            ++count;
        }
    }
    return count;
}

int32_t PmrMask_FillHoles(MemPool *pool, uint8_t *data, int32_t pitch, int32_t width, int32_t height,
                          PmrMaskPredicate pred, int32_t reference, uint8_t value) {
    PmrPlane plane{data, pitch, width, height};
    if (!PlaneUsable(&plane)) return 0;
    if (!SideFits(&plane)) return LMV_ERR_INVALID_PARAM;
    PmrPlane marks{};
    if (PmrImg_AllocPlane(pool, &marks, width, height) != 0) return LMV_ERR_NO_MEMORY;
    MemGuard<uint8_t> marksGuard(pool, marks.data);
    // Markers: 0 matching and not reached, 1 not matching, 255 reached. The
    // flood runs on the markers alone (a matching, unfilled pixel is a 0), so
    // the predicate is asked once a pixel; the filled set is the same.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *row = data + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t *mark = marks.data + static_cast<ptrdiff_t>(y) * marks.pitch;
        for (int32_t x = 0; x < width; ++x) mark[x] = Matches(pred, row[x], reference) ? 0 : 1;
    }
    // Seeds are the border pixels not yet reached; the flood's stack grows,
    // so every pixel reachable from the border is marked.
    auto flood = [&](int32_t x, int32_t y) {
        if (marks.data[static_cast<ptrdiff_t>(y) * marks.pitch + x] != 0) return true;
        return ScanFillWith(pool, &marks, &marks, nullptr, x, y, nullptr, 0, nullptr, 255, true) != kStackShort;
    };
    bool ok = true;
    for (int32_t x = 0; x < width && ok; ++x) ok = flood(x, 0) && flood(x, height - 1);
    for (int32_t y = 0; y < height && ok; ++y) ok = flood(0, y) && flood(width - 1, y);
    if (!ok) return LMV_ERR_NO_MEMORY;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row = data + static_cast<ptrdiff_t>(y) * pitch;
        const uint8_t *mark = marks.data + static_cast<ptrdiff_t>(y) * marks.pitch;
        for (int32_t x = 0; x < width; ++x)
            if (mark[x] == 0) row[x] = value;
    }
    return 0;
}
