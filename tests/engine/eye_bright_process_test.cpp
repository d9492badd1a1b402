// Eye brightening through LMV_Process: the portrait in every host layout and
// the synthetic face, with only that feature on.
#include <gtest/gtest.h>

#include <cstdio>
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

// Runs the engine on one picture with a single feature enabled and measures, pixel by pixel and
// eye by eye, what came out different. Brighten creates an engine in its own pool, resets,
// processes and releases it, then fills an Outcome by comparing the unpacked source and output.
// ExpectBrightened judges that Outcome together with the log, so a LogCapture must already exist
// when Brighten is called. Boxes are half-open: the right and bottom edges lie outside.
bool InBox(int x, int y, const LmvRect &b) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

// Chroma changes count over the whole picture, inside the boxes too, while rose and fell count
// luma changes inside the boxes.
struct Outcome {
    int64_t outside = 0, chroma = 0, rose = 0, fell = 0;
    // Mean luma inside each eye contour. Both stay 0 unless the face has 95 points, and the strict
    // comparison in ExpectBrightened then fails.
    double contourBefore[2] = {}, contourAfter[2] = {};
};

// Runs only eye brightening (level `level`) on face 0 and compares.
Outcome Brighten(const Yuv444 &picture, uint32_t format, const LmvRect &rect, const std::vector<LmvPoint> &points,
                 const LmvRect boxes[2], int32_t level) {
    Outcome o;
    TestPool pool(96u << 20);
    LmvEngine *engine = nullptr;
    EXPECT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
    const HostImage src = Pack(picture, format, 4);
    // Starting from a copy of the source makes pixels the engine does not write compare as
    // unchanged.
    HostImage dst = src;
    LmvFaces faces{};
    faces.count = 1;
    faces.rect[0] = rect;
    std::vector<LmvPoint> pts = points;
    LmvPointGroup group{pts.data(), static_cast<int32_t>(pts.size())};
    LmvParam param;
    LmvOutInfo info{};
    EXPECT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &param, &info, 0), 0);
    // This has to follow the reset, which writes its defaults to param and would overwrite earlier
    // settings.
    _DisableAllFeatures(&param, 0);
    param.eyeBright.state = LMV_STATE_ENABLED;
    param.eyeBright.level = level;
    EXPECT_EQ(LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr), 0);
    // The release comes first because the pool check below expects the engine's memory to be back.
    LMV_Release(engine);
    EXPECT_TRUE(pool.Whole());
    const Yuv444 before = Unpack(src.image), after = Unpack(dst.image);
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const Yuv a = before.At(x, y), b = after.At(x, y);
            const bool in = InBox(x, y, boxes[0]) || InBox(x, y, boxes[1]);
            if (!in && a.y != b.y) ++o.outside;
            if (a.u != b.u || a.v != b.v) ++o.chroma;
            if (in) o.rose += b.y > a.y, o.fell += b.y < a.y;
        }
    if (pts.size() == 95) {
        for (int eye = 0; eye < 2; ++eye) {
            // Each eye contour takes 12 consecutive slots: 39 to 50 for the first eye, 51 to 62
            // for the second.
            const LmvPoint *contour = &pts[39 + 12 * eye];
            double sb = 0, sa = 0;
            int n = 0;
            // Pixels are tested at their centres, so pixel (10, 20) belongs to the eye if (10.5,
            // 20.5) is inside.
            for (int y = 0; y < before.height; ++y)
                for (int x = 0; x < before.width; ++x)
                    if (InPolygon(contour, 12, x + 0.5, y + 0.5)) sb += before.At(x, y).y, sa += after.At(x, y).y, ++n;
            o.contourBefore[eye] = n ? sb / n : 0;
            o.contourAfter[eye] = n ? sa / n : 0;
        }
    }
    return o;
}

// The step ran and changed only the luma of its boxes, brightening the eyes.
void ExpectBrightened(const Outcome &o, const LogCapture &log) {
    EXPECT_EQ(o.outside, 0);
    EXPECT_EQ(o.chroma, 0);
    // Some pixels may get darker as long as more get brighter; the mean of each eye must still
    // rise.
    EXPECT_GT(o.rose, o.fell);
    for (int eye = 0; eye < 2; ++eye) EXPECT_GT(o.contourAfter[eye], o.contourBefore[eye]) << eye;
    EXPECT_TRUE(log.Contains(" 3----Face(0) EyeBright OK!"));
    EXPECT_FALSE(log.Contains("Error: TEB_Eye_Brightening"));
}

TEST(EyeBrightProcess, PortraitEyesBrightenInEveryLayout) {
    const auto faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    ASSERT_FALSE(faces.empty());
    const Yuv444 picture = ReadPpm(TestDataPath("portrait.ppm"));
    ASSERT_GT(picture.width, 0);
    // The face rounds to (180, 60, 272, 180), s = 1, centres (203, 102) and (247, 104).
    const LmvRect boxes[2] = {{188, 92, 216, 112}, {232, 92, 260, 116}};
    for (const uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        // A new capture for each layout keeps the OK line of an earlier format from satisfying
        // this one.
        LogCapture log;
        const Outcome o = Brighten(picture, format, faces[0].rect, faces[0].points, boxes, 100);
        ExpectBrightened(o, log);
        if (format == LMV_FMT_YUYV)
            std::printf("portrait YUYV: %lld rose, %lld fell; eye means %.2f -> %.2f, %.2f -> %.2f\n",
                        static_cast<long long>(o.rose), static_cast<long long>(o.fell), o.contourBefore[0],
                        o.contourAfter[0], o.contourBefore[1], o.contourAfter[1]);
    }
}

TEST(EyeBrightProcess, SyntheticFaceAtHalfScale) {
    // 240 x 300: s = 2, so band 0 is left alone.
    const SyntheticFace face = LoadSyntheticFace();
    const Yuv444 picture = SyntheticPicture();
    std::vector<LmvPoint> points(face.points.begin(), face.points.end());
    // Boxes far wider than the eyes: the check is that nothing outside them
    // and no chroma changes, and that the eyes get brighter.
    const LmvRect boxes[2] = {{face.rect.left, face.rect.top, (face.rect.left + face.rect.right) / 2, face.rect.bottom},
                              {(face.rect.left + face.rect.right) / 2, face.rect.top, face.rect.right, face.rect.bottom}};
    // The boxes share the face's middle x as an edge, and that column belongs to the second box
    // alone.
    LogCapture log;
    const Outcome o = Brighten(picture, LMV_FMT_NV12, face.rect, points, boxes, 50);
    ExpectBrightened(o, log);
}

}  // namespace
}  // namespace ternavo_test
