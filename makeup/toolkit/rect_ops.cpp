// Rectangle arithmetic and the mask callbacks.
#include "makeup/toolkit/pmr_plane.h"

#include <algorithm>

// Combines rectangles edge by edge, compares point lists and supplies the small integer callbacks
// that masks are tested and merged with. Everything here is a pure function of its arguments. The
// rectangle functions neither normalise nor test for emptiness, so a union with (0, 0, 0, 0)
// stretches to the origin.
LmvRect PmrMath_RectUnion(LmvRect a, LmvRect b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Disjoint inputs give an inverted rectangle: (0, 0, 4, 4) with (6, 0, 9, 4) yields left 6 and
// right 4.
LmvRect PmrMath_RectIntersect(LmvRect a, LmvRect b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

LmvRect PmrMath_RectClamp(LmvRect r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return PmrMath_RectIntersect(r, LmvRect{left, top, right, bottom});
}

LmvRect PmrMath_RectMake(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left, top, right, bottom};
}

LmvRect PmrMath_RectOfSize(int32_t width, int32_t height) { return {0, 0, width, height}; }

// Stops at the first difference; n <= 0 counts as equal and reads neither list.
int32_t PmrCurve_PointsEqual(const LmvPoint *a, const LmvPoint *b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) return 0;
    }
    return 1;
}

// The callbacks are compared by address, so each stays an out-of-line function.
__attribute__((noinline, noipa)) int32_t PmrMask_OpLess(int32_t pixel, int32_t reference) {
    return pixel < reference ? 1 : 0;
}
__attribute__((noinline, noipa)) int32_t PmrMask_OpGreater(int32_t pixel, int32_t reference) {
    return pixel > reference ? 1 : 0;
}
__attribute__((noinline, noipa)) int32_t PmrMask_OpEqual(int32_t pixel, int32_t reference) {
    return pixel == reference ? 1 : 0;
}
__attribute__((noinline, noipa)) int32_t PmrMask_OpIdentity(int32_t pixel) { return pixel; }
__attribute__((noinline, noipa)) int32_t PmrMask_OpSubSat(int32_t current, int32_t incoming) {
    // Subtracts in 64 bits because INT32_MAX - (-1) would overflow 32; that difference, 2^31, is
    // then capped to INT32_MAX.
    const int64_t d = static_cast<int64_t>(current) - incoming;
    return d > 0 ? static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX)) : 0;
}
__attribute__((noinline, noipa)) int32_t PmrMask_OpMax(int32_t current, int32_t incoming) {
    return std::max(current, incoming);
}
__attribute__((noinline, noipa)) int32_t PmrMask_OpMin(int32_t current, int32_t incoming) {
    return std::min(current, incoming);
}
// Takes the minimum of each of the three low bytes separately: 0x102030 with 0x201040 gives
// 0x101030. Bits 24 to 31 of the result are zero.
__attribute__((noinline, noipa)) int32_t PmrMask_OpMinChannels(int32_t current, int32_t incoming) {
    int32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t a = (current >> shift) & 0xFF;
        const int32_t b = (incoming >> shift) & 0xFF;
        out |= std::min(a, b) << shift;
    }
    return out;
}
