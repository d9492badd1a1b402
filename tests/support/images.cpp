/*
 * Converts test pictures between a plain 4:4:4 form and the host layouts, and loads such pictures
 * from PPM files. LayoutOf is the one table that sizing, packing, unpacking and the padding check
 * all follow, so a change to a format starts there. Pack sizes the planes, fills them with the pad
 * byte, writes luma and averaged chroma, then sets the plane pointers. Unpack goes the other way
 * and repeats shared chroma, so luma survives a round trip exactly, chroma only where a block is
 * uniform.
 */
#include "tests/support/images.h"

#include <cstring>
#include <fstream>

namespace ternavo_test {

namespace {

int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct Layout {
    int planes;
    bool packed;      // one plane, 4:2:2 pairs
    int chromaShiftX;  // 1: half width
    int chromaShiftY;  // 1: half height
    bool interleaved;  // chroma in one plane, two bytes per sample
    bool vFirst;       // NV21 / Y1VY0U order
};

// An unlisted format gets zero planes, which makes HostRowBytes and HostPlaneRows answer 0 for it.
Layout LayoutOf(uint32_t format) {
    switch (format) {
    case LMV_FMT_YUYV: return {1, true, 1, 0, false, false};
    case LMV_FMT_Y1VY0U: return {1, true, 1, 0, false, true};
    case LMV_FMT_I420: return {3, false, 1, 1, false, false};
    case LMV_FMT_I422: return {3, false, 1, 0, false, false};
    case LMV_FMT_I444: return {3, false, 0, 0, false, false};
    case LMV_FMT_NV12: return {2, false, 1, 1, true, false};
    case LMV_FMT_NV21: return {2, false, 1, 1, true, true};
    case LMV_FMT_NV16: return {2, false, 1, 0, true, false};
    default: return {0, false, 0, 0, false, false};
    }
}

// Rounded mean of the chroma samples of the block at chroma (cx, cy).
void BlockChroma(const Yuv444 &pic, const Layout &l, int cx, int cy, int &u, int &v) {
    int su = 0, sv = 0, n = 0;
    for (int dy = 0; dy < (1 << l.chromaShiftY); ++dy) {
        for (int dx = 0; dx < (1 << l.chromaShiftX); ++dx) {
            const int x = (cx << l.chromaShiftX) + dx;
            const int y = (cy << l.chromaShiftY) + dy;
            // Edge blocks of an odd size hang over the picture: at width 5, chroma column 2 covers
            // x = 4 and 5, and only x = 4 counts. Chroma sizes round up, so the block's first
            // pixel is inside and n is at least 1.
            if (!pic.Inside(x, y)) continue;
            const Yuv c = pic.At(x, y);
            su += c.u;
            sv += c.v;
            ++n;
        }
    }
    // Adding n / 2 rounds to nearest with halves up: samples 10 and 11 give (21 + 1) / 2 = 11.
    u = (su + n / 2) / n;
    v = (sv + n / 2) / n;
}

}  // namespace

Yuv YuvFromRgb(int r, int g, int b) {
    const int ysum = 9798 * r + 19235 * g + 3736 * b;
    // u and v are differences scaled by 128 and may be negative, so the right shifts below rely on
    // rounding downward.
    const int u = 128 * b - (ysum >> 8);
    const int v = 128 * r - (ysum >> 8);
    // Clamp matters even for inputs within 0..255: pure red (255, 0, 0) works out to v = 256,
    // which the cast alone would wrap to 0. Red ends as (76, 85, 255).
    return {static_cast<uint8_t>(Clamp((ysum + 16384) >> 15)),
            static_cast<uint8_t>(Clamp(((((4623 * u) >> 5) + 16384) >> 15) + 128)),
            static_cast<uint8_t>(Clamp(((((5843 * v) >> 5) + 16384) >> 15) + 128))};
}

Yuv444::Yuv444(int w, int h, Yuv fill) : width(w), height(h) {
    y.assign(static_cast<size_t>(w) * h, fill.y);
    u.assign(static_cast<size_t>(w) * h, fill.u);
    v.assign(static_cast<size_t>(w) * h, fill.v);
}

void Yuv444::Fill(Yuv c) {
    std::fill(y.begin(), y.end(), c.y);
    std::fill(u.begin(), u.end(), c.u);
    std::fill(v.begin(), v.end(), c.v);
}

// Points outside are dropped, so painting may run over the edge. At has no such check and needs a
// point for which Inside holds.
void Yuv444::Set(int x, int yy, Yuv c) {
    if (!Inside(x, yy)) return;
    const size_t i = static_cast<size_t>(yy) * width + x;
    y[i] = c.y;
    u[i] = c.u;
    v[i] = c.v;
}

Yuv Yuv444::At(int x, int yy) const {
    const size_t i = static_cast<size_t>(yy) * width + x;
    return {y[i], u[i], v[i]};
}

const std::array<uint32_t, 8> kHostFormats = {LMV_FMT_YUYV, LMV_FMT_Y1VY0U, LMV_FMT_I420, LMV_FMT_I422,
                                              LMV_FMT_I444, LMV_FMT_NV12,   LMV_FMT_NV21, LMV_FMT_NV16};

const char *FormatName(uint32_t format) {
    switch (format) {
    case LMV_FMT_YUYV: return "YUYV";
    case LMV_FMT_Y1VY0U: return "Y1VY0U";
    case LMV_FMT_I420: return "I420";
    case LMV_FMT_I422: return "I422";
    case LMV_FMT_I444: return "I444";
    case LMV_FMT_NV12: return "NV12";
    case LMV_FMT_NV21: return "NV21";
    case LMV_FMT_NV16: return "NV16";
    default: return "other";
    }
}

int32_t HostRowBytes(uint32_t format, int plane, int width) {
    const Layout l = LayoutOf(format);
    if (plane >= l.planes) return 0;
    // Rounds up so an odd last column keeps its own chroma: width 5 gives 3, hence 12 bytes for
    // YUYV, 6 for the NV12 chroma plane and 3 for an I420 one.
    const int chromaWidth = (width + (1 << l.chromaShiftX) - 1) >> l.chromaShiftX;
    if (l.packed) return chromaWidth * 4;
    if (plane == 0) return width;
    return l.interleaved ? chromaWidth * 2 : chromaWidth;
}

int32_t HostPlaneRows(uint32_t format, int plane, int height) {
    const Layout l = LayoutOf(format);
    if (plane >= l.planes) return 0;
    if (plane == 0) return height;
    return (height + (1 << l.chromaShiftY) - 1) >> l.chromaShiftY;
}

// The copied image still holds the other object's plane pointers until Repoint aims them at this
// object's vectors. Declaring the copy operations also leaves the class without implicit moves, so
// a move falls back to this copy.
HostImage::HostImage(const HostImage &other) : image(other.image), planes(other.planes) { Repoint(); }

HostImage &HostImage::operator=(const HostImage &other) {
    image = other.image;
    planes = other.planes;
    Repoint();
    return *this;
}

void HostImage::Repoint() {
    // Planes without storage get null, not a stale pointer.
    for (int i = 0; i < 4; ++i) image.plane[i] = planes[i].empty() ? nullptr : planes[i].data();
}

bool HostImage::operator==(const HostImage &other) const {
    return image.format == other.image.format && image.width == other.image.width &&
           image.height == other.image.height && planes == other.planes;
}

HostImage Pack(const Yuv444 &pic, uint32_t format, int padding) {
    HostImage out;
    const Layout l = LayoutOf(format);
    out.image.format = format;
    out.image.width = pic.width;
    out.image.height = pic.height;
    for (int p = 0; p < l.planes; ++p) {
        const int32_t pitch = HostRowBytes(format, p, pic.width) + padding;
        out.image.pitch[p] = pitch;
        // The whole plane starts as pad bytes and the samples then overwrite their part, so just
        // the padding is left with that value.
        out.planes[p].assign(static_cast<size_t>(pitch) * HostPlaneRows(format, p, pic.height), kPadByte);
    }
    const int chromaWidth = (pic.width + (1 << l.chromaShiftX) - 1) >> l.chromaShiftX;
    const int chromaRows = HostPlaneRows(format, 1, pic.height);
    if (l.packed) {
        // Pairs: YUYV = Y0 U Y1 V; Y1VY0U = Y1 V Y0 U. An odd last pixel's
        // partner repeats its luma.
        for (int y = 0; y < pic.height; ++y) {
            uint8_t *row = out.planes[0].data() + static_cast<size_t>(y) * out.image.pitch[0];
            for (int cx = 0; cx < chromaWidth; ++cx) {
                int u, v;
                BlockChroma(pic, l, cx, y, u, v);
                const uint8_t y0 = pic.At(2 * cx, y).y;
                const uint8_t y1 = 2 * cx + 1 < pic.width ? pic.At(2 * cx + 1, y).y : y0;
                uint8_t *q = row + 4 * cx;
                if (l.vFirst) {
                    q[0] = y1, q[1] = static_cast<uint8_t>(v), q[2] = y0, q[3] = static_cast<uint8_t>(u);
                } else {
                    q[0] = y0, q[1] = static_cast<uint8_t>(u), q[2] = y1, q[3] = static_cast<uint8_t>(v);
                }
            }
        }
        out.Repoint();
        return out;
    }
    for (int y = 0; y < pic.height; ++y)
        std::memcpy(out.planes[0].data() + static_cast<size_t>(y) * out.image.pitch[0],
                    pic.y.data() + static_cast<size_t>(y) * pic.width, pic.width);
    for (int cy = 0; cy < chromaRows; ++cy) {
        for (int cx = 0; cx < chromaWidth; ++cx) {
            int u, v;
            BlockChroma(pic, l, cx, cy, u, v);
            if (l.interleaved) {
                uint8_t *q = out.planes[1].data() + static_cast<size_t>(cy) * out.image.pitch[1] + 2 * cx;
                q[0] = static_cast<uint8_t>(l.vFirst ? v : u);
                q[1] = static_cast<uint8_t>(l.vFirst ? u : v);
            } else {
                out.planes[1][static_cast<size_t>(cy) * out.image.pitch[1] + cx] = static_cast<uint8_t>(u);
                out.planes[2][static_cast<size_t>(cy) * out.image.pitch[2] + cx] = static_cast<uint8_t>(v);
            }
        }
    }
    out.Repoint();
    return out;
}

Yuv444 Unpack(const LmvImage &image) {
    Yuv444 pic(image.width, image.height);
    const Layout l = LayoutOf(image.format);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int cx = x >> l.chromaShiftX, cy = y >> l.chromaShiftY;
            Yuv c{};
            if (l.packed) {
                const uint8_t *q = image.plane[0] + static_cast<ptrdiff_t>(y) * image.pitch[0] + 4 * cx;
                // Both pixels of a pair read the same four bytes. For x = 5, q starts at byte 8:
                // YUYV has luma at byte 10, U at 9 and V at 11, while Y1VY0U has luma at 8, V at 9
                // and U at 11.
                const bool right = (x & 1) != 0;
                if (l.vFirst) {
                    c = {right ? q[0] : q[2], q[3], q[1]};
                } else {
                    c = {right ? q[2] : q[0], q[1], q[3]};
                }
            } else {
                c.y = image.plane[0][static_cast<ptrdiff_t>(y) * image.pitch[0] + x];
                if (l.interleaved) {
                    const uint8_t *q = image.plane[1] + static_cast<ptrdiff_t>(cy) * image.pitch[1] + 2 * cx;
                    c.u = l.vFirst ? q[1] : q[0];
                    c.v = l.vFirst ? q[0] : q[1];
                } else {
                    c.u = image.plane[1][static_cast<ptrdiff_t>(cy) * image.pitch[1] + cx];
                    c.v = image.plane[2][static_cast<ptrdiff_t>(cy) * image.pitch[2] + cx];
                }
            }
            pic.Set(x, y, c);
        }
    }
    return pic;
}

bool PaddingIntact(const HostImage &img) {
    for (int p = 0; p < 4; ++p) {
        if (img.planes[p].empty()) continue;
        // In a packed row the repeated partner of an odd last pixel counts as row data, not
        // padding: at width 5 the check starts at byte 12.
        const int32_t rowBytes = HostRowBytes(img.image.format, p, img.image.width);
        const int32_t rows = HostPlaneRows(img.image.format, p, img.image.height);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t b = rowBytes; b < img.image.pitch[p]; ++b)
                if (img.planes[p][static_cast<size_t>(r) * img.image.pitch[p] + b] != kPadByte) return false;
    }
    return true;
}

Yuv444 ReadPpm(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Exactly one whitespace byte separates the header from the samples; skipping more could eat
    // pixel bytes that look like whitespace.
    in.get();
    // Every failure comes back as an empty 0 x 0 picture, so width 0 is the sign of an error. A
    // missing file, or a '#' comment in front of a header number, leaves a number at 0 and ends
    // here too.
    if (magic != "P6" || w < 1 || h < 1 || maxval != 255) return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // A short read sets the fail bit, so a truncated file is refused; bytes past the last pixel
    // are ignored.
    if (!in) return {};
    Yuv444 pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            pic.Set(x, y, YuvFromRgb(p[0], p[1], p[2]));
        }
    return pic;
}

}  // namespace ternavo_test
