/*
 * Makes the images the reshape tests run on and drives the library through a whole handle life. A
 * synthetic face is painted as a 4:4:4 picture, FromYuv packs that into one of the four formats,
 * and RunMode hands the picture and its faces to the library. Luma, ChangedBox and RepackToYuyv
 * then read the result back for the checks. The image descriptor points into the picture's own
 * byte vector, so that vector must keep its size while the descriptor is in use.
 */
#include "tests/reshape/reshape_fixture.h"

#include <algorithm>

#include "reshape/rnv_layout.h"

namespace rnv_test {

using namespace ternavo_test;

Picture::Picture(int32_t width, int32_t height, int32_t format, int32_t padding) {
    const int32_t pitch = width * rnv::BytesPerPixel(format) + padding;
    bytes.assign(static_cast<size_t>(pitch) * height, 0);
    img = {width, height, format, pitch, bytes.data()};
}

Picture FromYuv(const Yuv444 &pic, int32_t format) {
    if (format == 3 || format == 4) {
        HostImage host = Pack(pic, format == 3 ? LMV_FMT_YUYV : LMV_FMT_Y1VY0U);
        Picture p(pic.width, pic.height, format);
        // Row by row, since the host image and the picture may have different pitches.
        for (int y = 0; y < pic.height; ++y)
            std::copy_n(host.image.plane[0] + static_cast<size_t>(y) * host.image.pitch[0], pic.width * 2, p.Row(y));
        return p;
    }
    Picture p(pic.width, pic.height, format);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const Yuv c = pic.At(x, y);
            uint8_t *d = p.Row(y) + 3 * x;
            d[0] = c.y, d[1] = c.u, d[2] = c.v;
        }
    return p;
}

Picture RepackToYuyv(const Picture &p) {
    Picture q = p;
    q.img.format = 3;
    if (p.img.format != 4) return q;
    for (int y = 0; y < p.img.height; ++y)
        for (int x = 0; x + 1 < p.img.width; x += 2) {
            const uint8_t *s = p.Row(y) + 2 * x;
            uint8_t *d = q.Row(y) + 2 * x;
            // Swaps the halves of each four bytes: 10 20 30 40 becomes 30 40 10 20.
            d[0] = s[2], d[1] = s[3], d[2] = s[0], d[3] = s[1];
        }
    return q;
}

uint8_t Luma(const Picture &p, int32_t x, int32_t y) {
    if (p.img.format == 1 || p.img.format == 2) return p.Row(y)[3 * x];
    if (p.img.format == 4) return p.Row(y)[rnv::LumaOffset<rnv::LayoutY1vy0u>(x)];
    return p.Row(y)[2 * x];
}

Face FaceOf(const SyntheticFace &f) {
    Face out;
    out.points = f.points;
    out.rect = f.rect;
    return out;
}

Yuv444 PaintedFace(const SyntheticFace &f, int32_t width, int32_t height) {
    Yuv444 pic(width, height, FacePalette{}.background);
    PaintFace(pic, f);
    return pic;
}

int32_t RunMode(const RnvVariant &variant, MemPool *pool, int32_t mode, int32_t level, RnvImage *img,
            std::vector<Face> faces, RnvImage *out) {
    RnvHandle *h = nullptr;
    int32_t rc = RnvCore_Init(&variant, pool, mode, &h);
    if (rc != 0) return rc;
    RnvCore_SetIntensity(h, level);
    std::vector<LmvRect> rects;
    std::vector<LmvPoint> points;
    // Points are laid end to end, 95 to a face, so the second face starts at index 95.
    for (const Face &f : faces) {
        rects.push_back(f.rect);
        points.insert(points.end(), f.points.begin(), f.points.end());
    }
    RnvFaces list = {rects.data(), nullptr, static_cast<int32_t>(faces.size()), points.data(),
                     static_cast<int32_t>(points.size())};
    rc = RnvCore_Transform(&variant, h, img, &list, out);
    RnvCore_UnInit(h);
    return rc;
}

LmvRect ChangedBox(const Picture &a, const Picture &b) {
    LmvRect r = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const int bpp = rnv::BytesPerPixel(a.img.format);
    for (int y = 0; y < a.img.height; ++y)
        for (int x = 0; x < a.img.width * bpp; ++x)
            if (a.Row(y)[x] != b.Row(y)[x]) {
                // x counts bytes, so byte 7 of a three-byte format belongs to pixel 2. The box
                // includes its right and bottom edges, and row padding is not compared.
                const int px = x / bpp;
                r.left = std::min(r.left, px), r.right = std::max(r.right, px);
                r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
            }
    return r;
}

}  // namespace rnv_test
