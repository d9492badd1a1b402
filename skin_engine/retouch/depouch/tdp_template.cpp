// The pouch template, its placement in two affine halves and the warp.
#include <array>
#include <cmath>

#include "memory/mem.h"
#include "skin_engine/retouch/depouch/tdp.h"

namespace {

// A row may own several runs: row 22 has 24 to 30 and 98 to 110. Because both ends count, {20,
// 102, 105} sets four samples.
struct Run {
    uint8_t row, first, last;  // inclusive columns
};

// Set samples of the 120 x 95 template, row by row.
constexpr Run kRuns[] = {
    {20, 102, 105}, {21, 100, 109}, {22, 24, 30}, {22, 98, 110}, {23, 18, 32}, {23, 95, 110}, {24, 16, 35},
    {24, 92, 110}, {25, 15, 39}, {25, 89, 110}, {26, 14, 42}, {26, 85, 110}, {27, 14, 47}, {27, 81, 110},
    {28, 14, 53}, {28, 75, 111}, {29, 14, 111}, {30, 13, 109}, {31, 12, 108}, {32, 12, 107}, {33, 12, 106},
    {34, 13, 105}, {35, 14, 104}, {36, 14, 104}, {37, 13, 104}, {38, 12, 104}, {39, 13, 105}, {39, 112, 113},
    {40, 14, 106}, {40, 110, 112}, {41, 14, 112}, {42, 18, 112}, {43, 19, 111}, {44, 20, 111}, {45, 20, 108},
    {46, 21, 107}, {47, 21, 106}, {48, 21, 105}, {49, 21, 105}, {50, 21, 105}, {51, 21, 106}, {52, 21, 105},
    {53, 21, 98}, {54, 22, 97}, {55, 22, 96}, {56, 22, 96}, {57, 22, 96}, {58, 27, 96}, {59, 28, 97},
    {60, 31, 98}, {61, 32, 99}, {62, 33, 100}, {63, 34, 97}, {64, 34, 96}, {65, 35, 95}, {66, 35, 94},
    {67, 35, 93}, {68, 36, 88}, {69, 36, 48}, {69, 52, 87}, {70, 37, 47}, {70, 53, 86}, {71, 38, 46},
    {71, 54, 86}, {72, 54, 76}, {72, 84, 86}, {73, 55, 67}, {73, 74, 75}, {74, 56, 63}, {75, 57, 61},
};

// Value initialisation makes every sample outside the runs 0. The result initialises a constexpr
// object, so the loops run while compiling and cost nothing at run time.
constexpr TdpTemplate Expand() {
    TdpTemplate t{};
    for (const Run &r : kRuns)
        for (int32_t x = r.first; x <= r.last; ++x) t[r.row * TDP_TEMPLATE_WIDTH + x] = 255;
    return t;
}

constexpr TdpTemplate kTemplate = Expand();

constexpr int32_t CountSet() {
    int32_t n = 0;
    for (uint8_t v : kTemplate) n += v == 255;
    return n;
}
// Guards the table against typing slips that change the number of set samples. A run moved
// sideways with its length kept still passes, so check positions by eye after an edit.
static_assert(CountSet() == 3821);

// Anchors in template samples. The line from kA1 to kA3 splits the template, and both halves use
// these two points, so their affine maps agree along the cut.
constexpr LmvPoint kA0{0, 5}, kA1{60, 29}, kA2{119, 11}, kA3{59, 80};
// Column x becomes 119 - x, so kA0 at (0, 5) lands on (119, 5). This must stay the same reversal
// that Refill applies to the samples.
constexpr LmvPoint Mirror(LmvPoint p) { return {TDP_TEMPLATE_WIDTH - 1 - p.x, p.y}; }

// a * 65536 as int32, or false when it is not finite or out of range.
bool FixedCoefficient(float a, int64_t *out) {
    const double v = static_cast<double>(a) * 65536.0;
    // The test comes before the cast because converting an out-of-range double is undefined. The
    // lower bound sits one below the int32 minimum since the cast truncates toward zero:
    // -2147483648.5 still becomes -2147483648.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) return false;
    *out = static_cast<int64_t>(v);
    return true;
}

// A fresh working copy of the template, mirrored for the second eye.
void Refill(uint8_t *copy, bool mirrored) {
    for (int32_t y = 0; y < TDP_TEMPLATE_HEIGHT; ++y)
        for (int32_t x = 0; x < TDP_TEMPLATE_WIDTH; ++x)
            copy[y * TDP_TEMPLATE_WIDTH + x] =
                kTemplate[y * TDP_TEMPLATE_WIDTH + (mirrored ? TDP_TEMPLATE_WIDTH - 1 - x : x)];
}

// Cut along the middle line, warp one half, refill, cut the other way, warp
// the other half. `first` and `second` hold the three anchors of each half.
int32_t Place(MemPool *mem, const LmvPoint pts[4], MrvPlane *mask, bool mirrored, const LmvPoint first[3],
              const LmvPoint second[3], LmvPoint lineA, LmvPoint lineB) {
    uint8_t *copy = static_cast<uint8_t *>(Mem_AllocBuffer(mem, TDP_TEMPLATE_WIDTH * TDP_TEMPLATE_HEIGHT));
    if (copy == nullptr) return LMV_ERR_NO_MEMORY;
    MrvPlane tmpl{copy, TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_HEIGHT, {0, 0, TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_HEIGHT}};
    const LmvRect all{0, 0, TDP_TEMPLATE_WIDTH, TDP_TEMPLATE_HEIGHT};
    // Each entry pairs by index with the anchors in `first` and `second`, so the order of all four
    // arrays must change together.
    const LmvPoint dstFirst[3] = {pts[0], pts[1], pts[3]}, dstSecond[3] = {pts[1], pts[2], pts[3]};
    Refill(copy, mirrored);
    // Clears the half that holds the higher columns. For the unmirrored line, sample (100, 29)
    // gives 40 * 51 = 2040, which is positive, so it is zeroed.
    TDP_CutHalfPlane(copy, TDP_TEMPLATE_WIDTH, &all, lineA, lineB);
    TDP_WarpTemplateForward(&tmpl, first, dstFirst, mask);
    // The cut destroyed half of the copy, so the full template has to be restored before the
    // opposite cut.
    Refill(copy, mirrored);
    // Swapping the line's ends flips the sign and clears the other side. Samples exactly on the
    // line give 0 and survive both cuts, which leaves no seam.
    TDP_CutHalfPlane(copy, TDP_TEMPLATE_WIDTH, &all, lineB, lineA);
    TDP_WarpTemplateForward(&tmpl, second, dstSecond, mask);
    Mem_FreeBuffer(mem, copy);
    return 0;
}

}  // namespace

const TdpTemplate TdpPouchTemplate = kTemplate;

// Row-major. All inputs are read into locals first, so `in` and `out` may be the same array, as in
// TDP_WarpTemplate. On false, `out` is untouched.
bool TDP_Invert3x3(const float in[9], float out[9]) {
    const float m00 = in[0], m01 = in[1], m02 = in[2], m10 = in[3], m11 = in[4], m12 = in[5], m20 = in[6],
                m21 = in[7], m22 = in[8];
    const float c00 = m11 * m22 - m21 * m12, c01 = -(m10 * m22 - m20 * m12), c02 = m10 * m21 - m20 * m11;
    const float det = m00 * c00 + m01 * c01 + m02 * c02;
    // Only an exact zero is rejected here. Nearly collinear points pass with huge coefficients,
    // which FixedCoefficient then bounds.
    if (det == 0.0f) return false;
    const float c10 = -(m01 * m22 - m21 * m02), c11 = m00 * m22 - m20 * m02, c12 = -(m00 * m21 - m20 * m01);
    const float c20 = m01 * m12 - m11 * m02, c21 = -(m00 * m12 - m10 * m02), c22 = m00 * m11 - m10 * m01;
    // The inverse is the transposed cofactor matrix over the determinant.
    out[0] = c00 / det;
    out[1] = c10 / det;
    out[2] = c20 / det;
    out[3] = c01 / det;
    out[4] = c11 / det;
    out[5] = c21 / det;
    out[6] = c02 / det;
    out[7] = c12 / det;
    out[8] = c22 / det;
    return true;
}

// Zeroes the samples on one side of the directed line through a and b, judged by the sign of a
// cross product in 64 bits. `data` points at the rect's top left sample, while a and b use the
// rect's own coordinates.
void TDP_CutHalfPlane(uint8_t *data, int32_t pitch, const LmvRect *rect, LmvPoint a, LmvPoint b) {
    const int64_t ex = static_cast<int64_t>(a.x) - b.x, ey = static_cast<int64_t>(a.y) - b.y;
    for (int32_t y = rect->top; y < rect->bottom; ++y) {
        uint8_t *row = data + static_cast<ptrdiff_t>(y - rect->top) * pitch;
        for (int32_t x = rect->left; x < rect->right; ++x)
            if ((y - a.y) * ex - (x - a.x) * ey > 0) row[x - rect->left] = 0;
    }
}

// Walks the destination and maps each sample back into the template, so an enlarged template
// leaves no holes in the mask.
void TDP_WarpTemplate(const MrvPlane *tmpl, const LmvPoint src[3], const LmvPoint dst[3], MrvPlane *mask) {
    float m[9] = {static_cast<float>(dst[0].x), static_cast<float>(dst[1].x), static_cast<float>(dst[2].x),
                  static_cast<float>(dst[0].y), static_cast<float>(dst[1].y), static_cast<float>(dst[2].y),
                  1.0f, 1.0f, 1.0f};
    // Destination points on one line have no affine map: the half is skipped.
    if (!TDP_Invert3x3(m, m)) return;
    int64_t au[3], av[3];
    for (int32_t j = 0; j < 3; ++j) {
        // Row k of the inverse holds the barycentric weight of destination point k. Summing source
        // points by these weights gives the factor of x for j = 0, of y for j = 1 and the constant
        // for j = 2.
        float u = 0.0f, v = 0.0f;
        for (int32_t k = 0; k < 3; ++k) {
            u += static_cast<float>(src[k].x) * m[3 * k + j];
            v += static_cast<float>(src[k].y) * m[3 * k + j];
        }
        if (!FixedCoefficient(u, &au[j]) || !FixedCoefficient(v, &av[j])) return;
    }
    const int32_t tl = tmpl->rect[0], tt = tmpl->rect[1], tr = tmpl->rect[2], tb = tmpl->rect[3];
    const int32_t *r = mask->rect;
    for (int32_t y = r[1]; y < r[3]; ++y) {
        uint8_t *out = mask->data + static_cast<ptrdiff_t>(y - r[1]) * mask->pitch;
        int64_t u = au[0] * r[0] + au[1] * y + au[2], v = av[0] * r[0] + av[1] * y + av[2];
        for (int32_t x = r[0]; x < r[2]; ++x, u += au[0], v += av[0]) {
            // The shift rounds down, so u = -1 gives column -1 and is rejected instead of counting
            // as column 0.
            const int64_t su = u >> 16, sv = v >> 16;
            // The last column and row are excluded because the interpolation also reads su + 1 and
            // sv + 1.
            if (su < tl || su >= tr - 1 || sv < tt || sv >= tb - 1) continue;
            const int32_t fu = static_cast<int32_t>(u & 0xFFFF), fv = static_cast<int32_t>(v & 0xFFFF);
            const uint8_t *t0 = tmpl->data + static_cast<ptrdiff_t>(sv) * tmpl->pitch + su;
            const uint8_t *t1 = t0 + tmpl->pitch;
            // Between samples 0 and 255 at fu = 32768 this gives 127.
            const int32_t top = t0[0] + (((t0[1] - t0[0]) * fu) >> 16);
            const int32_t bottom = t1[0] + (((t1[1] - t1[0]) * fu) >> 16);
            const int32_t value = top + (((bottom - top) * fv) >> 16);
            // Maximum compositing: neither half nor eye ever lowers a sample.
            if (value > out[x - r[0]]) out[x - r[0]] = static_cast<uint8_t>(value);
        }
    }
}

void TDP_WarpTemplateForward(const MrvPlane *tmpl, const LmvPoint src[3], const LmvPoint dst[3], MrvPlane *mask) {
    TDP_WarpTemplate(tmpl, src, dst, mask);
}

int32_t TDP_PlaceTemplate(MemPool *mem, const LmvPoint pts[4], MrvPlane *mask) {
    const LmvPoint first[3] = {kA0, kA1, kA3}, second[3] = {kA1, kA2, kA3};
    return Place(mem, pts, mask, false, first, second, kA1, kA3);
}

// pts[0] now pairs with Mirror(kA2) at (0, 11) and pts[2] with Mirror(kA0) at (119, 5), while the
// first half still covers the lower columns.
int32_t TDP_PlaceTemplateMirrored(MemPool *mem, const LmvPoint pts[4], MrvPlane *mask) {
    // The mirrored outer corner goes to the other end of the eye.
    const LmvPoint first[3] = {Mirror(kA2), Mirror(kA1), Mirror(kA3)}, second[3] = {Mirror(kA1), Mirror(kA0), Mirror(kA3)};
    return Place(mem, pts, mask, true, first, second, Mirror(kA1), Mirror(kA3));
}
