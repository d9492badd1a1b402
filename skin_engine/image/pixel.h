// Single-pixel access per layout, written once as templates over a layout
// trait. Callers with a hot loop pick the layout once (MrvPx_WithLayout) and
// call MrvPx::Get / Set on a normalised record; MrvImg_GetPixel and
// MrvImg_SetPixel are the record-level forms.
#ifndef TERNAVO_SKIN_ENGINE_IMAGE_PIXEL_H
#define TERNAVO_SKIN_ENGINE_IMAGE_PIXEL_H

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "core/pixel_layout.h"
#include "skin_engine/image/image.h"

namespace mrv_px {

using core::C0;
using core::C1;
using core::C2;
using core::Pack;

// x is a byte offset, not a pixel index, so callers scale it by the pixel size first. The pitch is
// widened before the multiplication because pitch * y can pass 32 bits.
inline uint8_t *At(uint8_t *base, int32_t pitch, int32_t x, int32_t y) {
    return base + static_cast<ptrdiff_t>(pitch) * y + x;
}

// One plane of the one-plane view.
inline uint8_t *Row(const MrvImage &img, int32_t y) { return At(img.data, img.pitch[0], 0, y); }

// Packed 4:2:2 pairs: byte offsets of the even and odd pixel's luma, U and V.
template <typename L>
struct Packed422 {
    // Byte positions inside one four-byte group come from the layout trait, so one body serves all
    // four packed orders.
    static constexpr int Y0 = L::kY0, Y1 = L::kY1, U = L::kU, V = L::kV;
    static uint32_t Get(const MrvImage &img, int32_t x, int32_t y) {
        // Two pixels share a group: x = 5 lands in group 2, at byte 8 of the row, and takes the
        // odd luma.
        const uint8_t *p = Row(img, y) + 4 * static_cast<ptrdiff_t>(x / 2);
        return Pack(p[(x & 1) ? Y1 : Y0], p[U], p[V]);
    }
    static void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *p = Row(img, y) + 4 * static_cast<ptrdiff_t>(x / 2);
        p[(x & 1) ? Y1 : Y0] = C0(v);
        // U and V belong to both pixels of the pair, so writing one pixel also changes the chroma
        // of its neighbour; in a run of writes the later pixel's chroma stays.
        p[U] = C1(v);
        p[V] = C2(v);
    }
};

// Sixteen bytes hold eight pixels: eight luma, then four U, then four V. Pixel x = 13 is in group
// 1 with i = 5, so its luma is row byte 21, its U byte 26 and its V byte 30.
struct Y8U4V4 {
    static uint8_t *Group(const MrvImage &img, int32_t x, int32_t y) {
        return Row(img, y) + 16 * static_cast<ptrdiff_t>(x / 8);
    }
    static uint32_t Get(const MrvImage &img, int32_t x, int32_t y) {
        const uint8_t *g = Group(img, x, y);
        const int i = x % 8;
        return Pack(g[i], g[8 + i / 2], g[12 + i / 2]);
    }
    static void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *g = Group(img, x, y);
        const int i = x % 8;
        g[i] = C0(v);
        // i / 2 maps two neighbouring pixels to one chroma sample, so this write reaches both.
        g[8 + i / 2] = C1(v);
        g[12 + i / 2] = C2(v);
    }
};

// Three planes; chroma at (x >> SX, y >> SY).
template <typename L>
struct Planar3 {
    // The shifts set how many pixels share a chroma sample. With both at 1, pixel (5, 3) uses
    // chroma (2, 1); a shift of 0 keeps full resolution on that axis.
    static constexpr int SX = L::kShiftX, SY = L::kShiftY;
    static uint32_t Get(const MrvImage &img, int32_t x, int32_t y) {
        const int32_t cx = x >> SX, cy = y >> SY;
        return Pack(*At(img.plane[0], img.pitch[0], x, y), *At(img.plane[1], img.pitch[1], cx, cy),
                    *At(img.plane[2], img.pitch[2], cx, cy));
    }
    static void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) {
        // The chroma samples are overwritten, not averaged, so each pixel in the same chroma cell
        // takes the new colour while only this pixel's luma changes.
        const int32_t cx = x >> SX, cy = y >> SY;
        *At(img.plane[0], img.pitch[0], x, y) = C0(v);
        *At(img.plane[1], img.pitch[1], cx, cy) = C1(v);
        *At(img.plane[2], img.pitch[2], cx, cy) = C2(v);
    }
};

// Luma plane and one plane of interleaved chroma pairs at half width.
template <typename L>
struct SemiPlanar {
    static constexpr int SY = L::kShiftY, U = L::kU, V = L::kV;
    static uint32_t Get(const MrvImage &img, int32_t x, int32_t y) {
        // 2 * (x / 2) rounds down to the first byte of a pair: x = 6 and x = 7 both start at byte
        // 6. Using x itself would split pairs at odd columns. U and V then select the order within
        // the pair.
        const uint8_t *c = At(img.plane[1], img.pitch[1], 2 * (x / 2), y >> SY);
        return Pack(*At(img.plane[0], img.pitch[0], x, y), c[U], c[V]);
    }
    static void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *c = At(img.plane[1], img.pitch[1], 2 * (x / 2), y >> SY);
        *At(img.plane[0], img.pitch[0], x, y) = C0(v);
        c[U] = C1(v);
        c[V] = C2(v);
    }
};

// Three bytes a pixel, read and written in stored order.
struct Bytes3 {
    static uint32_t Get(const MrvImage &img, int32_t x, int32_t y) {
        const uint8_t *p = Row(img, y) + 3 * static_cast<ptrdiff_t>(x);
        // No channel is swapped: stored byte 0 becomes component 0 for each format mapped here, so
        // one colour packs differently from BGR24 and RGB24.
        return Pack(p[0], p[1], p[2]);
    }
    static void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *p = Row(img, y) + 3 * static_cast<ptrdiff_t>(x);
        p[0] = C0(v);
        p[1] = C1(v);
        p[2] = C2(v);
    }
};

// The 16-bit word is put together from bytes, low byte first, which fixes the stored order
// whatever the host byte order and needs no alignment.
struct Rgb565 {
    static uint32_t Get(const MrvImage &img, int32_t x, int32_t y) {
        const uint8_t *p = Row(img, y) + 2 * static_cast<ptrdiff_t>(x);
        const uint32_t w = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
        // Fields are shifted up with zero low bits, not stretched to the full range, so the
        // largest values read back are 248, 252 and 248.
        return Pack(((w >> 11) & 0x1F) << 3, ((w >> 5) & 0x3F) << 2, (w & 0x1F) << 3);
    }
    static void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) {
        uint8_t *p = Row(img, y) + 2 * static_cast<ptrdiff_t>(x);
        // Low bits are cut off without rounding: a component of 255 is stored as 31 in a five-bit
        // field and reads back as 248. Reading a pixel and writing it back leaves the word
        // unchanged.
        const uint32_t w = ((C0(v) & 0xF8u) << 8) | ((C1(v) & 0xFCu) << 3) | (C2(v) >> 3);
        p[0] = static_cast<uint8_t>(w);
        p[1] = static_cast<uint8_t>(w >> 8);
    }
};

// Gray is read through the one-plane view.
struct Gray {
    // The second and third components read as 0, and Set ignores them. Both go through img.data
    // and pitch[0], so the record must be normalised first.
    static uint32_t Get(const MrvImage &img, int32_t x, int32_t y) { return Pack(Row(img, y)[x], 0, 0); }
    static void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) { Row(img, y)[x] = C0(v); }
};

// The void default makes Get or Set on a code without a specialisation fail to compile, not at run
// time.
template <uint32_t F> struct Layout { using Type = void; };
template <> struct Layout<MRV_FMT_GRAY> { using Type = Gray; };
template <> struct Layout<MRV_FMT_Y1VY0U> { using Type = Packed422<core::Y1vy0u>; };
template <> struct Layout<MRV_FMT_YUYV> { using Type = Packed422<core::Yuyv>; };
template <> struct Layout<MRV_FMT_YYUV> { using Type = Packed422<core::Yyuv>; };
template <> struct Layout<MRV_FMT_UYVY> { using Type = Packed422<core::Uyvy>; };
template <> struct Layout<MRV_FMT_Y8U4V4> { using Type = Y8U4V4; };
template <> struct Layout<MRV_FMT_NV12> { using Type = SemiPlanar<core::Nv12>; };
template <> struct Layout<MRV_FMT_NV21> { using Type = SemiPlanar<core::Nv21>; };
template <> struct Layout<MRV_FMT_NV16> { using Type = SemiPlanar<core::Nv16>; };
template <> struct Layout<MRV_FMT_I420> { using Type = Planar3<core::I420>; };
template <> struct Layout<MRV_FMT_I422> { using Type = Planar3<core::I422>; };
template <> struct Layout<MRV_FMT_I444> { using Type = Planar3<core::I444>; };
// These three codes share one accessor because it only moves bytes; the meaning of the components
// stays with the caller.
template <> struct Layout<MRV_FMT_YUV24> { using Type = Bytes3; };
template <> struct Layout<MRV_FMT_BGR24> { using Type = Bytes3; };
template <> struct Layout<MRV_FMT_RGB24> { using Type = Bytes3; };
template <> struct Layout<MRV_FMT_RGB565> { using Type = Rgb565; };

// The layout is resolved at compile time, so a pixel loop inside the callback has no format test
// per pixel. Coordinates are not checked here or in the accessors.
template <uint32_t F>
inline uint32_t Get(const MrvImage &img, int32_t x, int32_t y) {
    return Layout<F>::Type::Get(img, x, y);
}
template <uint32_t F>
inline void Set(const MrvImage &img, int32_t x, int32_t y, uint32_t v) {
    Layout<F>::Type::Set(img, x, y, v);
}

// Carries the code as a type, so a generic lambda can recover it with decltype(layout)::value and
// use it as a template argument.
template <uint32_t F>
using Format = std::integral_constant<uint32_t, F>;

}  // namespace mrv_px

/* Calls fn(mrv_px::Format<F>{}) for the code's layout once; returns false
 * (fn not called) for a code without pixel access. */
template <typename Fn>
inline bool MrvPx_WithLayout(uint32_t format, Fn &&fn) {
    using namespace mrv_px;
    // Keep the cases in step with the Layout specialisations: a specialisation without a case is
    // never reached from a run-time code. fn is instantiated for each case, so its body must
    // compile for all of them, though only one runs.
    switch (format) {
        case MRV_FMT_GRAY: fn(Format<MRV_FMT_GRAY>{}); return true;
        case MRV_FMT_Y1VY0U: fn(Format<MRV_FMT_Y1VY0U>{}); return true;
        case MRV_FMT_YUYV: fn(Format<MRV_FMT_YUYV>{}); return true;
        case MRV_FMT_YYUV: fn(Format<MRV_FMT_YYUV>{}); return true;
        case MRV_FMT_UYVY: fn(Format<MRV_FMT_UYVY>{}); return true;
        case MRV_FMT_Y8U4V4: fn(Format<MRV_FMT_Y8U4V4>{}); return true;
        case MRV_FMT_NV12: fn(Format<MRV_FMT_NV12>{}); return true;
        case MRV_FMT_NV21: fn(Format<MRV_FMT_NV21>{}); return true;
        case MRV_FMT_NV16: fn(Format<MRV_FMT_NV16>{}); return true;
        case MRV_FMT_I420: fn(Format<MRV_FMT_I420>{}); return true;
        case MRV_FMT_I422: fn(Format<MRV_FMT_I422>{}); return true;
        case MRV_FMT_I444: fn(Format<MRV_FMT_I444>{}); return true;
        case MRV_FMT_YUV24: fn(Format<MRV_FMT_YUV24>{}); return true;
        case MRV_FMT_BGR24: fn(Format<MRV_FMT_BGR24>{}); return true;
        case MRV_FMT_RGB24: fn(Format<MRV_FMT_RGB24>{}); return true;
        case MRV_FMT_RGB565: fn(Format<MRV_FMT_RGB565>{}); return true;
        default: return false;
    }
}

#endif
