// The lipstick and the blush through LMV_Process on the bundled portrait
// with a generated template stream: result, done line, no error line, and
// where the image changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_warp.h"
#include "tests/engine/step_checks.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/makeup_templates.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

constexpr uint32_t kPoolBytes = 64u << 20;

// An unknown number falls back to the first row, so callers have to pass a number that is in the
// table, here 17 or 18.
const LmvPipelineStep &Step(int32_t number) {
    for (const LmvPipelineStep &s : kLmvPipelineTable)
        if (s.number == number) return s;
    return kLmvPipelineTable[0];
}

struct Portrait {
    Yuv444 picture;
    FixtureFace face;
};

// The files are read once and the result is shared by later runs. A key-point file with no faces
// yields a default FixtureFace.
const Portrait &LoadPortrait() {
    static const Portrait p = [] {
        const auto faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
        return Portrait{ReadPpm(TestDataPath("portrait.ppm")), faces.empty() ? FixtureFace{} : faces[0]};
    }();
    return p;
}

// With lipTemplates false the lip shape and gloss records are left out, so the lipstick can be
// tested on a stream that lacks them.
std::vector<uint8_t> Stream(bool lipTemplates) {
    ModelStream s;
    s.Add(EyeAreaRecord());
    if (lipTemplates) s.Add(LipShapeTemplate().Record()).Add(LipGlossTemplate().Record());
    s.Add(BlushTemplate().Record());
    return s.bytes();
}

// One engine, reset on the portrait with `flags`, one step enabled on face 0.
struct PortraitRun {
    TestPool pool{kPoolBytes};
    LmvEngine *engine = nullptr;
    // The create call gets a pointer into this vector, so it is kept as a member that outlives the
    // engine's release.
    std::vector<uint8_t> stream;
    HostImage src, dst;
    LmvParam param{};
    std::string log;
    // The checks are EXPECT because a fatal ASSERT returns from the function, which a constructor
    // doesn't allow. LMV_ResetFaceInImage also receives param, which a test may adjust before
    // Process.
    PortraitRun(uint32_t format, uint32_t flags, bool lipTemplates) : stream(Stream(lipTemplates)) {
        const Portrait &p = LoadPortrait();
        LmvCreateParam create{};
        create.modelData = stream.data();
        create.modelSize = static_cast<int32_t>(stream.size());
        EXPECT_EQ(LMV_Create(pool.get(), &create, &engine), 0);
        src = Pack(p.picture, format);
        dst = Pack(Yuv444(p.picture.width, p.picture.height), format);
        LmvFaces faces{};
        faces.count = 1;
        faces.rect[0] = p.face.rect;
        faces.roll[0] = p.face.roll;
        std::vector<LmvPoint> points = p.face.points;
        LmvPointGroup group{points.data(), 95};
        LmvOutInfo info{};
        EXPECT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &param, &info, flags), 0);
    }
    // The release comes first, since the pool check would otherwise run while the engine still
    // exists.
    ~PortraitRun() {
        LMV_Release(engine);
        EXPECT_TRUE(pool.Whole());
    }
    // The capture starts here, so lines logged by create and reset aren't part of log.
    int32_t Process(int32_t step) {
        EnableOnlyStep(param, Step(step));
        LogCapture capture;
        const int32_t rc = LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr);
        for (const std::string &m : capture.messages()) log += m;
        return rc;
    }
};

// An error line of a makeup call; the pass set-up's iris circles are not
// this test's concern.
bool MakeupError(const std::string &log) {
    // The search resumes one character past each hit, so an allowed iris-circle line doesn't hide
    // a later error. The 29 below is the length of the text it is compared with.
    for (size_t at = log.find("Error: PMR_"); at != std::string::npos; at = log.find("Error: PMR_", at + 1))
        if (log.compare(at, 29, "Error: PMR_SetInputIrisCircle") != 0) return true;
    return false;
}

bool Inside(const LmvRect &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Two formats, three flag values, two gloss levels and the template switch give 24 runs, each with
// an engine of its own so that no cached lip mask carries over.
TEST(ProcessLips, LipstickChangesOnlyTheLipsTowardTheColour) {
    // The request's 0x00C000 is the same green, as 0xC0 is 192, and it reads the same with red and
    // blue swapped.
    const Yuv green = YuvFromRgb(0, 192, 0);
    for (uint32_t format : {LMV_FMT_I444, LMV_FMT_YUYV})
        for (uint32_t flags : {0u, static_cast<uint32_t>(LMV_FLAG_ADAPTIVE_LIP), static_cast<uint32_t>(LMV_FLAG_LIP7)})
            for (int gloss : {0, 50})
                for (bool lipTemplates : {true, false}) {
                    SCOPED_TRACE(testing::Message() << FormatName(format) << " flags " << flags << " gloss " << gloss
                                                    << (lipTemplates ? "" : " no lip templates"));
                    PortraitRun run(format, flags, lipTemplates);
                    run.param.lipstick.level = 80;
                    run.param.lipstick.colour = 0x00C000;
                    run.param.lipstick.glossLevel = gloss;
                    ASSERT_EQ(run.Process(18), 0);
                    EXPECT_NE(run.log.find("18----Face(0) Lipstick OK!"), std::string::npos) << run.log;
                    EXPECT_FALSE(MakeupError(run.log)) << run.log;
                    // The cached mask, clipped by the lipstick to the image.
                    const LmvMask m = run.engine->pmr[0]->lipMask;
                    ASSERT_NE(m.data, nullptr);
                    LmvRect r{m.left, m.top, m.right, m.bottom};
                    // YUYV shares one chroma pair between two pixels, so painting an edge pixel
                    // also changes its neighbour. The allowed area is widened to even columns:
                    // left 101 becomes 100 and right 205 becomes 206.
                    if (format == LMV_FMT_YUYV) r.left &= ~1, r.right = (r.right + 1) & ~1;
                    const Yuv444 a = Unpack(*run.src.get()), b = Unpack(*run.dst.get());
                    double startCb = 0, startCr = 0, cb = 0, cr = 0;
                    int64_t n = 0;
                    for (int y = 0; y < a.height; ++y)
                        for (int x = 0; x < a.width; ++x) {
                            const Yuv p = a.At(x, y), q = b.At(x, y);
                            if (!Inside(r, x, y)) {
                                ASSERT_TRUE(p.y == q.y && p.u == q.u && p.v == q.v) << x << "," << y;
                            } else if (Inside(LmvRect{m.left, m.top, m.right, m.bottom}, x, y) &&
                                       m.data[(y - m.top) * m.pitch + (x - m.left)] >= 128) {
                                // Pixels with a mask value of at least 128 count. The unwidened
                                // rectangle is tested first so that the mask isn't read outside
                                // its bounds.
                                startCb += p.u, startCr += p.v, cb += q.u, cr += q.v, ++n;
                            }
                        }
                    // The sums below are divided by n, so an empty selection has to stop the test
                    // here.
                    ASSERT_GT(n, 0);
                    EXPECT_LT(std::fabs(cb / n - green.u), std::fabs(startCb / n - green.u));
                    EXPECT_LT(std::fabs(cr / n - green.v), std::fabs(startCr / n - green.v));
                }
}

TEST(ProcessBlush, DefaultsDarkenBothPlacedCheeksOnly) {
    const PlanesTemplate t = BlushTemplate();
    const FixtureFace &face = LoadPortrait().face;
    PmrPlane plane{const_cast<uint8_t *>(t.planes[0].data()), t.width, t.width, t.height};
    const LmvRect box = PmrImg_PlaneBoundsNot(&plane, 0);
    // Rectangle edges mirror as width - x because right is exclusive, while points mirror as width
    // - 1 - x. With width 100, a box from 10 to 30 becomes 70 to 90, and the point 10 becomes 89.
    const LmvRect mirroredBox{t.width - box.right, box.top, t.width - box.left, box.bottom};
    LmvPoint left[3] = {t.anchors[0], t.anchors[1], t.anchors[2]}, right[3];
    for (int i = 0; i < 3; ++i) right[i] = LmvPoint{t.width - 1 - left[i].x, left[i].y};
    const LmvPoint cheekL[3] = {face.points[3], face.points[39], face.points[75]};
    const LmvPoint cheekR[3] = {face.points[15], face.points[57], face.points[81]};
    for (uint32_t format : {LMV_FMT_I444, LMV_FMT_YUYV}) {
        SCOPED_TRACE(FormatName(format));
        PortraitRun run(format, 0, true);
        ASSERT_EQ(run.Process(17), 0);
        EXPECT_NE(run.log.find("17----Face(0) Blush OK!"), std::string::npos) << run.log;
        EXPECT_FALSE(MakeupError(run.log)) << run.log;
        const Yuv444 a = Unpack(*run.src.get()), b = Unpack(*run.dst.get());
        // Each box is carried onto the face by the map that takes its three anchors to three cheek
        // points, which gives the area the blush may touch.
        LmvRect placed[2];
        PmrWarp_AffineRectBounds(&placed[0], &box, left, cheekL);
        PmrWarp_AffineRectBounds(&placed[1], &mirroredBox, right, cheekR);
        int64_t sum[2] = {0, 0}, changed[2] = {0, 0};
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const int side = Inside(placed[0], x, y) ? 0 : Inside(placed[1], x, y) ? 1 : -1;
                const Yuv p = a.At(x, y), q = b.At(x, y);
                if (side < 0) {
                    ASSERT_TRUE(p.y == q.y && p.u == q.u && p.v == q.v) << x << "," << y;
                } else {
                    // A negative luma sum means darker overall. The two sides are summed apart, so
                    // one drawn cheek can't make up for a missing one.
                    sum[side] += q.y - p.y;
                    changed[side] += q.y != p.y;
                }
            }
        for (int s = 0; s < 2; ++s) {
            EXPECT_GT(changed[s], 0) << s;
            EXPECT_LT(sum[s], 0) << s;
        }
    }
}

}  // namespace
}  // namespace ternavo_test
