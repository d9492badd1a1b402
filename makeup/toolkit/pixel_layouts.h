// Byte positions of every layout as one trait each, with get, put and luma
// written once per layout family. Whole-image kernels take a trait as a
// template argument, so they pick the layout once per call.
#ifndef TERNAVO_MAKEUP_TOOLKIT_PIXEL_LAYOUTS_H
#define TERNAVO_MAKEUP_TOOLKIT_PIXEL_LAYOUTS_H

#include <stddef.h>
#include <stdint.h>

#include "core/pixel_layout.h"
#include "makeup/toolkit/pmr_format.h"

namespace pmr_pixel {

using core::C0;
using core::C1;
using core::C2;
using core::Pack;

inline uint8_t *RowOf(const PmrImage *img, int32_t plane, int32_t y) {
    return img->plane[plane] + static_cast<ptrdiff_t>(y) * img->pitch[plane];
}

// Packed 4:2:2 pair of 4 bytes: luma of the even and odd pixel, U, V at the
// offsets of layout L.
template <typename L, bool Writable = true>
struct Pair422 {
    static constexpr int Y0 = L::kY0, Y1 = L::kY1, U = L::kU, V = L::kV;
    static constexpr bool kWritable = Writable, kHasLuma = true;
    static uint8_t *Group(const PmrImage *img, int32_t x, int32_t y) { return RowOf(img, 0, y) + 4 * (x / 2); }
    static uint32_t Get(const PmrImage *img, int32_t x, int32_t y) {
        const uint8_t *g = Group(img, x, y);
        return Pack(g[(x & 1) ? Y1 : Y0], g[U], g[V]);
    }
    static void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *g = Group(img, x, y);
        g[(x & 1) ? Y1 : Y0] = C0(v);
        g[U] = C1(v);
        g[V] = C2(v);
    }
    static int32_t Luma(const PmrImage *img, int32_t x, int32_t y) { return Group(img, x, y)[(x & 1) ? Y1 : Y0]; }
};
using Yuyv = Pair422<core::Yuyv>;
using Uyvy = Pair422<core::Uyvy>;
using Yyuv = Pair422<core::Yyuv, false>;
using Y1vy0u = Pair422<core::Y1vy0u>;

// Groups of 16 bytes for 8 pixels: Y0..Y7 U0..U3 V0..V3.
struct Y8u4v4 {
    static constexpr bool kWritable = true, kHasLuma = false;
    static uint8_t *Group(const PmrImage *img, int32_t x, int32_t y) { return RowOf(img, 0, y) + 16 * (x / 8); }
    static uint32_t Get(const PmrImage *img, int32_t x, int32_t y) {
        const uint8_t *g = Group(img, x, y);
        const int32_t i = x % 8;
        return Pack(g[i], g[8 + i / 2], g[12 + i / 2]);
    }
    static void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *g = Group(img, x, y);
        const int32_t i = x % 8;
        g[i] = C0(v);
        g[8 + i / 2] = C1(v);
        g[12 + i / 2] = C2(v);
    }
    static int32_t Luma(const PmrImage *, int32_t, int32_t) { return 0; }
};

// Three bytes a pixel in stored order; luma is the first byte where the
// layout has one (YUV24), else 0 (3-byte colour).
template <bool HasLuma>
struct Packed3 {
    static constexpr bool kWritable = true, kHasLuma = HasLuma;
    static uint8_t *At(const PmrImage *img, int32_t x, int32_t y) { return RowOf(img, 0, y) + 3 * x; }
    static uint32_t Get(const PmrImage *img, int32_t x, int32_t y) {
        const uint8_t *p = At(img, x, y);
        return Pack(p[0], p[1], p[2]);
    }
    static void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *p = At(img, x, y);
        p[0] = C0(v);
        p[1] = C1(v);
        p[2] = C2(v);
    }
    static int32_t Luma(const PmrImage *img, int32_t x, int32_t y) { return HasLuma ? At(img, x, y)[0] : 0; }
};
using Yuv24 = Packed3<true>;
using Color24 = Packed3<false>;

// Three planes, chroma of (x, y) at (x >> XS, y >> YS) as layout L has it.
template <typename L, bool Full = true>
struct Planar3 {
    static constexpr int XS = L::kShiftX, YS = L::kShiftY;
    static constexpr bool kWritable = Full, kHasLuma = Full;
    static uint32_t Get(const PmrImage *img, int32_t x, int32_t y) {
        return Pack(RowOf(img, 0, y)[x], RowOf(img, 1, y >> YS)[x >> XS], RowOf(img, 2, y >> YS)[x >> XS]);
    }
    static void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) {
        RowOf(img, 0, y)[x] = C0(v);
        RowOf(img, 1, y >> YS)[x >> XS] = C1(v);
        RowOf(img, 2, y >> YS)[x >> XS] = C2(v);
    }
    static int32_t Luma(const PmrImage *img, int32_t x, int32_t y) { return Full ? RowOf(img, 0, y)[x] : 0; }
};
using I444 = Planar3<core::I444>;
using I444Alt = Planar3<core::I444, false>;
using I422 = Planar3<core::I422>;
using I420 = Planar3<core::I420>;

// Luma plane and interleaved chroma pairs on chroma row y >> YS; the value
// carries U in bits 8-15 whatever the stored order.
template <typename L>
struct Semi {
    static constexpr int YS = L::kShiftY, U = L::kU, V = L::kV;
    static constexpr bool kWritable = true, kHasLuma = true;
    static uint8_t *Chroma(const PmrImage *img, int32_t x, int32_t y) { return RowOf(img, 1, y >> YS) + (x & ~1); }
    static uint32_t Get(const PmrImage *img, int32_t x, int32_t y) {
        const uint8_t *c = Chroma(img, x, y);
        return Pack(RowOf(img, 0, y)[x], c[U], c[V]);
    }
    static void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *c = Chroma(img, x, y);
        RowOf(img, 0, y)[x] = C0(v);
        c[U] = C1(v);
        c[V] = C2(v);
    }
    static int32_t Luma(const PmrImage *img, int32_t x, int32_t y) { return RowOf(img, 0, y)[x]; }
};
using Nv16 = Semi<core::Nv16>;
using Nv12 = Semi<core::Nv12>;
using Nv21 = Semi<core::Nv21>;

// One gray plane: reads as Y with neutral chroma, writes the first channel.
struct Gray {
    static constexpr bool kWritable = true, kHasLuma = true;
    static uint32_t Get(const PmrImage *img, int32_t x, int32_t y) {
        return static_cast<uint32_t>(RowOf(img, 0, y)[x]) * 65536u + 0x8080u;
    }
    static void Put(PmrImage *img, int32_t x, int32_t y, uint32_t v) { RowOf(img, 0, y)[x] = C0(v); }
    static int32_t Luma(const PmrImage *img, int32_t x, int32_t y) { return RowOf(img, 0, y)[x]; }
};

// Horizontal pixel pairs of the six camera layouts, from the shared layout
// facts, as the pair kernels walk them: for the pair at columns 2i and 2i + 1
// of row y the lumas lie at Luma(y)[i*kYStep + kY0] and [i*kYStep + kY1], the
// shared chroma at U(y)[i*kCStep] and V(y)[i*kCStep], on chroma row
// y >> kChromaShift; 4:2:0 chroma goes with the second row of each band.
template <typename L>
struct PairPlanes {
    static_assert(L::kShiftX == 1, "pairs share one chroma sample");
    static constexpr int kYStep = L::kPairBytes, kY0 = L::kY0, kY1 = L::kY1, kChromaShift = L::kShiftY;
    static constexpr int kCStep = L::kPacked ? 4 : L::kInterleaved ? 2 : 1;
    // Packed layouts keep luma and chroma in one group, so a pixel of any
    // column can be painted alone; the planar ones pair from an even column.
    static constexpr bool kPacked = L::kPacked;
    static uint8_t *Luma(const PmrImage *img, int32_t y) { return RowOf(img, 0, y); }
    static uint8_t *U(const PmrImage *img, int32_t y) {
        return RowOf(img, L::kPacked ? 0 : 1, L::kPacked ? y : y >> kChromaShift) + (L::kPlanes == 3 ? 0 : L::kU);
    }
    static uint8_t *V(const PmrImage *img, int32_t y) {
        return RowOf(img, L::kPacked ? 0 : L::kInterleaved ? 1 : 2, L::kPacked ? y : y >> kChromaShift) +
               (L::kPlanes == 3 ? 0 : L::kV);
    }
    // Whether row y (even-aligned) carries the chroma update of its band.
    static bool ChromaRow(int32_t y) { return kChromaShift == 0 || (y & 1) != 0; }
};
namespace pairs {
using Yuyv = PairPlanes<core::Yuyv>;
using Y1vy0u = PairPlanes<core::Y1vy0u>;
using I422 = PairPlanes<core::I422>;
using Nv16 = PairPlanes<core::Nv16>;
using I420 = PairPlanes<core::I420>;
using Nv12 = PairPlanes<core::Nv12>;
}  // namespace pairs

}  // namespace pmr_pixel

#endif
