/*
 * Runs PMR_EyeShadow on face and flat pictures in several layouts, and calls the sparkle and
 * four-point placement helpers directly on small inputs. ShadowSetup holds the templates and
 * levels of a run, Apply loads them into an engine, and RunShadow paints a copy of the source and
 * returns it. Many checks compare two returned pictures, or a returned picture with its source, so
 * no stored reference image is needed. Tests that read the engine's eye masks or eye geometry keep
 * their own engine, because RunShadow's engine is gone when it returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "makeup/effects/eye_shadow.h"
#include "tests/makeup/effects/eye_effects_fixture.h"

using namespace eye_test;
using ternavo_test::GlitterTemplate;
using ternavo_test::GrayTemplate;
using ternavo_test::ShadowTemplate;
using ternavo_test::SparkleTemplate;

namespace {

// The templates and levels of one run.
struct ShadowSetup {
    GrayTemplate eyeArea = ternavo_test::EyeAreaTemplate();
    // The defaults describe a run that returns 0 and paints, so a test changes just the members it
    // is about and a different result has one cause.
    PlanesTemplate shadow = ShadowTemplate(1), sparkle = SparkleTemplate(), glitter = GlitterTemplate(1);
    bool withEyeArea = true, withShadow = true, withSparkle = true, withGlitter = true;
    std::vector<int32_t> levels = {50}, sparkleLevels = {50};
    std::vector<int32_t> colours = {0x45423E};
    int32_t glitterLevel = 50;
    uint32_t shadowFormat = 0, glitterFormat = 0;  // 0: the template's own

    // The setters' return values are not looked at, so a wrong template has to show up as the code
    // of PMR_EyeShadow itself. A template whose flag is false is not handed over at all, which is
    // how the cases for an absent template are made.
    void Apply(PmrEngine *e) {
        if (withEyeArea) e->eyeAreaTemplate = eyeArea.Model();
        PMR_SetEyeShadowMultiIntensity(e, levels.data(), static_cast<int32_t>(levels.size()));
        PMR_SetEyeShadowMultiColor(e, colours.data(), static_cast<int32_t>(colours.size()));
        PMR_SetEyeSparkleMultiIntensity(e, sparkleLevels.data(), static_cast<int32_t>(sparkleLevels.size()));
        PMR_SetEyeGlitterIntensity(e, glitterLevel);
        if (withShadow) {
            PmrModel m = shadow.Model();
            PMR_SetEyeShadowModel(e, &m);
            // The override is written into the engine's record after the setter has run. Before
            // the call it would sit only in the local model and would have to pass through the
            // setter first.
            if (shadowFormat != 0) e->shadow.shadowModel.format = shadowFormat;
        }
        if (withSparkle) {
            PmrModel m = sparkle.Model();
            PMR_SetEyeSparkleModel(e, &m);
        }
        if (withGlitter) {
            // The glitter template goes straight into the engine's record without a setter, so a
            // wrong anchor count or format reaches the effect as it stands.
            e->shadow.glitterModel = glitter.Model();
            if (glitterFormat != 0) e->shadow.glitterModel.format = glitterFormat;
        }
    }
};

// Paints a copy, so src stays usable as the reference for the caller. The engine is new for each
// call, so levels and templates of one run cannot leak into the next. A wrong return code is
// reported but does not stop the run, and the picture is still returned.
HostImage RunShadow(ShadowSetup &s, const HostImage &src, int32_t want = 0) {
    EyeEngine en;
    s.Apply(en.e);
    HostImage out = src;
    PmrImage p = PmrOf(out);
    EXPECT_EQ(PMR_EyeShadow(en.e, &p, 0, 0), want);
    return out;
}

TEST(EyeShadow, CodesBeforeAnythingIsPainted) {
    const HostImage src = FaceImage(LMV_FMT_I444);
    {
        // No eye points: -1203 even at levels 0.
        TestPool pool(1 << 22);
        PmrEngine *e = nullptr;
        ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        HostImage img = src;
        PmrImage p = PmrOf(img);
        PMR_SetEyeShadowIntensity(e, 0);
        EXPECT_EQ(PMR_EyeShadow(e, &p, 0, 0), -1203);
        EXPECT_EQ(PMR_EyeShadow(nullptr, &p, 0, 0), -2);
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
    struct Case {
        const char *name;
        void (*edit)(ShadowSetup &);
        int32_t want;
    };
    // Each row edits a fresh default setup and names the code that must come back. Glitter is
    // needed even when its own level is 0: that row still expects -1506, while the row with
    // shadow, sparkle and glitter all at 0 returns 0.
    const Case cases[] = {
        {"levels 0", [](ShadowSetup &s) { s.levels = {0}, s.sparkleLevels = {0}, s.glitterLevel = 0; }, 0},
        {"no eye area", [](ShadowSetup &s) { s.withEyeArea = false; }, -1504},
        {"no eye area, two anchors", [](ShadowSetup &s) { s.withEyeArea = false, s.shadow = ShadowTemplate(1, true); }, -1504},
        {"no shadow", [](ShadowSetup &s) { s.withShadow = false; }, -1506},
        {"no sparkle", [](ShadowSetup &s) { s.withSparkle = false; }, -1506},
        {"no glitter", [](ShadowSetup &s) { s.withGlitter = false; }, -1506},
        {"no glitter at glitter 0", [](ShadowSetup &s) { s.withGlitter = false, s.glitterLevel = 0; }, -1506},
        {"three glitter anchors", [](ShadowSetup &s) { s.glitter.anchors.push_back({48, 10}); }, -1202},
        {"colour glitter", [](ShadowSetup &s) { s.glitterFormat = PMR_FMT_COLOR24; }, -101},
        {"colour shadow", [](ShadowSetup &s) { s.shadowFormat = PMR_FMT_COLOR24; }, -1502},
        {"three shadow anchors", [](ShadowSetup &s) { s.shadow.anchors.pop_back(); }, -1202},
        {"colour sparkle", [](ShadowSetup &s) { s.sparkle.planes.push_back(s.sparkle.planes[0]); }, -1502},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShadowSetup s;
        c.edit(s);
        // The picture must equal the source in each row, whatever the code. A check that came only
        // after the first layer was painted would return the right code and still fail here.
        EXPECT_TRUE(RunShadow(s, src, c.want) == src);
    }
    // A sparkle template of two planes is not looked at while no sparkle level is set.
    ShadowSetup s;
    // This is the same edit that gives -1502 in the table above. With the sparkle level at 0 the
    // run must return 0 and the shadow must still be painted.
    s.sparkle.planes.push_back(s.sparkle.planes[0]);
    s.sparkleLevels = {0};
    EXPECT_FALSE(RunShadow(s, src) == src);
}

TEST(EyeShadow, TwoAnchorsCompleteToTheLowerLid) {
    const HostImage src = FaceImage(LMV_FMT_I444);
    ShadowSetup two, four;
    two.shadow = ShadowTemplate(1, true);
    // These four points are the set that the two-anchor template has to be completed to, written
    // out by hand. The last one is the lower lid point, (49, 75).
    four.shadow.anchors = {{8, 40}, {48, 0}, {88, 40}, {49, 75}};
    const HostImage a = RunShadow(two, src), b = RunShadow(four, src);
    EXPECT_TRUE(a == b);
    // Without this check the test would also pass if both runs left the picture alone.
    EXPECT_FALSE(a == src);
}

TEST(EyeShadow, PlanesLayersAndGlitterMerge) {
    const HostImage src = FaceImage(LMV_FMT_NV12);
    // Two planes at (50, 0): plane 0 alone.
    ShadowSetup two, one;
    two.shadow = ShadowTemplate(2);
    // The second plane stays in the template with level 0 and must add nothing, so the result has
    // to match a template from which that plane was removed.
    two.levels = {50, 0};
    two.sparkleLevels = {50, 0};
    one.shadow = ShadowTemplate(2);
    one.shadow.planes.pop_back();
    EXPECT_TRUE(RunShadow(two, src) == RunShadow(one, src));
    // Three colours over one plane: one layer.
    ShadowSetup three;
    // Colours and levels beyond the number of planes must have no effect: with one plane, entries
    // 1 and 2 are ignored although their shadow levels are 50. The comparison with the run above
    // counts on both templates having the same plane 0.
    three.colours = {0x45423E, 0x102030, 0x405060};
    three.levels = {50, 50, 50};
    three.sparkleLevels = {50, 0, 0};
    EXPECT_TRUE(RunShadow(three, src) == RunShadow(one, src));
    // Two glitter planes paint their maximum.
    ShadowSetup g2, gmax;
    g2.glitter = GlitterTemplate(2);
    gmax.glitter = GlitterTemplate(2);
    // Builds the expected merge by hand, pixel by pixel: values 40 and 90 become 90, not their
    // sum. Plane 1 is dropped only after its values have gone into plane 0.
    for (size_t i = 0; i < gmax.glitter.planes[0].size(); ++i)
        gmax.glitter.planes[0][i] = std::max(gmax.glitter.planes[0][i], gmax.glitter.planes[1][i]);
    gmax.glitter.planes.pop_back();
    EXPECT_TRUE(RunShadow(g2, src) == RunShadow(gmax, src));
}

TEST(EyeShadow, SparkleValues) {
    uint8_t m = 200, p = 100;
    PmrImage pic{};
    pic.format = PMR_FMT_PLANES1;
    pic.width = pic.height = 1;
    pic.plane[0] = &p;
    pic.pitch[0] = 1;
    // A mask of one pixel: data, pitch, then left, top, right and bottom. With layer 200, picture
    // 100 and level 128 the layer pixel rises to 239.
    LmvMask layer{&m, 1, 0, 0, 1, 1};
    PmrShadow_SparkleIntoLayer(&layer, &pic, 128);
    EXPECT_EQ(m, 239);
    m = 100, p = 101;  // above the layer: unchanged
    PmrShadow_SparkleIntoLayer(&layer, &pic, 128);
    EXPECT_EQ(m, 100);

    struct Case {
        std::vector<uint8_t> planes;
        uint8_t sparkle;
        int32_t t;
        uint8_t want;
    };
    // The last two rows reach both ends of the byte range: with two planes of 255 and t at 179,
    // sparkle 0 comes out as 255 and sparkle 129 as 0.
    const Case cases[] = {{{200}, 50, 89, 40}, {{255, 255}, 0, 179, 255}, {{255, 255}, 129, 179, 0}};
    for (const Case &c : cases) {
        std::vector<uint8_t> planes = c.planes;
        PmrModel shadow{};
        // The plane count is part of the format code: one plane gives 0x10100011, two give
        // 0x10100012.
        shadow.format = 0x10100010u + static_cast<uint32_t>(planes.size());
        shadow.width = shadow.height = 1;
        for (size_t k = 0; k < planes.size(); ++k) shadow.plane[k] = &planes[k], shadow.pitch[k] = 1;
        uint8_t s = c.sparkle;
        PmrImage sp = pic;
        sp.plane[0] = &s;
        // All four entries are equal, so the expected value does not depend on which entry a plane
        // uses.
        const int32_t t[4] = {c.t, c.t, c.t, c.t};
        // The same picture is passed as input and output, so the result replaces the sparkle value
        // in s. This also checks that working in place is allowed.
        EXPECT_EQ(PmrShadow_SparkleStrength(nullptr, &shadow, &sp, t, &sp), 0);
        EXPECT_EQ(s, c.want);
    }
    PmrModel colour{};
    colour.format = PMR_FMT_COLOR24;
    colour.width = colour.height = 1;
    const int32_t t[4] = {};
    EXPECT_EQ(PmrShadow_SparkleStrength(nullptr, &colour, &pic, t, &pic), -101);
    // The format is now a valid one and the width differs from the 1 x 1 picture, so the size
    // check is the one that answers. Above, the sizes matched and only the format was wrong.
    colour.format = PMR_FMT_PLANES1;
    colour.width = 2;
    EXPECT_EQ(PmrShadow_SparkleStrength(nullptr, &colour, &pic, t, &pic), -102);
}

TEST(EyeShadow, EyeStaysClearAndTheLidChanges) {
    const HostImage src = FaceImage(LMV_FMT_YUYV);
    ShadowSetup s;
    s.sparkleLevels = {0};
    s.glitterLevel = 0;
    EyeEngine en;
    s.Apply(en.e);
    HostImage out = src;
    PmrImage p = PmrOf(out);
    ASSERT_EQ(PMR_EyeShadow(en.e, &p, 0, 0), 0);
    const Yuv444 a = ternavo_test::Unpack(src.image), b = ternavo_test::Unpack(out.image);
    int clear = 0;
    for (const LmvMask &m : en.e->eyeMask)
        for (int y = std::max(0, m.top); y < std::min(480, m.bottom); ++y)
            for (int x = std::max(0, m.left) & ~1; x + 1 < std::min(640, m.right); x += 2) {
                // Rounding down to an even column can land one before the mask: left 101 starts at
                // 100, where row[100] would lie in front of the mask's row. That pair is skipped
                // and the scan goes on at 102.
                if (x < m.left) continue;
                const uint8_t *row = m.data + (y - m.top) * m.pitch - m.left;
                // In YUYV two neighbouring pixels share one U and one V. If only one of them were
                // fully masked, paint on the other could change the shared colour, so a pair
                // counts only when both mask values are 255.
                if (row[x] != 255 || row[x + 1] != 255) continue;
                ++clear;
                for (int k = 0; k < 2; ++k) {
                    const ternavo_test::Yuv u = a.At(x + k, y), v = b.At(x + k, y);
                    ASSERT_TRUE(u.y == v.y && u.u == v.u && u.v == v.v) << x + k << "," << y;
                }
            }
    // Guards against a scan that found hardly any fully masked pairs and so proved nothing.
    EXPECT_GT(clear, 50);
    // The upper lid of each eye, above its lid point, takes the shadow.
    for (int i = 0; i < 2; ++i) {
        const LmvPoint lid = en.e->geometry.eyes[i][1];
        bool changed = false;
        // Looks at nine rows: for a lid point at y 200 these are 188 to 196. The three rows right
        // above the point are left out, and one changed luma value is enough.
        for (int y = lid.y - 12; y < lid.y - 3; ++y) changed = changed || a.At(lid.x, y).y != b.At(lid.x, y).y;
        EXPECT_TRUE(changed) << i;
    }
}

// The eye-area masks themselves mirror only to a pixel; away from them the
// placed layers mirror. (Single-pixel sparkle dots land within a pixel of
// their mirror, which a smooth layer does not show.)
TEST(EyeShadow, BothEyesMirror) {
    const HostImage flat = ternavo_test::Pack(Yuv444(640, 480, ternavo_test::FacePalette{}.skin), LMV_FMT_I444);
    ShadowSetup s;
    s.shadow = ShadowTemplate(2);
    s.levels = {60, 40};
    s.sparkleLevels = {0, 0};
    s.glitterLevel = 0;
    s.colours = {0x45423E, 0x804020};
    EyeEngine en;
    s.Apply(en.e);
    HostImage out = flat;
    PmrImage p = PmrOf(out);
    ASSERT_EQ(PMR_EyeShadow(en.e, &p, 0, 0), 0);
    EXPECT_FALSE(out == flat);
    // True when a nonzero mask pixel of either eye lies in the same row within two columns of (x,
    // y).
    auto nearEye = [&](int x, int y) {
        for (const LmvMask &m : en.e->eyeMask)
            for (int dx = -2; dx <= 2; ++dx) {
                const int xx = x + dx;
                if (xx >= m.left && xx < m.right && y >= m.top && y < m.bottom &&
                    m.data[(y - m.top) * m.pitch + xx - m.left] != 0)
                    return true;
            }
        return false;
    };
    const Yuv444 u = ternavo_test::Unpack(out.image);
    int worst = 0, compared = 0;
    for (int y = 120; y < 280; ++y)
        for (int x = 200; x < 320; ++x) {
            // Column x is compared with 640 - x, so 200 pairs with 440 and 319 with 321. Both ends
            // must be away from the eyes, since the masks themselves are not exact mirrors.
            if (nearEye(x, y) || nearEye(640 - x, y)) continue;
            ++compared;
            worst = std::max(worst, std::abs(u.At(x, y).y - u.At(640 - x, y).y));
        }
    // The area has 160 rows of 120 columns, 19200 pairs, so more than half must survive the eye
    // filter for the comparison to count.
    EXPECT_GT(compared, 10000);
    // The warps cut 16.16 positions toward minus infinity on both sides, so
    // a mirrored sample lies up to a fraction of a pixel off: a few levels on
    // the blob's slopes.
    EXPECT_LE(worst, 8);
}

TEST(EyeShadow, FailureSweep) {
    const HostImage src = FaceImage(LMV_FMT_I420);
    // Both anchor forms are swept, so the run that has to complete two anchors meets failing
    // allocations as well.
    for (bool two : {false, true}) {
        ShadowSetup s;
        s.shadow = ShadowTemplate(2, two);
        s.levels = {50, 40};
        s.glitter = GlitterTemplate(2);
        SweepEffect(src, [&](PmrEngine *e) { s.Apply(e); },
                    [](PmrEngine *e, PmrImage *p) { return PMR_EyeShadow(e, p, 0, 0); });
    }
}

}  // namespace

namespace {

// A flat lower lid leaves the lower half 0; a degenerate corner pair or a
// placement off the picture leaves the mask empty; the box is cut to the image.
TEST(EyeShadow, FourPointPlacementEdgeCases) {
    TestPool pool(1 << 22);
    std::vector<uint8_t> px(96 * 64, 200);
    const LmvMask layer{px.data(), 96, 0, 0, 96, 64};
    // Template points in the order corner, upper lid, corner, lower lid. The target sets below use
    // the same order.
    const LmvPoint s[4] = {{8, 40}, {48, 0}, {88, 40}, {48, 52}};
    // The lower lid point has the same y as the corners, 100, so the lower half has no height to
    // be stretched into. Rows below 100 may lie in the box but must hold 0.
    const LmvPoint flat[4] = {{100, 100}, {130, 70}, {160, 100}, {130, 100}};
    LmvMask out{};
    ASSERT_EQ(PmrShadow_PlaceFourPoints(pool.get(), s, &layer, flat, 640, 480, &out), 0);
    ASSERT_NE(out.data, nullptr);
    int above = 0;
    for (int y = out.top; y < out.bottom; ++y)
        for (int x = out.left; x < out.right; ++x) {
            const uint8_t v = out.data[(y - out.top) * out.pitch + x - out.left];
            if (y > 100) {
                ASSERT_EQ(v, 0) << x << "," << y;
            }
            above += v != 0;
        }
    EXPECT_GT(above, 100);
    PmrMask_Free(pool.get(), &out);
    // Both corners fall on one point, so there is no eye width to scale by. The call still returns
    // 0, and the null data pointer is what tells the caller that there is nothing to paint.
    const LmvPoint same[4] = {{100, 100}, {100, 100}, {100, 100}, {100, 120}};
    EXPECT_EQ(PmrShadow_PlaceFourPoints(pool.get(), s, &layer, same, 640, 480, &out), 0);
    EXPECT_EQ(out.data, nullptr);
    const LmvPoint away[4] = {{-900, -900}, {-870, -930}, {-840, -900}, {-870, -880}};
    EXPECT_EQ(PmrShadow_PlaceFourPoints(pool.get(), s, &layer, away, 640, 480, &out), 0);
    EXPECT_EQ(out.data, nullptr);
    // The right corner at x 660 lies outside the 640 wide image, so the box must end at exactly
    // 640.
    const LmvPoint edge[4] = {{600, 100}, {630, 70}, {660, 100}, {630, 120}};
    ASSERT_EQ(PmrShadow_PlaceFourPoints(pool.get(), s, &layer, edge, 640, 480, &out), 0);
    EXPECT_EQ(out.right, 640);
    // A mask that was filled belongs to the caller. Without this call the pool would not be whole
    // at the end.
    PmrMask_Free(pool.get(), &out);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
