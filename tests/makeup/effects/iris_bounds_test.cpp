// What all three iris effects share: degenerate masks, masks reaching past
// the image, and failing allocations.
#include <gtest/gtest.h>

#include <functional>

#include "makeup/effects/iris_effects.h"
#include "tests/makeup/effects/iris_scene.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/pool_inspector.h"

using iris_test::Scene;
using iris_test::Texture;
using ternavo_test::TestPool;

namespace {

// One template per kind of effect: gray for iris colour, colour for both lens entries and shape
// for the catch light.
struct Templates {
    Texture gray{PMR_FMT_PLANES1, 32, 32, 36, 0};
    Texture colour{PMR_FMT_COLOR24, 32, 32, 100, 200};
    Texture shape{PMR_FMT_PLANES1, 9, 9, 12, 255};
};

using Effect = std::function<int32_t(MemPool *, Scene &, Templates &)>;
// Hides the different parameter lists behind one call, so each test can loop over the effects. The
// lens is listed twice, once for each value of its last argument.
struct NamedEffect {
    const char *name;
    Effect run;
};
const NamedEffect kEffects[] = {
    {"iris colour",
     [](MemPool *p, Scene &s, Templates &t) {
         return PmrIrisColor_Apply(p, &s.img, s.masks, &s.t, &t.gray.model, 0xFF0000, 100);
     }},
    {"lens", [](MemPool *p, Scene &s, Templates &t) { return PmrLens_Apply(p, &s.img, s.masks, &s.t, &t.colour.model, 100, 0); }},
    {"lens actual",
     [](MemPool *p, Scene &s, Templates &t) { return PmrLens_Apply(p, &s.img, s.masks, &s.t, &t.colour.model, 100, 1); }},
    {"catch light", [](MemPool *p, Scene &s, Templates &t) { return PmrLight_Apply(p, &s.img, s.masks, &s.t, &t.shape.model, 200); }},
};

TEST(IrisEffectsBounds, DegenerateMasksPaintNothing) {
    // 1 x 1, 0 wide, 0 high; 4 wide is too narrow for a catch-light dot.
    const LmvRect sizes[] = {{0, 0, 1, 1}, {0, 0, 0, 5}, {0, 0, 5, 0}, {0, 0, 4, 4}};
    for (const NamedEffect &e : kEffects)
        for (const LmvRect &r : sizes) {
            // The 4 x 4 mask is a degenerate case for the catch light alone. The other effects may
            // paint in it, so they skip this size.
            if (r.right == 4 && std::string(e.name) != "catch light") continue;
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(r.right) + "x" + std::to_string(r.bottom));
            TestPool pool(1 << 20);
            Scene s = iris_test::TwoEyes(LMV_FMT_I444);
            for (int k = 0; k < 2; ++k) {
                // Each mask value is 255, so it is the size of the box and not an empty mask that
                // keeps the effect from painting. The 64 bytes are more than the largest box
                // needs, and the pointer is taken only after assign, which may move the buffer.
                s.data[k].assign(64, 255);
                const LmvPoint c = s.centres[k];
                s.masks[k] = PmrIrisMask{0, s.data[k].data(), c.x, c.y, c.x + r.right, c.y + r.bottom};
            }
            const ternavo_test::HostImage before = s.host;
            Templates t;
            EXPECT_EQ(e.run(pool.get(), s, t), 0);
            EXPECT_TRUE(s.host == before);
            EXPECT_TRUE(pool.Whole());
        }
}

// Irises whose masks reach past the left, top and right borders of an
// odd-sized 4:2:0 image.
TEST(IrisEffectsBounds, MasksPastTheBordersStayInTheImage) {
    for (uint32_t fmt : {LMV_FMT_I420, LMV_FMT_YUYV, LMV_FMT_NV12, LMV_FMT_I444})
        for (const NamedEffect &e : kEffects) {
            SCOPED_TRACE(std::string(ternavo_test::FormatName(fmt)) + " " + e.name);
            TestPool pool(1 << 20);
            // Both sides are odd, so in 4:2:0 the chroma planes round up to 51 x 31 and their last
            // column and row cover a single luma column or row. The centres lie 12 columns from
            // the left border and 10 from the right one.
            Scene s = iris_test::MakeScene(fmt, 101, 61, {LmvPoint{12, 20}, LmvPoint{90, 20}}, 30, 200, 50);
            const ternavo_test::Yuv444 before = s.Picture();
            Templates t;
            EXPECT_EQ(e.run(pool.get(), s, t), 0);
            // A write beyond the end of a row would land in the padding, where the comparison of
            // the unpacked pictures cannot see it.
            EXPECT_TRUE(ternavo_test::PaddingIntact(s.host));
            EXPECT_EQ(iris_test::ChangedOutside(before, s.Picture(), s, 2), 0);
            EXPECT_TRUE(pool.Whole());
        }
}

TEST(IrisEffectsBounds, FailingAllocationsReportNoMemory) {
    for (const NamedEffect &e : kEffects) {
        SCOPED_TRACE(e.name);
        TestPool pool(1 << 20);
        Scene s = iris_test::TwoEyes(LMV_FMT_YUYV);
        Templates t;
        ternavo_test::SweepOptions options;
        options.pool = &pool;
        // Success is allowed too, because a run may finish before it gets to the allocation that
        // is set to fail. The callback is stricter: once that allocation was reached, only the
        // no-memory code will do.
        options.results = {0, LMV_ERR_NO_MEMORY};
        const int64_t last = ternavo_test::SweepAllocationFailures(
            options, [&] { return e.run(pool.get(), s, t); },
            [](const ternavo_test::SweepRun &run) {
                if (run.Reached()) {
                    EXPECT_EQ(run.result, LMV_ERR_NO_MEMORY) << run.k;
                }
            });
        // A sweep that stops at once would have tested no real failure, so it must get further
        // than 1.
        EXPECT_GT(last, 1);
    }
}

}  // namespace
