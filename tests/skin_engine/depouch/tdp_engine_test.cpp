// Under-eye bag removal through the skin engine: a painted scene in every
// host layout, the key-point layouts, entry codes, faces that fail, failures.
#include <gtest/gtest.h>

#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/depouch/tdp.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace ternavo_test;

constexpr Yuv kSkin{150, 108, 159};
constexpr Yuv kBackground{60, 160, 110};
// The band is 35 luma levels darker than the skin but close to it in chroma.
constexpr Yuv kBand{115, 112, 158};

using Face = MrvTestFace;

bool InEllipse(int x, int y, int cx, int cy, int rx, int ry) {
    // The casts keep the division from being done on integers, which would cut every offset below
    // the radius to 0 and turn the ellipse into a box.
    const double ex = (x - cx) / static_cast<double>(rx), ey = (y - cy) / static_cast<double>(ry);
    return ex * ex + ey * ey <= 1;
}

// UE-1: a skin face with a dark band under each eye (none when `flat`).
Yuv444 PaintedBags(bool flat = false, int width = 640, int dx = 0) {
    Yuv444 pic(width, 480, kBackground);
    for (int y = 120; y < 440; ++y)
        for (int x = 180 + dx; x < 460 + dx; ++x) pic.Set(x, y, kSkin);
    if (!flat)
        for (int y = 200; y < 240; ++y)
            for (int x = 230 + dx; x < 410 + dx; ++x)
                if (InEllipse(x, y, 265 + dx, 222, 26, 9) || InEllipse(x, y, 375 + dx, 222, 26, 9)) pic.Set(x, y, kBand);
    return pic;
}

// Corners p39, p45, p51, p57 in the layout of `count` points.
Face BagFace(int count, int dx = 0) {
    // All points start at one neutral position inside the face, and the four eye corners are then
    // placed at the indices of the chosen layout.
    Face f{{180 + dx, 120, 460 + dx, 440}, std::vector<LmvPoint>(count, LmvPoint{320 + dx, 300})};
    const LmvPoint c[4] = {{240 + dx, 200}, {290 + dx, 200}, {350 + dx, 200}, {400 + dx, 200}};
    const int i16[4] = {0, 3, 4, 7}, i24[4] = {0, 6, 12, 18}, i95[4] = {39, 45, 51, 57};
    const int *idx = count == 16 ? i16 : (count == 24 ? i24 : i95);
    // Any other count keeps the neutral points. Without this test, 4 points would use the 95-point
    // indices and write past the end of the vector.
    if (count == 16 || count == 24 || count == 95)
        for (int k = 0; k < 4; ++k) f.points[idx[k]] = c[k];
    return f;
}

struct Engine : MrvTestEngine {
    using MrvTestEngine::MrvTestEngine;
    // Hides the base method of the same name so that tests can pass a HostImage directly.
    void Input(const HostImage &img, std::vector<Face> faces) { MrvTestEngine::Input(img.image, std::move(faces)); }
    int32_t Run(const HostImage &src, HostImage &dst) {
        // The records are views of the host pixels, so passing the same image as source and
        // destination makes the run work in place.
        MrvImage s = MrvIndexView(src.image), d = MrvIndexView(dst.image);
        return TDP_DePouch(e, &s, &d, 0, 0);
    }
};

// The areas that removal may change for the unshifted scene, one per eye. They meet at x = 320,
// and their right and bottom edges are exclusive.
const LmvRect kRects[2] = {{224, 160, 320, 256}, {320, 160, 432, 256}};

bool InRects(int x, int y) {
    for (const LmvRect &r : kRects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Averages either the two painted ellipses or the skin close around them, so the difference of the
// two results measures how visible the bags are.
double MeanLuma(const Yuv444 &pic, bool band) {
    double sum = 0;
    int n = 0;
    for (int y = 200; y < 240; ++y)
        for (int x = 230; x < 410; ++x) {
            const bool in = InEllipse(x, y, 265, 222, 26, 9) || InEllipse(x, y, 375, 222, 26, 9);
            // The reference skin stays within 40 columns of a band's centre and starts at row 205,
            // just below the eye line. Distant skin would not show whether the band blends into
            // its surroundings.
            const bool skin = !in && y >= 205 && y < 240 && (std::abs(x - 265) < 40 || std::abs(x - 375) < 40);
            if (band ? in : skin) sum += pic.At(x, y).y, ++n;
        }
    return sum / n;
}

TEST(Depouch, PaintedBagsLightenInsideTheRectanglesInEveryLayout) {
    const Yuv444 pic = PaintedBags();
    for (const uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        Engine e;
        const HostImage src = Pack(pic, format, 3);
        // The destination starts as a different picture, so the comparison outside the rectangles
        // also proves that the source was copied over.
        HostImage dst = Pack(Yuv444(640, 480), format, 3);
        e.Input(src, {BagFace(95)});
        ASSERT_EQ(e.Run(src, dst), 0);
        // Both pictures are unpacked from the same packed format, so the loss from reduced chroma
        // is equal in both and does not count as a change.
        const Yuv444 before = Unpack(src.image), after = Unpack(dst.image);
        int64_t outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const Yuv a = before.At(x, y), b = after.At(x, y);
                if (!InRects(x, y) && (a.y != b.y || a.u != b.u || a.v != b.v)) ++outside;
            }
        EXPECT_EQ(outside, 0);
        const double bandBefore = MeanLuma(before, true), bandAfter = MeanLuma(after, true);
        const double gapBefore = MeanLuma(before, false) - bandBefore, gapAfter = MeanLuma(after, false) - bandAfter;
        // The band has to rise by at least 5 levels. The next check asks that its contrast to the
        // skin drops to 70 percent or less, so brightening everything alike would not pass.
        EXPECT_GE(bandAfter - bandBefore, 5.0) << bandBefore << " -> " << bandAfter;
        EXPECT_LE(gapAfter, 0.7 * gapBefore) << gapBefore << " -> " << gapAfter;
        EXPECT_TRUE(PaddingIntact(dst));
        if (format == LMV_FMT_YUYV)
            std::printf("UE-1 YUYV: band %.1f -> %.1f, skin - band %.1f -> %.1f\n", bandBefore, bandAfter, gapBefore,
                        gapAfter);

        // The same corners as 16 and 24 points give the same bytes.
        for (const int count : {16, 24}) {
            // A new engine for each layout keeps any state of the previous run out of the
            // comparison.
            Engine other;
            HostImage dst2 = Pack(Yuv444(640, 480), format, 3);
            other.Input(src, {BagFace(count)});
            ASSERT_EQ(other.Run(src, dst2), 0);
            EXPECT_TRUE(dst2 == dst) << count;
        }
    }
}

TEST(Depouch, AFlatFaceOnlyBrightens) {
    const Yuv444 pic = PaintedBags(true);
    for (const uint32_t format : {LMV_FMT_NV12, LMV_FMT_YUYV, LMV_FMT_I444}) {
        SCOPED_TRACE(FormatName(format));
        Engine e;
        HostImage img = Pack(pic, format);
        // The run below works in place, so the input has to be copied beforehand.
        const HostImage before = img;
        e.Input(img, {BagFace(95)});
        ASSERT_EQ(e.Run(img, img), 0);
        const Yuv444 a = Unpack(before.image), b = Unpack(img.image);
        int rose = 0, fell = 0, chroma = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                rose += b.At(x, y).y > a.At(x, y).y;
                fell += b.At(x, y).y < a.At(x, y).y;
                chroma += b.At(x, y).u != a.At(x, y).u || b.At(x, y).v != a.At(x, y).v;
            }
        // Even without a band the tone step lifts the luma under the eyes. It must not darken any
        // sample, and flat chroma has to stay exactly as it was.
        EXPECT_GT(rose, 100);
        EXPECT_EQ(fell, 0);
        EXPECT_EQ(chroma, 0);
    }
}

TEST(Depouch, EntryAndFaceCases) {
    const Yuv444 pic = PaintedBags();
    Face edge = BagFace(95);
    // The corner at x = 400 equals the right edge and all corners at y = 200 equal the bottom
    // edge. The corner test therefore includes both edges, unlike the half-open pixel rectangles.
    edge.rect = {180, 120, 400, 200};  // corners on the right and bottom edges: inside
    Face outside = BagFace(95);
    // With the right edge at 399 a single corner, at x = 400, is outside. The face is then passed
    // over without an error code, unlike a wrong point count.
    outside.rect = {180, 120, 399, 440};  // one corner past the right edge: skipped
    struct Case {
        const char *what;
        std::vector<Face> faces;
        int32_t level, result;
        bool changes;
    };
    const Case cases[] = {
        {"level 0", {BagFace(95)}, 0, 0, false},
        {"level -5", {BagFace(95)}, -5, 0, false},
        {"no faces", {}, 100, 0, false},
        {"4 points", {BagFace(4)}, 100, LMV_ERR_KEYPOINT_COUNT, false},
        {"corners on the edges", {edge}, 100, 0, true},
        {"corner outside", {outside}, 100, 0, false},
        {"level 1000 acts as 100", {BagFace(95)}, 1000, 0, true},
    };
    for (const Case &c : cases) {
        Engine e;
        const HostImage src = Pack(pic, LMV_FMT_NV12, 2);
        HostImage dst = Pack(Yuv444(640, 480), LMV_FMT_NV12, 2);
        e.Input(src, c.faces);
        e.e->dePouchLevel = c.level;
        FailAllocationAt(0);
        EXPECT_EQ(e.Run(src, dst), c.result) << c.what;
        if (c.faces.empty()) {
            // Without faces the call must finish before it allocates anything.
            EXPECT_EQ(AllocationCount(), 0) << c.what;
        }
        // The destination began as another picture, so equality means the source was copied, which
        // is also required when the point count is refused.
        EXPECT_EQ(!(dst == src), c.changes) << c.what;
        // The level is limited for the calculation alone: 1000 acts as 100, but the engine record
        // must still say 1000.
        EXPECT_EQ(e.e->dePouchLevel, c.level) << c.what;
    }
    // Two records over the same pixels, and the codes before any work.
    Engine e;
    HostImage img = Pack(pic, LMV_FMT_I420), small = Pack(PaintedBags(false, 320), LMV_FMT_I420),
              other = Pack(pic, LMV_FMT_NV12);
    e.Input(img, {BagFace(95)});
    // b copies the record a, so two distinct records share the same planes and the engine has to
    // cope with working in place without equal record pointers.
    MrvImage a = MrvIndexView(img.image), b = a, s = MrvIndexView(small.image), o = MrvIndexView(other.image);
    const HostImage before = img;
    EXPECT_EQ(TDP_DePouch(e.e, &a, &b, 0, 0), 0);
    EXPECT_FALSE(img == before);
    EXPECT_EQ(TDP_DePouch(nullptr, &a, &a, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TDP_DePouch(e.e, &a, nullptr, 0, 0), LMV_ERR_INVALID_PARAM);
    // The small picture is 320 wide against 640 and has the same format, so the size alone causes
    // the mismatch. The next call has equal sizes and different formats.
    EXPECT_EQ(TDP_DePouch(e.e, &a, &s, 0, 0), LMV_ERR_IMAGE_MISMATCH);
    EXPECT_EQ(TDP_DePouch(e.e, &a, &o, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    // Source and destination agree here, so the refusal comes from the gray format itself and not
    // from a difference between the two.
    MrvImage gray = a;
    gray.format = MRV_IDX_GRAY;
    EXPECT_EQ(TDP_DePouch(e.e, &gray, &gray, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
}

TEST(Depouch, AFaceWithoutUsablePointsStopsNoOther) {
    // Two faces side by side; the first has 4 points.
    const Yuv444 left = PaintedBags(false, 1040), right = PaintedBags(false, 1040, 400);
    Yuv444 pic = left;
    for (int y = 0; y < 480; ++y)
        for (int x = 560; x < 1040; ++x) pic.Set(x, y, right.At(x, y));
    Engine e(MRV_CFG_ALL_FACES);
    HostImage img = Pack(pic, LMV_FMT_YUYV);
    const HostImage before = img;
    e.Input(img, {BagFace(4), BagFace(95, 400)});
    // The error of the first face is still returned after the second one has been processed, so a
    // failing result does not mean that the picture is unchanged.
    EXPECT_EQ(e.Run(img, img), LMV_ERR_KEYPOINT_COUNT);
    const Yuv444 a = Unpack(before.image), b = Unpack(img.image);
    int leftChanged = 0, rightChanged = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 1040; ++x) (x < 520 ? leftChanged : rightChanged) += a.At(x, y).y != b.At(x, y).y;
    EXPECT_EQ(leftChanged, 0);
    EXPECT_GT(rightChanged, 100);
}

TEST(Depouch, EveryAllocationFailureIsReported) {
    const Yuv444 pic = PaintedBags(false, 1040);
    // Makes allocation k fail for k = 1, 2 and so on, until a run needs fewer than k. With m
    // allocations per run, the loop ends at k = m + 1.
    for (int64_t k = 1;; ++k) {
        Engine e(MRV_CFG_ALL_FACES);
        // Engine and picture are set up before the failure is armed, so that their own allocations
        // are not the ones that fail. Two faces are used so that failures during the second one
        // are covered as well.
        HostImage img = Pack(pic, LMV_FMT_I422);
        e.Input(img, {BagFace(95), BagFace(95, 400)});
        int32_t r;
        int64_t made;
        {
            FailureScope fail(k);
            r = e.Run(img, img);
            // The count has to be read before the scope ends, while it still belongs to this run.
            made = AllocationCount();
        }
        // Allocation k was never reached, so nothing failed and the run has to succeed. Any
        // earlier k must report the lack of memory.
        if (made < k) {
            EXPECT_EQ(r, 0);
            break;
        }
        EXPECT_EQ(r, LMV_ERR_NO_MEMORY) << k;
    }
}

}  // namespace
