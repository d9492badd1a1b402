// Retouching steps through LMV_Process with only one feature on: the
// portrait in every host layout and the synthetic face.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "engine/lumivelle.h"
#include "engine/param.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

// Runs LMV_Process with a single retouching feature enabled and compares the picture before and
// after, pixel by pixel. A Scene supplies the picture, face rect and key points; OneFeatureRun
// does the complete engine run in its constructor and keeps both pictures and the log, which the
// tests then query. The engine and its pool are gone by then, so the tests work on unpacked
// copies. Boxes are half-open: the right and bottom edges lie outside.
bool InBox(int x, int y, const LmvRect &b) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

struct Scene {
    Yuv444 picture;
    LmvRect rect;
    std::vector<LmvPoint> points;
};

Scene Portrait() {
    const auto faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    EXPECT_FALSE(faces.empty());
    return {ReadPpm(TestDataPath("portrait.ppm")), faces[0].rect, faces[0].points};
}

Scene Synthetic() {
    const SyntheticFace face = LoadSyntheticFace();
    return {SyntheticPicture(), face.rect, std::vector<LmvPoint>(face.points.begin(), face.points.end())};
}

// One run of LMV_Process on face 0 with only the feature `enable` turns on.
struct OneFeatureRun {
    Yuv444 before, after;
    // As a member it is constructed before the constructor body runs, so it also captures what
    // LMV_Create and the reset log.
    LogCapture log;
    OneFeatureRun(const Scene &scene, uint32_t format, const std::function<void(LmvParam &)> &enable) {
        TestPool pool(96u << 20);
        LmvEngine *engine = nullptr;
        EXPECT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
        const HostImage src = Pack(scene.picture, format, 4);
        // The target starts as a copy of the source, so a pixel that no step writes compares equal
        // and the change counts show real changes.
        HostImage dst = src;
        LmvFaces faces{};
        faces.count = 1;
        faces.rect[0] = scene.rect;
        std::vector<LmvPoint> pts = scene.points;
        LmvPointGroup group{pts.data(), static_cast<int32_t>(pts.size())};
        LmvParam param;
        LmvOutInfo info{};
        EXPECT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &param, &info, 0), 0);
        // This has to come after the reset, which is also given the record, and before enable: in
        // the other order it would switch off the feature the test has just asked for.
        _DisableAllFeatures(&param, 0);
        enable(param);
        EXPECT_EQ(LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr), 0);
        LMV_Release(engine);
        EXPECT_TRUE(pool.Whole());
        // The packed source is unpacked again instead of using scene.picture, so both sides have
        // gone through the same layout conversion and its chroma loss does not count as a change.
        before = Unpack(src.image);
        after = Unpack(dst.image);
    }
    // Samples changed outside the boxes (luma) and anywhere (chroma).
    int64_t ChangedOutside(const std::vector<LmvRect> &boxes, bool chroma) const {
        int64_t n = 0;
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                // With no boxes this stays false, so an empty list counts every changed luma
                // sample in the picture. The chroma count does not look at it.
                bool in = false;
                for (const LmvRect &b : boxes) in = in || InBox(x, y, b);
                const Yuv a = before.At(x, y), c = after.At(x, y);
                if (chroma ? (a.u != c.u || a.v != c.v) : (!in && a.y != c.y)) ++n;
            }
        return n;
    }
    // Averages the luma of the pixels for which inside(x, y) holds. An empty region gives 0 both
    // before and after, so the strict comparisons in the tests fail on it instead of passing
    // unnoticed.
    double MeanLuma(const Yuv444 &pic, const std::function<bool(int, int)> &inside) const {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (inside(x, y)) sum += pic.At(x, y).y, ++n;
        return n ? sum / n : 0;
    }
    void ExpectStep(const char *done, const char *error) const {
        EXPECT_TRUE(log.Contains(done)) << done;
        EXPECT_FALSE(log.Contains(error)) << error;
    }
};

// The eyes brighten in luma, inside their boxes only.
void ExpectEyesBrightened(const Scene &scene, uint32_t format, int32_t level, const std::vector<LmvRect> &boxes) {
    const OneFeatureRun run(scene, format, [level](LmvParam &p) {
        p.eyeBright.state = LMV_STATE_ENABLED;
        p.eyeBright.level = level;
    });
    // Luma may change inside the boxes only. The second call ignores the boxes, so one changed
    // chroma sample anywhere fails it.
    EXPECT_EQ(run.ChangedOutside(boxes, false), 0);
    EXPECT_EQ(run.ChangedOutside(boxes, true), 0);
    int64_t rose = 0, fell = 0;
    for (int y = 0; y < run.before.height; ++y)
        for (int x = 0; x < run.before.width; ++x) {
            rose += run.after.At(x, y).y > run.before.At(x, y).y;
            fell += run.after.At(x, y).y < run.before.At(x, y).y;
        }
    // Single samples may get darker; what is required is that more rise than fall, and that the
    // mean over each eye goes up.
    EXPECT_GT(rose, fell);
    for (int eye = 0; eye < 2; ++eye) {
        // Each eye has 12 contour points, eye 0 from index 39 and eye 1 from 51. The last index
        // read is 62, so the scene needs the 95-point set.
        const LmvPoint *contour = &scene.points[39 + 12 * eye];
        // The half-pixel offset tests the pixel's centre: pixel (203, 102) is looked up at (203.5,
        // 102.5).
        auto inside = [contour](int x, int y) { return InPolygon(contour, 12, x + 0.5, y + 0.5); };
        const double a = run.MeanLuma(run.before, inside), b = run.MeanLuma(run.after, inside);
        EXPECT_GT(b, a) << eye;
        if (format == LMV_FMT_YUYV) std::printf("eye %d mean luma %.2f -> %.2f (%lld rose, %lld fell)\n", eye, a, b,
                                                static_cast<long long>(rose), static_cast<long long>(fell));
    }
    run.ExpectStep(" 3----Face(0) EyeBright OK!", "Error: TEB_Eye_Brightening");
}

TEST(RetouchProcess, PortraitEyesBrightenInEveryLayout) {
    const Scene scene = Portrait();
    // The face rounds to (180, 60, 272, 180), s = 1, centres (203, 102) and (247, 104).
    for (const uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        // Each box holds one of the two centres: (203, 102) lies in columns 188 to 215 and rows 92
        // to 111, (247, 104) in columns 232 to 259 and rows 92 to 115.
        ExpectEyesBrightened(scene, format, 100, {{188, 92, 216, 112}, {232, 92, 260, 116}});
    }
}

TEST(RetouchProcess, SyntheticEyesBrightenAtHalfScale) {
    // 240 x 300: s = 2, band 0 left alone. The boxes lie in the face's halves.
    const Scene scene = Synthetic();
    const LmvRect &r = scene.rect;
    // The midline is the excluded right edge of the first box and the included left edge of the
    // second, so the halves meet without a gap or overlap. Together they cover the face rect, so
    // the luma check finds changes outside the face but not one that crosses the midline.
    const int mid = (r.left + r.right) / 2;
    ExpectEyesBrightened(scene, LMV_FMT_NV12, 50, {{r.left, r.top, mid, r.bottom}, {mid, r.top, r.right, r.bottom}});
}

TEST(RetouchProcess, PortraitBagsLightenInEveryLayout) {
    const Scene scene = Portrait();
    const std::vector<LmvRect> rects = {{176, 80, 224, 128}, {224, 96, 272, 128}};
    // Pouch boxes E0.x..E1.x by P1.y..P2.y, inclusive.
    const LmvRect pouches[2] = {{190, 108, 218, 119}, {233, 110, 261, 121}};
    for (const uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        const OneFeatureRun run(scene, format, [](LmvParam &p) { p.depouch.state = LMV_STATE_ENABLED; });
        // Counted here and not with ChangedOutside, whose chroma count covers the entire picture:
        // this step may change chroma inside the two rects.
        int64_t outside = 0;
        for (int y = 0; y < run.before.height; ++y)
            for (int x = 0; x < run.before.width; ++x) {
                const Yuv a = run.before.At(x, y), b = run.after.At(x, y);
                if (!InBox(x, y, rects[0]) && !InBox(x, y, rects[1]) && (a.y != b.y || a.u != b.u || a.v != b.v))
                    ++outside;
            }
        EXPECT_EQ(outside, 0);
        for (int eye = 0; eye < 2; ++eye) {
            // InBox leaves out right and bottom, so pouch 0 covers columns 190 to 217 and rows 108
            // to 118.
            auto inside = [&pouches, eye](int x, int y) { return InBox(x, y, pouches[eye]); };
            const double a = run.MeanLuma(run.before, inside), b = run.MeanLuma(run.after, inside);
            EXPECT_GT(b, a) << eye;
            if (format == LMV_FMT_YUYV) std::printf("pouch %d mean luma %.2f -> %.2f\n", eye, a, b);
        }
        run.ExpectStep(" 2----Face(0) Depouch OK!", "Error: TDP_DePouch");
    }
}

TEST(RetouchProcess, SyntheticBagsLighten) {
    const Scene scene = Synthetic();
    const OneFeatureRun run(scene, LMV_FMT_YUYV, [](LmvParam &p) { p.depouch.state = LMV_STATE_ENABLED; });
    run.ExpectStep(" 2----Face(0) Depouch OK!", "Error: TDP_DePouch");
    // Changes stay inside the face, below the brows.
    const LmvRect &r = scene.rect;
    // Point 42 is on the contour of eye 0 (39 to 50). Its y is the top of the allowed box, so a
    // luma change in a higher row fails even inside the face.
    EXPECT_EQ(run.ChangedOutside({{r.left, scene.points[42].y, r.right, r.bottom}}, false), 0);
    // Without this, a step that changed nothing would pass the check above.
    EXPECT_GT(run.ChangedOutside({}, false), 0);
}

TEST(RetouchProcess, PortraitTeethWhitenInEveryLayout) {
    const Scene scene = Portrait();
    // The edges start inverted, so the first point replaces all four of them.
    LmvRect lips{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int i = 75; i <= 86; ++i) {
        // The margin is 10 pixels on each side; right and bottom add 11 because InBox excludes
        // them. A lone point at x = 100 gives left 90 and right 111, which is columns 90 to 110.
        lips.left = std::min(lips.left, scene.points[i].x - 10);
        lips.top = std::min(lips.top, scene.points[i].y - 10);
        lips.right = std::max(lips.right, scene.points[i].x + 11);
        lips.bottom = std::max(lips.bottom, scene.points[i].y + 11);
    }
    // Points 87 to 94, the last eight of the 95, form the inner mouth polygon used below.
    const LmvPoint *inner = &scene.points[87];
    for (const uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        const OneFeatureRun run(scene, format, [](LmvParam &p) {
            p.teethWhite.state = LMV_STATE_ENABLED;
            p.teethWhite.level = 100;
        });
        run.ExpectStep(" 4----Face(0) TeethWhite OK!", "Error: TTW_Teeth_Whitening");
        int64_t fell = 0, outside = 0, changed = 0;
        double du = 0, dv = 0;
        for (int y = 0; y < run.before.height; ++y)
            for (int x = 0; x < run.before.width; ++x) {
                const Yuv a = run.before.At(x, y), b = run.after.At(x, y);
                fell += b.y < a.y;
                if (a.y == b.y && a.u == b.u && a.v == b.v) continue;
                ++changed;
                outside += !InBox(x, y, lips);
                du += b.u - a.u;
                dv += b.v - a.v;
            }
        EXPECT_EQ(fell, 0);
        EXPECT_EQ(outside, 0);
        // Stops here when nothing changed, before the printed means divide by the count.
        ASSERT_GT(changed, 0);
        // More U and less V move the colour away from yellow and red towards blue. The sign of the
        // sums is enough for this; the means are only printed.
        EXPECT_GT(du, 0);
        EXPECT_LT(dv, 0);
        auto inMouth = [inner](int x, int y) { return InPolygon(inner, 8, x + 0.5, y + 0.5); };
        const double a = run.MeanLuma(run.before, inMouth), b = run.MeanLuma(run.after, inMouth);
        EXPECT_GT(b, a);
        if (format == LMV_FMT_YUYV)
            std::printf("teeth: inner mouth luma %.2f -> %.2f over %lld changed pixels, mean dU %.2f dV %.2f\n", a, b,
                        static_cast<long long>(changed), du / changed, dv / changed);
    }
}

TEST(RetouchProcess, PortraitShineFallsOnForeheadAndNose) {
    const Scene scene = Portrait();
    const auto &p = scene.points;
    int browTop = 1 << 30;
    // y grows downwards, so the minimum over points 19 to 38 is the highest brow row.
    for (int i = 19; i <= 38; ++i) browTop = std::min(browTop, p[i].y);
    // The bottom edge is excluded: with browTop at 90 it is 88, and row 87 is the last one
    // examined.
    const LmvRect forehead{p[19].x, scene.rect.top, p[34].x, browTop - 2};
    LmvRect nose{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int i = 63; i <= 74; ++i) {
        nose.left = std::min(nose.left, p[i].x - 2);
        nose.top = std::min(nose.top, p[i].y - 2);
        nose.right = std::max(nose.right, p[i].x + 3);
        nose.bottom = std::max(nose.bottom, p[i].y + 3);
    }
    std::vector<Yuv444> outs;
    for (const uint32_t format : {LMV_FMT_NV12, LMV_FMT_YUYV}) {
        SCOPED_TRACE(FormatName(format));
        const OneFeatureRun run(scene, format, [](LmvParam &q) { q.removeShine.state = LMV_STATE_ENABLED; });
        run.ExpectStep(" 5----Face(0) RemoveShine OK!", "Error: TAS_Antishine");
        EXPECT_GT(run.ChangedOutside({}, false), 0);
        // The empty list above shows that luma changed at all; this one shows that none of it
        // changed outside the face rect.
        EXPECT_EQ(run.ChangedOutside({scene.rect}, false), 0);
        for (const LmvRect &box : {forehead, nose}) {
            int64_t changed = 0, delta = 0;
            int peakBefore = 0, peakAfter = 0;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x) {
                    const int a = run.before.At(x, y).y, b = run.after.At(x, y).y;
                    peakBefore = std::max(peakBefore, a);
                    peakAfter = std::max(peakAfter, b);
                    // The signed sum lets single samples rise as long as darkening outweighs them,
                    // while the peaks make sure that no sample ends up brighter than the box's
                    // brightest one before.
                    if (a != b) ++changed, delta += b - a;
                }
            EXPECT_GT(changed, 0) << box.left << "," << box.top;
            EXPECT_LT(delta, 0) << box.left << "," << box.top;
            EXPECT_LE(peakAfter, peakBefore) << box.left << "," << box.top;
            if (format == LMV_FMT_YUYV)
                std::printf("shine box (%d,%d,%d,%d): %lld changed, luma sum %lld, peak %d -> %d\n", box.left,
                            box.top, box.right, box.bottom, static_cast<long long>(changed),
                            static_cast<long long>(delta), peakBefore, peakAfter);
        }
    }
    // The level in the parameter record is not used: 0 and 100 give the same bytes.
    const OneFeatureRun low(scene, LMV_FMT_YUYV, [](LmvParam &q) {
        q.removeShine.state = LMV_STATE_ENABLED;
        q.removeShine.level = 0;
    });
    const OneFeatureRun high(scene, LMV_FMT_YUYV, [](LmvParam &q) {
        q.removeShine.state = LMV_STATE_ENABLED;
        q.removeShine.level = 100;
    });
    // Each run builds its own pool and engine, so equal luma planes cannot come from state carried
    // over between them. Chroma is not compared.
    EXPECT_EQ(low.after.y, high.after.y);
}

}  // namespace
}  // namespace ternavo_test
