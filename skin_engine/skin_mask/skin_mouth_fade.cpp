// Fades the skin region that holds the mouth from the mouth line toward the
// chin, so softening does not reach into the lips' shadow at full strength.
#include "core/flood4.h"
#include "core/mask_search.h"
#include "memory/mem.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

// Writes 255 into out for each non-zero mask sample the flood reaches from the seed. bounds
// becomes the half-open box of that region; the early returns leave it as the single seed cell.
int32_t MrvSkin_FloodRegion(MemPool *mem, const uint8_t *mask, int32_t pitch, int32_t width, int32_t height,
                            int32_t seedX, int32_t seedY, uint8_t *out, int32_t outPitch, int32_t bounds[4]) {
    // Clears whole pitches, padding included, so out must hold outPitch * height bytes. The flood
    // reads out as its visited map, and stale bytes would stop it.
    for (int32_t y = 0; y < height; ++y) Mem_Set(out + static_cast<ptrdiff_t>(outPitch) * y, 0, static_cast<uint32_t>(outPitch));
    bounds[0] = seedX;
    bounds[1] = seedY;
    bounds[2] = seedX + 1;
    bounds[3] = seedY + 1;
    if (width < 1 || height < 1) return 0;
    // One cell per sample is enough, because a sample is accepted once at most.
    Cell *stack = Mem_AllocArray<Cell>(mem, static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
    if (stack == nullptr) return LMV_ERR_NO_MEMORY;
    const int64_t cells = static_cast<int64_t>(width) * height;
    const FloodBounds b = _Flood4(width, height, seedX, seedY, stack, cells, [&](int32_t x, int32_t y) {
        uint8_t *o = out + static_cast<ptrdiff_t>(outPitch) * y + x;
        // A sample already written to out is refused, which keeps the flood from running in
        // circles.
        if (*o != 0 || mask[static_cast<ptrdiff_t>(pitch) * y + x] == 0) return false;
        *o = 255;
        return true;
    });
    Mem_Free(mem, stack);
    bounds[0] = b.minX;
    bounds[1] = b.minY;
    bounds[2] = b.maxX + 1;
    bounds[3] = b.maxY + 1;
    return 0;
}

namespace {

// Lines are rows (alongRows) or columns; a line's span is [lo, hi) across it.
struct Walk {
    const MrvPlane *mask;
    bool rows;
    int32_t lo, hi;

    bool Inside(int32_t line) const { return line >= 0 && line < (rows ? mask->height : mask->width); }
    int32_t SpanLo() const { return lo > 0 ? lo : 0; }
    int32_t SpanHi() const {
        const int32_t n = rows ? mask->width : mask->height;
        return hi < n ? hi : n;
    }
    uint8_t *Sample(int32_t line, int32_t i) const { return rows ? At(*mask, i, line) : At(*mask, line, i); }
    // Any non-zero sample of the mask in the span, not only the mouth's region.
    bool Passes(int32_t line) const {
        // A line off the plane ends the walk just as an empty one does.
        if (!Inside(line)) return false;
        for (int32_t i = SpanLo(); i < SpanHi(); ++i)
            if (*Sample(line, i) != 0) return true;
        return false;
    }
};

}  // namespace

// Corners come in image coordinates and are divided by scale to reach mask coordinates. The
// midpoint leads to a seed, the seed to the mouth's region, and the region's box gives the span in
// which lines are walked and faded.
int32_t MrvSkin_RefineMouthLine(MemPool *mem, MrvPlane *mask, int32_t scale, const LmvPoint *cornerA,
                                const LmvPoint *cornerB) {
    if (mask == nullptr || mask->data == nullptr || scale < 1) return 0;
    const LmvPoint a{cornerA->x / scale, cornerA->y / scale};
    const LmvPoint b{cornerB->x / scale, cornerB->y / scale};
    const int32_t mx = static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2);
    const int32_t my = static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2);
    int32_t seedX = 0, seedY = 0;
    _FindNearestMaskPixel(mask->data, mask->pitch, mask->width, mask->height, mx, my, &seedX, &seedY);

    // Shares the mask's pitch, so one offset addresses the same sample in both.
    uint8_t *region = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(mask->pitch) * mask->height);
    if (region == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t box[4];
    const int32_t r = MrvSkin_FloodRegion(mem, mask->data, mask->pitch, mask->width, mask->height, seedX, seedY,
                                          region, mask->pitch, box);
    if (r != 0) {
        Mem_Free(mem, region);
        return r;
    }
    const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
    // A mouth nearer to horizontal is walked by rows, otherwise by columns; a tie goes to rows.
    Walk walk{mask, (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy), 0, 0};
    int32_t start, step;
    if (walk.rows) {
        start = a.y;
        // Together with the column case this turns the direction A to B by a quarter. With A at
        // (10, 20) and B at (30, 22), the walk starts at row 20 and goes down.
        step = dx > 0 ? 1 : -1;
        walk.lo = box[0];
        walk.hi = box[2];
    } else {
        start = a.x;
        step = dy > 0 ? -1 : 1;
        walk.lo = box[1];
        walk.hi = box[3];
    }
    int32_t end = start;
    while (walk.Passes(end)) {
        end += step;
        if (end == 0) break;
    }
    // When the starting line has no sample in the span, d is 0 and the mask stays as it is.
    const int32_t d = end > start ? end - start : start - end;
    if (d >= 1) {
        for (int32_t k = 0;; ++k) {
            const int32_t line = start + k * step;
            // The cap falls evenly over the d lines: for d = 4 it is 256, 192, 128, 64, 0, and
            // then -64 ends the loop. The first line's 256 changes no byte.
            const int32_t cap = 256 - static_cast<int32_t>((static_cast<int64_t>(k) * 256) / d);
            if (cap < 0 || (k > 0 && line == 0)) break;
            if (!walk.Inside(line)) continue;
            for (int32_t i = walk.SpanLo(); i < walk.SpanHi(); ++i) {
                const int32_t x = walk.rows ? i : line, y = walk.rows ? line : i;
                // Other regions count toward the walk's length, but only the flooded one is faded.
                if (region[static_cast<ptrdiff_t>(mask->pitch) * y + x] == 0) continue;
                uint8_t *s = walk.Sample(line, i);
                // Lowers values and never raises them, so samples already weaker than the cap keep
                // their value.
                if (*s > cap) *s = static_cast<uint8_t>(cap);
            }
        }
    }
    Mem_Free(mem, region);
    return 0;
}
