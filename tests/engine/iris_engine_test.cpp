// Iris detection through the engine interface on the real libraries: the
// portrait's circles in LmvOutInfo.iris after a reset, the update's log
// lines, and detection on the frame an update hands in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/engine.h"
#include "engine/face_setup.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/model_stream.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

constexpr uint32_t kPoolBytes = 64u << 20;

// An engine with the eye-area record loaded, plus the portrait and its face. The pool and the
// stream are members, so they outlive the engine, which the destructor body releases before any
// member goes.
struct PortraitEngine {
    TestPool pool{kPoolBytes};
    ModelStream stream = ModelStream().Add(EyeAreaRecord());
    FixtureFace face;
    Yuv444 picture;
    LmvEngine *engine = nullptr;
    LmvFaces faces{};
    PortraitEngine() {
        const auto all = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
        // A constructor cannot use ASSERT, so a missing key-point file just leaves the face empty.
        // The tests therefore check for 95 points before they call Reset.
        if (!all.empty()) face = all[0];
        picture = ReadPpm(TestDataPath("portrait.ppm"));
        LmvCreateParam create{};
        create.modelData = stream.bytes().data();
        create.modelSize = static_cast<int32_t>(stream.bytes().size());
        EXPECT_EQ(LMV_Create(pool.get(), &create, &engine), 0);
        faces.count = 1;
        faces.rect[0] = face.rect;
        faces.roll[0] = face.roll;
    }
    ~PortraitEngine() {
        LMV_Release(engine);
        EXPECT_TRUE(pool.Whole());
    }
    int32_t Reset(const HostImage &img, LmvOutInfo *info) {
        // The group points into this local copy, which lives only for the duration of the call.
        // The parameters are dropped as well; the caller gets its results through info.
        std::vector<LmvPoint> points = face.points;
        LmvPointGroup group = {points.data(), 95};
        LmvParam param;
        return LMV_ResetFaceInImage(engine, img.get(), &faces, &group, &param, info, 0);
    }
};

// The host's record of 95 points, as an update hands them in.
struct CallerPoints {
    // The eight groups take 2 + 3 + 3 + 4 + 4 + 2 + 4 + 2 = 24 of these entries, laid end to end.
    // Changing the counts must keep their sum within 32.
    LmvPoint buffer[32];
    LmvFaceKeyPoints record{};
    explicit CallerPoints(const std::vector<LmvPoint> &points) {
        LmvKeyPtSet set{};
        std::copy(points.begin(), points.end(), set.pt);
        set.count = 95;
        const int counts[8] = {2, 3, 3, 4, 4, 2, 4, 2};
        LmvPoint *next = buffer;
        for (int g = 0; g < 8; ++g) {
            record.group[g] = {next, counts[g]};
            next += counts[g];
        }
        // The groups have to point at their storage before this call, which fills in the points
        // through them.
        _KeyPtsToCaller(&set, &record);
    }
    // The record points into its own buffer, so a copy would still refer to the buffer of the
    // original.
    CallerPoints(const CallerPoints &) = delete;
};

// Each eye outline is 12 consecutive points, 39 to 50 and 51 to 62, with the corners six apart.
// The circle's centre, taken at the middle of its pixel, must lie inside the outline, and the
// radius between a sixth and a half of the eye width: 5 to 15 for an eye 30 wide.
void ExpectInEyes(const LmvIris &iris, const std::vector<LmvPoint> &p) {
    const int32_t xs[2] = {iris.leftX, iris.rightX}, ys[2] = {iris.leftY, iris.rightY}, rs[2] = {iris.leftR, iris.rightR};
    const int first[2] = {39, 51}, corners[2][2] = {{39, 45}, {51, 57}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(InPolygon(&p[static_cast<size_t>(first[i])], 12, xs[i] + 0.5, ys[i] + 0.5)) << i;
        const LmvPoint a = p[static_cast<size_t>(corners[i][0])], b = p[static_cast<size_t>(corners[i][1])];
        const double w = std::hypot(a.x - b.x, a.y - b.y);
        EXPECT_GE(rs[i], w / 6) << i;
        EXPECT_LE(rs[i], w / 2) << i;
    }
}

TEST(IrisEngine, PortraitCirclesReachTheHost) {
    PortraitEngine t;
    ASSERT_EQ(t.face.points.size(), 95u);
    const HostImage img = Pack(t.picture, LMV_FMT_YUYV);
    LmvOutInfo info{};
    LogCapture log;
    ASSERT_EQ(t.Reset(img, &info), 0);
    ASSERT_NE(info.iris, nullptr);
    ExpectInEyes(info.iris[0], t.face.points);
    EXPECT_FALSE(log.Contains("Error: PMR_IrisDetect=-1504"));
    // The update refers to this record by pointer and is used again for the flat frame, so the
    // record has to live to the end of the test.
    CallerPoints caller(t.face.points);
    LmvFaceUpdate update = {&caller.record, nullptr, 0, 1};
    // Cleared so that only lines of the update can satisfy the check that follows.
    log.Clear();
    ASSERT_EQ(LMV_UpdateFaceInfo(t.engine, img.get(), nullptr, &update, nullptr, nullptr, &info), 0);
    EXPECT_TRUE(log.Contains("----Found Iris ! \n"));
    ExpectInEyes(info.iris[0], t.face.points);

    // A flat frame has no irises to find.
    const HostImage flat = Pack(Yuv444(t.picture.width, t.picture.height, Yuv{128, 128, 128}), LMV_FMT_YUYV);
    // The flat frame goes through a reset too, so that no circle found in the portrait is carried
    // into the update.
    ASSERT_EQ(t.Reset(flat, &info), 0);
    log.Clear();
    ASSERT_EQ(LMV_UpdateFaceInfo(t.engine, flat.get(), nullptr, &update, nullptr, nullptr, &info), 0);
    EXPECT_TRUE(log.Contains("----No Iris Detect! \n"));
}

// The update's frame is the one searched: the reset's buffer is freed, the
// pixels move, the circles follow.
TEST(IrisEngine, UpdateSearchesItsOwnFrame) {
    PortraitEngine t;
    ASSERT_EQ(t.face.points.size(), 95u);
    // Held by pointer so that the frame can be freed before the update. An engine still reading it
    // would then touch freed memory, which a sanitizer build reports.
    auto first = std::make_unique<HostImage>(Pack(t.picture, LMV_FMT_I420));
    LmvOutInfo info{};
    ASSERT_EQ(t.Reset(*first, &info), 0);
    // Copied by value, since the update reports into the same info.
    const LmvIris before = info.iris[0];
    first.reset();
    // Both shifts are even, so the 2 x 2 chroma blocks of I420 move as whole blocks.
    const int dx = 4, dy = 2;
    Yuv444 moved(t.picture.width, t.picture.height);
    for (int y = 0; y < moved.height; ++y)
        for (int x = 0; x < moved.width; ++x)
            moved.Set(x, y, t.picture.At(std::max(x - dx, 0), std::max(y - dy, 0)));
    const HostImage second = Pack(moved, LMV_FMT_I420);
    // The key points stay where they were, so a shift of the circles can come only from the
    // pixels.
    CallerPoints caller(t.face.points);
    LmvFaceUpdate update = {&caller.record, nullptr, 0, 1};
    ASSERT_EQ(LMV_UpdateFaceInfo(t.engine, second.get(), nullptr, &update, nullptr, nullptr, &info), 0);
    const LmvIris &after = info.iris[0];
    // The tolerance is smaller than either shift: circles from the old frame would differ by 0,
    // outside both 4 ± 1 and 2 ± 1.
    EXPECT_NEAR(after.leftX - before.leftX, dx, 1);
    EXPECT_NEAR(after.leftY - before.leftY, dy, 1);
    EXPECT_NEAR(after.rightX - before.rightX, dx, 1);
    EXPECT_NEAR(after.rightY - before.rightY, dy, 1);
}

}  // namespace
}  // namespace ternavo_test
