// Blemish removal through the skin engine: fixture B1 (a flat face with one
// dark spot) in every host layout, the places that must not heal, the entry
// checks, several faces and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/deblemish/tdb.h"
#include "tests/support/failure_hook.h"
#include "tests/support/failure_sweep.h"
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

// The default is a disc of radius 2: 13 pixels, 5 across. Only its luma differs from the skin.
struct Spot {
    int x, y;
    int r2 = 4;  // disc x^2 + y^2 <= r2
    int luma = 120;
};

// Spots keep the skin's chroma, so layouts with subsampled chroma store the picture without loss
// and the tests can ask for an exact return to kSkin.
Yuv444 B1Image(const std::vector<Spot> &spots, int width = 400) {
    Yuv444 pic(width, 440, kSkin);
    for (const Spot &s : spots)
        for (int y = 0; y < 440; ++y)
            for (int x = 0; x < width; ++x)
                if ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) <= s.r2) pic.Set(x, y, {static_cast<uint8_t>(s.luma), 110, 150});
    return pic;
}

// Prepare and Call are separate so that the allocation sweep can set up the input and mask first
// and then exercise the removal call alone. Run does both.
struct Engine : MrvTestEngine {
    using MrvTestEngine::MrvTestEngine;
    // Input and a host mask of 255 at scale 4; samples left of `skinFrom` (pixels) are 0.
    void Prepare(HostImage &img, std::vector<MrvTestFace> faces, int skinFrom = 0) {
        const int width = img.image.width;
        Input(img.image, std::move(faces));
        // One mask sample covers 4 x 4 pixels; 110 rows match the fixed picture height of 440.
        std::vector<uint8_t> mask(static_cast<size_t>(width / 4) * 110, 255);
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < skinFrom / 4; ++x) mask[static_cast<size_t>(y) * (width / 4) + x] = 0;
        MrvMask m{width / 4, 110, 0, width / 4, mask.data()};
        EXPECT_EQ(MRV_SkinMaskSet(e, &m), 0);
    }
    int32_t Call(HostImage &img) {
        MrvImage v = MrvIndexView(img.image);
        // Source and destination are the same view, so the picture is healed in place.
        return TDB_Deblemish(e, &v, &v, 0, 0);
    }
    int32_t Run(HostImage &img, std::vector<MrvTestFace> faces, int skinFrom = 0) {
        Prepare(img, std::move(faces), skinFrom);
        return Call(img);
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
        // Taken after packing, so that rounding by the host layout is not mistaken for a change
        // made by the engine.
        const Yuv444 before = Unpack(img.image);
        Engine eng;
        ASSERT_EQ(eng.Run(img, {B1Face()}), 0);
        const Yuv444 after = Unpack(img.image);
        EXPECT_EQ(OffSkin(after), 0);
        // The disc covers x 143 to 147 and y 213 to 217; the box leaves a small margin for the
        // paste on all sides but the right.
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
    // Each case gets a new engine and picture, so nothing carries over. The call must still return
    // 0: leaving a place alone is a success, not an error.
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

// The counterpart of the bridge row case above: the same column 178, but 12 px lower, at y 254
// instead of 242, and here the spot must go.
TEST(DeblemishEngine, B1BridgeProbeOutsideTheDiscHeals) {
    HostImage img = Pack(B1Image({{178, 254}}), LMV_FMT_I444);
    Engine eng;
    ASSERT_EQ(eng.Run(img, {B1Face()}), 0);
    EXPECT_EQ(OffSkin(Unpack(img.image)), 0);
}

TEST(DeblemishEngine, EntryChecksComeFirst) {
    HostImage img = Pack(B1Image({{145, 215}}), LMV_FMT_NV12);
    const HostImage before = img;
    Engine eng;
    eng.Prepare(img, {B1Face()});
    MrvImage v = MrvIndexView(img.image);
    // These copies share the pixel pointers of v, so a write through any of them would show in the
    // comparison with before.
    MrvImage narrow = v, rgb = v, i420 = v;
    narrow.width -= 2;
    rgb.format = MRV_IDX_RGB24;
    i420.format = MRV_IDX_I420;
    struct Case {
        const char *name;
        MrvEngine *e;
        MrvImage *src, *dst;
        // Each row breaks one condition. The RGB24 row passes the same view twice, so sizes and
        // formats agree and the refusal can come only from the format itself.
        int32_t code;
    } cases[] = {
        {"no engine", nullptr, &v, &v, LMV_ERR_UNSUPPORTED_FORMAT},
        {"no destination", eng.e, &v, nullptr, TDB_ERR_NO_DESTINATION},
        {"no source", eng.e, nullptr, &v, LMV_ERR_INVALID_PARAM},
        {"widths differ", eng.e, &v, &narrow, LMV_ERR_IMAGE_MISMATCH},
        {"formats differ", eng.e, &v, &i420, LMV_ERR_UNSUPPORTED_FORMAT},
        {"RGB24", eng.e, &rgb, &rgb, LMV_ERR_UNSUPPORTED_FORMAT},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TDB_Deblemish(c.e, c.src, c.dst, 0, 0), c.code) << c.name;
        EXPECT_TRUE(img == before) << c.name;
    }
}

TEST(DeblemishEngine, SeparateRecordsAndSmallFaces) {
    HostImage src = Pack(B1Image({{145, 215}}), LMV_FMT_I420);
    const HostImage untouched = src;
    // The destination starts at zero, far from kSkin, so OffSkin returning 0 proves that the whole
    // picture was carried over and not just the healed patch.
    HostImage dst = Pack(Yuv444(400, 440, {0, 0, 0}), LMV_FMT_I420);
    {
        Engine eng;
        eng.Prepare(src, {B1Face()});
        MrvImage s = MrvIndexView(src.image), d = MrvIndexView(dst.image);
        ASSERT_EQ(TDB_Deblemish(eng.e, &s, &d, 0, 0), 0);
    }
    EXPECT_TRUE(src == untouched);
    EXPECT_EQ(OffSkin(Unpack(dst.image)), 0);
    // A face of at most 150 x 150 is left alone.
    HostImage small = Pack(B1Image({{145, 215}}), LMV_FMT_I420);
    const HostImage before = small;
    Engine eng;
    MrvTestFace f = B1Face();
    // Exactly 150 x 150, the largest size still skipped. The spot at (145, 215) lies inside it, so
    // position is not what spares it.
    f.rect = {100, 100, 250, 250};
    ASSERT_EQ(eng.Run(small, {f}), 0);
    EXPECT_TRUE(small == before);
}

TEST(DeblemishEngine, EveryFaceRunsAndTheFirstFailureIsReported) {
    // Face 0 has no skin in the mask, face 1 only four key points, face 2 is good.
    const Yuv444 pic = B1Image({{145, 215}, {545, 215}, {945, 215}}, 1200);
    HostImage img = Pack(pic, LMV_FMT_NV12);
    MrvTestFace four = B1Face(400);
    four.points.resize(4);
    Engine eng;
    // A skinFrom of 400 blanks the mask over face 0 only. Its spot stays, yet the result is the
    // code of face 1, so a face without skin does not count as a failure. Face 2 still heals, so
    // the failure does not end the loop.
    EXPECT_EQ(eng.Run(img, {B1Face(0), four, B1Face(800)}, 400), LMV_ERR_KEYPOINT_COUNT);
    const Yuv444 after = Unpack(img.image);
    EXPECT_EQ(after.At(145, 215).y, 120);
    EXPECT_EQ(after.At(545, 215).y, 120);
    EXPECT_EQ(after.At(945, 215).y, kSkin.y);
}

TEST(DeblemishEngine, Nv21HealsLikeNv12) {
    const Yuv444 pic = B1Image({{145, 215}});
    HostImage a = Pack(pic, LMV_FMT_NV12), b = Pack(pic, LMV_FMT_NV21);
    Engine ea, eb;
    ASSERT_EQ(ea.Run(a, {B1Face()}), 0);
    ASSERT_EQ(eb.Run(b, {B1Face()}), 0);
    const Yuv444 ua = Unpack(a.image), ub = Unpack(b.image);
    EXPECT_EQ(OffSkin(ub), 0);
    // Comparing the unpacked planes leaves out the order in which the two layouts store chroma;
    // the healed values must agree exactly.
    EXPECT_TRUE(ua.y == ub.y && ua.u == ub.u && ua.v == ub.v);
}

// The clone mask is read at the box's own corner over a whole patch, which
// reaches past the work plane's last row (patch above chosen) or column
// (patch left chosen). Views of odd widths, planes sized exactly for ASan.
TEST(DeblemishEngine, EdgeBlemishReadsOnlyOwnedSamples) {
    // ww and wh size the work plane, dw and dh the picture, about 1.5 times larger. The second
    // case swaps the axes, which moves the tight side from the bottom to the right.
    struct Case {
        int ww, wh, dw, dh;
    } cases[] = {{60, 37, 91, 56}, {37, 60, 57, 91}};
    for (const Case &c : cases) {
        TestPool pool(8u << 20);
        // Sized to ww * wh with no padding, so a read past the last row leaves the allocation. The
        // 2 x 2 mark at 31 to 32 sits close to the end of the 37 samples on the short axis.
        std::vector<uint8_t> mask(static_cast<size_t>(c.ww) * c.wh, 255);
        for (int y = 31; y <= 32; ++y)
            for (int x = 31; x <= 32; ++x) mask[static_cast<size_t>(y) * c.ww + x] = TDB_BLEMISH;
        std::vector<uint8_t> y(static_cast<size_t>(c.dw) * c.dh, 170), u(y.size(), 110), v(y.size(), 150);
        // The same spot in picture pixels: 31.5 * 91 / 60 is about 48, the centre of this 3 x 3
        // dot.
        for (int yy = 47; yy <= 49; ++yy)
            for (int xx = 47; xx <= 49; ++xx) y[static_cast<size_t>(yy) * c.dw + xx] = 120;
        MrvImage D{c.dw, c.dh, MRV_FMT_I444, {c.dw, c.dw, c.dw, 0}, {y.data(), u.data(), v.data(), nullptr}, nullptr};
        const TdbHealTarget target{mask.data(), c.ww, c.ww, c.wh};
        ASSERT_EQ(TDB_HealBlemishes(pool.get(), &D, &target, nullptr, 0), 0);
        EXPECT_EQ(y[static_cast<size_t>(48) * c.dw + 48], 170) << c.ww;
        EXPECT_TRUE(pool.Whole());
    }
}

TEST(DeblemishEngine, FailedAllocationsNeverHalfHeal) {
    const Yuv444 pic = B1Image({{145, 215}, {250, 215}});
    std::unique_ptr<Engine> eng;
    HostImage img;
    SweepOptions options;
    // Each run needs a new engine and picture, because an earlier run may have healed the image
    // already. Both live outside the lambdas, which share them by reference.
    options.setup = [&] {
        eng = std::make_unique<Engine>();
        img = Pack(pic, LMV_FMT_YUYV);
        eng->Prepare(img, {B1Face()});
    };
    const int64_t last = SweepAllocationFailures(options, [&] { return eng->Call(img); }, [&](const SweepRun &run) {
        // A run that heals reports 0 and leaves the skin outside the spots
        // alone; one that cannot finish reports a code.
        if (run.result == 0) {
            EXPECT_EQ(OffSkin(Unpack(img.image)), 0) << run.k;
        } else {
            EXPECT_LT(run.result, 0) << run.k;
        }
        // Destroyed after the checks and before the next setup builds its own.
        eng.reset();
    });
    // Guards against a sweep that stops early and has therefore tested hardly any failure points.
    EXPECT_GT(last, 10);
}

}  // namespace
