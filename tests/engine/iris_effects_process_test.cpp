// The iris colour, contact lens and catch light through LMV_Process on the
// bundled portrait, each on its own, with the eye-area and iris templates in
// the creation stream: each step reports done without an error line, and
// changes the image only round the two detected irises, in its direction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/engine.h"
#include "tests/engine/step_checks.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/makeup_templates.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

// One effect under test: its number in the pipeline table, the log text that proves it ran, the
// settings it needs and the check of what it did to the pixels.
struct IrisCase {
    int32_t step;
    const char *done;
    std::function<void(LmvParam &)> tune;
    // Checks the direction inside one iris circle.
    std::function<void(const Yuv444 &before, const Yuv444 &after, LmvPoint c, int r)> direction;
};

struct Means {
    double y = 0, u = 0;
    int maxY = 0;
};
// Averages over the disc by scanning its bounding square. With r = 1 the square has 9 pixels and
// the disc keeps 5, as the corners are at squared distance 2. Pixels off the picture are skipped,
// and if none is left the means stay 0 instead of dividing by zero.
Means Inside(const Yuv444 &pic, LmvPoint c, int r) {
    Means m;
    int n = 0;
    for (int y = c.y - r; y <= c.y + r; ++y)
        for (int x = c.x - r; x <= c.x + r; ++x) {
            if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) > r * r || !pic.Inside(x, y)) continue;
            const Yuv p = pic.At(x, y);
            m.y += p.y;
            m.u += p.u;
            m.maxY = std::max<int>(m.maxY, p.y);
            ++n;
        }
    if (n) {
        m.y /= n;
        m.u /= n;
    }
    return m;
}

const IrisCase kCases[] = {
    {11, "11----Face(0) IrisColor OK!",
     [](LmvParam &p) {
         p.eyeColor.level = 80;
         // Blue raises U, so the mean U of the disc has to grow by more than 2 levels, which a
         // mere rounding difference would not reach.
         p.eyeColor.colour = 0xFF0000;  // blue
     },
     [](const Yuv444 &b, const Yuv444 &a, LmvPoint c, int r) { EXPECT_GT(Inside(a, c, r).u, Inside(b, c, r).u + 2); }},
    {12, "12----Face(0) ContactLen OK!", [](LmvParam &p) { p.contactLen.level = 100; },
     [](const Yuv444 &b, const Yuv444 &a, LmvPoint c, int r) {
         // Only the inner third of the radius is measured, 4 pixels for a radius of 12. With a
         // radius below 3 the division gives 0 and just the centre pixel counts.
         EXPECT_LT(Inside(a, c, r / 3).y, Inside(b, c, r / 3).y);  // the pupil area darkens
     }},
    {13, "13----Face(0) CatchLight OK!", [](LmvParam &p) { p.catchLight.level = 100; },
     [](const Yuv444 &b, const Yuv444 &a, LmvPoint c, int r) {
         // The brightest pixel is compared because a small highlight hardly moves the mean. This
         // needs an iris whose brightest luma is below 255 beforehand.
         EXPECT_GT(Inside(a, c, r).maxY, Inside(b, c, r).maxY);
     }},
};

TEST(IrisEffectsProcess, PortraitChangesOnlyRoundTheIrises) {
    const auto faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    ASSERT_FALSE(faces.empty());
    const Yuv444 picture = ReadPpm(TestDataPath("portrait.ppm"));
    const std::vector<uint8_t> stream = IrisTemplateStream().bytes();
    // One pool serves the nine engines, three formats by three cases, one after another. Each is
    // released before the next is created, and the check at the end covers them all.
    TestPool pool(64u << 20);
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_I420, LMV_FMT_I444}) {
        for (const IrisCase &c : kCases) {
            SCOPED_TRACE(testing::Message() << FormatName(format) << " step " << c.step);
            LmvCreateParam create{};
            create.modelData = stream.data();
            create.modelSize = static_cast<int32_t>(stream.size());
            LmvEngine *engine = nullptr;
            ASSERT_EQ(LMV_Create(pool.get(), &create, &engine), 0);
            // dst starts from a different picture, so the test for unchanged pixels below also
            // proves that processing fills the whole destination.
            HostImage src = Pack(picture, format), dst = Pack(Yuv444(picture.width, picture.height), format);
            LmvFaces lf{};
            lf.count = 1;
            lf.rect[0] = faces[0].rect;
            lf.roll[0] = faces[0].roll;
            std::vector<LmvPoint> points = faces[0].points;
            LmvPointGroup group = {points.data(), 95};
            LmvOutInfo info{};
            LmvParam param{};
            ASSERT_EQ(LMV_ResetFaceInImage(engine, src.get(), &lf, &group, &param, &info, 0), 0);
            ASSERT_NE(info.iris, nullptr);
            const LmvIris iris = info.iris[0];
            for (const LmvPipelineStep &step : kLmvPipelineTable)
                if (step.number == c.step) EnableOnlyStep(param, step);
            // Tuning follows the enabling of the step, so the level and colour of the case are the
            // ones that processing sees.
            c.tune(param);
            LogCapture log;
            ASSERT_EQ(LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr), 0);
            // The messages are joined first, so the text is found even when it is logged in
            // several pieces.
            std::string text;
            for (const std::string &m : log.messages()) text += m;
            EXPECT_NE(text.find(c.done), std::string::npos);
            ExpectStepsReported(log.messages(), param, format);
            // The packed source is unpacked for the comparison instead of using the picture
            // itself: YUYV and I420 share chroma between pixels, and that loss would otherwise
            // count as a change.
            const Yuv444 before = Unpack(src.image), after = Unpack(dst.image);
            const LmvPoint centres[2] = {{iris.leftX, iris.leftY}, {iris.rightX, iris.rightY}};
            const int radii[2] = {iris.leftR, iris.rightR};
            // The mask square (circle plus its pad, at most 8) turned by the
            // eye line, plus a pixel for shared chroma.
            int outside = 0, inside = 0;
            for (int y = 0; y < after.height; ++y)
                for (int x = 0; x < after.width; ++x) {
                    const Yuv p = before.At(x, y), q = after.At(x, y);
                    if (p.y == q.y && p.u == q.u && p.v == q.v) continue;
                    bool near = false;
                    for (int e = 0; e < 2; ++e) {
                        // 1.42 is just above the square root of 2, the ratio of a square's half
                        // diagonal to its half side, so the bound holds at every angle. A radius
                        // of 10 gives 19 * 1.42 = 26.98, rounded up to 27, plus 2 = 29 pixels.
                        const int reach = static_cast<int>(std::ceil((radii[e] + 9) * 1.42)) + 2;
                        near = near || (std::abs(x - centres[e].x) <= reach && std::abs(y - centres[e].y) <= reach);
                    }
                    ++(near ? inside : outside);
                }
            EXPECT_GT(inside, 0);
            EXPECT_EQ(outside, 0);
            // The count of changed pixels is shared by both eyes, so this is what shows that each
            // iris changed, and in the right direction.
            for (int e = 0; e < 2; ++e) c.direction(before, after, centres[e], radii[e]);
            LMV_Release(engine);
        }
    }
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
}  // namespace ternavo_test
