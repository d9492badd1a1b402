// Brightness of the whites and lids around the irises, for the iris effects.
#include "makeup/iris/iris_read.h"
#include "makeup/iris/pmr_iris.h"

namespace {

// Rows y0 .. y1 (exclusive) of a mask holding its mass: the first rows from
// the top and from the bottom whose running sum reaches 1/28 of the total.
void MassRows(const PmrIrisMask &m, int32_t &y0, int32_t &y1) {
    const int32_t w = m.right - m.left, h = m.bottom - m.top, pitch = (w + 3) & ~3;
    int64_t total = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) total += m.data[y * pitch + x];
    const auto rowSum = [&](int32_t y) {
        int64_t s = 0;
        for (int32_t x = 0; x < w; ++x) s += m.data[y * pitch + x];
        return s;
    };
    y0 = h;
    int64_t run = 0;
    for (int32_t y = 0; y < h; ++y) {
        run += rowSum(y);
        // With a total of 2800 the row where the running sum reaches 100 is taken. An empty mask
        // meets the test at once from both ends and yields rows 0 and h - 1.
        if (28 * run >= total) { y0 = y; break; }
    }
    y1 = -1;
    run = 0;
    for (int32_t y = h - 1; y >= 0; --y) {
        run += rowSum(y);
        if (28 * run >= total) { y1 = y; break; }
    }
}

int32_t SurroundLuma(const PmrIrisReader &rd, const PmrIrisMask &m, const PmrEyeTransform *t) {
    const int32_t w = m.right - m.left, h = m.bottom - m.top;
    if (m.data == nullptr || w < 1 || h < 1) return 100;
    int32_t r0, r1;
    MassRows(m, r0, r1);
    if (r0 >= r1) return 100;
    const int32_t pitch = (w + 3) & ~3;
    int64_t sum = 0, weight = 0;
    for (int32_t y = r0; y < r1; ++y) {
        // The scan reaches half a mask width past each side: a width of 40 runs from -20 to 59.
        // Columns outside the mask count as value 0.
        for (int32_t x = -(w / 2); x < w + w / 2; ++x) {
            const int32_t mv = (x >= 0 && x < w) ? m.data[y * pitch + x] : 0;
            if (mv >= 64) continue;
            const LmvPoint p = PmrEye_PatchToImage(m.left + x, m.top + y, t);
            // rd.Luma would clamp such a point to the border, and the border pixels would then be
            // counted again and again.
            if (p.x < 0 || p.y < 0 || p.x >= rd.image->width || p.y >= rd.image->height) continue;
            // The weight falls as the mask value rises: 0 weighs 64, 48 weighs 16, and from 64 up
            // the pixel was skipped as iris.
            sum += int64_t{64 - mv} * rd.Luma(p.x, p.y);
            weight += 64 - mv;
        }
    }
    if (weight < 1) return 100;
    return static_cast<int32_t>(sum / weight);
}

}  // namespace

int32_t PmrIris_MeanLuminance(const PmrImage *image, const PmrIrisMask *masks, const PmrEyeTransform *t) {
    if (image == nullptr || masks == nullptr || t == nullptr) return 200;
    PmrImage resolved;
    PmrImg_ResolveFormat(&resolved, image);
    if (!PmrIris_HasPairReader(resolved.format)) return 200;
    const PmrIrisReader rd = PmrIris_Reader(&resolved);
    // Both eyes count equally, so an eye without a usable band pulls the mean towards its fallback
    // of 100.
    return (SurroundLuma(rd, masks[0], t) + SurroundLuma(rd, masks[1], t)) / 2;
}
