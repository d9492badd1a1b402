// Images of the makeup toolkit for the blend tests: host layouts packed from
// a 4:4:4 picture (padded pitches), other layouts painted pixel by pixel,
// and masks over image rectangles.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_image.h"
#include "tests/support/images.h"

namespace blend_test {

struct HostCode {
    uint32_t host, internal;
};
inline constexpr HostCode kHostCodes[] = {
    {LMV_FMT_YUYV, PMR_FMT_YUYV}, {LMV_FMT_Y1VY0U, PMR_FMT_Y1VY0U}, {LMV_FMT_I420, PMR_FMT_I420},
    {LMV_FMT_I422, PMR_FMT_I422}, {LMV_FMT_I444, PMR_FMT_I444},     {LMV_FMT_NV12, PMR_FMT_NV12},
    {LMV_FMT_NV21, PMR_FMT_NV21}, {LMV_FMT_NV16, PMR_FMT_NV16}};

inline uint32_t HostOf(uint32_t internal) {
    for (const HostCode &c : kHostCodes)
        if (c.internal == internal) return c.host;
    return 0;
}

// An image in a host layout (storage of the shared builders) or, for the
// other codes, one made by the toolkit and filled through PutPixel.
struct Img {
    ternavo_test::HostImage host;
    std::vector<uint8_t> own;  // toolkit-made layouts: a copy of the block
    PmrImage img{};

    Img(const ternavo_test::Yuv444 &pic, uint32_t format, int padding = 3) {
        if (const uint32_t h = HostOf(format)) {
            host = ternavo_test::Pack(pic, h, padding);
            static_assert(sizeof(LmvImage) == sizeof(PmrImage));
            std::memcpy(&img, &host.image, sizeof img);
            img.format = format;
            return;
        }
        PmrImage made{};
        PmrImg_Create(nullptr, &made, format, pic.width, pic.height);
        PmrPlaneGeometry g;
        PmrImg_PlaneGeometry(format, pic.width, pic.height, &g);
        size_t bytes = 0;
        for (int p = 0; p < g.count; ++p) bytes += static_cast<size_t>(made.pitch[p]) * g.rows[p];
        own.assign(made.plane[0], made.plane[0] + bytes);
        img = made;
        for (int p = 0; p < g.count; ++p) img.plane[p] = own.data() + (made.plane[p] - made.plane[0]);
        PmrImg_Free(nullptr, &made);
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const ternavo_test::Yuv c = pic.At(x, y);
                PmrImg_PutPixel(&img, x, y, (uint32_t{c.y} << 16) | (uint32_t{c.u} << 8) | c.v);
            }
    }
    Img(const Img &) = delete;
    uint32_t Get(int x, int y) const { return PmrImg_GetPixel(&img, x, y); }
    // Every byte, padding included.
    std::vector<uint8_t> Bytes() const {
        if (own.size() > 0) return own;
        std::vector<uint8_t> all;
        for (const auto &p : host.planes) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    bool PaddingIntact() const { return own.size() > 0 || ternavo_test::PaddingIntact(host); }
};

// A mask over an image rectangle with a sample function of image (x, y).
struct Mask {
    std::vector<uint8_t> data;
    LmvMask m{};
    template <typename F>
    Mask(LmvRect r, F sample) {
        const int w = r.right - r.left, h = r.bottom - r.top, pitch = w + 5;
        data.assign(static_cast<size_t>(pitch) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) data[static_cast<size_t>(y) * pitch + x] = static_cast<uint8_t>(sample(r.left + x, r.top + y));
        m = LmvMask{data.data(), pitch, r.left, r.top, r.right, r.bottom};
    }
    Mask(LmvRect r, int value) : Mask(r, [value](int, int) { return value; }) {}
    const LmvMask *get() const { return &m; }
};

inline uint32_t Ycc(int y, int u, int v) { return static_cast<uint32_t>((y << 16) | (u << 8) | v); }
inline int YOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int UOf(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int VOf(uint32_t p) { return static_cast<int>(p & 0xFF); }

// A picture with every pixel of one value, or a smooth ramp.
inline ternavo_test::Yuv444 Flat(int w, int h, int y, int u, int v) {
    return ternavo_test::Yuv444(w, h, {static_cast<uint8_t>(y), static_cast<uint8_t>(u), static_cast<uint8_t>(v)});
}
inline ternavo_test::Yuv444 Ramp(int w, int h) {
    ternavo_test::Yuv444 pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.Set(x, y, {static_cast<uint8_t>(30 + (x * 13 + y * 7) % 200), static_cast<uint8_t>(60 + (x * 5) % 130),
                           static_cast<uint8_t>(200 - (y * 9) % 140)});
    return pic;
}

}  // namespace blend_test
