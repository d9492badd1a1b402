// LMV_Process on the real libraries with the skin mask from the segmentation
// module: one-shot (LMV_FLAG_DLX_MASK) and tracked (with LMV_FLAG_DLX_ENGINE,
// frames fed through LMV_UpdateFaceInfo), skin softening enabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "skin_engine/engine_record.h"
#include "tests/engine/step_checks.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

// The search resumes one character past the start of each hit, so overlapping hits count
// separately: "aa" occurs twice in "aaa".
int Count(const std::string &text, const std::string &needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// One parameter set: the flags choose one-shot or tracked detection, and the format decides how
// both source and destination are packed.
struct Case {
    uint32_t flags;
    uint32_t format;
};

class DlxProcess : public testing::TestWithParam<Case> {};

TEST_P(DlxProcess, SkinMaskStepUsesTheSegmentation) {
    const Case c = GetParam();
    const bool tracked = (c.flags & LMV_FLAG_DLX_ENGINE) != 0;
    // A one-shot run has only the reset image. Tracked, frame 0 is the reset image and frames 1
    // and 2 arrive through LMV_UpdateFaceInfo.
    const int frames = tracked ? 3 : 1;
    const SyntheticFace base = LoadSyntheticFace();
    // The pool has 64 MiB and is declared outside the block below, so it outlives the engine that
    // allocates from it and can be checked once the engine is released.
    TestPool pool(64u << 20);
    {
        LogCapture log;
        LmvEngine *engine = nullptr;
        ASSERT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
        LmvFaces faces{};
        faces.count = 1;
        faces.rect[0] = base.rect;
        faces.roll[0] = base.roll;
        std::vector<LmvPoint> points(base.points.begin(), base.points.end());
        // The group only points into the vector above, so that vector has to stay alive and
        // unresized while the group is in use.
        LmvPointGroup group = {points.data(), 95};
        LmvParam param;
        LmvOutInfo info{};
        // Frame i: the face moved (3i, 2i) pixels; the rect stays as at the reset.
        std::vector<HostImage> sources;
        for (int i = 0; i < frames; ++i) {
            Yuv444 pic(640, 480, FacePalette{}.background);
            // Frame 0 is unshifted and matches the points given at the reset; frame 2 is painted 6
            // pixels right and 4 down.
            PaintFace(pic, MoveFace(base, 1.0, 3 * i, 2 * i));
            sources.push_back(Pack(pic, c.format));
        }
        ASSERT_EQ(LMV_ResetFaceInImage(engine, sources[0].get(), &faces, &group, &param, &info, c.flags), 0);
        ASSERT_EQ(info.faceCount, 1);
        // The face's skin engine asks the segmentation; tracked, through its own handle.
        ASSERT_NE(engine->mrv[0], nullptr);
        EXPECT_NE(engine->mrv[0]->config & MRV_CFG_DLX_MASK, 0u);
        EXPECT_EQ(engine->mrv[0]->dlx != nullptr, tracked);
        // The engine's split key points, kept to shift for the later frames.
        std::vector<std::vector<LmvPoint>> split(8);
        for (int g = 0; g < 8; ++g) {
            const LmvPointGroup &src = info.keyPoints[0].group[g];
            // The points are copied out, so shifting them later does not write into the storage
            // the engine reported.
            split[static_cast<size_t>(g)].assign(src.points, src.points + src.count);
        }
        // Softening is switched on only after the reset, which therefore runs with the default
        // parameters.
        param.skinSoften.state = 1;
        for (int i = 0; i < frames; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            if (i > 0) {
                // Each frame starts again from the unshifted copy, so offsets do not add up: frame
                // 2 moves by (6, 4), not by (3, 2) and then (6, 4).
                std::vector<std::vector<LmvPoint>> moved = split;
                LmvFaceKeyPoints kp{};
                for (int g = 0; g < 8; ++g) {
                    for (LmvPoint &p : moved[static_cast<size_t>(g)]) p = LmvPoint{p.x + 3 * i, p.y + 2 * i};
                    // The record borrows the buffers of the shifted copy, which live until the end
                    // of this block and so through the update call.
                    kp.group[g] = {moved[static_cast<size_t>(g)].data(),
                                   static_cast<int32_t>(moved[static_cast<size_t>(g)].size())};
                }
                LmvFaceUpdate update = {&kp, nullptr, 0, 1};
                ASSERT_EQ(LMV_UpdateFaceInfo(engine, sources[static_cast<size_t>(i)].get(), nullptr, &update, nullptr,
                                             nullptr, nullptr),
                          0);
            }
            HostImage dst = Pack(Yuv444(640, 480), c.format);
            // Clearing here limits the counts below to this frame's LMV_Process; lines from the
            // reset, the update or an earlier frame would otherwise be counted too.
            log.Clear();
            ASSERT_EQ(LMV_Process(engine, sources[static_cast<size_t>(i)].get(), &param, nullptr, dst.get(), nullptr,
                                  nullptr),
                      0);
            const std::string text = log.text();
            EXPECT_EQ(Count(text, "**----Face(0) Skin Mask Detect OK!"), 1) << text;
            EXPECT_EQ(Count(text, "Error: MRV_SkinMaskDetect"), 0) << text;
            EXPECT_EQ(Count(text, " 6----Face(0) SkinSoften OK!"), 1) << text;
            ExpectStepsReported(log.messages(), param, c.format);
            // The mask the step built, read from the face's skin engine:
            // the moved face covered, the blue background clear.
            const MrvPlane &mask = engine->mrv[0]->mask;
            // These stop the test early because the sampling below indexes the mask directly. The
            // size is a quarter of the image each way: 640 / 4 = 160 and 480 / 4 = 120.
            ASSERT_NE(mask.data, nullptr);
            ASSERT_EQ(mask.width, 160);
            ASSERT_EQ(mask.height, 120);
            EXPECT_EQ(mask.rect[2], 160);
            EXPECT_EQ(mask.rect[3], 120);
            const SyntheticFace f = MoveFace(base, 1.0, 3 * i, 2 * i);
            // Maps an image pixel to its mask cell: (100, 240) reads row 60, column 25. Rows are
            // stepped by the pitch, which may exceed the width.
            auto at = [&](int x, int y) { return mask.data[static_cast<size_t>(y / 4) * mask.pitch + x / 4]; };
            int cheeks = 255;
            for (int side = 0; side < 2; ++side) {
                const LmvPoint eye = f.points[side == 0 ? 48 : 60], corner = f.points[side == 0 ? 75 : 81];
                // Walks down the column midway between the two points, keeping 16 pixels clear of
                // each. A step of 4 image pixels is one mask row, and the lowest value met is
                // kept.
                for (int y = eye.y + 16; y <= corner.y - 16; y += 4) cheeks = std::min<int>(cheeks, at((eye.x + corner.x) / 2, y));
            }
            EXPECT_GE(cheeks, 200);
            for (LmvPoint bg : {LmvPoint{20, 20}, LmvPoint{620, 20}, LmvPoint{20, 460}, LmvPoint{620, 460},
                                LmvPoint{100, 240}, LmvPoint{540, 240}})
                EXPECT_EQ(at(bg.x, bg.y), 0) << bg.x << "," << bg.y;
            // Softening changed the face, and nothing stays away from it.
            const LumaChanges ch = CompareLuma(sources[static_cast<size_t>(i)].image, dst.image, faces.rect[0]);
            EXPECT_GT(ch.near, 0);
            EXPECT_EQ(ch.far, 0);
            std::printf("[process %s %s frame %d] cheeks min %d, changed luma near the face %lld, elsewhere %lld\n",
                        tracked ? "tracked" : "one-shot", FormatName(c.format), i, cheeks,
                        static_cast<long long>(ch.near), static_cast<long long>(ch.far));
        }
        // The release comes before the pool check below, so whatever the engine still held would
        // show there.
        LMV_Release(engine);
    }
    EXPECT_TRUE(pool.Whole());
}

INSTANTIATE_TEST_SUITE_P(Cases, DlxProcess,
                         testing::Values(Case{LMV_FLAG_DLX_MASK, LMV_FMT_YUYV}, Case{LMV_FLAG_DLX_MASK, LMV_FMT_NV12},
                                         Case{LMV_FLAG_DLX_MASK | LMV_FLAG_DLX_ENGINE, LMV_FMT_YUYV},
                                         Case{LMV_FLAG_DLX_MASK | LMV_FLAG_DLX_ENGINE, LMV_FMT_NV12}),
                         [](const testing::TestParamInfo<Case> &info) {
                             // Googletest needs unique names made of letters, digits and
                             // underscores; the mode and format together tell the four cases
                             // apart.
                             return std::string((info.param.flags & LMV_FLAG_DLX_ENGINE) != 0 ? "Tracked" : "OneShot") +
                                    "_" + FormatName(info.param.format);
                         });

}  // namespace
}  // namespace ternavo_test
