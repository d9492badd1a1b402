// Hostile host input through the public calls on the real libraries: key
// points at the ends of the 32-bit range in every layout, and faces moved
// off the image. Run under the sanitizer builds, an overflow or a stray
// access aborts; here every call must give 0 or a negative code, leave
// pitch padding alone and hand the pool back whole.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/every_feature.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

struct PointSet {
    std::string name;
    std::vector<LmvPoint> points;
};

// Extreme sets of `count` points; `face` gives the plausible points the
// "every third" set starts from.
std::vector<PointSet> ExtremeSets(const std::vector<LmvPoint> &face) {
    const int n = static_cast<int>(face.size());
    std::vector<PointSet> sets = {{"all INT32_MIN", {}}, {"all INT32_MAX", {}}, {"alternating", {}},
                                  {"every third extreme", face}, {"random 32-bit", {}}, {"mixed corners", {}}};
    std::mt19937 random(1234);
    for (int i = 0; i < n; ++i) {
        sets[0].points.push_back({INT32_MIN, INT32_MIN});
        sets[1].points.push_back({INT32_MAX, INT32_MAX});
        sets[2].points.push_back(i % 2 ? LmvPoint{INT32_MIN, INT32_MAX} : LmvPoint{INT32_MAX, INT32_MIN});
        if (i % 3 == 0) sets[3].points[static_cast<size_t>(i)] = i % 2 ? LmvPoint{INT32_MAX, INT32_MIN} : LmvPoint{INT32_MIN, INT32_MAX};
        sets[4].points.push_back({static_cast<int32_t>(random()), static_cast<int32_t>(random())});
        sets[5].points.push_back({i % 4 < 2 ? INT32_MIN : INT32_MAX, i % 2 ? 0 : INT32_MIN});
    }
    return sets;
}

uint32_t LayoutFlag(int count) { return count == 4 ? LMV_KPT_4 : count == 16 ? LMV_KPT_16 : LMV_KPT_95; }

// One reset and one process with every feature enabled; the codes are
// returned for the caller to judge.
struct RunResult {
    int32_t reset, process;
    bool paddingIntact;
};
RunResult ResetAndProcess(LmvEngine *engine, const HostImage &src, const LmvFaces &faces,
                          const std::vector<std::vector<LmvPoint>> &points, uint32_t flags) {
    std::vector<LmvPointGroup> groups;
    for (const auto &p : points) groups.push_back({const_cast<LmvPoint *>(p.data()), static_cast<int32_t>(p.size())});
    LmvParam param{};
    LmvOutInfo info{};
    RunResult r{};
    r.reset = LMV_ResetFaceInImage(engine, src.get(), &faces, groups.data(), &param, &info, flags);
    HostImage dst = src;
    EnableEveryFeature(param);
    r.process = LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr);
    r.paddingIntact = PaddingIntact(dst);
    return r;
}

TEST(HostileKeyPoints, ExtremeCoordinatesInEveryLayoutProcessCleanly) {
    const SyntheticFace base = MoveFace(LoadSyntheticFace(), 0.5, 0, 0);
    Yuv444 picture(320, 240, FacePalette{}.background);
    PaintFace(picture, base);
    const HostImage src = Pack(picture, LMV_FMT_YUYV, 6);
    LmvFaces faces{};
    faces.count = 1;
    faces.rect[0] = base.rect;
    const std::vector<std::vector<LmvPoint>> layouts = {{base.points16.begin(), base.points16.end()},
                                                        {base.points4.begin(), base.points4.end()},
                                                        {base.points.begin(), base.points.end()}};
    for (bool onPool : {true, false}) {
        TestPool pool(32u << 20);
        LmvEngine *engine = nullptr;
        ASSERT_EQ(LMV_Create(onPool ? pool.get() : nullptr, nullptr, &engine), 0);
        for (const auto &layout : layouts) {
            for (const PointSet &set : ExtremeSets(layout)) {
                SCOPED_TRACE(testing::Message() << (onPool ? "pool " : "heap ") << layout.size() << " points, "
                                                << set.name);
                const RunResult r = ResetAndProcess(engine, src, faces, {set.points}, LayoutFlag(static_cast<int>(layout.size())));
                EXPECT_LE(r.reset, 0);
                EXPECT_LE(r.process, 0);
                EXPECT_TRUE(r.paddingIntact);
            }
        }
        EXPECT_EQ(LMV_Release(engine), 0);
        EXPECT_TRUE(pool.Whole());  // untouched on the heap road
    }
}

// A face whose rectangle and points sit wholly off the image, beside one that
// is inside: the reshape steps refuse the first, log it and still reshape the
// second exactly as if it were alone.
TEST(HostileFaces, AFaceOffTheImageIsLoggedAndTheNextOneStillReshaped) {
    const SyntheticFace inside = LoadSyntheticFace();
    const HostImage src = Pack(SyntheticPicture(), LMV_FMT_YUYV, 4);
    auto enableReshape = [](LmvParam &p) {
        for (LmvLevelParam *g : {&p.slenderFace, &p.eyeEnlargment, &p.smileDefine, &p.cheekLift, &p.noseHighlight}) {
            g->state = 0x11;
            g->level = 100;
        }
    };
    auto run = [&](const std::vector<SyntheticFace> &list, LogCapture &log) {
        TestPool pool(32u << 20);
        LmvEngine *engine = nullptr;
        EXPECT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
        LmvFaces faces{};
        faces.count = static_cast<int32_t>(list.size());
        std::vector<LmvPointGroup> groups;
        for (size_t i = 0; i < list.size(); ++i) {
            faces.rect[i] = list[i].rect;
            groups.push_back({const_cast<LmvPoint *>(list[i].points.data()), 95});
        }
        LmvParam param{};
        LmvOutInfo info{};
        EXPECT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, groups.data(), &param, &info, 0), 0);
        enableReshape(param);
        HostImage dst = src;
        log.Clear();
        EXPECT_EQ(LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr), 0);
        EXPECT_EQ(LMV_Release(engine), 0);
        EXPECT_TRUE(pool.Whole());
        return dst;
    };
    LogCapture alone;
    const HostImage expected = run({inside}, alone);
    ASSERT_FALSE(expected == src);  // the face alone is reshaped
    for (const int dy : {-700, 700, -100000, 100000}) {
        SCOPED_TRACE(testing::Message() << "moved " << dy << " rows");
        LogCapture log;
        const HostImage got = run({MoveFace(inside, 1.0, 0, dy), inside}, log);
        EXPECT_TRUE(got == expected);
        for (const char *name : {"eSlenderFace", "eEyeEnlargment", "eSmileDefine", "eCheekLift", "eNoseHighlight"})
            EXPECT_TRUE(log.Contains(std::string("Error: ") + name + "=2!!!")) << name << "\n" << log.text();
    }
}

}  // namespace
}  // namespace ternavo_test
