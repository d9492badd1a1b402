// Blemish removal through the skin engine: fixture B1 (a flat face with one
// dark spot) in every host layout, the places that must not heal, the entry
// checks, several faces and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/deblemish/tdb.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace ternavo_test;

constexpr Yuv kSkin{170, 110, 150};

// B1's 16 points in the key-point order.
std::vector<LmvPoint> B1Points(int dx = 0) {
    std::vector<LmvPoint> p = {{130, 180}, {125, 160}, {180, 160}, {175, 180}, {225, 180}, {220, 160},
                               {275, 160}, {270, 180}, {170, 290}, {200, 280}, {230, 290}, {200, 300},
                               {105, 240}, {295, 240}, {200, 338}, {200, 240}};
    for (LmvPoint &q : p) q.x += dx;
    return p;
}

MrvTestFace B1Face(int dx = 0) { return {{100 + dx, 100, 300 + dx, 340}, B1Points(dx), 0}; }

struct Spot {
    int x, y;
    int r2 = 4;  // disc x^2 + y^2 <= r2
    int luma = 120;
};

Yuv444 B1Image(const std::vector<Spot> &spots, int width = 400) {
    Yuv444 pic(width, 440, kSkin);
    for (const Spot &s : spots)
        for (int y = 0; y < 440; ++y)
            for (int x = 0; x < width; ++x)
                if ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) <= s.r2) pic.Set(x, y, {static_cast<uint8_t>(s.luma), 110, 150});
    return pic;
}

struct Engine : MrvTestEngine {
    using MrvTestEngine::MrvTestEngine;
    int32_t Run(HostImage &img, std::vector<MrvTestFace> faces, int width = 400, uint8_t maskValue = 255) {
        Input(img.image, std::move(faces));
        std::vector<uint8_t> mask(static_cast<size_t>(width / 4) * 110, maskValue);
        MrvMask m{width / 4, 110, 0, width / 4, mask.data()};
        EXPECT_EQ(MRV_SkinMaskSet(e, &m), 0);
        MrvImage v = MrvIndexView(img.image);
        return TDB_Deblemish(e, &v, &v, 0, 0);
    }
};

struct Box {
    int x0, y0, x1, y1;  // inclusive
    bool Has(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Pixels that differ from the flat skin, and whether all lie inside the box.
int OffSkin(const Yuv444 &after, int tolerance = 0) {
    int n = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const Yuv v = after.At(x, y);
            n += std::abs(v.y - kSkin.y) > tolerance || std::abs(v.u - kSkin.u) > tolerance ||
                 std::abs(v.v - kSkin.v) > tolerance;
        }
    return n;
}

bool ChangesInside(const Yuv444 &before, const Yuv444 &after, const Box &b) {
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const Yuv p = before.At(x, y), q = after.At(x, y);
            if ((p.y != q.y || p.u != q.u || p.v != q.v) && !b.Has(x, y)) return false;
        }
    return true;
}

TEST(DeblemishEngine, B1HealsTheSpotInEveryLayout) {
    for (uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        const Yuv444 pic = B1Image({{145, 215}});
        HostImage img = Pack(pic, format);
        const Yuv444 before = Unpack(img.image);
        Engine eng;
        ASSERT_EQ(eng.Run(img, {B1Face()}), 0);
        const Yuv444 after = Unpack(img.image);
        EXPECT_EQ(OffSkin(after), 0);
        EXPECT_TRUE(ChangesInside(before, after, {140, 212, 147, 218}));
    }
}

TEST(DeblemishEngine, B1PlacesThatStayAsTheyAre) {
    struct Case {
        const char *name;
        std::vector<Spot> spots;
    } cases[] = {
        {"nose bridge", {{200, 222}}},
        {"eye", {{150, 180}}},
        {"below the chin", {{200, 330}}},
        {"bridge row under the formula", {{178, 242}}},
        {"large disc", {{250, 250, 64}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostImage img = Pack(B1Image(c.spots), LMV_FMT_NV12);
        const HostImage before = img;
        Engine eng;
        ASSERT_EQ(eng.Run(img, {B1Face()}), 0);
        EXPECT_TRUE(img == before);
    }
    // A dark line, 40 px at y 215: a wrinkle, not a spot.
    Yuv444 line = B1Image({});
    for (int x = 120; x <= 160; ++x) line.Set(x, 215, {120, 110, 150});
    HostImage img = Pack(line, LMV_FMT_NV12);
    const HostImage before = img;
    Engine eng;
    ASSERT_EQ(eng.Run(img, {B1Face()}), 0);
    EXPECT_TRUE(img == before);
}

TEST(DeblemishEngine, B1BridgeProbeOutsideTheDiscHeals) {
    HostImage img = Pack(B1Image({{178, 254}}), LMV_FMT_I444);
    Engine eng;
    ASSERT_EQ(eng.Run(img, {B1Face()}), 0);
    EXPECT_EQ(OffSkin(Unpack(img.image)), 0);
}

}  // namespace
