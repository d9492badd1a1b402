/*
 * Draws small makeup templates by formula and hands them out in two forms: Model() points straight
 * into the template's vectors, while Record() copies them for a model stream. A typical builder
 * lays down a blank ground, paints the shape texel by texel and sets anchors in the same pixel
 * coordinates, so a shape and its anchors must change together. The iris pictures are built as
 * records directly, and two stream functions string records together.
 */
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
        // s falls from about 1 in the middle to near 0 at the corners and scales both outlines. At
        // x = 60 the lips reach just under 22 rows from row 32, which paints rows 11..28 and
        // 36..53 and leaves 29..35 open. Near the corners 4 * s - 0.5 turns negative and the
        // opening closes.
        const double u = (x - 59.5) / 56.0, s = 1.0 - u * u;
        if (s < 0) continue;
        for (int32_t y = 0; y < 64; ++y) {
            const double d = std::fabs(y - 32.0);
            if (d > 22.0 * s) continue;
            t.at(x, y) = d < 4.0 * s - 0.5 ? 0 : 200;
        }
    }
    // The inner anchors at rows 28 and 36 sit on the lip texels that border the opening.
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
    m.format = CallerFormat() == 51 ? 0x700013u : 0x10100010u + static_cast<uint32_t>(planes.size());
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
    r.format = CallerFormat();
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
                // An elliptic bump, highest at (26 + 4k, 24): for plane 0, x = 36 on row 24 gives
                // d = 0.25 and a value of 191. Plane 3 ends at x = 58, still inside the 64
                // columns.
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
        // The opening between the lips is 0 as well, so it keeps the 128 ground like the outside.
        if (lips.pixels[i] == 0) continue;
        px[3 * i] = 96, px[3 * i + 1] = 104, px[3 * i + 2] = 176;
    }
    t.planes.push_back(std::move(px));
    t.anchors = lips.anchors;
    return t;
}

}  // namespace ternavo_test

// ---- Eye makeup templates ----
namespace ternavo_test {

namespace {

PlanesTemplate BlankPlanes(uint32_t type, int32_t w, int32_t h, int32_t planes, uint8_t fill, int32_t pitch = 0) {
    PlanesTemplate t;
    t.type = type;
    t.width = w;
    t.height = h;
    t.pitch = pitch > 0 ? pitch : w;
    t.planes.assign(static_cast<size_t>(planes), std::vector<uint8_t>(static_cast<size_t>(t.pitch) * h, fill));
    return t;
}

double Ramp(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Lagrange parabola through three points, at x.
double Parabola(const LmvPoint p[3], double x) {
    // Each term's weight is 1 at its own point and 0 at the other two, so the curve hits all
    // three; their x values must differ. The brow's points give y = 14.5 at x = 34.
    double y = 0;
    for (int i = 0; i < 3; ++i) {
        double l = 1;
        for (int j = 0; j < 3; ++j)
            if (j != i) l *= (x - p[j].x) / static_cast<double>(p[i].x - p[j].x);
        y += l * p[i].y;
    }
    return y;
}

double Polyline(const std::vector<LmvPoint> &p, double x) {
    // Needs points in order of rising x. The end segments also serve x beyond the ends: the upper
    // stroke's anchors give y = 12 at x = 18 and about 19.7 at x = 0.
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (x <= p[i + 1].x || i + 2 == p.size()) {
            const double u = (x - p[i].x) / (p[i + 1].x - p[i].x);
            return p[i].y + u * (p[i + 1].y - p[i].y);
        }
    return p.back().y;
}

// Dark stroke of 5 px on one side of the polyline (above: side -1).
PlanesTemplate Stroke(uint32_t type, std::vector<LmvPoint> anchors, int side) {
    PlanesTemplate t = BlankPlanes(type, 64, 24, 1, 255);
    for (int32_t x = 0; x < 64; ++x) {
        // Fades over 8 columns from the outer anchors: with the first anchor at 4, x = 8 is at
        // half strength.
        const double ends = Ramp((x - anchors[0].x) / 8.0) * Ramp((anchors[2].x - x) / 8.0);
        const double yl = Polyline(anchors, x);
        for (int32_t y = 0; y < 24; ++y) {
            const double d = (y - yl) * side;  // depth into the stroke's side
            // Full strength for d from 0 to 5, gone at -1 and 6. The upper stroke at x = 32 has yl
            // = 6, so rows 1..6 are 25 and rows 0 and 7 stay 255.
            const double core = Ramp(d + 1.0) * Ramp(6.0 - d);
            t.at(0, x, y) = static_cast<uint8_t>(std::lround(255.0 - 230.0 * core * ends));
        }
    }
    t.anchors = std::move(anchors);
    return t;
}

}  // namespace

namespace {

// r in units of the disc radius (24) round the centre of a 48 x 48 picture.
template <typename F>
ModelRecord IrisPicture(uint32_t type, uint32_t format, const F &texel) {
    ModelRecord rec = ModelRecord::Picture(type, format, 48, 48, 4);
    const int32_t bytes = format == 51 ? 3 : 1;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            // 23.5 lies between the two middle texels, which centres the disc. Corners reach r of
            // about 1.38, so a texel function must also give a value beyond the disc.
            const double dx = x - 23.5, dy = y - 23.5;
            uint8_t *px = rec.planes[0].data() + static_cast<size_t>(y) * rec.pitches[0] + bytes * x;
            texel(std::sqrt(dx * dx + dy * dy) / 24.0, std::atan2(dy, dx), px);
        }
    return rec;
}

}  // namespace

PlanesTemplate BrowTemplate(int32_t pitch) {
    PlanesTemplate t = BlankPlanes(13, 120, 32, 1, 255, pitch);
    const LmvPoint a[3] = {{8, 22}, {60, 12}, {112, 22}};
    for (int32_t x = 0; x < 120; ++x) {
        const double ends = Ramp((x - 4) / 6.0) * Ramp((116 - x) / 6.0);
        const double yc = Parabola(a, x);
        for (int32_t y = 0; y < 32; ++y) {
            // The texel is 0 within 6 rows of the curve and back to 255 at 10, half way at 8,
            // hence the thickness of 16. At x = 60 rows 6..18 are 0 and rows 4 and 20 are 128.
            const double core = Ramp((10.0 - std::fabs(y - yc)) / 4.0);
            t.at(0, x, y) = static_cast<uint8_t>(std::lround(255.0 * (1.0 - core * ends)));
        }
    }
    // Padding bytes a reader must not take for texels.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 120; x < pitch; ++x) t.at(0, x, y) = 0;
    t.anchors = {a[0], a[1], a[2]};
    return t;
}

PlanesTemplate UpperStrokeTemplate(uint32_t type) { return Stroke(type, {{4, 18}, {32, 6}, {60, 18}}, -1); }
PlanesTemplate LowerStrokeTemplate(uint32_t type) { return Stroke(type, {{4, 6}, {32, 18}, {60, 6}}, 1); }

PlanesTemplate ShadowTemplate(int32_t planes, bool twoAnchors) {
    PlanesTemplate t = BlankPlanes(7, 96, 64, planes, 0);
    for (int32_t k = 0; k < planes; ++k) {
        const double cx = 30.0 + 12.0 * k, cy = 26.0, rx = 28.0, ry = 16.0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 96; ++x) {
                const double r = std::sqrt((x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry));
                // Full 255 out to r = 0.6, then a fade to 0 at r = 1. Four planes still fit: the
                // last blob is centred at 66 and ends at 94 of 96 columns.
                t.at(k, x, y) = static_cast<uint8_t>(std::lround(255.0 * Ramp((1.0 - r) / 0.4)));
            }
    }
    t.anchors = twoAnchors ? std::vector<LmvPoint>{{8, 40}, {88, 40}}
                           : std::vector<LmvPoint>{{8, 40}, {48, 0}, {88, 40}, {48, 52}};
    return t;
}

PlanesTemplate SparkleTemplate() {
    // One texel in 11 along a row is a dot, and each row shifts the pattern: row 0 has dots at x =
    // 0, 11, 22, row 1 at 6, 17, 28.
    PlanesTemplate t = BlankPlanes(9, 48, 32, 1, 255);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 48; ++x)
            if ((x * 7 + y * 13) % 11 == 0) t.at(0, x, y) = 0;
    return t;
}

PlanesTemplate GlitterTemplate(int32_t planes) {
    PlanesTemplate t = BlankPlanes(8, 96, 64, planes, 0);
    // The 3 * k term shifts each plane's dots: on row 0 plane 0 starts at x = 0 and plane 1 at x =
    // 2. The value 255 - 40 * k fits a byte up to k = 6.
    for (int32_t k = 0; k < planes; ++k)
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 96; ++x)
                if ((x * 5 + y * 11 + 3 * k) % 13 == 0) t.at(k, x, y) = static_cast<uint8_t>(255 - 40 * k);
    t.anchors = {{8, 40}, {88, 40}};
    return t;
}

ModelStream EyeMakeupStream() {
    ModelStream s;
    s.Add(BrowTemplate().Record());
    s.Add(UpperStrokeTemplate(5).Record()).Add(LowerStrokeTemplate(6).Record());
    s.Add(UpperStrokeTemplate(3).Record()).Add(LowerStrokeTemplate(4).Record());
    s.Add(ShadowTemplate(1).Record()).Add(SparkleTemplate().Record()).Add(GlitterTemplate(1).Record());
    s.Add(EyeAreaRecord());
    return s;
}

ModelRecord IrisTextureRecord() {
    return IrisPicture(2, 17, [](double r, double angle, uint8_t *px) {
        // A whole number of rays meets without a seam where the angle jumps from pi to -pi. On a
        // ray's peak the value rises with r from 40 to 160; midway between rays it stays 40.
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
            // Border texels are at least 5.5 from the centre, and 30.25 is above 30, so a ring of
            // 0 surrounds the shape.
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
