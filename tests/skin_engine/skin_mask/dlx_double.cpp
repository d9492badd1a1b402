// The segmentation calls of the bridge, recorded; handles come from the pool.
#include "dlx_double.h"

#include "memory/mem.h"

namespace dlx_double {

State &Get() {
    static State s;
    return s;
}
// Assigns into the one static object, so references from Get() stay valid while the counters,
// result and paint return to their defaults.
void Reset() { Get() = State{}; }

}  // namespace dlx_double

struct DlxHandle {
    MemPool *mem;
};

using dlx_double::Get;

int32_t DLX_Create(MemPool *mem, DlxHandle **out) {
    DlxHandle *h = static_cast<DlxHandle *>(Mem_Alloc(mem, sizeof(DlxHandle)));
    // A failed allocation leaves *out untouched and is not counted, so creates counts only handles
    // handed out.
    if (h == nullptr) return DLX_ERR_NOMEM;
    // Kept because DLX_Release gets no pool argument and must return the block to the pool it came
    // from.
    h->mem = mem;
    *out = h;
    ++Get().creates;
    return 0;
}

void DLX_Release(DlxHandle *h) {
    if (h == nullptr) return;
    ++Get().releases;
    Mem_Free(h->mem, h);
}

namespace {

int32_t Compute(bool tracked, DlxHandle *h, DlxImage *image, DlxFaceList *faces, DlxMask *mask) {
    dlx_double::Call c;
    c.tracked = tracked;
    c.handle = h;
    c.image = *image;
    // The struct copy above shares the caller's pixel pointers, so BGR pixels are copied here, row
    // by row without the pitch padding.
    if (image->format == DLX_FMT_BGR24)
        for (int y = 0; y < image->height; ++y)
            c.imageBytes.insert(c.imageBytes.end(), image->plane[0] + y * image->pitch[0],
                                image->plane[0] + y * image->pitch[0] + 3 * image->width);
    c.rects.assign(faces->rects, faces->rects + faces->count);
    c.rollsNull = faces->rolls == nullptr;
    if (!c.rollsNull) c.rolls.assign(faces->rolls, faces->rolls + faces->count);
    c.pointsNull = faces->keyPointSets == nullptr;
    if (!c.pointsNull)
        for (int i = 0; i < faces->count; ++i)
            c.points.emplace_back(faces->keyPointSets[i].points,
                                  faces->keyPointSets[i].points + faces->keyPointSets[i].count);
    c.mask = *mask;
    // Recorded before the result check, so a call told to fail is still logged but leaves the mask
    // samples unwritten.
    Get().calls.push_back(c);
    if (Get().result != 0) return Get().result;
    // Module pixels per mask sample.
    const int q = image->width / mask->width;
    for (int y = 0; y < mask->height; ++y)
        for (int x = 0; x < mask->width; ++x) mask->data[y * mask->pitch + x] = 0;
    for (int i = 0; i < faces->count; ++i) {
        const LmvRect &r = faces->rects[i];
        // Right and bottom are exclusive after the division: with q = 4, left 10 and right 21
        // paint samples 2 to 4. Overlapping faces simply repaint the same value.
        for (int y = r.top / q; y < r.bottom / q && y < mask->height; ++y)
            for (int x = r.left / q; x < r.right / q && x < mask->width; ++x) mask->data[y * mask->pitch + x] = Get().paint;
    }
    return 0;
}

}  // namespace

int32_t DLX_ComputeMask(DlxHandle *h, DlxImage *image, DlxFaceList *faces, DlxMask *mask) {
    return Compute(false, h, image, faces, mask);
}

int32_t DLX_ComputeMaskTracked(DlxHandle *h, DlxImage *image, DlxFaceList *faces, DlxMask *mask) {
    return Compute(true, h, image, faces, mask);
}
