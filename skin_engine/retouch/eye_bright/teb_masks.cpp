// Eye masks, first half: the reduced face, its skin map grown from the
// face's own colours, and the marking of open background.
#include "memory/mem.h"
#include "skin_engine/retouch/eye_bright/teb.h"
#include "skin_engine/skin_mask/skin_mask.h"

namespace {

using mrv_skin::Cell;

constexpr int32_t kSampleMargin = 2;
constexpr uint8_t kHighlight = 220;
constexpr int32_t kMinScore = 64;

inline const uint8_t *Yuv24At(const MrvImage &img, int32_t x, int32_t y) {
    return img.data + static_cast<ptrdiff_t>(img.pitch[0]) * y + 3 * static_cast<ptrdiff_t>(x);
}

// The skin gate of the grow: inclusive bounds, unlike the detector's.
inline bool Passes(int32_t y, int32_t cb, int32_t cr) {
    return cb >= 75 && cb <= 140 && cr >= 128 && cr <= 189 && y >= 32 && cb <= cr;
}

}  // namespace

int32_t TEB_GrowSkin(const MrvImage *reduced, MrvPlane *skin, int32_t seedX, int32_t seedY, uint32_t ref,
                     uint8_t *visited, int32_t *stackMem, int32_t entries) {
    Cell *stack = reinterpret_cast<Cell *>(stackMem);
    const int32_t w = skin->width, h = skin->height;
    if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h || entries < 1) return 0;
    const int32_t ry = static_cast<int32_t>((ref >> 16) & 0xFF), rcb = static_cast<int32_t>((ref >> 8) & 0xFF);
    const int32_t rcr = static_cast<int32_t>(ref & 0xFF);
    int32_t top = 0, count = 0;
    stack[top++] = Cell{seedX, seedY};
    auto seen = [&](int32_t x, int32_t y) -> uint8_t & { return visited[static_cast<ptrdiff_t>(w) * y + x]; };
    while (top > 0) {
        const Cell c = stack[--top];
        if (seen(c.x, c.y) != 0) continue;
        uint8_t *s = skin->data + static_cast<ptrdiff_t>(skin->pitch) * c.y + c.x;
        // Highlights already in the map are counted but not grown through.
        if (*s >= kHighlight) {
            seen(c.x, c.y) = 255;
            ++count;
            continue;
        }
        const uint8_t *p = Yuv24At(*reduced, c.x, c.y);
        const int32_t dy = p[0] - ry, dcb = p[1] - rcb, dcr = p[2] - rcr;
        const int32_t score = 255 - (((dy * dy) >> 5) + dcb * dcb + 2 * dcr * dcr);
        // A failing pixel stays unvisited: another neighbour may push it again.
        if (!Passes(p[0], p[1], p[2]) || score < kMinScore || score <= *s) continue;
        *s = static_cast<uint8_t>(score);
        seen(c.x, c.y) = 255;
        ++count;
        // One test per popped pixel; the margin of four covers its pushes.
        if (top >= entries - 4) continue;
        if (c.y + 1 < h && seen(c.x, c.y + 1) == 0) stack[top++] = Cell{c.x, c.y + 1};
        if (c.x > 0 && seen(c.x - 1, c.y) == 0) stack[top++] = Cell{c.x - 1, c.y};
        if (c.x + 1 < w && seen(c.x + 1, c.y) == 0) stack[top++] = Cell{c.x + 1, c.y};
        if (c.y > 0 && seen(c.x, c.y - 1) == 0) stack[top++] = Cell{c.x, c.y - 1};
    }
    return count;
}

int32_t TEB_SkinMap(MemPool *mem, const MrvImage *reduced, MrvPlane *skin) {
    const int32_t w = skin->width, h = skin->height;
    const uint64_t cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    MrvSamplePos *points = Mem_AllocArray<MrvSamplePos>(mem, MRV_SKIN_MAX_SAMPLES);
    uint32_t *colours = Mem_AllocArray<uint32_t>(mem, MRV_SKIN_MAX_SAMPLES);
    uint8_t *visited = Mem_AllocArray<uint8_t>(mem, cells);
    Cell *stack = Mem_AllocArray<Cell>(mem, cells);
    int32_t r = 0;
    if (points == nullptr || colours == nullptr || visited == nullptr || stack == nullptr) r = LMV_ERR_NO_MEMORY;
    MrvColourSamples list{points, colours, 0};
    if (r == 0) {
        const LmvRect all{0, 0, w, h};
        r = MrvSkin_SampleFaceColours(reduced, &all, &list, kSampleMargin);
        if (r == 0 && list.count == 0) r = LMV_ERR_NOTHING_TO_DO;
    }
    if (r == 0) {
        const uint32_t reference = MrvSkin_DominantColour(mem, colours, list.count);
        // A real dominant colour has chroma bins of the form 4k + 2, so 0
        // can only be its buffer failing.
        if (reference == 0) r = LMV_ERR_NO_MEMORY;
        if (r == 0) r = MrvSkin_PruneColourSamples(mem, reference, &list);
        if (r == 0 && list.count == 0) r = LMV_ERR_NOTHING_TO_DO;
    }
    if (r == 0) {
        int32_t grown = 2;
        for (int32_t k = 0; k < list.count; ++k) {
            // A grow that stopped at its seed leaves its marks for the next.
            if (grown >= 2) Mem_Set(visited, 0, static_cast<uint32_t>(cells));
            grown = TEB_GrowSkin(reduced, skin, list.points[k].x, list.points[k].y, list.colours[k], visited,
                                 reinterpret_cast<int32_t *>(stack), static_cast<int32_t>(cells));
        }
    }
    Mem_Free(mem, stack);
    Mem_Free(mem, visited);
    Mem_Free(mem, colours);
    Mem_Free(mem, points);
    return r;
}

int32_t TEB_MarkHoles(MemPool *mem, MrvPlane *skin) {
    const int32_t w = skin->width, h = skin->height;
    // First and last non-zero index of every row and column, taken on the map
    // before any change: a zero pixel sees skin in a direction exactly when
    // that extreme lies beyond it.
    int32_t *rowFirst = Mem_AllocArray<int32_t>(mem, 2 * (static_cast<uint64_t>(w) + static_cast<uint64_t>(h)));
    if (rowFirst == nullptr) return LMV_ERR_NO_MEMORY;
    int32_t *rowLast = rowFirst + h, *colFirst = rowLast + h, *colLast = colFirst + w;
    for (int32_t y = 0; y < h; ++y) rowFirst[y] = w, rowLast[y] = -1;
    for (int32_t x = 0; x < w; ++x) colFirst[x] = h, colLast[x] = -1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = skin->data + static_cast<ptrdiff_t>(skin->pitch) * y;
        for (int32_t x = 0; x < w; ++x) {
            if (row[x] == 0) continue;
            if (rowFirst[y] == w) rowFirst[y] = x;
            rowLast[y] = x;
            if (colFirst[x] == h) colFirst[x] = y;
            colLast[x] = y;
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = skin->data + static_cast<ptrdiff_t>(skin->pitch) * y;
        for (int32_t x = 0; x < w; ++x) {
            if (row[x] != 0) continue;
            const int32_t sides = (rowFirst[y] < x) + (rowLast[y] > x) + (colFirst[x] < y) + (colLast[x] > y);
            if (sides < 3) row[x] = 255;
        }
    }
    Mem_Free(mem, rowFirst);
    return 0;
}

int32_t TEB_BuildEyeMasks(MemPool *mem, const MrvImage *src, LmvRect face, int32_t, int32_t s,
                          const LmvRect *firstBox, const LmvRect *secondBox, MrvPlane *firstMask,
                          MrvPlane *secondMask) {
    const int32_t W = face.right - face.left, H = face.bottom - face.top;
    MrvImage view = *src;
    MrvImg_Offset(&view, face.left, face.top);
    view.width = W;
    view.height = H;
    MrvImage reduced{};
    MrvPlane skin{};
    int32_t r = MrvImg_Alloc(mem, &reduced, MRV_FMT_YUV24, W / s, H / s);
    if (r == 0) {
        MrvImg_Downscale(&view, &reduced, s, s);
        r = MrvPlane_Create(mem, &skin, reduced.width, reduced.height);
    }
    if (r == 0) {
        MrvPlane_Fill(&skin, 0);
        r = TEB_SkinMap(mem, &reduced, &skin);
    }
    if (r == 0) r = TEB_MarkHoles(mem, &skin);
    const LmvRect *boxes[2] = {firstBox, secondBox};
    MrvPlane *masks[2] = {firstMask, secondMask};
    const bool mapped = r == 0;
    for (int32_t i = 0; i < 2 && mapped; ++i) {
        if (boxes[i] == nullptr) continue;
        const LmvRect &b = *boxes[i];
        const int32_t left = (b.left - face.left) / s, top = (b.top - face.top) / s;
        const LmvRect eye{left, top, left + (b.right - b.left) / s, top + (b.bottom - b.top) / s};
        int32_t e = MrvPlane_Create(mem, masks[i], eye.right - eye.left, eye.bottom - eye.top);
        if (e == 0) {
            MrvPlane_Fill(masks[i], 0);
            e = TEB_EyeMask(mem, &reduced, &skin, &eye, s, masks[i]);
        }
        // A failed eye gets no mask; the other eye still gets its own.
        if (e != 0) MrvPlane_Free(mem, masks[i]);
        if (r == 0) r = e;
    }
    MrvPlane_Free(mem, &skin);
    MrvImg_Free(mem, &reduced);
    return r;
}
