// Maps between image pixels and the eye-patch frame.
#include "makeup/iris/pmr_iris.h"

namespace {

// Converts points and rectangles between image pixels and the rotated, scaled eye-patch frame in
// 16.16 fixed point. The forward map rotates and then scales; the backward map scales by invScale
// and then rotates back, so the two undo each other up to rounding. Rectangles go through the same
// point maps, corner by corner.
int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

int64_t Round16(int64_t v) { return (v + 32768) >> 16; }

template <typename Map>
LmvRect CornerBox(const LmvRect *r, const PmrEyeTransform *t, Map map) {
    // Right and bottom are exclusive, so the last pixel inside is mapped and one is added back at
    // the end. Edges 10 and 20 map 10 and 19, and an identity transform returns the box unchanged.
    const int32_t xs[2] = {r->left, Narrow(int64_t{r->right} - 1)};
    const int32_t ys[2] = {r->top, Narrow(int64_t{r->bottom} - 1)};
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int32_t y : ys)
        for (int32_t x : xs) {
            const LmvPoint p = map(x, y, t);
            if (p.x < minX) minX = p.x;
            if (p.y < minY) minY = p.y;
            if (p.x > maxX) maxX = p.x;
            if (p.y > maxY) maxY = p.y;
        }
    return LmvRect{minX, minY, Narrow(int64_t{maxX} + 1), Narrow(int64_t{maxY} + 1)};
}

}  // namespace

LmvPoint PmrEye_ImageToPatch(int32_t x, int32_t y, const PmrEyeTransform *t) {
    const int64_t a = Round16(int64_t{x} * t->cos + int64_t{y} * t->sin);
    const int64_t b = Round16(int64_t{y} * t->cos - int64_t{x} * t->sin);
    return LmvPoint{Narrow(Round16(a * t->scale)), Narrow(Round16(b * t->scale))};
}

LmvPoint PmrEye_PatchToImage(int32_t x, int32_t y, const PmrEyeTransform *t) {
    const int64_t u = Round16(int64_t{x} * t->invScale);
    const int64_t v = Round16(int64_t{y} * t->invScale);
    return LmvPoint{Narrow(Round16(u * t->cos - v * t->sin)), Narrow(Round16(u * t->sin + v * t->cos))};
}

LmvRect PmrEye_PatchRectToImage(const LmvRect *rect, const PmrEyeTransform *t) {
    return CornerBox(rect, t, PmrEye_PatchToImage);
}

LmvRect PmrEye_ImageRectToPatch(const LmvRect *rect, const PmrEyeTransform *t) {
    return CornerBox(rect, t, PmrEye_ImageToPatch);
}

int32_t PmrEye_InvScale(int32_t scale) {
    if (scale < 1) return 0;
    // floor(2^32 / s + 0.5) = floor((2^33 + s) / 2s), exact in 64 bits.
    return Narrow(((int64_t{1} << 33) + scale) / (int64_t{2} * scale));
}

PmrEyeFastInverse PmrEye_FastInverse(const PmrEyeTransform *t) {
    // Scale 65536 gives k = 32768, so (x * k) >> 15 returns x.
    const int64_t k = t->scale > 0 ? static_cast<int64_t>((uint32_t{1} << 31) / static_cast<uint32_t>(t->scale)) : 0;
    return PmrEyeFastInverse{k, t->sin, t->cos};
}
