// Key-point drawing: a debugging aid that marks every key point and frames
// every face in the host image's own pixel layout.
#include <cstddef>

#include "engine/draw_points.h"

#include "core/pixel_layout.h"

namespace {

// Drawing layouts (the makeup engine's pixel-format codes).
enum : uint32_t {
    // This code has no row in kLayouts, so an image that carries it is left undrawn.
    kDrawNone = 0x1600013,
    kDrawColor24 = 0x700013,
    kDrawColor24Alt = 0x600013,
    kDrawYuv24 = 0x200013,
    kDrawYuyv = 0x21200013,
    kDrawY1vy0u = 0x25200013,
    kDrawUyvy = 0x22200013,
    kDrawI420 = 0x50200013,
    kDrawI422 = 0x30200013,
    kDrawI444 = 0x10200013,
    kDrawGray = 0x10100011,
    kDrawNv12 = 0x51200013,
    kDrawNv21 = 0x52200013,
    kDrawNv16 = 0x36200013,
    kDrawY8u4v4 = 0x23200013,
};

constexpr uint32_t kPointColour = 0xFFFFFF;
// Split turns this into y 0, u 0, v 255, so on the gray layout, which stores y alone, frames are
// written as 0.
constexpr uint32_t kFrameColour = 255;

struct Colour {
    uint8_t y, u, v;
};

// Where one layout keeps its samples: the writer and the bytes and rows each
// plane must hold for the image's size.
struct DrawLayout {
    uint32_t code;
    int planes;
    // Writes one pixel without any checks. Callers must first pass Drawable and keep x and y
    // inside the image.
    void (*put)(const PmrImage &img, int32_t x, int32_t y, Colour c);
    // Least number of bytes a row of the plane must span; Drawable compares the pitch with it, so
    // it has to cover every byte that put can touch.
    int64_t (*rowBytes)(int plane, int64_t width);
    int64_t (*rows)(int plane, int64_t height);
};

// The row is multiplied in ptrdiff_t, so the offset of a far row in a large image is not cut to 32
// bits.
uint8_t *At(const PmrImage &img, int plane, int64_t row, int64_t byte) {
    return img.plane[plane] + static_cast<ptrdiff_t>(row) * img.pitch[plane] + static_cast<ptrdiff_t>(byte);
}

// Rounds up, so the last column of an odd width still counts as a full pair: 5 gives 3.
int64_t Half(int64_t n) { return (n + 1) / 2; }

// Packed 4:2:2 pairs, by byte positions of (left luma, right luma, U, V).
template <typename L>
void PutPacked(const PmrImage &img, int32_t x, int32_t y, Colour c) {
    // Pixel 5 lies in the pair at byte 8; in Yuyv its luma is byte 10 and its chroma bytes 9 and
    // 11. The chroma is shared, so pixel 4 is tinted as well.
    const int64_t pair = 4 * static_cast<int64_t>(x / 2);
    *At(img, 0, y, pair + ((x & 1) ? L::kY1 : L::kY0)) = c.y;
    *At(img, 0, y, pair + L::kU) = c.u;
    *At(img, 0, y, pair + L::kV) = c.v;
}
int64_t PackedRowBytes(int, int64_t w) { return 4 * Half(w); }

template <int Bytes0, int Bytes1, int Bytes2>
void PutThreeBytes(const PmrImage &img, int32_t x, int32_t y, Colour c) {
    uint8_t *p = At(img, 0, y, 3 * static_cast<int64_t>(x));
    p[Bytes0] = c.y;
    p[Bytes1] = c.u;
    p[Bytes2] = c.v;
}
int64_t ThreeByteRowBytes(int, int64_t w) { return 3 * w; }

void PutY8u4v4(const PmrImage &img, int32_t x, int32_t y, Colour c) {
    // Eight pixels take 16 bytes: eight lumas, four U, four V. For x = 13 the group starts at 16
    // and in is 5, so luma goes to byte 21, U to 26 and V to 30.
    const int64_t group = 16 * static_cast<int64_t>(x / 8);
    const int in = x % 8;
    *At(img, 0, y, group + in) = c.y;
    *At(img, 0, y, group + 8 + in / 2) = c.u;
    *At(img, 0, y, group + 12 + in / 2) = c.v;
}
// A partly used last group must still be present in full, because its chroma lies behind all eight
// lumas: width 9 needs 32 bytes.
int64_t GroupRowBytes(int, int64_t w) { return 16 * ((w + 7) / 8); }

void PutGray(const PmrImage &img, int32_t x, int32_t y, Colour c) { *At(img, 0, y, x) = c.y; }

// Planar: chroma subsampled by the layout's shifts.
template <typename L>
void PutPlanar(const PmrImage &img, int32_t x, int32_t y, Colour c) {
    *At(img, 0, y, x) = c.y;
    *At(img, 1, y >> L::kShiftY, x >> L::kShiftX) = c.u;
    *At(img, 2, y >> L::kShiftY, x >> L::kShiftX) = c.v;
}
// Chroma widths round up, so 5 pixels at shift 1 need 3 bytes. With shift 0 every plane needs the
// full width, which also serves the gray layout.
template <int ShiftX>
int64_t PlanarRowBytes(int plane, int64_t w) { return plane == 0 ? w : (w + (1 << ShiftX) - 1) >> ShiftX; }
template <int ShiftY>
int64_t SubsampledRows(int plane, int64_t h) { return plane == 0 ? h : (h + (1 << ShiftY) - 1) >> ShiftY; }

// Luma plus one interleaved chroma plane, U and V where the layout has them.
template <typename L>
void PutSemiPlanar(const PmrImage &img, int32_t x, int32_t y, Colour c) {
    *At(img, 0, y, x) = c.y;
    // Pixels 4 and 5 both map to the chroma pair at byte 4; kU and kV then choose the order, U
    // first in Nv12 and V first in Nv21.
    uint8_t *pair = At(img, 1, y >> L::kShiftY, 2 * static_cast<int64_t>(x / 2));
    pair[L::kU] = c.u;
    pair[L::kV] = c.v;
}
int64_t SemiPlanarRowBytes(int plane, int64_t w) { return plane == 0 ? w : 2 * Half(w); }

int64_t FullRows(int, int64_t h) { return h; }

// Rows are found by code, so their order is free. A writer and its rowBytes must agree, because
// the pitch check relies on the latter. A new layout needs a row here and, to be reachable from a
// public format, one in kMap.
constexpr DrawLayout kLayouts[] = {
    {kDrawColor24, 1, PutThreeBytes<0, 1, 2>, ThreeByteRowBytes, FullRows},
    {kDrawColor24Alt, 1, PutThreeBytes<0, 1, 2>, ThreeByteRowBytes, FullRows},
    {kDrawYuv24, 1, PutThreeBytes<0, 1, 2>, ThreeByteRowBytes, FullRows},
    {kDrawYuyv, 1, PutPacked<core::Yuyv>, PackedRowBytes, FullRows},
    {kDrawY1vy0u, 1, PutPacked<core::Y1vy0u>, PackedRowBytes, FullRows},
    {kDrawUyvy, 1, PutPacked<core::Uyvy>, PackedRowBytes, FullRows},
    {kDrawI420, 3, PutPlanar<core::I420>, PlanarRowBytes<1>, SubsampledRows<1>},
    {kDrawI422, 3, PutPlanar<core::I422>, PlanarRowBytes<1>, FullRows},
    {kDrawI444, 3, PutPlanar<core::I444>, PlanarRowBytes<0>, FullRows},
    {kDrawGray, 1, PutGray, PlanarRowBytes<0>, FullRows},
    {kDrawNv12, 2, PutSemiPlanar<core::Nv12>, SemiPlanarRowBytes, SubsampledRows<1>},
    {kDrawNv21, 2, PutSemiPlanar<core::Nv21>, SemiPlanarRowBytes, SubsampledRows<1>},
    {kDrawNv16, 2, PutSemiPlanar<core::Nv16>, SemiPlanarRowBytes, FullRows},
    {kDrawY8u4v4, 1, PutY8u4v4, GroupRowBytes, FullRows},
};

const DrawLayout *FindLayout(uint32_t code) {
    for (const DrawLayout &l : kLayouts)
        if (l.code == code) return &l;
    // Null means the format cannot be drawn; callers then return without touching the image.
    return nullptr;
}

// Every plane the layout writes must exist and hold its rows in full.
bool Drawable(const PmrImage &img, const DrawLayout &l) {
    if (img.width < 1 || img.height < 1) return false;
    // Only planes the layout uses are looked at, so the others may be null. A negative pitch is
    // refused too, since the required row size is positive here.
    for (int p = 0; p < l.planes; ++p)
        if (img.plane[p] == nullptr || img.pitch[p] < l.rowBytes(p, img.width)) return false;
    return true;
}

// Bits 16-23 become y, 8-15 u and 0-7 v, with the top byte dropped: 0x102030 gives 0x10, 0x20,
// 0x30. No colour conversion takes place.
Colour Split(uint32_t colour) {
    return {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
}

int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

void FillClipped(const PmrImage &img, const DrawLayout &l, int64_t x0, int64_t x1, int64_t y0, int64_t y1,
                 Colour c) {
    // Both ranges are half open. After clipping, a range that is inverted or lies outside the
    // image is empty and writes nothing, and what remains fits the int32 casts below.
    x0 = Max(x0, 0), y0 = Max(y0, 0);
    x1 = Min(x1, img.width), y1 = Min(y1, img.height);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) l.put(img, static_cast<int32_t>(x), static_cast<int32_t>(y), c);
}

// Rectangle arithmetic in 64 bits: host points and rectangles may lie anywhere.
void Frame(const PmrImage &img, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t colour,
           int64_t t) {
    // The layout is looked up and checked once per frame, which covers every pixel the four bars
    // write.
    const DrawLayout *l = FindLayout(img.format);
    if (l == nullptr || !Drawable(img, *l)) return;
    const Colour c = Split(colour);
    // Each bar is 2t + 1 pixels thick, centred on the edge's own row or column; right and bottom
    // are exclusive, hence the extra - 1 there. Bars are not lengthened by t, so the outer corners
    // stay unpainted. A 1 x 1 rectangle at (10, 10) with t = 1 becomes a plus of five pixels.
    FillClipped(img, *l, left, right, top - t, top + t + 1, c);
    FillClipped(img, *l, left, right, bottom - t - 1, bottom + t, c);
    FillClipped(img, *l, left - t, left + t + 1, top, bottom, c);
    FillClipped(img, *l, right - t - 1, right + t, top, bottom, c);
}

}  // namespace

PmrImage *_ConvertImageForDraw(PmrImage *out, const LmvImage *in) {
    static constexpr struct {
        uint32_t publicCode, drawCode;
    } kMap[] = {
        {LMV_FMT_RESERVED_105, kDrawNone}, {LMV_FMT_COLOR24, kDrawColor24},   {LMV_FMT_COLOR24_ALT, kDrawColor24Alt},
        {LMV_FMT_YUV24, kDrawYuv24},       {LMV_FMT_YUYV, kDrawYuyv},         {LMV_FMT_PACKED422_ALT, kDrawY1vy0u},
        {LMV_FMT_Y1VY0U, kDrawY1vy0u},     {LMV_FMT_UYVY, kDrawUyvy},         {LMV_FMT_I420, kDrawI420},
        {LMV_FMT_I422, kDrawI422},         {LMV_FMT_I444, kDrawI444},         {LMV_FMT_GRAY, kDrawGray},
        {LMV_FMT_NV12, kDrawNv12},         {LMV_FMT_NV21, kDrawNv21},         {LMV_FMT_NV16, kDrawNv16},
        {LMV_FMT_Y8U4V4, kDrawY8u4v4},
    };
    // The public code is copied first and stays in place when kMap has no row for it.
    out->format = in->format;
    out->width = in->width;
    out->height = in->height;
    for (int i = 0; i < 4; ++i) {
        // Only the plane pointers are copied, so drawing through the result changes the host's own
        // pixels.
        out->plane[i] = in->plane[i];
        out->pitch[i] = in->pitch[i];
    }
    for (const auto &m : kMap)
        if (m.publicCode == in->format) out->format = m.drawCode;
    return out;
}

void _DrawPixel(PmrImage *image, int32_t x, int32_t y, uint32_t colour) {
    const DrawLayout *l = FindLayout(image->format);
    // The format must already be a drawing code, as set by _ConvertImageForDraw. Pixels outside
    // the image are ignored.
    if (l == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height || !Drawable(*image, *l)) return;
    l->put(*image, x, y, Split(colour));
}

void _DrawRectFrame(PmrImage *image, const LmvRect *rect, uint32_t colour, int32_t thickness) {
    // Thickness counts the pixels added on each side of the edge line: 0 draws one-pixel lines,
    // and a negative value draws nothing.
    Frame(*image, rect->left, rect->top, rect->right, rect->bottom, colour, thickness);
}

int32_t LMV_DrawFeaturePoints(LmvEngine *engine, LmvImage *image) {
    if (engine == nullptr || image == nullptr) return 0;
    PmrImage draw;
    _ConvertImageForDraw(&draw, image);
    // Both loops are bounded by the array capacities as well as by the stored counts, so a larger
    // count does not read past the arrays.
    for (int32_t f = 0; f < engine->outFaceCount && f < kLmvMaxFaces; ++f) {
        const LmvKeyPtSet &set = engine->keyPts[f];
        for (int32_t i = 0; i < set.count && i < kLmvMaxKeyPoints; ++i) {
            // Widened to 64 bits so that x + 1 and y + 1 cannot wrap for extreme coordinates.
            const int64_t x = set.pt[i].x, y = set.pt[i].y;
            Frame(draw, x, y, x + 1, y + 1, kPointColour, 1);
        }
        // Drawn after the face's points, so the frame overwrites them where they meet.
        _DrawRectFrame(&draw, &engine->rect[f], kFrameColour, 1);
    }
    // This is the engine's face count, not the number drawn: it is the same when the format cannot
    // be drawn.
    return engine->outFaceCount;
}
