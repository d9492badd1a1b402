// Grey dilation and erosion over a full square window.
#include "skin_engine/image/plane.h"

namespace {

// Starting at 0, the lowest sample, lets the first one read always win the maximum.
struct Dilate {
    static constexpr uint8_t kStart = 0;
    static constexpr int32_t kFarBorder = 1;  // one more sample left at the bottom and right
    static uint8_t Pick(uint8_t a, uint8_t b) { return a > b ? a : b; }
};

// The mirror case: 255 is neutral for the minimum.
struct Erode {
    static constexpr uint8_t kStart = 255;
    static constexpr int32_t kFarBorder = 0;
    static uint8_t Pick(uint8_t a, uint8_t b) { return a < b ? a : b; }
};

template <typename Op>
int32_t Filter(MemPool *mem, const MrvPlane *src, MrvPlane *dst, int32_t n) {
    MrvPlane temp{};
    MrvPlane *target = dst;
    // Two records over the same data also count as in place, since writes through one would show
    // in the other.
    const bool inPlace = src == dst || src->data == dst->data;
    if (!inPlace && (src->width != dst->width || src->height != dst->height)) return LMV_ERR_IMAGE_MISMATCH;
    if (inPlace) {
        // Reads must never see partly written output.
        if (MrvPlane_Create(mem, &temp, src->width, src->height) != 0) return LMV_ERR_NO_MEMORY;
        target = &temp;
    }
    // The copy supplies the border samples whose window would leave the plane; the loops below
    // never write them. It also carries the rect over.
    MrvPlane_Copy(src, target);
    // An even n acts like the next odd one: n = 4 gives r = 2 and a window of 5 x 5.
    const int32_t r = n / 2;
    // With height 10 and n = 3, dilation writes rows 1 to 7 and erosion rows 1 to 8. A plane too
    // small for the window gives an empty range and stays a plain copy.
    const int32_t lastRow = src->height - r - 1 - Op::kFarBorder;
    const int32_t lastCol = src->width - r - 1 - Op::kFarBorder;
    for (int32_t y = r; y <= lastRow; ++y) {
        uint8_t *out = target->data + static_cast<ptrdiff_t>(target->pitch) * y;
        for (int32_t x = r; x <= lastCol; ++x) {
            uint8_t v = Op::kStart;
            for (int32_t wy = y - r; wy <= y + r; ++wy) {
                const uint8_t *in = src->data + static_cast<ptrdiff_t>(src->pitch) * wy;
                // Reads come from src, which stays unmodified throughout the loops, so the result
                // does not depend on scan order.
                for (int32_t wx = x - r; wx <= x + r; ++wx) v = Op::Pick(v, in[wx]);
            }
            out[x] = v;
        }
    }
    if (inPlace) {
        MrvPlane_Copy(&temp, dst);
        MrvPlane_Free(mem, &temp);
    }
    return 0;
}

}  // namespace

int32_t MrvPlane_MaxFilter(MemPool *mem, const MrvPlane *src, MrvPlane *dst, int32_t n) {
    return Filter<Dilate>(mem, src, dst, n);
}

int32_t MrvPlane_MinFilter(MemPool *mem, const MrvPlane *src, MrvPlane *dst, int32_t n) {
    return Filter<Erode>(mem, src, dst, n);
}
