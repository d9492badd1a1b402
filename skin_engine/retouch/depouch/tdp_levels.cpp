// Level work under the pouch mask: the coarsest level of each channel moves
// toward its local mean (luma through a brightening tone curve), and
// connected dark or bright detail of the middle luma bands is attenuated.
#include <array>

#include "memory/mem.h"
#include "skin_engine/retouch/depouch/tdp.h"

namespace {

// exp and log in double at compile time: the tone tables must not depend
// on the C library's pow.
constexpr double kLn2 = 0.69314718055994530942;

// Halves or doubles x into [1, 2), counting the factors in e, then sums the odd series in s = (x -
// 1) / (x + 1). There s stays below 1/3, so the terms shrink fast. x must be positive: zero would
// never leave the second loop.
constexpr double Log(double x) {
    int32_t e = 0;
    while (x >= 2.0) x /= 2.0, ++e;
    while (x < 1.0) x *= 2.0, --e;
    const double s = (x - 1.0) / (x + 1.0), s2 = s * s;
    double term = s, sum = 0.0;
    for (int32_t k = 1; k < 60; k += 2, term *= s2) sum += term / k;
    return 2.0 * sum + e * kLn2;
}

// Splits y into k * ln 2 + r with r at most about half of ln 2 in size, sums the power series for
// r and scales by 2 to the k. For y = -1, k is -1 and r about -0.307, giving 0.736 / 2 = 0.368.
constexpr double Exp(double y) {
    const int32_t k = static_cast<int32_t>(y / kLn2 + (y < 0 ? -0.5 : 0.5));
    const double r = y - k * kLn2;
    double term = 1.0, sum = 1.0;
    for (int32_t n = 1; n < 30; ++n) sum += (term *= r / n);
    for (int32_t i = 0; i < k; ++i) sum *= 2.0;
    for (int32_t i = 0; i > k; --i) sum /= 2.0;
    return sum;
}

// Entry x = floor(255 (x / 255)^g + 0.5).
constexpr std::array<uint8_t, 256> ToneTable(double g) {
    std::array<uint8_t, 256> t{};
    // Starts at 1 because Log cannot take 0; entry 0 keeps its initial zero.
    for (int32_t x = 1; x < 256; ++x) t[x] = static_cast<uint8_t>(255.0 * Exp(g * Log(x / 255.0)) + 0.5);
    return t;
}

// Exponents below one brighten, and the smaller the exponent the stronger the lift: 128 becomes
// 135, 139 and 147 in turn.
constexpr std::array<uint8_t, 256> kTone092 = ToneTable(0.92), kTone088 = ToneTable(0.88), kTone080 = ToneTable(0.80);
// These checks stop the build when a change to Log, Exp or the rounding shifts one of the sampled
// entries.
static_assert(kTone080[1] == 3 && kTone080[16] == 28 && kTone080[128] == 147 && kTone080[254] == 254);
static_assert(kTone088[1] == 2 && kTone088[16] == 22 && kTone088[128] == 139 && kTone088[254] == 254);
static_assert(kTone092[1] == 2 && kTone092[16] == 20 && kTone092[128] == 135 && kTone092[254] == 254);
static_assert(kTone080[0] == 0 && kTone080[255] == 255 && kTone092[255] == 255);

constexpr int32_t kBlur = 12;
// Both comparisons are strict: -2 and below count as dark, 3 and above as bright, and -1 to 2 are
// left alone.
constexpr int32_t kDarkBelow = -1, kBrightAbove = 2;

// Maps 0 to 100 onto 0 to 256, so the blends can shift by 8: 50 gives 128, and 100 gives 256,
// which leaves nothing of the old value.
inline int32_t LevelWeight(int32_t level) { return level * 256 / 100; }

// Nearest-sample steps from a plane of w x h onto the mask, 16.16.
struct MaskSteps {
    // Steps are rounded down, so the last sample still lands inside the mask. A mask 25 wide over
    // a plane 50 wide has xs = 32768, and column 7 reads mask column 3. Neither w nor h may be
    // zero; both users return before that.
    int64_t xs, ys;
    MaskSteps(const MrvPlane &mask, int32_t w, int32_t h)
        : xs((static_cast<int64_t>(mask.width) << 16) / w), ys((static_cast<int64_t>(mask.height) << 16) / h) {}
    const uint8_t *Row(const MrvPlane &mask, int32_t y) const {
        return mask.data + static_cast<ptrdiff_t>(mask.pitch) * ((y * ys) >> 16);
    }
    int64_t Col(int32_t x) const { return (x * xs) >> 16; }
};

inline uint8_t *RowOf(const MrvPlane &p, int32_t y) { return p.data + static_cast<ptrdiff_t>(p.pitch) * y; }

// B = 255 inside A's rect where A holds a weight and the band passes.
template <typename Test>
void Mark(const PyrPlane *view, const MrvPlane &a, MrvPlane *b, Test passes) {
    for (int32_t y = a.rect[1]; y < a.rect[3]; ++y) {
        const int8_t *band = reinterpret_cast<const int8_t *>(view->data) + static_cast<ptrdiff_t>(view->pitch) * y;
        const uint8_t *w = RowOf(a, y);
        uint8_t *m = RowOf(*b, y);
        for (int32_t x = a.rect[0]; x < a.rect[2]; ++x) m[x] = (w[x] != 0 && passes(band[x])) ? 255 : 0;
    }
}

}  // namespace

// A mean up to 105 takes the mildest curve, 106 to 160 the middle one and anything higher the
// strongest.
const uint8_t *TDP_ToneCurve(int32_t mean) {
    return mean <= 105 ? kTone092.data() : (mean > 160 ? kTone080.data() : kTone088.data());
}

// Averages the samples under the mask to pick a curve, blurs a copy of the plane, then pulls each
// masked sample toward the blurred value, which for luma first passes through the curve.
int32_t TDP_ToneTopLevel(MemPool *mem, const PyrPlane *view, int32_t level, const MrvPlane *mask, bool luma) {
    const int32_t w = view->width, h = view->height;
    if (w < 1 || h < 1) return 0;
    const MaskSteps steps(*mask, w, h);
    int64_t sum = 0, count = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *p = view->data + static_cast<ptrdiff_t>(view->pitch) * y;
        const uint8_t *m = steps.Row(*mask, y);
        for (int32_t x = 0; x < w; ++x)
            if (m[steps.Col(x)] != 0) sum += p[x], ++count;
    }
    // An empty mask changes nothing, and returning here keeps the mean below from dividing by
    // zero.
    if (count == 0) return 0;
    PyrPlane blurred{};
    if (Pyr_PlaneAlloc(mem, &blurred, MRV_KIND_U8, w, h) != 0) return LMV_ERR_NO_MEMORY;
    // The blur needs its own copy because the blend still reads the unblurred samples from the
    // view.
    Mem_CopyRows(blurred.data, blurred.pitch, view->data, view->pitch, w, h);
    const int32_t r = MrvPlane_BoxMean(mem, blurred.data, blurred.pitch, MRV_KIND_U8, blurred.data, blurred.pitch,
                                       MRV_KIND_U8, w, h, kBlur);
    if (r != 0) {
        Pyr_PlaneFree(mem, &blurred);
        return r;
    }
    const uint8_t *curve = TDP_ToneCurve(static_cast<int32_t>((sum + count / 2) / count));
    const int32_t lv = LevelWeight(level);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *p = view->data + static_cast<ptrdiff_t>(view->pitch) * y;
        const uint8_t *b = blurred.data + static_cast<ptrdiff_t>(blurred.pitch) * y;
        const uint8_t *m = steps.Row(*mask, y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t mv = m[steps.Col(x)];
            if (mv == 0) continue;
            const int32_t s = p[x], t = luma ? curve[b[x]] : b[x];
            // The curve only ever brightens luma.
            if (luma && t < s) continue;
            // Blends by mask weight first and by level second. With s = 100, t = 140 and mv = 128,
            // q is 120; a level of 50 then stores 110.
            const int32_t q = ((t - s) * mv + 256 * s + 128) >> 8;
            p[x] = static_cast<uint8_t>((q * lv + (256 - lv) * s + 128) >> 8);
        }
    }
    Pyr_PlaneFree(mem, &blurred);
    return 0;
}

// Grows a region breadth-first over samples of 255. The first count entries of the queue are its
// members afterwards, which is how TDP_DropSmallRegions can erase them. Capacity must be at least
// 1, since the seed is stored unchecked.
void TDP_GrowRegion8(uint8_t *data, int32_t pitch, int32_t width, int32_t height, LmvPoint seed, int32_t *queueMem,
                     int32_t capacity, int32_t *count) {
    LmvPoint *queue = reinterpret_cast<LmvPoint *>(queueMem);
    static constexpr int32_t kStep[8][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < width && y < height; };
    auto at = [&](int32_t x, int32_t y) -> uint8_t & { return data[static_cast<ptrdiff_t>(pitch) * y + x]; };
    int32_t taken = 0, tail = 0;
    queue[tail++] = seed;
    // A queue without wrap-around: neighbours that find it full stay 255 and
    // may seed a region of their own.
    while (taken < tail) {
        const LmvPoint c = queue[taken++];
        if (!inside(c.x, c.y)) continue;
        at(c.x, c.y) = 128;
        for (const auto &d : kStep) {
            if (tail > capacity - 1) break;
            const int32_t nx = c.x + d[0], ny = c.y + d[1];
            if (!inside(nx, ny) || at(nx, ny) != 255) continue;
            // Marking a neighbour when it is queued, not when it is taken out, keeps it from
            // entering the queue twice.
            at(nx, ny) = 128;
            queue[tail++] = LmvPoint{nx, ny};
        }
    }
    *count = taken;
}

int32_t TDP_DropSmallRegions(MemPool *mem, MrvPlane *marks, int32_t maxSize) {
    const int32_t *r = marks->rect;
    // The queue holds half the rectangle's samples, 32 for 8 x 8. A larger region is split into
    // pieces, and each piece is measured against maxSize by itself.
    const int64_t cells = static_cast<int64_t>(r[2] - r[0]) * (r[3] - r[1]) / 2;
    const int32_t capacity = static_cast<int32_t>(cells < 1 ? 1 : cells);
    LmvPoint *queue = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(capacity));
    if (queue == nullptr) return LMV_ERR_NO_MEMORY;
    for (int32_t y = r[1]; y < r[3]; ++y)
        for (int32_t x = r[0]; x < r[2]; ++x) {
            // Samples at 128 belong to a region already measured and kept, so each region is grown
            // once.
            if (RowOf(*marks, y)[x] != 255) continue;
            int32_t n = 0;
            TDP_GrowRegion8(marks->data, marks->pitch, marks->width, marks->height, LmvPoint{x, y},
                            reinterpret_cast<int32_t *>(queue), capacity, &n);
            // Small regions are noise, not a bag's structure: leave them.
            if (n <= maxSize)
                for (int32_t i = 0; i < n; ++i) RowOf(*marks, queue[i].y)[queue[i].x] = 0;
        }
    Mem_Free(mem, queue);
    return 0;
}

// Shrinks marked samples toward zero by their weight, then mixes with the old value by level. With
// v = -20 and weight 128, q is -10; level 50 stores -15. Any non-zero mark counts, so the 128 left
// by region growing works like 255.
void TDP_AttenuateBand(int8_t *band, int32_t pitch, int32_t level, const MrvPlane *weights, const MrvPlane *marks) {
    const int32_t lv = LevelWeight(level);
    const int32_t *r = weights->rect;
    for (int32_t y = r[1]; y < r[3]; ++y) {
        int8_t *d = band + static_cast<ptrdiff_t>(pitch) * y;
        const uint8_t *a = RowOf(*weights, y), *b = RowOf(*marks, y);
        for (int32_t x = r[0]; x < r[2]; ++x) {
            if (b[x] == 0) continue;
            const int32_t v = d[x];
            const int32_t q = ((256 - a[x]) * v + 128) >> 8;
            d[x] = static_cast<int8_t>((q * lv + (256 - lv) * v + 128) >> 8);
        }
    }
}

// Resamples the mask to the band's size, bounds the area to visit, then runs mark, drop and
// attenuate twice: for dark detail, then for bright.
int32_t TDP_FlattenBand(MemPool *mem, const PyrPlane *view, int32_t level, const MrvPlane *mask) {
    const int32_t w = view->width, h = view->height;
    if (w < 1 || h < 1) return 0;
    MrvPlane a{}, b{};
    if (MrvPlane_Create(mem, &a, w, h) != 0) return LMV_ERR_NO_MEMORY;
    const MaskSteps steps(*mask, w, h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *m = steps.Row(*mask, y);
        uint8_t *out = RowOf(a, y);
        for (int32_t x = 0; x < w; ++x) out[x] = m[steps.Col(x)];
    }
    MrvPlane_BoundNonZero(&a);
    // Widens the bounds outward to multiples of 4 and clips them to the plane: 5 to 10 becomes 4
    // to 12.
    a.rect[0] &= ~3;
    a.rect[1] &= ~3;
    a.rect[2] = (a.rect[2] + 3) & ~3;
    a.rect[3] = (a.rect[3] + 3) & ~3;
    if (a.rect[2] > w) a.rect[2] = w;
    if (a.rect[3] > h) a.rect[3] = h;
    int32_t r = 0;
    // With no weight left under the mask, b is never created and stays zeroed until it is freed
    // below.
    if (a.rect[2] > a.rect[0] && a.rect[3] > a.rect[1]) {
        r = MrvPlane_Create(mem, &b, w, h);
        if (r == 0) {
            MrvPlane_Fill(&b, 0);
            for (int32_t i = 0; i < 4; ++i) b.rect[i] = a.rect[i];
            int8_t *band = reinterpret_cast<int8_t *>(view->data);
            // Separate passes keep touching dark and bright samples from joining into one region.
            // A darkened sample stays at or below zero after attenuation, so the bright pass
            // cannot pick it up again.
            Mark(view, a, &b, [](int32_t v) { return v < kDarkBelow; });
            r = TDP_DropSmallRegions(mem, &b, 4);
            if (r == 0) TDP_AttenuateBand(band, view->pitch, level, &a, &b);
            if (r == 0) {
                // Marking rewrites the whole rectangle, which clears the marks left by the dark
                // pass.
                Mark(view, a, &b, [](int32_t v) { return v > kBrightAbove; });
                r = TDP_DropSmallRegions(mem, &b, 4);
            }
            if (r == 0) TDP_AttenuateBand(band, view->pitch, level, &a, &b);
        }
    }
    MrvPlane_Free(mem, &b);
    MrvPlane_Free(mem, &a);
    return r;
}
