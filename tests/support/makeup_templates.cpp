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

}  // namespace ternavo_test
