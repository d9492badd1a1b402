// MRV_SkinMaskDetect on skin engines: scale, lifecycle, the synthetic face in
// every host format, faces at the edges, all-faces mode and tracking.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "detect_common.h"
#include "tests/support/failure_sweep.h"

using namespace skin_test;
using namespace ternavo_test;

namespace {

// Runs whole detections through an Engine and judges the mask bytes, the result codes and whether
// the pool is whole afterwards. Most tests paint a picture from this palette, pack it into a host
// format and compare the mask either with what was painted or with a reference mask from
// DetectScene. One mask sample stands for a square of pixels, 4 x 4 at 640 x 480, so pixel
// positions are divided by the scale before the mask is read. Exact values are expected just where
// such a square has a single colour, which BlockIs decides; elsewhere the tests use thresholds,
// counts or means.
const FacePalette kPalette{};

// Prepares a packed host picture for calling the colour model directly, without an engine to
// resolve the format. Planar formats alone get the extra normalising step.
MrvImage Resolved(const HostImage &host) {
    MrvImage in = MrvFromHost(host.image), out{};
    MrvImg_ResolveFormat(&out, &in);
    if (MrvFmt_IsPlanar(out.format)) MrvImg_Normalize(&out);
    return out;
}

bool Same(Yuv a, Yuv b) { return a.y == b.y && a.u == b.u && a.v == b.v; }

// Every pixel of the s x s block of mask sample (mx, my) has colour c.
bool BlockIs(const Yuv444 &pic, int mx, int my, int s, Yuv c) {
    // Sample (3, 2) at s = 4 covers x from 12 to 15 and y from 8 to 11. Inside is asked before At,
    // so a block that sticks out of the picture counts as no match and is not read there.
    for (int y = my * s; y < my * s + s; ++y)
        for (int x = mx * s; x < mx * s + s; ++x)
            if (!pic.Inside(x, y) || !Same(pic.At(x, y), c)) return false;
    return true;
}

// The mask bytes are stored without row padding, so the width is also the stride. The detection
// must have produced a mask before this is called.
uint8_t At(const Detected &d, int x, int y) { return d.mask[static_cast<size_t>(y) * d.width + x]; }

// Grown box of a face in mask samples, widened by `margin` samples.
LmvRect GrownSamples(const LmvRect &r, int s, int margin) {
    LmvRect g{};
    MrvSkin_GrowFaceRect(&g, &r, 0);
    // Left and top round down and right and bottom round up, so samples the box touches in part
    // belong to it: a right edge of 225 gives (225 + 3) / 4 = 57.
    return LmvRect{g.left / s - margin, g.top / s - margin, (g.right + s - 1) / s + margin,
                   (g.bottom + s - 1) / s + margin};
}

// Right and bottom are exclusive, so a box from 10 to 20 holds columns 10 to 19.
bool Inside(const LmvRect &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

TEST(SkinMaskDetect, ScaleFollowsImageSize) {
    // The mask size is the image size divided by the scale and cut down: 1080 / 8 = 135, and 3 / 2
    // = 1 leaves a mask of one sample.
    struct Case { int w, h, scale, mw, mh; } cases[] = {
        {640, 480, 4, 160, 120}, {400, 300, 2, 200, 150}, {1920, 1080, 8, 240, 135}, {3, 3, 2, 1, 1}};
    for (const Case &c : cases) {
        Scene s;
        s.pic = Yuv444(c.w, c.h, kPalette.background);
        SceneFace f;
        f.face.rect = LmvRect{0, 0, c.w, c.h};
        f.points = Points::kNone;
        s.faces.push_back(f);
        const Detected d = DetectScene(s, LMV_FMT_NV12);
        // No skin in a blue picture; the 3 x 3 face is too small to sample at all.
        EXPECT_EQ(d.result, c.w == 3 ? 0 : LMV_ERR_NOTHING_TO_DO) << c.w;
        EXPECT_EQ(d.scale, c.scale) << c.w;
        // The mask has its size even when the result says there was nothing to do, so a caller
        // cannot take that code to mean there is no mask.
        EXPECT_EQ(d.width, c.mw) << c.w;
        EXPECT_EQ(d.height, c.mh) << c.w;
        EXPECT_TRUE(d.poolWhole);
    }
}

TEST(SkinMaskDetect, BuiltOnceUntilNextInput) {
    Scene blue;
    blue.pic = Yuv444(640, 480, kPalette.background);
    blue.faces.push_back({LoadSyntheticFace(), Points::k16});
    Scene good = OneFace();
    HostImage hb = Pack(blue.pic, LMV_FMT_YUYV), hg = Pack(good.pic, LMV_FMT_YUYV);
    Engine e(0);
    ASSERT_EQ(e.SetInput(*hb.get(), blue.Rects(), blue.Groups()), 0);
    MrvMask a{}, b{};
    EXPECT_EQ(e.Detect(&a), LMV_ERR_NOTHING_TO_DO);
    // The blue picture yields a result code and a mask at the same time. The code belongs to the
    // build, so the second Detect, which builds nothing, returns 0 with the same buffer.
    ASSERT_NE(a.data, nullptr);
    EXPECT_EQ(e.Detect(&b), 0);  // handed out again
    EXPECT_EQ(a.data, b.data);
    const std::vector<uint8_t> empty = e.Mask();
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), 160 * 120);
    // New input is what makes the engine build again; without it the next Detect would hand out
    // the empty mask once more.
    ASSERT_EQ(e.SetInput(*hg.get(), good.Rects(), good.Groups()), 0);
    EXPECT_EQ(e.Detect(&b), 0);
    const std::vector<uint8_t> m = e.Mask();
    EXPECT_GT(std::count_if(m.begin(), m.end(), [](uint8_t v) { return v >= 200; }), 500);
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

TEST(SkinMaskDetect, ArgumentsAndInputChecks) {
    EXPECT_EQ(MRV_SkinMaskDetect(nullptr, 0, nullptr, nullptr), LMV_ERR_INVALID_PARAM);
    Scene s = OneFace();
    HostImage host = Pack(s.pic, LMV_FMT_I420);
    Engine e(0);
    ASSERT_EQ(e.SetInput(*host.get(), {}), 0);
    // Filled with 7 so that a write on the no-face path would show. Later failures in this test do
    // write the record, setting data to null.
    MrvMask out{7, 7, 7, 7, nullptr};
    EXPECT_EQ(e.Detect(&out), LMV_ERR_NO_FACE);
    EXPECT_EQ(out.width, 7);  // untouched
    EXPECT_EQ(out.reserved, 7);
    // An unsupported format arrives as an empty gray record: -101, no mask.
    MrvImage gray{};
    gray.width = 640;
    gray.height = 480;
    std::vector<LmvRect> rects{s.faces[0].face.rect};
    // The list points at rects, which has to outlive the SetInputImage calls that use it below.
    MrvFaceList faces{rects.data(), nullptr, nullptr, 1, 0};
    ASSERT_EQ(MRV_SetInputImage(e.get(), &gray, &faces), 0);
    EXPECT_EQ(e.Detect(&out), LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(out.data, nullptr);
    // Null plane, short pitch: -2.
    MrvImage bad = MrvFromHost(host.image);
    // I420 keeps U in a plane of its own, so this null is a missing plane and not an unused one.
    bad.plane[1] = nullptr;
    ASSERT_EQ(MRV_SetInputImage(e.get(), &bad, &faces), 0);
    EXPECT_EQ(e.Detect(&out), LMV_ERR_INVALID_PARAM);
    bad = MrvFromHost(host.image);
    // A row of 640 luma bytes does not fit a pitch of 639, so the rows would overlap.
    bad.pitch[0] = 639;
    ASSERT_EQ(MRV_SetInputImage(e.get(), &bad, &faces), 0);
    EXPECT_EQ(e.Detect(&out), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(e->mask.data, nullptr);
    // One pixel row: no mask sample, -1001, no mask.
    Yuv444 tiny(640, 1, kPalette.skin);
    HostImage ht = Pack(tiny, LMV_FMT_YUYV);
    MrvImage t = MrvFromHost(ht.image);
    ASSERT_EQ(MRV_SetInputImage(e.get(), &t, &faces), 0);
    EXPECT_EQ(e.Detect(&out), LMV_ERR_NOTHING_TO_DO);
    EXPECT_EQ(e->mask.data, nullptr);
    // The image argument replaces the stored one for the build.
    MrvImage good = MrvFromHost(host.image);
    // The stored input is still the one-row picture, so success here can come from the argument
    // alone; the faces are the stored ones. It also shows that the failed builds before it left
    // the engine usable.
    EXPECT_EQ(MRV_SkinMaskDetect(e.get(), 0, &good, &out), 0);
    EXPECT_EQ(out.width, 160);
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

TEST(SkinMaskDetect, AllFacesWithoutFaces) {
    Scene s = OneFace();
    HostImage host = Pack(s.pic, LMV_FMT_NV21);
    Engine e(MRV_CFG_ALL_FACES);
    // With this mode an empty face list is not an error, whereas an engine with config 0 returns
    // LMV_ERR_NO_FACE for it.
    ASSERT_EQ(e.SetInput(*host.get(), {}), 0);
    MrvMask out{};
    ASSERT_EQ(e.Detect(&out), 0);
    std::vector<uint8_t> m = e.Mask();
    // The first frame has no history to judge by, so the whole mask gets the middle value 128 and
    // the history table is set up.
    EXPECT_EQ(std::count(m.begin(), m.end(), 128), 160 * 120);
    EXPECT_EQ(e->mask.rect[0], 0);
    EXPECT_EQ(e->mask.rect[2], 160);
    EXPECT_EQ(e->mask.rect[3], 120);
    ASSERT_NE(e->trackTable, nullptr);
    ASSERT_EQ(e.SetInput(*host.get(), {}), 0);
    ASSERT_EQ(e.Detect(&out), 0);
    m = e.Mask();
    // Now the table exists but has seen no face, so no colour counts as skin and the same picture
    // gives 0 throughout.
    EXPECT_EQ(std::count(m.begin(), m.end(), 0), 160 * 120);
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

TEST(SkinMaskDetect, SyntheticFaceColourModelOutput) {
    Scene s = OneFace(Points::k95);
    HostImage host = Pack(s.pic, LMV_FMT_YUYV);
    MrvImage img = Resolved(host);
    TestPool pool(8 << 20);
    MrvPlane plane{};
    ASSERT_EQ(MrvPlane_Create(pool.get(), &plane, 160, 120), 0);
    MrvKeyPtSet kp{};
    std::copy(s.faces[0].face.points.begin(), s.faces[0].face.points.end(), kp.pt);
    // The count has to be set by hand along with the copied points; it tells the colour model how
    // many of them to use.
    kp.count = 95;
    const LmvRect rect = s.faces[0].face.rect;
    ASSERT_EQ(MrvSkin_DetectByColourModel(pool.get(), nullptr, &img, &rect, 1, nullptr, &kp, 4, 4, &plane, nullptr), 0);
    EXPECT_EQ(plane.rect[2], 160);
    int bg = 0, feature = 0, flat = 0;
    // Centre and half-axes of the face box in mask samples: 8 is 2 for the half times 4 for the
    // scale.
    const int cx = (rect.left + rect.right) / 8, cy = (rect.top + rect.bottom) / 8;
    const int ax = (rect.right - rect.left) / 8, ay = (rect.bottom - rect.top) / 8;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint8_t v = plane.data[y * plane.pitch + x];
            // The raw output has a gap: a sample is either rejected or scores at least 64.
            // Smoothing later fills the values between, so this holds before BoxSmooth and not for
            // the final mask.
            EXPECT_TRUE(v == 0 || v >= 64) << x << "," << y;
            if (BlockIs(s.pic, x, y, 4, kPalette.background)) {
                EXPECT_EQ(v, 0) << x << "," << y;
                ++bg;
            }
            // Eyes and lips must be cut out although they lie within the face. Blocks that mix
            // them with skin match none of the three and are left unjudged.
            if (BlockIs(s.pic, x, y, 4, kPalette.sclera) || BlockIs(s.pic, x, y, 4, kPalette.iris) ||
                BlockIs(s.pic, x, y, 4, kPalette.lip)) {
                EXPECT_EQ(v, 0) << x << "," << y;
                ++feature;
            }
            const double ex = double(x - cx) / ax, ey = double(y - cy) / ay;
            // The limit 0.8 keeps away from the rim of the ellipse, where full score is not
            // promised even on plain skin.
            if (ex * ex + ey * ey < 0.8 && BlockIs(s.pic, x, y, 4, kPalette.skin)) {
                EXPECT_EQ(v, 255) << x << "," << y;
                ++flat;
            }
        }
    // These floors make sure the conditional checks in the loop really ran; without them a
    // misplaced face could pass with no sample tested.
    EXPECT_GT(bg, 5000);
    EXPECT_GT(feature, 20);
    EXPECT_GT(flat, 1000);

    // The final mask of a 95-point face is the box-smoothed colour model output.
    std::vector<uint8_t> want;
    // Smoothed in place, so the raw checks have to come first.
    ASSERT_EQ(MrvPlane_BoxSmooth(pool.get(), &plane, &plane, 8), 0);
    for (int y = 0; y < 120; ++y) want.insert(want.end(), plane.data + y * plane.pitch, plane.data + y * plane.pitch + 160);
    // Freed before the pool check at the end; want keeps its own copy of the rows.
    MrvPlane_Free(pool.get(), &plane);
    const Detected d = DetectScene(s, LMV_FMT_YUYV);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.mask, want);
    EXPECT_TRUE(d.poolWhole);
    EXPECT_TRUE(pool.Whole());
}

TEST(SkinMaskDetect, SyntheticFaceFinalMask) {
    Scene s95 = OneFace(Points::k95), s16 = OneFace(Points::k16);
    const Detected d95 = DetectScene(s95, LMV_FMT_YUYV), d16 = DetectScene(s16, LMV_FMT_YUYV);
    ASSERT_EQ(d95.result, 0);
    ASSERT_EQ(d16.result, 0);
    const SyntheticFace &f = s16.faces[0].face;
    // Four samples, or 16 pixels, of slack around the grown box leave room for the smoothing to
    // spread past its edge.
    const LmvRect outer = GrownSamples(f.rect, 4, 4);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (!Inside(outer, x, y)) {
                EXPECT_EQ(At(d16, x, y), 0) << x << "," << y;
                EXPECT_EQ(At(d95, x, y), 0) << x << "," << y;
            }
    // Cheeks: between the eye's lower lid and the mouth corner's height, beside the nose.
    for (int side = 0; side < 2; ++side) {
        const LmvPoint eye = f.points[side == 0 ? 48 : 60];
        const LmvPoint corner = f.points[side == 0 ? 75 : 81];
        // x is halfway between the eye point and the mouth corner. The row range stays 16 pixels,
        // four samples, clear of both, so the cut-outs and their smoothed rims do not pull the
        // values down.
        const int x = (eye.x + corner.x) / 2 / 4, y0 = (eye.y + 16) / 4, y1 = (corner.y - 16) / 4;
        for (int y = y0; y <= y1; ++y) {
            EXPECT_GE(At(d16, x, y), 200) << x << "," << y;
            EXPECT_GE(At(d95, x, y), 200) << x << "," << y;
        }
    }
    // 16 points: eye line capped and chin faded.
    auto bandMean = [](const Detected &d, LmvPoint a, LmvPoint b) {
        double sum = 0;
        int n = 0;
        for (int x = a.x / 4; x <= b.x / 4; ++x) {
            // Follows the straight line from a to b, one mask column at a time: from (200, 100) to
            // (280, 108), column 60 gives 100 + 8 * 40 / 80 = 104, so row 26. a must not lie right
            // of b, or n stays 0; the max keeps two points in the same column from dividing by
            // zero.
            const int y = (a.y + (b.y - a.y) * (x * 4 - a.x) / std::max(1, b.x - a.x)) / 4;
            sum += At(d, x, y);
            ++n;
        }
        return sum / n;
    };
    // The same face with 16 points must average more than 20 levels lower along the eye line than
    // with 95.
    EXPECT_LT(bandMean(d16, f.points[39], f.points[45]) + 20, bandMean(d95, f.points[39], f.points[45]));
    const LmvPoint chin = f.points[9], lip = f.points[84];
    double c16 = 0, c95 = 0;
    // The column between lip and chin, short of both ends. The sums cover the same rows, so the
    // difference of 50 is a total over the column and not a mean.
    for (int y = lip.y / 4 + 2; y < chin.y / 4 - 1; ++y) {
        c16 += At(d16, chin.x / 4, y);
        c95 += At(d95, chin.x / 4, y);
    }
    EXPECT_LT(c16 + 50, c95);
    EXPECT_TRUE(d16.poolWhole);
}

TEST(SkinMaskDetect, IdenticalWithinFormatFamilies) {
    // Formats in one family carry the same chroma samples in another layout, so their masks must
    // match byte for byte. Nothing is claimed between families, since the reduced copies may
    // differ there; I444 stands alone and gets the basic checks.
    const std::vector<std::vector<uint32_t>> families = {{LMV_FMT_I420, LMV_FMT_NV12, LMV_FMT_NV21},
                                                         {LMV_FMT_YUYV, LMV_FMT_Y1VY0U},
                                                         {LMV_FMT_I422, LMV_FMT_NV16},
                                                         {LMV_FMT_I444}};
    for (const auto &family : families) {
        Scene first = OneFace(Points::k16);
        const Detected ref = DetectScene(first, family[0]);
        ASSERT_EQ(ref.result, 0) << FormatName(family[0]);
        // Guards the comparison below: two equally empty masks would also be identical.
        EXPECT_GT(std::count_if(ref.mask.begin(), ref.mask.end(), [](uint8_t v) { return v >= 200; }), 1000);
        for (size_t i = 1; i < family.size(); ++i) {
            Scene s = OneFace(Points::k16);
            const Detected d = DetectScene(s, family[i]);
            EXPECT_EQ(d.result, 0);
            EXPECT_EQ(d.mask, ref.mask) << FormatName(family[i]);
        }
    }
}

TEST(SkinMaskDetect, FacesCrossingTheEdges) {
    for (Points pts : {Points::k16, Points::k95}) {
        for (int corner = 0; corner < 2; ++corner) {
            Scene s;
            s.pic = Yuv444(640, 480, kPalette.background);
            SyntheticFace f = LoadSyntheticFace();
            // Face centre (320, 250): shift it 200 px across the top-left or bottom-right corner.
            f = corner == 0 ? MoveFace(f, 1.0, -300, -220) : MoveFace(f, 1.0, 300, 200);
            PaintFace(s.pic, f);
            s.faces.push_back({f, pts});
            const Detected d = DetectScene(s, LMV_FMT_I420);
            EXPECT_EQ(d.result, 0) << corner;
            // Visible flat skin near the face centre is covered.
            int skin = 0, covered = 0;
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x) {
                    // x * 4 + 2 is the middle of the sample's pixels, so distances are measured in
                    // picture pixels. The circle of radius 80 keeps to the inner face.
                    const double dx = (x * 4 + 2) - (f.rect.left + f.rect.right) / 2.0;
                    const double dy = (y * 4 + 2) - (f.rect.top + f.rect.bottom) / 2.0;
                    if (dx * dx + dy * dy > 80.0 * 80.0 || !BlockIs(s.pic, x, y, 4, kPalette.skin)) continue;
                    ++skin;
                    // The comparison adds 1 or 0. A score of 64 is enough here, because this test
                    // is about coverage near the picture edge and not about strength.
                    covered += At(d, x, y) >= 64;
                }
            EXPECT_GT(skin, 50);
            EXPECT_GT(covered, skin * 9 / 10) << corner;
            EXPECT_TRUE(d.poolWhole);
        }
    }
}

TEST(SkinMaskDetect, FaceWithoutSkinIsLeftOut) {
    const SyntheticFace base = LoadSyntheticFace();
    // Half-size faces 320 pixels apart, one in each half of the picture, so painting one puts no
    // skin under the other.
    const SyntheticFace left = MoveFace(base, 0.5, 0, 0), right = MoveFace(base, 0.5, 320, 0);
    // Both orders are tried, because a failing face might spoil the faces handled after it or wipe
    // the result of those before it.
    for (int order = 0; order < 2; ++order) {
        // The second face lies on plain background: no skin-coloured sample.
        Scene both, alone;
        both.pic = alone.pic = Yuv444(640, 480, kPalette.background);
        const SyntheticFace &good = order == 0 ? left : right, &bad = order == 0 ? right : left;
        PaintFace(both.pic, good);
        PaintFace(alone.pic, good);
        alone.faces.push_back({good, Points::k16});
        if (order == 0) {
            both.faces.push_back({good, Points::k16});
            both.faces.push_back({bad, Points::k16});
        } else {
            both.faces.push_back({bad, Points::k16});
            both.faces.push_back({good, Points::k16});
        }
        const Detected dAlone = DetectScene(alone, LMV_FMT_NV12, MRV_CFG_ALL_FACES);
        const Detected dBoth = DetectScene(both, LMV_FMT_NV12, MRV_CFG_ALL_FACES);
        EXPECT_EQ(dAlone.result, 0);
        // The call reports the face that failed and still delivers the mask of the other, equal to
        // a run in which the failing face was not given at all.
        EXPECT_EQ(dBoth.result, LMV_ERR_NOTHING_TO_DO) << order;
        EXPECT_EQ(dBoth.mask, dAlone.mask) << order;
        EXPECT_TRUE(dBoth.poolWhole);
    }
}

TEST(SkinMaskDetect, TrackingPaintsArmAndDropsSpecks) {
    Engine e(MRV_CFG_ALL_FACES);
    const SyntheticFace base = MoveFace(LoadSyntheticFace(), 0.6, 0, 40);
    // One engine serves all five frames, so its colour history carries over while the face moves 8
    // pixels per frame. The checks apply from frame 0 on, so the arm must be painted in the very
    // first frame.
    for (int frame = 0; frame < 5; ++frame) {
        Yuv444 pic(640, 480, kPalette.background);
        const SyntheticFace f = MoveFace(base, 1.0, 8 * frame, 0);
        PaintFace(pic, f);
        for (int y = 100; y < 420; ++y)  // an arm, far from the face
            for (int x = 500; x < 560; ++x) pic.Set(x, y, kPalette.skin);
        // Pixels 40 to 43 fill exactly sample (10, 10). The second speck, x from 420 to 427 and y
        // from 440 to 443, fills samples 105 and 106 of row 110.
        for (int y = 40; y < 44; ++y)  // specks: one and two mask samples
            for (int x = 40; x < 44; ++x) pic.Set(x, y, kPalette.skin);
        for (int y = 440; y < 444; ++y)
            for (int x = 420; x < 428; ++x) pic.Set(x, y, kPalette.skin);
        HostImage host = Pack(pic, LMV_FMT_I422);
        std::array<LmvPoint, 16> p16 = f.points16;
        ASSERT_EQ(e.SetInput(*host.get(), {f.rect}, {LmvPointGroup{p16.data(), 16}}), 0);
        ASSERT_EQ(e.Detect(), 0) << frame;
        const std::vector<uint8_t> m = e.Mask();
        auto at = [&](int x, int y) { return m[y * 160 + x]; };
        // The arm covers samples 125 to 139 and rows 25 to 104, so both probes lie well inside it.
        // No key point or rect is near: its colour alone links it to the face.
        EXPECT_GE(at(132, 65), 200) << frame;  // arm
        EXPECT_GE(at(130, 100), 200) << frame;
        EXPECT_EQ(at(10, 10), 0) << frame;    // speck
        EXPECT_EQ(at(105, 110), 0) << frame;  // two-sample speck
        EXPECT_EQ(at(106, 110), 0) << frame;
        EXPECT_EQ(at(80, 5), 0) << frame;     // background
    }
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

// Graph-cut masks, one-shot (MRV_CFG_DLX_MASK) and tracked (with the
// engine's persistent handle): the face is covered, the background is not.
TEST(SkinMaskDetect, SegmentationMasksCoverTheSyntheticFace) {
    for (MrvConfig config : {MRV_CFG_DLX_MASK, MRV_CFG_DLX_MASK | MRV_CFG_DLX_ENGINE}) {
        for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_NV12}) {
            SCOPED_TRACE(testing::Message() << std::hex << config << " " << format);
            Scene s = OneFace(Points::k95);
            const Detected d = DetectScene(s, format, config);
            ASSERT_EQ(d.result, 0);
            ASSERT_EQ(d.width, 160);
            ASSERT_EQ(d.height, 120);
            EXPECT_TRUE(d.poolWhole);
            // Takes picture pixels and divides by 4 itself, so (250, 260) reads sample (62, 65).
            auto at = [&](int x, int y) { return d.mask[static_cast<size_t>(y / 4) * d.width + x / 4]; };
            EXPECT_GE(at(250, 260), 200);  // cheeks
            EXPECT_GE(at(390, 260), 200);
            EXPECT_GE(at(320, 150), 200);  // forehead
            EXPECT_EQ(at(20, 20), 0);      // background
            EXPECT_EQ(at(600, 450), 0);
        }
    }
}

namespace {

// Fails the k-th allocation of one detection, then detects again unarmed:
// either the first call built the mask, or the second one builds it whole.
void FailureSweep(Scene &scene, uint32_t format, MrvConfig config) {
    const Detected ref = DetectScene(scene, format, config);
    ASSERT_EQ(ref.result, 0);
    HostImage host = Pack(scene.pic, format);
    // Optional, so that setup can replace the engine for each run: emplace destroys the old one
    // and no state of an earlier failure leaks into the next.
    std::optional<Engine> e;
    SweepAllocationFailures(
        {.results = {0, LMV_ERR_NO_MEMORY},
         .setup =
             [&] {
                 e.emplace(config);
                 e->SetInput(*host.get(), scene.Rects(), scene.Groups());
             }},
        [&] { return e->Detect(); },
        [&](const SweepRun &) {
            // Uses the engine as the failed call left it, with no new input, so the stored picture
            // and faces must have survived the failure.
            EXPECT_EQ(e->Detect(), 0);
            EXPECT_EQ(e->Mask(), ref.mask);
            e->Release();
            EXPECT_TRUE(e->pool().Whole());
        });
}

}  // namespace

TEST(SkinMaskDetect, EveryAllocationFailure) {
    Scene s16 = OneFace(Points::k16);
    // The two sweeps differ in point count, format and mode, so each meets allocations of its own;
    // all-faces mode adds those of the history.
    FailureSweep(s16, LMV_FMT_YUYV, 0);
    Scene all = OneFace(Points::k95);
    FailureSweep(all, LMV_FMT_NV21, MRV_CFG_ALL_FACES);
}

TEST(SkinMaskDetect, UnusableKeyPointCountsMeanNoPoints) {
    Scene none = OneFace(Points::kNone), four = OneFace(Points::k4);
    const Detected dNone = DetectScene(none, LMV_FMT_NV16), dFour = DetectScene(four, LMV_FMT_NV16);
    ASSERT_EQ(dNone.result, 0);
    EXPECT_EQ(dFour.result, 0);
    // Four points are a valid count elsewhere, but here they must be ignored to the last byte
    // rather than used in part.
    EXPECT_EQ(dFour.mask, dNone.mask);
    // A count of 17 over a 16-point array is read as no points at all.
    Scene odd = OneFace(Points::k16);
    HostImage host = Pack(odd.pic, LMV_FMT_NV16);
    Engine e(0);
    std::vector<LmvPointGroup> groups = odd.Groups();
    // The coordinates lie far outside the picture, so using any of them would shift the result
    // away from the mask without points.
    std::vector<LmvPoint> pts(17, LmvPoint{100000, -100000});
    groups[0] = LmvPointGroup{pts.data(), 17};
    ASSERT_EQ(e.SetInput(*host.get(), odd.Rects(), groups), 0);
    EXPECT_EQ(e.Detect(), 0);
    EXPECT_EQ(e.Mask(), dNone.mask);
    // A rect wholly outside the image: nothing to sample, nothing masked.
    ASSERT_EQ(e.SetInput(*host.get(), {LmvRect{700, 500, 900, 700}}), 0);
    EXPECT_EQ(e.Detect(), 0);
    const std::vector<uint8_t> m = e.Mask();
    EXPECT_EQ(std::count(m.begin(), m.end(), 0), 160 * 120);
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

namespace {

// Fills every free byte of the pool with a skin-coloured pattern, so a
// reduced copy read before it is written would look like skin.
void Dirty(MemPool *pool) {
    // Tries blocks from 64 MB down by halves and takes the largest that fits. The search ends when
    // not even 64 bytes can be had, which also ends the recursion.
    for (uint32_t bytes = 64u << 20; bytes >= 64; bytes /= 2) {
        void *p = Mem_Alloc(pool, bytes);
        if (p == nullptr) continue;
        uint8_t *b = static_cast<uint8_t *>(p);
        const Yuv skin = FacePalette{}.skin;
        // Stops before a triple that would cross the end of the block: with 64 bytes the last one
        // starts at 60.
        for (uint32_t i = 0; i + 2 < bytes; i += 3) {
            b[i] = skin.y;
            b[i + 1] = skin.u;
            b[i + 2] = skin.v;
        }
        // Recurses while the block is still held, so the next call has to find other free memory.
        // Freed first, the same block would be handed out again without end.
        Dirty(pool);
        Mem_Free(pool, p);
        return;
    }
}

}  // namespace

TEST(SkinMaskDetect, ReducedCopiesAreClearedFirst) {
    // Face shifted so that its reduced crop is 75 samples wide: the packed
    // kernels leave the odd last column unwritten.
    Scene s;
    s.pic = Yuv444(640, 480, FacePalette{}.background);
    const SyntheticFace f = MoveFace(LoadSyntheticFace(), 1.0, 2, 0);
    PaintFace(s.pic, f);
    s.faces.push_back({f, Points::k16});
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_Y1VY0U}) {
        // The reference comes from a separate engine whose pool was not filled with the pattern.
        const Detected clean = DetectScene(s, format);
        ASSERT_EQ(clean.result, 0);
        HostImage host = Pack(s.pic, format);
        Engine e(0);
        ASSERT_EQ(e.SetInput(*host.get(), s.Rects(), s.Groups()), 0);
        // Has to come between SetInput and Detect: the blocks that Detect takes then hold
        // skin-coloured bytes, and a column read without being written or cleared would add false
        // skin to the mask.
        Dirty(e.pool().get());
        EXPECT_EQ(e.Detect(), 0);
        EXPECT_EQ(e.Mask(), clean.mask) << FormatName(format);
        e.Release();
        EXPECT_TRUE(e.pool().Whole());
    }
}
