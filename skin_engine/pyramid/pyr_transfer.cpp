// Moving the region of interest between an image and level 0 of the
// pyramid's channels, for every pixel format of the skin engine.
#include "engine/lumivelle.h"
#include "skin_engine/pyramid/pyr.h"
#include "skin_engine/pyramid/pyr_packed.h"
#include "skin_engine/pyramid/pyr_rows.h"

namespace {

// A rectangle of samples matched between a plane and an image plane.
struct Extent {
    // Top left corner in plane samples, counted from the first stored sample, so the border is
    // included.
    int32_t planeX, planeY;
    // The same corner in the coordinates of the image plane; for packed 4:2:2 chroma, x counts
    // pixel pairs.
    int32_t imageX, imageY;
    int32_t cols, rows;
};

// Load covers the plane's in-image part.
bool LoadExtent(const PyrPaddedPlane &p, Extent *e) {
    // Negative when the border hangs over the image edge. With originX 0, borderLeft 16, width 96
    // and imageWidth 200, left is -16, so image columns 0 to 79 land at plane column 16.
    const int32_t left = p.originX - p.borderLeft, top = p.originY - p.borderTop;
    const int32_t x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
    if (x0 >= p.imageWidth || y0 >= p.imageHeight) return false;
    const int32_t x1 = left + p.width < p.imageWidth ? left + p.width : p.imageWidth;
    const int32_t y1 = top + p.height < p.imageHeight ? top + p.height : p.imageHeight;
    *e = {x0 - left, y0 - top, x0, y0, x1 - x0, y1 - y0};
    // A plane that ends before the image begins gives a count of zero or less and is refused here.
    return e->cols > 0 && e->rows > 0;
}

// Store covers the interior only, and never beyond the image.
bool StoreExtent(const PyrPaddedPlane &p, Extent *e) {
    // Unlike a load, a store does not shift a negative origin into the image; it refuses the whole
    // plane.
    if (p.originX < 0 || p.originY < 0 || p.originX >= p.imageWidth || p.originY >= p.imageHeight) return false;
    int32_t cols = p.width - p.borderLeft - p.borderRight;
    int32_t rows = p.height - p.borderTop - p.borderBottom;
    // An interior of 64 columns at originX 180 in an image 200 wide is cut to 20.
    if (cols > p.imageWidth - p.originX) cols = p.imageWidth - p.originX;
    if (rows > p.imageHeight - p.originY) rows = p.imageHeight - p.originY;
    *e = {p.borderLeft, p.borderTop, p.originX, p.originY, cols, rows};
    return cols > 0 && rows > 0;
}

// Direction 1 reads the image into the plane and takes the wider extent with borders. Any other
// value is treated as a store, so border samples are never written back to the image.
bool ExtentFor(const PyrPaddedPlane &p, int32_t direction, Extent *e) {
    return direction == 1 ? LoadExtent(p, e) : StoreExtent(p, e);
}

inline uint8_t *PlaneAt(const PyrPaddedPlane &p, int32_t x, int32_t y) {
    return p.data + (ptrdiff_t)y * p.pitch + x;
}

// `step` is the distance between neighbouring pixels and `channel` the position of the wanted
// sample inside a pixel. A missing buffer or an empty extent leaves both sides untouched, borders
// included.
void TransferPlane(PyrPaddedPlane *p, uint8_t *image, int32_t pitch, int32_t step, int32_t channel,
                   int32_t direction) {
    Extent e;
    if (image == nullptr || p->data == nullptr || !ExtentFor(*p, direction, &e)) return;
    Pyr_ExchangeChannel(image + (ptrdiff_t)e.imageY * pitch + (ptrdiff_t)e.imageX * step, pitch,
                        PlaneAt(*p, e.planeX, e.planeY), p->pitch, e.cols, e.rows, step, channel, p->type,
                        direction);
    // Only a load changes the plane, so only then do its borders need filling again.
    if (direction == 1) Pyr_FillBorders(p);
}

// Packed 4:2:2 layouts: byte offsets inside a group of `pixels` pixels.
struct Packed422 {
    int32_t pixels;     // pixels per group
    int32_t bytes;      // bytes per group
    int32_t luma[8];    // byte of pixel i's luma
    int32_t u[4], v[4]; // bytes of the chroma of pair j
};

// The offsets spell out the byte order: luma at 0 and 2, u at 1, v at 3, that is Y0 U Y1 V.
constexpr Packed422 kYuyv{2, 4, {0, 2}, {1}, {3}};
constexpr Packed422 kUyvy{2, 4, {1, 3}, {0}, {2}};
// Luma offsets are listed by pixel, not by address: the left pixel's luma is at byte 2 and the
// right one's at byte 0.
constexpr Packed422 kY1vy0u{2, 4, {2, 0}, {3}, {1}};
constexpr Packed422 kYyuv{2, 4, {0, 1}, {2}, {3}};
// Eight luma bytes come first, then four u and four v, each chroma byte serving two pixels.
constexpr Packed422 kY8u4v4{8, 16, {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}};

// Groups are 2 or 8 pixels: the divisions are shifts.
inline uint8_t *LumaByte(const Packed422 &L, uint8_t *row, int32_t x) {
    const int32_t shift = L.pixels == 8 ? 3 : 1;
    // Pixel 13 of the 8-pixel layout is in group 1 at position 5, so its luma is byte 16 + 5 = 21.
    // The mask works because group sizes are powers of two.
    return row + (ptrdiff_t)(x >> shift) * L.bytes + L.luma[x & (L.pixels - 1)];
}

// `pair` counts pixel pairs from the start of the row, and a group holds one or four of them. For
// v in the 8-pixel layout, pair 6 is in group 1 at position 2: byte 16 + 14 = 30.
inline uint8_t *ChromaByte(const Packed422 &L, const int32_t *offsets, uint8_t *row, int32_t pair) {
    const int32_t shift = L.pixels == 8 ? 2 : 0;
    return row + (ptrdiff_t)(pair >> shift) * L.bytes + offsets[pair & ((L.pixels >> 1) - 1)];
}

inline void Move(uint8_t *pixel, uint8_t *sample, int32_t direction) {
    if (direction == 1) *sample = *pixel;
    else *pixel = *sample;
}

// Luma moves over channel 0's extent in whole groups of `whole` pixels. Each
// chroma plane moves over its own extent, every sample at the plane position
// of its own pixel pair: a chroma plane whose borders reach further than half
// the luma borders must not take the pairs of the luma extent at its start.
// A store never writes chroma past the luma's whole groups.
void TransferPacked422(PyrPyramid *pyr, const Packed422 &L, uint8_t *data, int32_t pitch, bool chroma,
                       int32_t whole, int32_t direction) {
    PyrPaddedPlane *p0 = &pyr->channels[0].levels[0];
    Extent e0;
    if (data == nullptr || !ExtentFor(*p0, direction, &e0)) return;
    // Pixels past the last whole group stay as they are: 37 columns in groups of 8 move 32.
    const int32_t cols = e0.cols - e0.cols % whole;
    // Two-pixel groups move by the row kernels from the first even pixel on.
    const bool rows = L.pixels == 2;
    const pyr_packed::Kernels &k = pyr_packed::Active();
    for (int32_t y = 0; y < e0.rows; y++) {
        uint8_t *row = data + (ptrdiff_t)(e0.imageY + y) * pitch;
        uint8_t *luma = PlaneAt(*p0, e0.planeX, e0.planeY + y);
        int32_t x = 0;
        if (rows) {
            // An odd start is the second pixel of its group, so it moves alone and the kernel can
            // begin on a group boundary. From image column 5 with 8 columns, pixel 5 goes here,
            // three groups cover 6 to 11, and pixel 12 is left to the loop below.
            if (((e0.imageX + x) & 1) != 0 && x < cols) {
                Move(LumaByte(L, row, e0.imageX + x), luma + x, direction);
                x++;
            }
            const int32_t groups = (cols - x) / 2;
            k.luma(row + (ptrdiff_t)((e0.imageX + x) >> 1) * 4, luma + x, groups, L.luma[0], L.luma[1], direction);
            x += 2 * groups;
        }
        // Takes the odd last pixel of two-pixel layouts and every pixel of the 8-pixel layout.
        for (; x < cols; x++) Move(LumaByte(L, row, e0.imageX + x), luma + x, direction);
    }
    if (direction == 1) Pyr_FillBorders(p0);
    if (!chroma) return;
    for (int32_t c = 0; c < 2; c++) {
        PyrPaddedPlane *pc = &pyr->channels[c + 1].levels[0];
        Extent ec;
        // One chroma plane without a usable extent does not stop the other from moving.
        if (!ExtentFor(*pc, direction, &ec)) continue;
        int32_t pairs = ec.cols;
        if (direction == 0) {
            // First pair past the moved luma. With luma from column 4 over 10 columns the end is
            // pair 7, so a chroma extent of 6 pairs starting at 2 is cut to 5.
            const int32_t lumaEnd = (e0.imageX + cols) / 2;
            if (ec.imageX + pairs > lumaEnd) pairs = lumaEnd - ec.imageX;
        }
        const int32_t *offsets = c == 0 ? L.u : L.v;
        for (int32_t y = 0; y < ec.rows; y++) {
            uint8_t *row = data + (ptrdiff_t)(ec.imageY + y) * pitch;
            uint8_t *s = PlaneAt(*pc, ec.planeX, ec.planeY + y);
            // The cut above can make `pairs` zero or negative; this test keeps such a count from
            // the kernel, and the loop below then does nothing.
            if (rows && pairs > 0) {
                k.chroma(row + (ptrdiff_t)ec.imageX * 4, s, pairs, offsets[0], direction);
                continue;
            }
            for (int32_t j = 0; j < pairs; j++) Move(ChromaByte(L, offsets, row, ec.imageX + j), s + j, direction);
        }
        if (direction == 1) Pyr_FillBorders(pc);
    }
}

// Fixed point with 15 fraction bits, where 16384 rounds to nearest. The weights add up to 32769,
// one above unity, yet a grey pixel still maps to its own value and 255 stays 255, so the result
// fits a byte.
inline int32_t LumaOfRgb(int32_t r, int32_t g, int32_t b) { return (9798 * r + 19235 * g + 3736 * b + 16384) >> 15; }
inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Luma of 3-byte RGB pixels; a store spreads the change over the components.
void TransferRgbLuma(PyrPaddedPlane *p, uint8_t *data, int32_t pitch, int32_t rByte, int32_t bByte,
                     int32_t direction) {
    Extent e;
    if (data == nullptr || !ExtentFor(*p, direction, &e)) return;
    for (int32_t y = 0; y < e.rows; y++) {
        uint8_t *px = data + (ptrdiff_t)(e.imageY + y) * pitch + (ptrdiff_t)e.imageX * 3;
        uint8_t *s = PlaneAt(*p, e.planeX, e.planeY + y);
        for (int32_t x = 0; x < e.cols; x++, px += 3) {
            // Green is the middle byte in both orders, so only red and blue need their positions
            // passed in.
            const int32_t luma = LumaOfRgb(px[rByte], px[1], px[bByte]);
            if (direction == 1) {
                s[x] = (uint8_t)luma;
                continue;
            }
            // The difference is taken against the luma the pixel has now, so storing an unchanged
            // sample writes nothing. Otherwise all three components move by the same amount: (250,
            // 100, 100) has luma 145, and a sample of 155 turns it into (255, 110, 110), red being
            // clamped.
            const int32_t d = s[x] - luma;
            if (d == 0) continue;
            for (int32_t c = 0; c < 3; c++) px[c] = (uint8_t)Clamp255(px[c] + d);
        }
    }
    if (direction == 1) Pyr_FillBorders(p);
}

void TransferRgb565Luma(PyrPaddedPlane *p, uint8_t *data, int32_t pitch, int32_t direction) {
    Extent e;
    if (data == nullptr || !ExtentFor(*p, direction, &e)) return;
    for (int32_t y = 0; y < e.rows; y++) {
        uint8_t *px = data + (ptrdiff_t)(e.imageY + y) * pitch + (ptrdiff_t)e.imageX * 2;
        uint8_t *s = PlaneAt(*p, e.planeX, e.planeY + y);
        for (int32_t x = 0; x < e.cols; x++, px += 2) {
            // The word is built from bytes, low byte first, so neither the host's byte order nor
            // its alignment matters.
            const int32_t word = px[0] | (px[1] << 8);
            // Components are scaled to 8 bits with zero low bits, so white becomes (248, 252, 248)
            // and loads as luma 250. A store compares with this same value, which keeps untouched
            // pixels bit for bit.
            int32_t r = (word >> 8) & 0xF8, g = (word >> 3) & 0xFC, b = (word & 0x1F) << 3;
            const int32_t luma = LumaOfRgb(r, g, b);
            if (direction == 1) {
                s[x] = (uint8_t)luma;
                continue;
            }
            const int32_t d = s[x] - luma;
            if (d == 0) continue;
            // Clamping must come before packing, or an overflowing component would spill into its
            // neighbour's bits.
            r = Clamp255(r + d);
            g = Clamp255(g + d);
            b = Clamp255(b + d);
            // The low bits are cut, not rounded: red 101 is stored as 96 and green 101 as 100.
            const int32_t out = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
            px[0] = (uint8_t)out;
            px[1] = (uint8_t)(out >> 8);
        }
    }
    if (direction == 1) Pyr_FillBorders(p);
}

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
inline int32_t Align4(int32_t n) { return (n + 3) & ~3; }

// Planes of a planar record; the block view (plane[0] null) is expanded on a
// copy, as the image record's normalisation does.
bool PlanarView(const MrvImage &img, uint8_t *planes[3], int32_t pitches[3]) {
    const uint32_t f = img.format;
    // Grey fills only entry 0; the callers pass zeroed arrays, so the chroma entries stay null.
    if (f == MRV_FMT_GRAY) {
        planes[0] = img.plane[0] != nullptr ? img.plane[0] : img.data;
        pitches[0] = img.pitch[0];
        return planes[0] != nullptr;
    }
    if (img.plane[0] != nullptr) {
        for (int32_t i = 0; i < 3; i++) {
            planes[i] = img.plane[i];
            pitches[i] = img.pitch[i];
        }
        return true;
    }
    uint8_t *base = img.data;
    if (base == nullptr) return false;
    const int32_t w = img.width, h = img.height;
    planes[0] = base;
    pitches[0] = img.pitch[0];
    // The mask drops bit 28 and the low 24 bits, so codes that differ only there share a block
    // layout.
    switch (f & 0xEF000000u) {
        case 0x00000000u:
            // Rows in this block are padded to four bytes and the record's pitch is not used. A 6
            // x 4 image has pitch 8, with the planes at 0, 32 and 64.
            pitches[0] = pitches[1] = pitches[2] = Align4(w);
            planes[1] = base + (ptrdiff_t)Align4(w) * h;
            planes[2] = planes[1] + (ptrdiff_t)Align4(w) * h;
            return true;
        case 0x20000000u:
        case 0x40000000u: {
            // Only the 0x40000000 layout halves the chroma rows. For 6 x 4 the chroma pitch is 4
            // and plane 1 starts at 32; plane 2 then starts at 40 with two chroma rows, or at 48
            // with four.
            const int32_t rows = (f & 0xEF000000u) == 0x40000000u ? h / 2 : h;
            pitches[0] = Align4(w);
            pitches[1] = pitches[2] = Align4(w / 2);
            planes[1] = base + (ptrdiff_t)Align4(w) * h;
            planes[2] = planes[1] + (ptrdiff_t)Align4(w / 2) * rows;
            return true;
        }
        case 0x25000000u:
        case 0x41000000u:
        case 0x42000000u:
            // One interleaved chroma plane follows the luma and shares the record's own pitch.
            // planes[2] stays null, as TransferAll reads both chroma channels from planes[1].
            planes[1] = base + (ptrdiff_t)img.pitch[0] * h;
            pitches[1] = img.pitch[0];
            return true;
        default:
            return false;
    }
}

const Packed422 *PackedLayout(uint32_t f) {
    switch (f) {
        case MRV_FMT_YUYV: return &kYuyv;
        case MRV_FMT_UYVY: return &kUyvy;
        case MRV_FMT_Y1VY0U: return &kY1vy0u;
        case MRV_FMT_YYUV: return &kYyuv;
        case MRV_FMT_Y8U4V4: return &kY8u4v4;
        default: return nullptr;
    }
}

void TransferAll(PyrPyramid *pyr, const MrvImage &img, int32_t direction) {
    const uint32_t f = img.format;
    PyrChannel *ch = pyr->channels;
    if ((f & PYR_FMT_PLANAR) != 0) {
        uint8_t *planes[3] = {};
        int32_t pitches[3] = {};
        if (!PlanarView(img, planes, pitches)) return;
        TransferPlane(&ch[0].levels[0], planes[0], pitches[0], 1, 0, direction);
        // A grey image ends here, with its single channel moved.
        if (pyr->channelCount < 3) return;
        if (f == MRV_FMT_NV12 || f == MRV_FMT_NV21 || f == MRV_FMT_NV16) {
            // Channel 1 is byte 0 of each pair and channel 2 is byte 1 for all three codes. NV12
            // and NV21 are not swapped, so the channels follow the image's byte order, and a store
            // puts them back the same way.
            TransferPlane(&ch[1].levels[0], planes[1], pitches[1], 2, 0, direction);
            TransferPlane(&ch[2].levels[0], planes[1], pitches[1], 2, 1, direction);
        } else {
            TransferPlane(&ch[1].levels[0], planes[1], pitches[1], 1, 0, direction);
            TransferPlane(&ch[2].levels[0], planes[2], pitches[2], 1, 0, direction);
        }
        return;
    }
    if (f == MRV_FMT_YUV24 || f == MRV_FMT_BGR24 || f == MRV_FMT_RGB24) {
        // Channels follow memory order: byte c of each pixel belongs to channel c, whatever the
        // component is.
        for (int32_t c = 0; c < 3; c++) TransferPlane(&ch[c].levels[0], img.data, img.pitch[0], 3, c, direction);
        return;
    }
    // Both-direction pixel pairs of every packed 4:2:2 layout move whole.
    const Packed422 *layout = PackedLayout(f);
    if (layout != nullptr && f != MRV_FMT_YYUV)
        TransferPacked422(pyr, *layout, img.data, img.pitch[0], true, layout->pixels, direction);
}

void TransferLuma(PyrPyramid *pyr, const MrvImage &img, int32_t direction) {
    const uint32_t f = img.format;
    PyrPaddedPlane *p = &pyr->channels[0].levels[0];
    if ((f & PYR_FMT_PLANAR) != 0) {
        uint8_t *planes[3] = {};
        int32_t pitches[3] = {};
        if (PlanarView(img, planes, pitches)) TransferPlane(p, planes[0], pitches[0], 1, 0, direction);
        return;
    }
    switch (f) {
        case MRV_FMT_YUV24: TransferPlane(p, img.data, img.pitch[0], 3, 0, direction); return;
        // Luma sits on every second byte here, so a plain stride of 2 does the job and, unlike
        // TransferPacked422, needs no rounding to whole groups.
        case MRV_FMT_YUYV: TransferPlane(p, img.data, img.pitch[0], 2, 0, direction); return;
        case MRV_FMT_UYVY: TransferPlane(p, img.data, img.pitch[0], 2, 1, direction); return;
        case MRV_FMT_YYUV:
        case MRV_FMT_Y1VY0U:
        case MRV_FMT_Y8U4V4: {
            const Packed422 *layout = PackedLayout(f);
            // Luma in these layouts is unevenly spaced or out of order, so it goes through the
            // offset table. Passing false leaves the chroma alone, and PackedLayout has an entry
            // for each of the three codes.
            TransferPacked422(pyr, *layout, img.data, img.pitch[0], false, layout->pixels, direction);
            return;
        }
        case MRV_FMT_RGB24: TransferRgbLuma(p, img.data, img.pitch[0], 0, 2, direction); return;
        case MRV_FMT_BGR24: TransferRgbLuma(p, img.data, img.pitch[0], 2, 0, direction); return;
        case MRV_FMT_RGB565: TransferRgb565Luma(p, img.data, img.pitch[0], direction); return;
        default: return;
    }
}

// Pitches and `step` count elements of T, not bytes.
template <typename T>
void Exchange(T *pixels, int32_t pixelPitch, T *plane, int32_t planePitch, int32_t width, int32_t height,
              int32_t step, int32_t direction) {
    for (int32_t y = 0; y < height; y++) {
        T *px = pixels + (ptrdiff_t)y * pixelPitch;
        T *s = plane + (ptrdiff_t)y * planePitch;
        if (direction == 1) {
            for (int32_t x = 0; x < width; x++) s[x] = px[(ptrdiff_t)x * step];
        } else {
            for (int32_t x = 0; x < width; x++) px[(ptrdiff_t)x * step] = s[x];
        }
    }
}

}  // namespace

// Moves one channel of a pixel rectangle to or from a plane, using the cheapest loop for the
// layout: a block copy when samples are adjacent, the pair kernel for a step of 2, otherwise a
// strided loop. The buffers must cover the whole rectangle, as nothing is clipped here.
int32_t Pyr_ExchangeChannel(uint8_t *pixels, int32_t pixelPitch, uint8_t *planeData, int32_t planePitch,
                            int32_t width, int32_t height, int32_t step, int32_t channel, int32_t planeType,
                            int32_t direction) {
    const int32_t bytes = Pyr_SampleBytes(planeType);
    if (bytes == 1) {
        if (step == 1) {
            for (int32_t y = 0; y < height; y++) {
                uint8_t *px = pixels + (ptrdiff_t)y * pixelPitch;
                uint8_t *s = planeData + (ptrdiff_t)y * planePitch;
                // The length is unsigned, so a negative width must become 0 first; -1 would turn
                // into a copy of 4294967295 bytes.
                if (direction == 1) Mem_Copy(s, px, (uint32_t)(width > 0 ? width : 0));
                else Mem_Copy(px, s, (uint32_t)(width > 0 ? width : 0));
            }
        } else if (step == 2 && (channel == 0 || channel == 1)) {
            const pyr_rows::InterleavedFn row = pyr_rows::Active().interleaved;
            for (int32_t y = 0; y < height; y++)
                row(pixels + (ptrdiff_t)y * pixelPitch, planeData + (ptrdiff_t)y * planePitch, width, channel,
                    direction);
        } else {
            Exchange(pixels + channel, pixelPitch, planeData, planePitch, width, height, step, direction);
        }
        return 0;
    }
    if (bytes == 2) {
        // Two-byte samples move as byte pairs: no alignment is assumed.
        for (int32_t y = 0; y < height; y++) {
            // Pitches, step and channel count samples in this branch and are doubled to get bytes.
            uint8_t *px = pixels + ((ptrdiff_t)y * pixelPitch + channel) * 2;
            uint8_t *s = planeData + (ptrdiff_t)y * planePitch * 2;
            for (int32_t x = 0; x < width; x++) {
                uint8_t *a = px + (ptrdiff_t)x * step * 2;
                uint8_t *b = s + (ptrdiff_t)x * 2;
                if (direction == 1) Mem_Copy(b, a, 2);
                else Mem_Copy(a, b, 2);
            }
        }
        return 0;
    }
    // Other sample sizes are refused before anything is moved.
    return LMV_ERR_PLANE_MISMATCH;
}

int32_t Pyr_TransferImage(PyrPyramid *pyr, MrvImage *image, int32_t direction) {
    // A missing or empty pyramid counts as nothing to do and still reports 0.
    if (pyr == nullptr || image == nullptr || pyr->channels == nullptr || pyr->channelCount < 1) return 0;
    if (pyr->channels[0].levelCount < 1) return 0;
    // The low four bits of the code are compared with the pyramid's channel count. On a match
    // every channel moves; otherwise, as with a one-channel pyramid on a code ending in 3, only
    // level 0 of channel 0 takes part.
    const int32_t formatChannels = (int32_t)(image->format & 15);
    if (pyr->channelCount == formatChannels) TransferAll(pyr, *image, direction);
    else TransferLuma(pyr, *image, direction);
    return 0;
}
