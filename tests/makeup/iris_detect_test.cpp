// Iris detection on synthetic eyes and the portrait.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/image_records.h"
#include "makeup/iris/iris_core.h"
#include "makeup/pmr_engine.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_plane.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_hook.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/model_stream.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::FailureScope;
using ternavo_test::MakeSyntheticEyes;
using ternavo_test::SyntheticEyes;
using ternavo_test::TestPool;

namespace {

// The base case: level eyes 200 pixels apart, dark irises on a bright ground and neutral chroma.
// Tests change single fields, so a differing result can be traced to one property.
struct EyesCase {
    uint32_t format = LMV_FMT_YUYV;
    int w = 640, h = 400;
    std::array<LmvPoint, 2> centres{LmvPoint{220, 200}, LmvPoint{420, 200}};
    int R = 16;
    int bgY = 200, irisY = 50, cb = 128, cr = 128;
};

// An engine over synthetic eyes; the engine holds the pixels by reference.
struct EyesEngine {
    // Declared first and therefore destroyed last, after the pictures and the destructor body that
    // gives the engine's memory back.
    TestPool pool{1 << 24};
    SyntheticEyes eyes;
    PmrEngine *e = nullptr;
    // Checks use EXPECT because the fatal ASSERT macros return from the function, which a
    // constructor does not allow. The 16-point outline supplies the eye positions.
    explicit EyesEngine(const EyesCase &c) {
        eyes = MakeSyntheticEyes(c.format, c.w, c.h, c.centres, c.R, c.bgY, c.irisY, c.cb, c.cr);
        EXPECT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        PmrImage img;
        _ConvertImageForPmr(&img, eyes.image.get());
        EXPECT_EQ(PMR_SetInputImage(e, &img), 0);
        EXPECT_EQ(PMR_SetInputFaceOutline(e, eyes.outline.data(), 16), 0);
    }
    // The engine has to go before the pool is inspected; anything it failed to give back then
    // shows as a pool that is not whole.
    ~EyesEngine() {
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
};

// Preset into the outputs. No detection yields a radius of -77, so finding it afterwards means the
// call wrote nothing.
constexpr PmrIrisCircle kSentinel{-77, -77, -77};

bool Same(const PmrIrisCircle &a, const PmrIrisCircle &b) { return a.x == b.x && a.y == b.y && a.r == b.r; }

// Tolerance applies to x and y separately, and both radius limits are inclusive. The checks do not
// abort, so one run reports all the deviations.
void ExpectNear(const PmrIrisCircle &c, LmvPoint centre, int tol, int rLo, int rHi, const char *what) {
    EXPECT_LE(std::abs(c.x - centre.x), tol) << what << " x " << c.x;
    EXPECT_LE(std::abs(c.y - centre.y), tol) << what << " y " << c.y;
    EXPECT_GE(c.r, rLo) << what;
    EXPECT_LE(c.r, rHi) << what;
}

TEST(IrisDetect, SyntheticEyesOnEachLayout) {
    for (uint32_t format : ternavo_test::kHostFormats) {
        EyesCase c;
        c.format = format;
        EyesEngine t(c);
        PmrIrisCircle a{-7, -7, -7}, b{-7, -7, -7};
        EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), 0) << ternavo_test::FormatName(format);
        // Fixed point with 65536 as 1.0. Level eyes 200 pixels apart need neither turning nor
        // scaling, so any other value here would shift the circles on all layouts alike.
        const PmrEyeTransform &tr = t.e->iris.transform;
        EXPECT_EQ(tr.sin, 0);
        EXPECT_EQ(tr.cos, 65536);
        EXPECT_EQ(tr.scale, 65536);
        EXPECT_EQ(tr.invScale, 65536);
        // The radius may be one below or three above the drawn 16, that is 15 to 19.
        ExpectNear(a, c.centres[0], 2, c.R - 1, c.R + 3, "first");
        ExpectNear(b, c.centres[1], 2, c.R - 1, c.R + 3, "second");
    }
}


TEST(IrisDetect, TurnedScaledAndSwappedEyes) {
    struct Variant {
        const char *name;
        EyesCase c;
        int tol, rLo, rHi;
        int32_t cos;
    };
    // The centres differ by 193 and 52, a distance of about 200 at 15 degrees, so only the angle
    // departs from the base case. The cosine 0.9659 times 65536 is 63303.
    Variant turned{"15 degrees", {}, 2, 15, 19, 63303};
    turned.c.centres = {LmvPoint{220, 200}, LmvPoint{413, 252}};
    // Twice the distance and twice the radius, with limits widened to match the coarser position
    // that one patch pixel stands for.
    Variant big{"400 apart", {}, 3, 30, 36, 65536};
    big.c.w = 1000;
    big.c.h = 500;
    big.c.centres = {LmvPoint{300, 250}, LmvPoint{700, 250}};
    big.c.R = 32;
    // The first eye lies on the right, so the axis from first to second points left and the cosine
    // is -1.0.
    Variant swapped{"second left of first", {}, 2, 15, 19, -65536};
    swapped.c.centres = {LmvPoint{420, 200}, LmvPoint{220, 200}};
    for (const Variant &v : {turned, big, swapped}) {
        EyesEngine t(v.c);
        PmrIrisCircle a{}, b{};
        EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), 0) << v.name;
        // Centres are whole pixels, so the angle is not exact; 700 allows about 0.011 in the
        // cosine.
        EXPECT_NEAR(t.e->iris.transform.cos, v.cos, 700) << v.name;
        // Circles come back in the caller's order of eyes, also when the first eye is the
        // right-hand one.
        ExpectNear(a, v.c.centres[0], v.tol, v.rLo, v.rHi, v.name);
        ExpectNear(b, v.c.centres[1], v.tol, v.rLo, v.rHi, v.name);
    }
}

// One run's circles on the base case, kept so that any change shows.
constexpr PmrIrisCircle kPinned[2] = {{220, 201, 15}, {420, 201, 15}};

// These values lie one pixel off the drawn centre row and radius. They record what the search
// returns and not the ideal answer, so a deliberate change to the search has to update them.
TEST(IrisDetect, PinnedCircles) {
    EyesEngine t(EyesCase{});
    PmrIrisCircle a{}, b{};
    ASSERT_EQ(PMR_IrisDetect(t.e, &a, &b), 0);
    // Comparing all six numbers at once prints both circles on a mismatch.
    EXPECT_EQ((std::array<int32_t, 6>{a.x, a.y, a.r, b.x, b.y, b.r}), (std::array<int32_t, 6>{kPinned[0].x, kPinned[0].y, kPinned[0].r, kPinned[1].x, kPinned[1].y, kPinned[1].r}));
}

TEST(IrisDetect, RefusedCallsLeaveTheOutputsAlone) {
    {
        EyesEngine t(EyesCase{});
        // Right and bottom are exclusive, so the first box is 0 wide and the second 0 high.
        // Setting them succeeds; detection is what refuses them.
        for (const LmvRect bad : {LmvRect{250, 200, 250, 201}, LmvRect{190, 200, 251, 200}}) {
            const LmvRect good{390, 200, 451, 201};
            ASSERT_EQ(PmrIris_SetEyeBoxes(t.e, &bad, &good), 0);
            PmrIrisCircle a = kSentinel, b = kSentinel;
            EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), PMR_ERR_EMPTY_EYE_RECT);
            EXPECT_TRUE(Same(a, kSentinel) && Same(b, kSentinel));
        }
    }
    TestPool pool(1 << 20);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    const SyntheticEyes eyes = MakeSyntheticEyes(LMV_FMT_YUYV, 640, 400, {LmvPoint{220, 200}, LmvPoint{420, 200}}, 16,
                                                 200, 50, 128, 128);
    // This engine gets an outline but no picture, which is refused before any output is written.
    ASSERT_EQ(PMR_SetInputFaceOutline(e, eyes.outline.data(), 16), 0);
    PmrIrisCircle a = kSentinel, b = kSentinel;
    EXPECT_EQ(PMR_IrisDetect(e, &a, &b), LMV_ERR_INVALID_PARAM);
    EXPECT_TRUE(Same(a, kSentinel) && Same(b, kSentinel));
    EXPECT_EQ(PMR_IrisDetect(nullptr, &a, &b), LMV_ERR_INVALID_PARAM);
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisDetect, FailuresWriteFallbackOrHeldCircles) {
    // The fallback circle sits at the eye's centre with a radius that grows with the eye distance,
    // about 0.0885 of it: 200 apart gives 18, 101 apart gives 9 and 80000 apart gives 7084.
    const PmrIrisCircle fb0{220, 200, 18}, fb1{420, 200, 18};
    // Gray and 3-byte colour pictures carry no luma and chroma.
    for (uint32_t api : {0x11u, 0x33u}) {
        EyesEngine t(EyesCase{});
        // Bytes per pixel of the two codes, which size both the buffer and the pitch.
        const int bytes = api == 0x11u ? 1 : 3;
        std::vector<uint8_t> px(static_cast<size_t>(640 * 400 * bytes), 120);
        PmrImage img{};
        img.format = api;
        img.width = 640;
        img.height = 400;
        img.plane[0] = px.data();
        img.pitch[0] = 640 * bytes;
        ASSERT_EQ(PMR_SetInputImage(t.e, &img), 0);
        PmrIrisCircle a = kSentinel, b = kSentinel;
        // Unlike the refused calls, this failure still writes usable circles, so callers cannot
        // take a non-zero code to mean untouched outputs.
        EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), PMR_ERR_EYE_PATCH_FLAT) << api;
        EXPECT_TRUE(Same(a, fb0) && Same(b, fb1)) << api;
        // The patches must not stay behind, or a later call could take them for valid ones.
        EXPECT_EQ(t.e->iris.eyePatches, nullptr);
    }
    struct Case {
        const char *name;
        EyesCase c;
        int32_t code;
        PmrIrisCircle a, b;
    };
    Case flat{"uniform", {}, PMR_ERR_EYE_PATCH_FLAT, fb0, fb1};
    // Irises as bright as their surroundings leave no contrast to search.
    flat.c.irisY = 200;
    // At x = 10 a circle of radius 18 reaches column -8. The fallback is returned as it is,
    // without being clipped to the picture.
    Case edge{"eye at x = 10", {}, PMR_ERR_BAD_EYE_BOX, {10, 200, 18}, {210, 200, 18}};
    edge.c.centres = {LmvPoint{10, 200}, LmvPoint{210, 200}};
    for (const Case &k : {flat, edge}) {
        EyesEngine t(k.c);
        PmrIrisCircle a = kSentinel, b = kSentinel;
        EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), k.code) << k.name;
        EXPECT_TRUE(Same(a, k.a) && Same(b, k.b)) << k.name << " " << a.x << " " << a.r;
    }
}

TEST(IrisDetect, FaceWithoutEyeAreaTemplate) {
    TestPool pool(1 << 24);
    PmrEngine *e = nullptr;
    ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
    const ternavo_test::SyntheticFace face = ternavo_test::LoadSyntheticFace();
    const ternavo_test::HostImage host = ternavo_test::Pack(ternavo_test::SyntheticPicture(), LMV_FMT_YUYV);
    PmrImage img;
    _ConvertImageForPmr(&img, host.get());
    ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
    ASSERT_EQ(PMR_SetInputFaceOutline(e, face.points.data(), 95), 0);
    PmrIrisCircle a = kSentinel, b = kSentinel;
    // A 95-point outline needs the eye-area record from PMR_SetModelData, which is not given here.
    // The fallback circles still follow from the points alone.
    EXPECT_EQ(PMR_IrisDetect(e, &a, &b), PMR_ERR_NO_EYE_TEMPLATE);
    EXPECT_TRUE(Same(a, PmrIrisCircle{270, 208, 9})) << a.x << " " << a.y << " " << a.r;
    EXPECT_TRUE(Same(b, PmrIrisCircle{371, 208, 9})) << b.x << " " << b.y << " " << b.r;
    PMR_UninitialEngine(e);
    EXPECT_TRUE(pool.Whole());
}

TEST(IrisDetect, ResultsAreCached) {
    // Skin-coloured irises: the masks fail the skin test but stay held.
    EyesCase skin;
    skin.cb = 110;
    skin.cr = 150;
    skin.irisY = 110;
    EyesEngine t(skin);
    PmrIrisCircle a{}, b{}, a2 = kSentinel, b2 = kSentinel;
    // Detection finds the circles and then rejects the result because of its colour; the circles
    // are written all the same.
    EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), PMR_ERR_IRIS_IMPLAUSIBLE);
    ExpectNear(a, skin.centres[0], 2, 15, 19, "skin first");
    EXPECT_NE(t.e->iris.irisMasks, nullptr);
    // The held masks answer the second call, so it returns 0 with the same circles. The
    // implausible verdict is reported by the call that did the search and not repeated.
    EXPECT_EQ(PMR_IrisDetect(t.e, &a2, &b2), 0);
    EXPECT_TRUE(Same(a, a2) && Same(b, b2));
    // The discs erased: nothing is searched again.
    EyesEngine u(EyesCase{});
    ASSERT_EQ(PMR_IrisDetect(u.e, &a, &b), 0);
    const uint8_t *before = u.eyes.image.image.plane[0];
    // Overwrites the pixels inside their buffers. A fresh search would now meet a flat picture and
    // fall back to radius 18, so unchanged circles prove that they were kept.
    for (auto &plane : u.eyes.image.planes) std::fill(plane.begin(), plane.end(), uint8_t{200});
    // The engine refers to these pixels by address, so the erasing counts only if the buffer did
    // not move.
    ASSERT_EQ(u.eyes.image.image.plane[0], before);
    EXPECT_EQ(PMR_IrisDetect(u.e, &a2, &b2), 0);
    EXPECT_TRUE(Same(a, a2) && Same(b, b2));
}

TEST(IrisMasks, FromGivenCircles) {
    EyesEngine t(EyesCase{});
    const PmrIrisCircle l{220, 200, 16}, r{420, 200, 16};
    ASSERT_EQ(PMR_SetInputIrisCircle(t.e, &l, &r), 0);
    EXPECT_EQ(t.e->iris.circlesGiven, 1);
    PmrIrisMask m[2];
    // Preset to an odd value to show that fetching masks built from circles leaves this field as
    // the caller had it.
    m[0].colourIris = m[1].colourIris = -5;
    ASSERT_EQ(PmrIris_GetMasks(t.e, &m[0], &m[1]), 0);
    // A given circle is boxed without extra margin: 220 - 16 = 204 up to the exclusive 220 + 16 +
    // 1 = 237, a side of 33.
    const LmvRect want[2] = {{204, 184, 237, 217}, {404, 184, 437, 217}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i].left, want[i].left);
        EXPECT_EQ(m[i].top, want[i].top);
        EXPECT_EQ(m[i].right, want[i].right);
        EXPECT_EQ(m[i].bottom, want[i].bottom);
        // Row 16, column 16 is the middle of the 33-wide mask, where it must be nearly full. Rows
        // are PmrIris_Pitch(33) bytes apart, which need not be 33.
        EXPECT_GE(m[i].data[16 * PmrIris_Pitch(33) + 16], 200);
        EXPECT_EQ(m[i].colourIris, -5);
    }
    // The same circles keep the masks; a radius one larger rebuilds them.
    ASSERT_EQ(PMR_SetInputIrisCircle(t.e, &l, &r), 0);
    PmrIrisMask again[2];
    ASSERT_EQ(PmrIris_GetMasks(t.e, &again[0], &again[1]), 0);
    // Equal addresses show that the masks were kept and not rebuilt with the same content.
    EXPECT_EQ(again[0].data, m[0].data);
    EXPECT_EQ(again[1].data, m[1].data);
    const PmrIrisCircle l1{220, 200, 17};
    ASSERT_EQ(PMR_SetInputIrisCircle(t.e, &l1, &r), 0);
    // New circles drop the masks at once, and the next PmrIris_GetMasks builds them. Null outputs
    // are accepted, for callers that just want them built.
    EXPECT_EQ(t.e->iris.irisMasks, nullptr);
    ASSERT_EQ(PmrIris_GetMasks(t.e, nullptr, nullptr), 0);
    ASSERT_NE(t.e->iris.irisMasks, nullptr);
    // With radius 17 the box runs from 220 - 17 = 203 to the exclusive 238. Changing one eye was
    // enough to replace the pair.
    EXPECT_EQ(t.e->iris.irisMasks[0].left, 203);
    EXPECT_EQ(t.e->iris.irisMasks[0].right, 238);
}

TEST(IrisMasks, CallerMasksAreCheckedAndCopied) {
    EyesEngine t(EyesCase{});
    // Matches the box below: 15 - 10 = 5 columns and 23 - 20 = 3 rows, with the row padding that
    // the pitch brings.
    std::vector<uint8_t> plane(PmrIris_Pitch(5) * 3, 77);
    const PmrIrisMask good{1, plane.data(), 10, 20, 15, 23};
    const PmrIrisMask noData{1, nullptr, 10, 20, 15, 23}, empty{1, plane.data(), 10, 20, 10, 23};
    EXPECT_EQ(PmrIris_SetMasks(nullptr, &good, &good), LMV_ERR_INVALID_PARAM);
    // Both masks are checked before either is stored, so a good first one does not leave the
    // engine with half a pair.
    for (const PmrIrisMask *bad : {&noData, &empty}) {
        EXPECT_EQ(PmrIris_SetMasks(t.e, &good, bad), LMV_ERR_INVALID_PARAM);
        EXPECT_EQ(PmrIris_SetMasks(t.e, nullptr, &good), LMV_ERR_INVALID_PARAM);
        EXPECT_EQ(t.e->iris.irisMasks, nullptr);
    }
    ASSERT_EQ(PmrIris_SetMasks(t.e, &good, &good), 0);
    ASSERT_NE(t.e->iris.irisMasks, nullptr);
    // The engine holds its own copy, so the caller may reuse or free the plane afterwards.
    EXPECT_NE(t.e->iris.irisMasks[1].data, plane.data());
    // The last byte of the last row's pitch shows that whole rows arrived.
    EXPECT_EQ(t.e->iris.irisMasks[1].data[PmrIris_Pitch(5) * 3 - 1], 77);
    EXPECT_EQ(t.e->iris.irisMasks[1].colourIris, 1);
}

TEST(IrisMasks, HostCirclesAreChecked) {
    EyesEngine t(EyesCase{});
    const PmrIrisCircle good{420, 200, 16};
    // Picture size is 640 by 400, so x = 640 and y = 400 are the first positions outside. Radius
    // 63 is one more than the largest accepted here.
    const PmrIrisCircle bad[] = {{-1, 200, 16}, {640, 200, 16}, {220, 400, 16}, {220, 200, -3}, {220, 200, 63}};
    for (const PmrIrisCircle &c : bad) {
        // Good circles go in first, so the checks below also prove that a refused call discards
        // the earlier ones instead of keeping them.
        ASSERT_EQ(PMR_SetInputIrisCircle(t.e, &good, &good), 0);
        EXPECT_EQ(PMR_SetInputIrisCircle(t.e, &c, &good), LMV_ERR_INVALID_PARAM) << c.x << " " << c.r;
        EXPECT_EQ(t.e->iris.circlesGiven, 0);
        EXPECT_EQ(t.e->iris.circles, nullptr);
        PmrIrisCircle a{}, b{};
        EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), 0);
        // With nothing left of the given circles, detection searches the picture and arrives at
        // the same circle as on a new engine.
        EXPECT_TRUE(Same(a, kPinned[0]));
    }
    // Both limits are accepted, but radius 0 means that no circle is given, so the flag is cleared
    // although the call succeeds.
    const PmrIrisCircle widest{220, 200, 62}, none{220, 200, 0};
    EXPECT_EQ(PMR_SetInputIrisCircle(t.e, &widest, &good), 0);
    EXPECT_EQ(PMR_SetInputIrisCircle(t.e, &none, &good), 0);
    EXPECT_EQ(t.e->iris.circlesGiven, 0);
}

TEST(IrisMasks, DroppedCirclesDropTheirMasks) {
    EyesEngine t(EyesCase{});
    // Placed 6 pixels right of the drawn eyes, so masks left over from these circles would not
    // match the detected ones below.
    const PmrIrisCircle l{226, 200, 16}, r{426, 200, 16}, zero{0, 0, 0};
    ASSERT_EQ(PMR_SetInputIrisCircle(t.e, &l, &r), 0);
    ASSERT_EQ(PmrIris_GetMasks(t.e, nullptr, nullptr), 0);
    // One zero circle is enough to drop the pair, even though the second is the same as before.
    ASSERT_EQ(PMR_SetInputIrisCircle(t.e, &zero, &r), 0);
    EXPECT_EQ(t.e->iris.irisMasks, nullptr);
    PmrIrisMask m[2];
    // Without given circles, asking for masks runs the detection itself.
    ASSERT_EQ(PmrIris_GetMasks(t.e, &m[0], &m[1]), 0);
    PmrIrisCircle c[2];
    ASSERT_EQ(PMR_IrisDetect(t.e, &c[0], &c[1]), 0);
    // Masks from detected circles get a margin, unlike those from given ones. With radii of 15 it
    // is 30 / 32 + 1 = 1, which makes the side 2 * (15 + 1) + 1 = 33.
    const int32_t pad = (c[0].r + c[1].r) / 32 + 1;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i].left, c[i].x - c[i].r - pad);
        EXPECT_EQ(m[i].top, c[i].y - c[i].r - pad);
        EXPECT_EQ(m[i].right - m[i].left, 2 * (c[i].r + pad) + 1);
        EXPECT_EQ(m[i].bottom - m[i].top, 2 * (c[i].r + pad) + 1);
    }
}

TEST(IrisDetect, AllocationFailures) {
    EyesCase c;
    TestPool pool(1 << 24);
    const SyntheticEyes eyes = MakeSyntheticEyes(c.format, c.w, c.h, c.centres, c.R, c.bgY, c.irisY, c.cb, c.cr);
    PmrImage img;
    _ConvertImageForPmr(&img, eyes.image.get());
    PmrEngine *e = nullptr;
    // Runs anew for each sweep step, so a failure always meets a fresh engine. Picture and image
    // header live outside and are shared by the runs.
    const auto setup = [&] {
        ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
        ASSERT_EQ(PMR_SetInputFaceOutline(e, eyes.outline.data(), 16), 0);
    };
    // Road 0 searches for the circles, road 1 takes given ones and builds the masks; they allocate
    // along different paths.
    for (int road = 0; road < 2; ++road) {
        ternavo_test::SweepOptions o;
        o.pool = &pool;
        o.setup = setup;
        o.results = {0, LMV_ERR_NO_MEMORY};
        ternavo_test::SweepAllocationFailures(
            o,
            [&] {
                if (road == 0) {
                    PmrIrisCircle a = kSentinel, b = kSentinel;
                    const int32_t code = PMR_IrisDetect(e, &a, &b);
                    // Even when memory runs out, detection leaves some circle in the outputs.
                    EXPECT_FALSE(Same(a, kSentinel));
                    return code;
                }
                const PmrIrisCircle l{220, 200, 16}, r{420, 200, 16};
                const int32_t code = PMR_SetInputIrisCircle(e, &l, &r);
                // Stops at the first error, since masks requested after a refused circle would
                // come from a search instead.
                return code != 0 ? code : PmrIris_GetMasks(e, nullptr, nullptr);
            },
            [&](const ternavo_test::SweepRun &) {
                PmrIrisCircle a, b;
                if (road == 0) {
                    // A clean call afterwards succeeds; a failed refit or
                    // shaping keeps the search's circles and the masks held.
                    EXPECT_EQ(PMR_IrisDetect(e, &a, &b), 0);
                    ExpectNear(a, LmvPoint{kPinned[0].x, kPinned[0].y}, 1, kPinned[0].r, kPinned[0].r, "after a failure");
                } else {
                    // The failed allocation must not leave a half-built state that blocks a second
                    // attempt.
                    EXPECT_EQ(PmrIris_GetMasks(e, nullptr, nullptr), 0);
                }
                // Released here because the setup creates the next engine into the same variable,
                // which would otherwise lose this one.
                PMR_UninitialEngine(e);
            });
    }
}

TEST(IrisDetect, FarApartAndBorderEyesStayInBounds) {
    EyesEngine t(EyesCase{});
    // Boxes set directly can lie far outside the picture. Their centres are -40000 and 40000, and
    // at a distance of 80000 the fallback radius becomes 7084.
    const LmvRect l{-40030, 200, -39970, 201}, r{39970, 200, 40030, 201};
    ASSERT_EQ(PmrIris_SetEyeBoxes(t.e, &l, &r), 0);
    PmrIrisCircle a{}, b{};
    EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), PMR_ERR_BAD_EYE_BOX);
    EXPECT_TRUE(Same(a, PmrIrisCircle{-40000, 200, 7084})) << a.x << " " << a.r;
    EXPECT_TRUE(Same(b, PmrIrisCircle{40000, 200, 7084}));
    // Eyes two billion pixels apart: no usable scale, no division by it.
    const LmvRect l2{-1000000000, 200, -999999999, 201}, r2{999999999, 200, 1000000000, 201};
    ASSERT_EQ(PmrIris_SetEyeBoxes(t.e, &l2, &r2), 0);
    EXPECT_EQ(PMR_IrisDetect(t.e, &a, &b), PMR_ERR_BAD_EYE_BOX);
    EXPECT_LT(t.e->iris.transform.scale, 3);
    // The inverse is set to 0 instead of being computed from a scale that has shrunk to almost
    // nothing.
    EXPECT_EQ(t.e->iris.transform.invScale, 0);
    // The exact middle is -999999999.5, which integer division cuts towards zero.
    EXPECT_EQ(a.x, -999999999);
    // The turned pair moved left until the first patch starts at column 0.
    for (int shift = 0; shift < 200; ++shift) {
        EyesCase c;
        c.centres = {LmvPoint{220 - shift, 200}, LmvPoint{413 - shift, 252}};
        EyesEngine s(c);
        // The code is ignored on purpose: at some shifts an eye lies too near the border to
        // succeed, and what matters is that the call stays within bounds.
        PMR_IrisDetect(s.e, &a, &b);
        const PmrEyePatch *p = s.e->iris.eyePatches;
        if (p == nullptr) continue;
        const LmvRect patch{p[0].left, p[0].top, p[0].right, p[0].bottom};
        // The patch lies in the turned eye coordinates, so its box is mapped back to the picture
        // before its left edge is compared.
        if (PmrEye_PatchRectToImage(&patch, &s.e->iris.transform).left == 0) {
            SUCCEED();
            return;
        }
    }
    // Without this, a change in patch size could stop the border case from ever occurring while
    // the test still passed.
    ADD_FAILURE() << "no shift put the first patch at column 0";
}

}  // namespace

namespace {

// The portrait's circles: centres inside the eye outlines, radii between a
// sixth and a half of the eye's corner distance.
void ExpectInEyes(const PmrIrisCircle *c, const std::vector<LmvPoint> &p, const char *what) {
    // Each eye outline takes 12 successive points, from 39 and from 51. Its corners are the first
    // point and the one six further on.
    const int first[2] = {39, 51}, corners[2][2] = {{39, 45}, {51, 57}};
    for (int i = 0; i < 2; ++i) {
        // Adding 0.5 tests the middle of the pixel instead of its upper left corner.
        EXPECT_TRUE(ternavo_test::InPolygon(&p[static_cast<size_t>(first[i])], 12, c[i].x + 0.5, c[i].y + 0.5))
            << what << " eye " << i << " at " << c[i].x << ", " << c[i].y;
        const LmvPoint a = p[static_cast<size_t>(corners[i][0])], b = p[static_cast<size_t>(corners[i][1])];
        const double w = std::hypot(a.x - b.x, a.y - b.y);
        EXPECT_GE(c[i].r, w / 6) << what << " eye " << i;
        EXPECT_LE(c[i].r, w / 2) << what << " eye " << i;
    }
}

TEST(IrisDetect, PortraitWithBothLayouts) {
    const auto faces = ternavo_test::ReadKeyPointFile(ternavo_test::TestDataPath("portrait.95.txt"));
    ASSERT_FALSE(faces.empty());
    const std::vector<LmvPoint> &p = faces[0].points;
    const ternavo_test::HostImage host =
        ternavo_test::Pack(ternavo_test::ReadPpm(ternavo_test::TestDataPath("portrait.ppm")), LMV_FMT_YUYV);
    const ternavo_test::ModelStream stream = ternavo_test::ModelStream().Add(ternavo_test::EyeAreaRecord());
    std::array<LmvPoint, 95> p95;
    std::copy(p.begin(), p.end(), p95.begin());
    // The 16 points are derived from the 95, so both layouts describe the same face and can be
    // held to the same outlines.
    const std::array<LmvPoint, 16> p16 = ternavo_test::Derive16(p95);
    for (int layout : {95, 16}) {
        TestPool pool(1 << 24);
        PmrEngine *e = nullptr;
        ASSERT_EQ(PMR_InitialEngine(pool.get(), &e), 0);
        PmrImage img;
        _ConvertImageForPmr(&img, host.get());
        ASSERT_EQ(PMR_SetInputImage(e, &img), 0);
        // The template record goes in for the 95-point layout, which cannot be searched without
        // it; the 16-point layout works without model data.
        if (layout == 95) {
            ASSERT_EQ(PMR_SetModelData(e, stream.bytes().data(), static_cast<int32_t>(stream.bytes().size())), 0);
            ASSERT_EQ(PMR_SetInputFaceOutline(e, p95.data(), 95), 0);
        } else {
            ASSERT_EQ(PMR_SetInputFaceOutline(e, p16.data(), 16), 0);
        }
        PmrIrisCircle c[2];
        const int32_t code = PMR_IrisDetect(e, &c[0], &c[1]);
        // A real photograph may fail the colour check. That is tolerated because the circles are
        // written in that case too, and their position is what is judged next.
        EXPECT_TRUE(code == 0 || code == PMR_ERR_IRIS_IMPLAUSIBLE) << layout << ": " << code;
        ExpectInEyes(c, p, layout == 95 ? "95 points" : "16 points");
        PmrIrisMask m[2];
        // Masks remain available after an implausible result, as the engine keeps them.
        EXPECT_EQ(PmrIris_GetMasks(e, &m[0], &m[1]), 0);
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
}

}  // namespace
