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

// ---- blush and lip tattoo ---------------------------------------------------

PmrModel PlanesTemplate::Model() {
    PmrModel m{};
    m.format = format == 51 ? 0x700013u : 0x10100010u + static_cast<uint32_t>(planes.size());
    m.width = width;
    m.height = height;
    for (size_t k = 0; k < planes.size() && k < 4; ++k) {
        m.plane[k] = planes[k].data();
        m.pitch[k] = Pitch();
    }
    m.anchors = anchors.data();
    m.anchorCount = static_cast<int32_t>(anchors.size());
    return m;
}

ModelRecord PlanesTemplate::Record() const {
    ModelRecord r;
    r.type = type;
    r.format = format;
    r.width = width;
    r.height = height;
    r.anchors = anchors;
    r.planes = planes;
    r.pitches.assign(planes.size(), Pitch());
    return r;
}

PlanesTemplate BlushTemplate(int32_t planes) {
    PlanesTemplate t;
    t.type = 0;
    t.format = 16u + static_cast<uint32_t>(planes);
    t.width = 64;
    t.height = 48;
    for (int32_t k = 0; k < planes; ++k) {
        std::vector<uint8_t> px(static_cast<size_t>(t.width * t.height), 0);
        for (int32_t y = 0; y < t.height; ++y)
            for (int32_t x = 0; x < t.width; ++x) {
                const double dx = (x - 26.0 - 4 * k) / 20.0, dy = (y - 24.0) / 14.0, d = dx * dx + dy * dy;
                if (d < 1.0) px[static_cast<size_t>(y * t.width + x)] = static_cast<uint8_t>(std::lround(255 * (1.0 - d)));
            }
        t.planes.push_back(std::move(px));
    }
    t.anchors = {{0, 24}, {40, 0}, {63, 47}};
    return t;
}

PlanesTemplate TattooTemplate() {
    const GrayTemplate lips = LipShapeTemplate();
    PlanesTemplate t;
    t.type = 11;
    t.format = 51;
    t.width = lips.width;
    t.height = lips.height;
    std::vector<uint8_t> px(static_cast<size_t>(3 * t.width * t.height), 128);
    for (size_t i = 0; i < lips.pixels.size(); ++i) {
        if (lips.pixels[i] == 0) continue;
        px[3 * i] = 96, px[3 * i + 1] = 104, px[3 * i + 2] = 176;
    }
    t.planes.push_back(std::move(px));
    t.anchors = lips.anchors;
    return t;
}

}  // namespace ternavo_test
