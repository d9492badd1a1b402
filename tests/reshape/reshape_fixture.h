// Test images and faces for the reshape library: the synthetic face packed
// into each reshape format, and a one-call run of a handle.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "reshape/rnv_internal.h"
#include "reshape/rnv_variants.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"

namespace rnv_test {

// An RnvImage that owns its bytes.
struct Picture {
    std::vector<uint8_t> bytes;
    RnvImage img{};

    Picture() = default;
    Picture(int32_t width, int32_t height, int32_t format, int32_t padding = 0);
    Picture(const Picture &o) : bytes(o.bytes), img(o.img) { img.data = bytes.data(); }
    Picture &operator=(const Picture &o) {
        bytes = o.bytes, img = o.img, img.data = bytes.data();
        return *this;
    }
    uint8_t *Row(int32_t y) { return bytes.data() + static_cast<size_t>(y) * img.pitch; }
    const uint8_t *Row(int32_t y) const { return bytes.data() + static_cast<size_t>(y) * img.pitch; }
    bool operator==(const Picture &o) const { return bytes == o.bytes; }
};

// Formats 1 and 2 interleave the 4:4:4 planes; 3 and 4 pack 4:2:2.
Picture FromYuv(const ternavo_test::Yuv444 &pic, int32_t format);
// Back to YUYV byte order (format 4 repacked), for byte-for-byte comparison.
Picture RepackToYuyv(const Picture &p);
// Luma of pixel (x, y) of any format.
uint8_t Luma(const Picture &p, int32_t x, int32_t y);

struct Face {
    std::array<LmvPoint, 95> points{};
    LmvRect rect{};
};
Face FaceOf(const ternavo_test::SyntheticFace &f);

// The synthetic face (moved and rolled as given) painted on its background.
ternavo_test::Yuv444 PaintedFace(const ternavo_test::SyntheticFace &f, int32_t width = 640, int32_t height = 480);

// Init, SetIntensity, Transform, UnInit with one or more faces.
int32_t RunMode(const RnvVariant &variant, MemPool *pool, int32_t mode, int32_t level, RnvImage *img,
            std::vector<Face> faces, RnvImage *out = nullptr);

// Pixels whose bytes differ between two images, as a bounding box (empty
// when nothing differs: right < left).
LmvRect ChangedBox(const Picture &a, const Picture &b);

}  // namespace rnv_test
