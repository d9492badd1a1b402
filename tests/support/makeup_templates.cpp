#include "tests/support/makeup_templates.h"

#include <cmath>

namespace ternavo_test {

PmrModel GrayTemplate::Model() {
    PmrModel m{};
    m.format = 0x10100011u;
    m.width = width;
    m.height = height;
    m.plane[0] = pixels.data();
    m.pitch[0] = width;
    m.anchors = anchors.data();
    m.anchorCount = static_cast<int32_t>(anchors.size());
    return m;
}

ModelRecord GrayTemplate::Record() const {
    ModelRecord r = ModelRecord::Picture(type, 17, width, height);
    r.planes[0] = pixels;
    r.anchors = anchors;
    return r;
}

namespace {

GrayTemplate Blank(uint32_t type, int32_t width, int32_t height) {
    GrayTemplate t;
    t.type = type;
    t.width = width;
    t.height = height;
    t.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return t;
}

}  // namespace

GrayTemplate EyeAreaTemplate() {
    const ModelRecord r = EyeAreaRecord();
    GrayTemplate t;
    t.type = 14;
    t.width = r.width;
    t.height = r.height;
    t.pixels = r.planes[0];
    t.anchors = r.anchors;
    return t;
}

GrayTemplate LipShapeTemplate() {
    GrayTemplate t = Blank(10, 120, 64);
    for (int32_t x = 4; x <= 115; ++x) {
        const double u = (x - 59.5) / 56.0, s = 1.0 - u * u;
        if (s < 0) continue;
        for (int32_t y = 0; y < 64; ++y) {
            const double d = std::fabs(y - 32.0);
            if (d > 22.0 * s) continue;
            t.at(x, y) = d < 4.0 * s - 0.5 ? 0 : 200;
        }
    }
    t.anchors = {{4, 32}, {60, 10}, {115, 32}, {60, 54}, {60, 28}, {60, 36}};
    return t;
}

GrayTemplate LipGlossTemplate() {
    GrayTemplate t = Blank(15, 120, 64);
    const int32_t blobs[3][2] = {{45, 20}, {75, 20}, {60, 44}};
    for (const auto &b : blobs)
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 120; ++x)
                if ((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1]) <= 64) t.at(x, y) = 255;
    t.anchors = {{10, 32}, {60, 12}, {110, 32}, {60, 52}, {60, 29}, {60, 35}};
    return t;
}

namespace {

// r in units of the disc radius (24) round the centre of a 48 x 48 picture.
template <typename F>
ModelRecord IrisPicture(uint32_t type, uint32_t format, const F &texel) {
    ModelRecord rec = ModelRecord::Picture(type, format, 48, 48, 4);
    const int32_t bytes = format == 51 ? 3 : 1;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            const double dx = x - 23.5, dy = y - 23.5;
            uint8_t *px = rec.planes[0].data() + static_cast<size_t>(y) * rec.pitches[0] + bytes * x;
            texel(std::sqrt(dx * dx + dy * dy) / 24.0, std::atan2(dy, dx), px);
        }
    return rec;
}

}  // namespace

ModelRecord IrisTextureRecord() {
    return IrisPicture(2, 17, [](double r, double angle, uint8_t *px) {
        const double ray = 0.5 + 0.5 * std::cos(12.0 * angle);
        px[0] = static_cast<uint8_t>(r > 1.0 ? 255 : 40 + 120 * r * ray);
    });
}

ModelRecord LensTextureRecord() {
    return IrisPicture(1, 51, [](double r, double, uint8_t *px) {
        const bool pupil = r < 0.3;
        px[0] = static_cast<uint8_t>(pupil ? 30 : 200 - 80 * r);
        px[1] = static_cast<uint8_t>(pupil ? 30 : 150 - 40 * r);
        px[2] = static_cast<uint8_t>(pupil ? 30 : 40);
    });
}

ModelRecord LightShapeRecord() {
    ModelRecord rec = ModelRecord::Picture(12, 17, 12, 12, 4);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const double dx = x - 5.5, dy = y - 5.5, d2 = dx * dx + dy * dy;
            rec.planes[0][static_cast<size_t>(y) * rec.pitches[0] + x] = d2 <= 9.0 ? 255 : d2 <= 30.0 ? 160 : 0;
        }
    return rec;
}

ModelStream IrisTemplateStream() {
    ModelStream s;
    s.Add(EyeAreaRecord()).Add(IrisTextureRecord()).Add(LensTextureRecord()).Add(LightShapeRecord());
    return s;
}

}  // namespace ternavo_test
