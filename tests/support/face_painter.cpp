/*
 * Draws a face described by 95 key points into a 4:4:4 picture and keeps the values derived from
 * those points in step. The fixture is loaded once per call, and moving or rotating returns a
 * changed copy whose midpoints and reduced point sets are computed again from the rounded points.
 * Painting goes from back to front through one clipped fill that asks a shape test about each
 * pixel centre, so later shapes cover earlier ones. The skin test is shared with callers, who can
 * check a pixel by the painter's own rule. The eye picture for the iris detector is built
 * separately, with its own integer disc test.
 */
#include "tests/support/face_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/keypoint_file.h"

namespace ternavo_test {

namespace {

// Integer division drops the half toward zero: 3 and 4 give 3, while -3 and 0 give -1.
LmvPoint Mid(LmvPoint a, LmvPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Both ends are included, so 19 to 28 yields ten points.
std::vector<LmvPoint> Range(const std::array<LmvPoint, 95> &p, int first, int last) {
    return std::vector<LmvPoint>(p.begin() + first, p.begin() + last + 1);
}

LmvPoint Round(double x, double y) {
    return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

// The box is inclusive and may reach outside the picture: -5 to 700 on a width of 640 becomes 0 to
// 639, and a box wholly outside leaves the loops empty. The test receives pixel centres, hence the
// added 0.5.
template <typename Inside>
void PaintWhere(Yuv444 &pic, int x0, int y0, int x1, int y1, Yuv c, Inside inside) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, pic.width - 1), y1 = std::min(y1, pic.height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (inside(x + 0.5, y + 0.5)) pic.Set(x, y, c);
}

// Needs at least one point, since the first one starts the bounding box.
void PaintPolygon(Yuv444 &pic, const std::vector<LmvPoint> &poly, Yuv c) {
    int x0 = poly[0].x, x1 = x0, y0 = poly[0].y, y1 = y0;
    for (const LmvPoint &q : poly) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    PaintWhere(pic, x0, y0, x1, y1, c,
               [&](double x, double y) { return InPolygon(poly.data(), static_cast<int>(poly.size()), x, y); });
}

void PaintDisc(Yuv444 &pic, LmvPoint centre, double r, Yuv c) {
    const int ri = static_cast<int>(std::ceil(r));
    PaintWhere(pic, centre.x - ri, centre.y - ri, centre.x + ri, centre.y + ri, c, [&](double x, double y) {
        const double dx = x - (centre.x + 0.5), dy = y - (centre.y + 0.5);
        return dx * dx + dy * dy <= r * r;
    });
}

// Must run after every change to the 95 points. The iris radius is not set here, because it scales
// on its own and has a lower limit.
void UpdateDerived(SyntheticFace &f) {
    f.points16 = Derive16(f.points);
    f.points4 = Derive4(f.points);
    f.irisCentre[0] = Mid(f.points[39], f.points[45]);
    f.irisCentre[1] = Mid(f.points[51], f.points[57]);
}

}  // namespace

// Even-odd rule: each edge crossed to the right of the point flips the result. In a square from 0
// to 4 the point (2.5, 2.5) crosses only the edge at x = 4, so it is inside. Horizontal edges fail
// the first comparison, which also keeps the division from meeting zero.
bool InPolygon(const LmvPoint *pts, int n, double x, double y) {
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

bool InFaceSkin(const SyntheticFace &face, double x, double y) {
    const auto &p = face.points;
    if (InPolygon(p.data(), 19, x, y)) return true;
    // Forehead: the half ellipse over the outline's top ends, away from the chin.
    const double cx = (p[0].x + p[18].x) / 2.0, cy = (p[0].y + p[18].y) / 2.0;
    double ax = (p[18].x - p[0].x) / 2.0, ay = (p[18].y - p[0].y) / 2.0;
    const double a = std::hypot(ax, ay);
    // Without a distance between the outline's ends there is no axis, and the next line would
    // divide by zero.
    if (a <= 0) return false;
    ax /= a, ay /= a;
    // Up is the perpendicular pointing away from the chin.
    double ux = ay, uy = -ax;
    if ((p[9].x - cx) * ux + (p[9].y - cy) * uy > 0) ux = -ux, uy = -uy;
    const double along = (x - cx) * ax + (y - cy) * ay;
    const double up = (x - cx) * ux + (y - cy) * uy;
    // With the ends 200 apart a is 100 and b is 75: a point 60 along and 50 up gives 0.36 + 0.44
    // and is skin, at 70 up it gives 0.36 + 0.87 and is not.
    const double b = 0.75 * a;
    return up >= 0 && (along * along) / (a * a) + (up * up) / (b * b) <= 1.0;
}

std::array<LmvPoint, 16> Derive16(const std::array<LmvPoint, 95> &p) {
    return {p[39], p[19], p[24], p[45], p[51], p[29], p[34], p[57],
            p[75], p[78], p[81], p[84], p[3],  p[15], p[9],  Mid(p[67], p[70])};
}

std::array<LmvPoint, 4> Derive4(const std::array<LmvPoint, 95> &p) {
    return {Mid(p[39], p[45]), Mid(p[51], p[57]), p[75], p[81]};
}

SyntheticFace LoadSyntheticFace() {
    SyntheticFace f;
    const auto faces = ReadKeyPointFile(TestDataPath("synthetic-face.95.txt"));
    // Without a face in the file the caller gets a face whose rectangle and points are all zero.
    if (faces.empty()) return f;
    f.rect = faces[0].rect;
    f.roll = faces[0].roll;
    std::copy(faces[0].points.begin(), faces[0].points.end(), f.points.begin());
    UpdateDerived(f);
    const LmvPoint &a = f.points[42], &b = f.points[48];
    // Measured on one eye and used for both: points 20 apart give a radius of 9, and it never
    // falls below 2.
    f.irisRadius = std::max(2, static_cast<int>(std::lround(0.45 * std::hypot(b.x - a.x, b.y - a.y))));
    return f;
}

SyntheticFace MoveFace(const SyntheticFace &face, double scale, double dx, double dy) {
    SyntheticFace f = face;
    auto move = [&](LmvPoint q) { return Round(q.x * scale + dx, q.y * scale + dy); };
    for (LmvPoint &q : f.points) q = move(q);
    const LmvPoint tl = move({face.rect.left, face.rect.top}), br = move({face.rect.right, face.rect.bottom});
    f.rect = {tl.x, tl.y, br.x, br.y};
    // The lower limit matters for small faces: a radius of 9 at scale 0.12 rounds to 1 and is
    // raised to 2.
    f.irisRadius = std::max(2, static_cast<int>(std::lround(face.irisRadius * scale)));
    UpdateDerived(f);
    return f;
}

// The rectangle can only keep or gain size: a 100 x 100 one turned by 45 degrees becomes about 141
// x 141, and turning it back does not shrink it.
SyntheticFace RotateFace(const SyntheticFace &face, double degrees) {
    SyntheticFace f = face;
    const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    const double cx = (face.rect.left + face.rect.right) / 2.0, cy = (face.rect.top + face.rect.bottom) / 2.0;
    auto turn = [&](double x, double y) {
        return Round(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c);
    };
    for (LmvPoint &q : f.points) q = turn(q.x, q.y);
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (LmvPoint corner : {turn(face.rect.left, face.rect.top), turn(face.rect.right, face.rect.top),
                            turn(face.rect.left, face.rect.bottom), turn(face.rect.right, face.rect.bottom)}) {
        x0 = std::min(x0, corner.x), y0 = std::min(y0, corner.y);
        x1 = std::max(x1, corner.x), y1 = std::max(y1, corner.y);
    }
    f.rect = {x0, y0, x1, y1};
    f.roll = face.roll + static_cast<int>(std::lround(degrees));
    UpdateDerived(f);
    return f;
}

void PaintFace(Yuv444 &pic, const SyntheticFace &face, const FacePalette &palette) {
    const auto &p = face.points;
    const LmvRect &r = face.rect;
    // The forehead can rise above the rectangle, so the search box grows by the longer side; the
    // fill clips what leaves the picture.
    const int margin = std::max(r.right - r.left, r.bottom - r.top);
    PaintWhere(pic, r.left - margin, r.top - margin, r.right + margin, r.bottom + margin, palette.skin,
               [&](double x, double y) { return InFaceSkin(face, x, y); });
    PaintPolygon(pic, Range(p, 19, 28), palette.brow);
    PaintPolygon(pic, Range(p, 29, 38), palette.brow);
    for (int eye = 0; eye < 2; ++eye) {
        const auto outline = Range(p, eye == 0 ? 39 : 51, eye == 0 ? 50 : 62);
        PaintPolygon(pic, outline, palette.sclera);
        // Iris and pupil, clipped to the eye opening.
        const LmvPoint centre = face.irisCentre[eye];
        // Iris before pupil, or the larger disc would cover the smaller.
        for (auto [radius, colour] : {std::pair<double, Yuv>{face.irisRadius, palette.iris},
                                      std::pair<double, Yuv>{face.irisRadius * 0.4, palette.pupil}}) {
            const int ri = static_cast<int>(std::ceil(radius));
            const double r = radius;  // clang 14 captures no structured bindings
            PaintWhere(pic, centre.x - ri, centre.y - ri, centre.x + ri, centre.y + ri, colour,
                       [&](double x, double y) {
                           const double dx = x - (centre.x + 0.5), dy = y - (centre.y + 0.5);
                           return dx * dx + dy * dy <= r * r &&
                                  InPolygon(outline.data(), static_cast<int>(outline.size()), x, y);
                       });
        }
    }
    // A tenth of the distance between points 67 and 70: 40 gives 4, while 10 is raised to 1.5.
    const double nostril = std::max(1.5, std::hypot(p[70].x - p[67].x, p[70].y - p[67].y) / 10.0);
    PaintDisc(pic, p[68], nostril, palette.nostril);
    PaintDisc(pic, p[69], nostril, palette.nostril);
    PaintPolygon(pic, Range(p, 75, 86), palette.lip);
    PaintPolygon(pic, Range(p, 87, 94), palette.mouth);
    // Runs along points 87 to 91 and back halfway toward the opposite edge, so the teeth fill one
    // half of the mouth and must be painted after it.
    PaintPolygon(pic, {p[87], p[88], p[89], p[90], p[91], Mid(p[90], p[92]), Mid(p[89], p[93]), Mid(p[88], p[94])},
                 palette.teeth);
}

Yuv444 SyntheticPicture(const FacePalette &palette) {
    Yuv444 pic(640, 480, palette.background);
    PaintFace(pic, LoadSyntheticFace(), palette);
    return pic;
}

SyntheticEyes MakeSyntheticEyes(uint32_t format, int width, int height, const std::array<LmvPoint, 2> &centres,
                                int radius, int bgY, int irisY, int cb, int cr) {
    // Clamps before narrowing, so 300 becomes 255 and does not wrap to 44.
    const auto u8 = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    Yuv444 pic(width, height, Yuv{u8(bgY), u8(cb), u8(cr)});
    for (const LmvPoint &c : centres) {
        for (int y = c.y - radius; y <= c.y + radius; ++y)
            for (int x = c.x - radius; x <= c.x + radius; ++x) {
                const int64_t dx = x - c.x, dy = y - c.y;
                if (pic.Inside(x, y) && dx * dx + dy * dy <= int64_t{radius} * radius)
                    pic.Set(x, y, Yuv{u8(irisY), u8(cb), u8(cr)});
            }
    }
    SyntheticEyes out;
    out.image = Pack(pic, format);
    const auto at = [&](int64_t x, int64_t y) {
        return LmvPoint{static_cast<int32_t>(std::clamp<int64_t>(x, 0, width - 1)),
                        static_cast<int32_t>(std::clamp<int64_t>(y, 0, height - 1))};
    };
    const LmvPoint a = centres[0], b = centres[1];
    const int64_t mx = (int64_t{a.x} + b.x) / 2, my = (int64_t{a.y} + b.y) / 2;
    std::array<LmvPoint, 16> &p = out.outline;
    // The four corner points stay unclamped to keep their exact distance of 30: a centre at x = 20
    // puts point 0 at -10, while point 1 is clamped to 0.
    p[0] = LmvPoint{a.x - 30, a.y};
    p[3] = LmvPoint{a.x + 30, a.y};
    p[4] = LmvPoint{b.x - 30, b.y};
    p[7] = LmvPoint{b.x + 30, b.y};
    p[1] = at(a.x - 30, a.y - 40);
    p[2] = at(a.x + 30, a.y - 40);
    p[5] = at(b.x - 30, b.y - 40);
    p[6] = at(b.x + 30, b.y - 40);
    p[8] = at(mx - 40, my + 120);
    p[9] = at(mx, my + 110);
    p[10] = at(mx + 40, my + 120);
    p[11] = at(mx, my + 130);
    p[12] = at(a.x - 40, my + 80);
    p[13] = at(b.x + 40, my + 80);
    p[14] = at(mx, my + 170);
    p[15] = at(mx, my + 60);
    return out;
}

}  // namespace ternavo_test
