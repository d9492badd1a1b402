// Border fill: reflect-101 about the edge sample of the valid rectangle.
#include "skin_engine/pyramid/pyr.h"

namespace {

// Folds index i into [lo, hi) by repeated reflection without repeating the
// edge sample; a one-sample range replicates. Inside the range, and wherever
// a single reflection lands inside it, this is the plain mirror 2*lo - i or
// 2*hi - 2 - i.
inline int32_t Fold(int32_t i, int32_t lo, int32_t hi) {
    const int32_t n = hi - lo;
    if (n <= 1) return lo;
    const int32_t period = 2 * (n - 1);
    int32_t k = (i - lo) % period;
    if (k < 0) k += period;
    if (k >= n) k = period - k;
    return lo + k;
}

}  // namespace

void Pyr_MirrorBorders(uint8_t *data, int32_t width, int32_t height, int32_t pitch, int32_t type,
                       const PyrBorders *valid) {
    if (Pyr_SampleBytes(type) != 1 || data == nullptr) return;
    const int32_t l = valid->left, t = valid->top, r = valid->right, b = valid->bottom;
    if (r <= l || b <= t) return;  // nothing to mirror from
    const int32_t mw = (r - l < width - r) ? 2 * r - l : width;
    const int32_t mh = (b - t < height - b) ? 2 * b - t : height;
    for (int32_t y = t; y < b; y++) {
        uint8_t *row = data + (ptrdiff_t)y * pitch;
        for (int32_t j = 0; j < l; j++) row[j] = row[Fold(j, l, r)];
        for (int32_t j = r; j < mw; j++) row[j] = row[Fold(j, l, r)];
    }
    const uint32_t rowBytes = (uint32_t)(mw > 0 ? mw : 0);
    for (int32_t i = t - 1; i >= 0; i--)
        Mem_Copy(data + (ptrdiff_t)i * pitch, data + (ptrdiff_t)Fold(i, t, b) * pitch, rowBytes);
    for (int32_t i = b; i < mh; i++)
        Mem_Copy(data + (ptrdiff_t)i * pitch, data + (ptrdiff_t)Fold(i, t, b) * pitch, rowBytes);
}

void Pyr_FillBorders(PyrPaddedPlane *p) {
    PyrBorders valid;
    valid.left = p->borderLeft - p->originX > 0 ? p->borderLeft - p->originX : 0;
    valid.top = p->borderTop - p->originY > 0 ? p->borderTop - p->originY : 0;
    const int32_t right = p->imageWidth - p->originX + p->borderLeft;
    const int32_t bottom = p->imageHeight - p->originY + p->borderTop;
    valid.right = right < p->width ? right : p->width;
    valid.bottom = bottom < p->height ? bottom : p->height;
    Pyr_MirrorBorders(p->data, p->width, p->height, p->pitch, p->type & 0xFF0, &valid);
}
