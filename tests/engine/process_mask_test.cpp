// LMV_Process's skin-mask step end to end on the real libraries: the
// synthetic face (95 and 16 points) and the portrait, packed and planar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "skin_engine/engine_record.h"
#include "tests/engine/step_checks.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

// Runs LMV_Process on single-face pictures and checks the skin mask that its mask step leaves in
// the engine. Cases() builds the pictures and key points; the test registers the face with
// LMV_ResetFaceInImage, processes the picture, then measures the mask of engine->mrv[0] with the
// two share functions. The mask is reached through the engine, so it has to be measured before
// LMV_Release, and the pool is inspected after the release.
struct MaskCase {
    std::string title;
    Yuv444 picture;
    LmvRect rect;
    int roll;
    std::vector<LmvPoint> points;  // 95 or 16
};

std::vector<MaskCase> Cases() {
    std::vector<MaskCase> cases;
    const SyntheticFace face = LoadSyntheticFace();
    const Yuv444 synthetic = SyntheticPicture();
    cases.push_back({"synthetic 95", synthetic, face.rect, face.roll, {face.points.begin(), face.points.end()}});
    cases.push_back({"synthetic 16", synthetic, face.rect, face.roll, {face.points16.begin(), face.points16.end()}});
    const std::vector<FixtureFace> portrait = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    // An empty list leaves the portrait out instead of indexing portrait[0]; the test's check for
    // three cases then stops the run.
    if (!portrait.empty())
        cases.push_back({"portrait 95", ReadPpm(TestDataPath("portrait.ppm")), portrait[0].rect, portrait[0].roll,
                         portrait[0].points});
    return cases;
}

// Share of the mask samples over the middle half of the face rect that are skin.
double SkinInFaceMiddle(const MrvEngine &mrv, const LmvRect &rect) {
    const MrvPlane &m = mrv.mask;
    // One mask sample stands for s by s picture pixels, so picture coordinates are divided by s to
    // index the mask.
    const int s = mrv.maskScale;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    int64_t samples = 0, skin = 0;
    // A quarter of the rect is cut from each side before scaling. With top 40, bottom 200 and s 2,
    // h / 4 is 40 and rows 40 to 79 are read. The m.height and m.width limits end the loops where
    // the rect reaches past the mask.
    for (int y = (rect.top + h / 4) / s; y < (rect.bottom - h / 4) / s && y < m.height; ++y)
        for (int x = (rect.left + w / 4) / s; x < (rect.right - w / 4) / s && x < m.width; ++x) {
            ++samples;
            skin += m.data[static_cast<size_t>(y) * m.pitch + x] >= 64;
        }
    return samples > 0 ? double(skin) / double(samples) : 0.0;
}

// Share of the mask samples wholly outside the face rect that are skin.
double SkinOutsideFace(const MrvEngine &mrv, const LmvRect &rect) {
    const MrvPlane &m = mrv.mask;
    const int s = mrv.maskScale;
    int64_t samples = 0, skin = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            // Sample x covers picture columns x * s up to (x + 1) * s, and a sample that overlaps
            // the rect at all is skipped. With s 4 and rect.left 10, column 1 (4 to 7) counts as
            // outside, while column 2 (8 to 11) straddles the edge and is left out.
            if ((x + 1) * s > rect.left && x * s < rect.right && (y + 1) * s > rect.top && y * s < rect.bottom)
                continue;
            ++samples;
            skin += m.data[static_cast<size_t>(y) * m.pitch + x] >= 64;
        }
    return samples > 0 ? double(skin) / double(samples) : 0.0;
}

TEST(ProcessSkinMask, DetectsOnTheSyntheticFaceAndThePortrait) {
    const std::vector<MaskCase> cases = Cases();
    ASSERT_EQ(cases.size(), 3u);
    for (const MaskCase &c : cases) {
        ASSERT_GT(c.picture.width, 0) << c.title;
        for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_NV12}) {
            SCOPED_TRACE(c.title + (format == LMV_FMT_YUYV ? " YUYV" : " NV12"));
            TestPool pool(8u << 20);
            {
                const HostImage src = Pack(c.picture, format);
                HostImage dst = Pack(Yuv444(c.picture.width, c.picture.height), format);
                LmvFaces faces{};
                faces.count = 1;
                faces.rect[0] = c.rect;
                faces.roll[0] = c.roll;
                // The group holds a bare pointer into this copy, so the copy has to outlive the
                // calls that use the group.
                std::vector<LmvPoint> points = c.points;
                const LmvPointGroup group = {points.data(), static_cast<int32_t>(points.size())};
                LmvEngine *engine = nullptr;
                ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
                LmvParam param;
                LmvOutInfo info{};
                ASSERT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &param, &info, 0), 0);
                ASSERT_EQ(info.faceCount, 1);
                // Capture starts after the reset, so the messages checked below come from
                // LMV_Process and not from the set-up.
                LogCapture log;
                EXPECT_EQ(LMV_Process(engine, src.get(), nullptr, nullptr, dst.get(), nullptr, nullptr), 0);
                EXPECT_TRUE(log.Contains("**----Face(0) Skin Mask Detect OK!"));
                EXPECT_FALSE(log.Contains("Error: MRV_SkinMaskDetect"));
                ExpectStepsReported(log.messages(), engine->param, format);
                // The mask the step left with the face's skin engine covers the face.
                ASSERT_NE(engine->mrv[0], nullptr);
                ASSERT_NE(engine->mrv[0]->mask.data, nullptr);
                const double inside = SkinInFaceMiddle(*engine->mrv[0], c.rect);
                const double outside = SkinOutsideFace(*engine->mrv[0], c.rect);
                std::printf("[process mask %s %s] skin over the middle of the face %.3f, outside its rect %.4f\n",
                            c.title.c_str(), format == LMV_FMT_YUYV ? "YUYV" : "NV12", inside, outside);
                // The two bounds work as a pair: a mask that is skin everywhere passes the first
                // and fails the second, and an empty mask does the reverse.
                EXPECT_GE(inside, 0.5);
                EXPECT_LE(outside, 0.1);
                LMV_Release(engine);
            }
            EXPECT_TRUE(pool.Whole());
        }
    }
}

}  // namespace
}  // namespace ternavo_test
