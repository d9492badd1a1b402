// Block converters between B, G, R rows and the planar and interleaved-chroma
// layouts.
#include "makeup/toolkit/convert_block_common.h"

using namespace pmr_convert;

namespace {

// Three planes; chroma of (x, y) at (x >> XS, y >> YS).

template <typename L>
void BgrToPlanar(const uint8_t *src, int32_t srcPitch, PmrImage *dst, int32_t width, int32_t height) {
    // A dimension is cut to even just where its chroma is halved, so each chroma sample has a full
    // block behind it. A 5 x 3 picture becomes 4 x 2 in I420 and stays 5 x 3 in I444.
    const int32_t w = L::kShiftX ? width & ~1 : width;
    const int32_t h = L::kShiftY ? height & ~1 : height;
    for (int32_t y = 0; y < h; y += 1 + L::kShiftY) {
        for (int32_t x = 0; x < w; x += 1 + L::kShiftX) {
            // Room for the largest block, 2 x 2. The shifts must be 0 or 1: the steps 1 + shift
            // and these four slots hold for no other value.
            uint8_t cb[4], cr[4];
            int32_t n = 0;
            for (int32_t dy = 0; dy <= L::kShiftY; ++dy) {
                for (int32_t dx = 0; dx <= L::kShiftX; ++dx, ++n) {
                    const Terms t = TermsOfBgr(Row(src, srcPitch, y + dy) + 3 * (x + dx));
                    Row(dst->plane[0], dst->pitch[0], y + dy)[x + dx] = static_cast<uint8_t>(t.y);
                    // Chroma is rounded per pixel and the bytes are averaged afterwards. BgrToSemi
                    // averages before rounding, so the same picture can differ by one between I420
                    // and NV12.
                    cb[n] = Chroma1(t.cb);
                    cr[n] = Chroma1(t.cr);
                }
            }
            // After the two loops n is 1, 2 or 4. With 1, when neither direction is halved, the
            // single sample is used as it is.
            uint8_t u = cb[0], v = cr[0];
            if (n == 2) {
                u = Mean2(cb[0], cb[1]);
                v = Mean2(cr[0], cr[1]);
            } else if (n == 4) {
                u = Mean4(cb[0], cb[1], cb[2], cb[3]);
                v = Mean4(cr[0], cr[1], cr[2], cr[3]);
            }
            // Pixels (6, 4) to (7, 5) of a 2 x 2 layout all land on chroma sample (3, 2).
            Row(dst->plane[1], dst->pitch[1], y >> L::kShiftY)[x >> L::kShiftX] = u;
            Row(dst->plane[2], dst->pitch[2], y >> L::kShiftY)[x >> L::kShiftX] = v;
        }
    }
}

template <typename L>
void PlanarToBgr(const PmrImage *src, uint8_t *dst, int32_t dstPitch, int32_t width, int32_t height) {
    // Width is cut to even as in the other direction, but height is used as given. With halved
    // chroma rows, height 3 reads chroma row 1 for the last row, so the planes need (height + 1) /
    // 2 rows.
    const int32_t w = L::kShiftX ? width & ~1 : width;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *ly = Row(src->plane[0], src->pitch[0], y);
        const uint8_t *lu = Row(src->plane[1], src->pitch[1], y >> L::kShiftY);
        const uint8_t *lv = Row(src->plane[2], src->pitch[2], y >> L::kShiftY);
        uint8_t *d = Row(dst, dstPitch, y);
        for (int32_t x = 0; x < w; ++x) StoreBgr(d + 3 * x, ly[x], lu[x >> L::kShiftX], lv[x >> L::kShiftX]);
    }
}

// Luma plane and one plane of interleaved chroma pairs at (2(x/2) + U, 2(x/2) + V)
// of chroma row y >> YS; the chroma is the mean of the unshifted terms.

template <typename L>
void BgrToSemi(const uint8_t *src, int32_t srcPitch, PmrImage *dst, int32_t width, int32_t height) {
    // Width is cut to even in all these layouts, because an interleaved chroma pair spans two
    // pixels. Height is cut just where the chroma rows are halved too.
    const int32_t w = width & ~1;
    const int32_t h = L::kShiftY ? height & ~1 : height;
    for (int32_t y = 0; y < h; y += 1 + L::kShiftY) {
        for (int32_t x = 0; x < w; x += 2) {
            // The terms stay unshifted until the whole block is gathered, so the mean is rounded
            // once.
            Terms t[4];
            int32_t n = 0;
            for (int32_t dy = 0; dy <= L::kShiftY; ++dy) {
                for (int32_t dx = 0; dx < 2; ++dx, ++n) {
                    t[n] = TermsOfBgr(Row(src, srcPitch, y + dy) + 3 * (x + dx));
                    Row(dst->plane[0], dst->pitch[0], y + dy)[x + dx] = static_cast<uint8_t>(t[n].y);
                }
            }
            // x is even, so it serves as byte offset of the chroma pair as well as luma column:
            // pixels 6 and 7 use the pair that starts at byte 6.
            uint8_t *c = Row(dst->plane[1], dst->pitch[1], y >> L::kShiftY) + x;
            // Two columns are read per block row, so n is 2 for one row and 4 for two; no other
            // count can occur.
            if (n == 2) {
                c[L::kU] = Chroma2(t[0].cb, t[1].cb);
                c[L::kV] = Chroma2(t[0].cr, t[1].cr);
            } else {
                c[L::kU] = Chroma4(t[0].cb, t[1].cb, t[2].cb, t[3].cb);
                c[L::kV] = Chroma4(t[0].cr, t[1].cr, t[2].cr, t[3].cr);
            }
        }
    }
}

template <typename L>
void SemiToBgr(const PmrImage *src, uint8_t *dst, int32_t dstPitch, int32_t width, int32_t height) {
    const int32_t w = width & ~1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *ly = Row(src->plane[0], src->pitch[0], y);
        const uint8_t *lc = Row(src->plane[1], src->pitch[1], y >> L::kShiftY);
        uint8_t *d = Row(dst, dstPitch, y);
        for (int32_t x = 0; x < w; ++x) {
            // Clearing the low bit brings both pixels of a pair to the same chroma: columns 4 and
            // 5 both use the pair at byte 4.
            const uint8_t *c = lc + (x & ~1);
            StoreBgr(d + 3 * x, ly[x], c[L::kU], c[L::kV]);
        }
    }
}

using I444Layout = core::I444;
using I422Layout = core::I422;
using I420Layout = core::I420;
using Nv16Layout = core::Nv16;
using Nv12Layout = core::Nv12;
using Nv21Layout = core::Nv21;

}  // namespace

// The first three layouts go through the three-plane kernels and the last three through the
// interleaved ones. Exchanging kU and kV in a layout is enough to swap the chroma order.
PMR_DEFINE_BLOCK_CONVERTERS(I444, BgrToPlanar, PlanarToBgr, I444Layout)
PMR_DEFINE_BLOCK_CONVERTERS(I422, BgrToPlanar, PlanarToBgr, I422Layout)
PMR_DEFINE_BLOCK_CONVERTERS(I420, BgrToPlanar, PlanarToBgr, I420Layout)
PMR_DEFINE_BLOCK_CONVERTERS(Nv16, BgrToSemi, SemiToBgr, Nv16Layout)
PMR_DEFINE_BLOCK_CONVERTERS(Nv12, BgrToSemi, SemiToBgr, Nv12Layout)
PMR_DEFINE_BLOCK_CONVERTERS(Nv21, BgrToSemi, SemiToBgr, Nv21Layout)
