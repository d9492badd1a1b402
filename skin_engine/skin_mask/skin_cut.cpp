// Caps the mask along the brows, eyes and mouth of 16-point faces.
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

namespace {

struct Segment {
    int from, to;
    uint8_t cap;
};
constexpr Segment kSegments[] = {{19, 24, 128}, {29, 34, 128}, {39, 45, 64}, {51, 57, 64}, {75, 81, 64}};
constexpr int32_t kHalfWidth = 2;

// min(sample, value) for the 2w + 1 samples across (major, minor) with the
// minor axis centred on `centre`; writes stay inside the plane.
void CapAcross(MrvPlane *mask, bool alongX, int32_t major, int32_t centre, int32_t w, uint8_t value) {
    for (int32_t i = centre - w; i <= centre + w; ++i) {
        const int32_t x = alongX ? major : i;
        const int32_t y = alongX ? i : major;
        if (x < 0 || y < 0 || x >= mask->width || y >= mask->height) continue;
        uint8_t *s = At(*mask, x, y);
        if (*s > value) *s = value;
    }
}

}  // namespace

void MrvSkin_CutChain(MrvPlane *mask, const LmvPoint *p, const LmvPoint *q, int32_t scale, int32_t w,
                      uint8_t value) {
    if (mask == nullptr || mask->data == nullptr || scale < 1) return;
    const int32_t hiX = mask->width - w - 1, hiY = mask->height - w - 1;
    LmvPoint a{Clamp(p->x / scale, w, hiX), Clamp(p->y / scale, w, hiY)};
    LmvPoint b{Clamp(q->x / scale, w, hiX), Clamp(q->y / scale, w, hiY)};
    if (a.x == b.x && a.y == b.y) return;
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    const bool alongX = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
    if (alongX ? dx < 0 : dy < 0) {
        const LmvPoint t = a;
        a = b;
        b = t;
    }
    // 17.15 fixed point; the slope is added before each step, as the walk
    // has always done, so the last step may overshoot by one line.
    if (alongX) {
        const int32_t slope = static_cast<int32_t>((static_cast<int64_t>(b.y - a.y) * 32768) / (b.x - a.x));
        int32_t y = a.y * 32768;
        for (int32_t x = a.x; x <= b.x; ++x) {
            y += slope;
            CapAcross(mask, true, x, y >> 15, w, value);
        }
    } else {
        const int32_t slope = static_cast<int32_t>((static_cast<int64_t>(b.x - a.x) * 32768) / (b.y - a.y));
        int32_t x = a.x * 32768;
        for (int32_t y = a.y; y <= b.y; ++y) {
            x += slope;
            CapAcross(mask, false, y, x >> 15, w, value);
        }
    }
}

void MrvSkin_CutFeatures(MrvPlane *mask, const MrvKeyPtSet *set, int32_t scale) {
    for (const Segment &seg : kSegments)
        MrvSkin_CutChain(mask, &set->pt[seg.from], &set->pt[seg.to], scale, kHalfWidth, seg.cap);
}

int32_t MrvSkin_CutAllFeatures(int32_t, int32_t, const MrvKeyPtSet *keyPoints, int32_t count, MrvPlane *mask,
                               int32_t scale) {
    if (keyPoints == nullptr || count < 1) return 0;
    for (int32_t i = 0; i < count; ++i) MrvSkin_CutFeatures(mask, &keyPoints[i], scale);
    return 0;
}
