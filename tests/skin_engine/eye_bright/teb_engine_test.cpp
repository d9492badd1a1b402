// Eye brightening through the skin engine: a painted scene in every host
// layout, the shared synthetic face, small and failing faces, failures.
#include <gtest/gtest.h>

#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/eye_bright/teb.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace ternavo_test;

constexpr Yuv kSkin{150, 108, 159};
constexpr Yuv kBackground{60, 160, 110};
constexpr Yuv kSclera{225, 128, 128};
constexpr Yuv kIris{50, 128, 128};

using Face = MrvTestFace;

// EB-1: a 200 x 200 skin face with two eyes of sclera and iris.
Yuv444 PaintedEyes(int width = 640, int height = 480, int dx = 0) {
    Yuv444 pic(width, height, kBackground);
    for (int y = 140; y < 340; ++y)
        for (int x = 220 + dx; x < 420 + dx; ++x) pic.Set(x, y, kSkin);
    // Each eye is an ellipse with half-axes 18 and 7 around (280 + dx, 210) or (360 + dx, 210),
    // holding an iris disc of radius 6. At (280, 203) the sum is exactly 1, so the tip is still
    // painted. MeanLuma repeats these formulas to find the same pixels, so the two must change
    // together.
    for (const int cx : {280 + dx, 360 + dx})
        for (int y = 203; y <= 217; ++y)
            for (int x = cx - 18; x <= cx + 18; ++x) {
                const double ex = (x - cx) / 18.0, ey = (y - 210) / 7.0;
                if (ex * ex + ey * ey > 1) continue;
                const int r2 = (x - cx) * (x - cx) + (y - 210) * (y - 210);
                pic.Set(x, y, r2 <= 36 ? kIris : kSclera);
            }
    return pic;
}

// Every point starts at the face centre, then eight move to the left, top, right and bottom of the
// two ellipses, such as 262 = 280 - 18 and 203 = 210 - 7. dx must match the one given to
// PaintedEyes.
Face Eb1Face95(int dx = 0) {
    Face f{{220 + dx, 140, 420 + dx, 340}, std::vector<LmvPoint>(95, LmvPoint{320 + dx, 240})};
    const int idx[8] = {39, 42, 45, 48, 51, 54, 57, 60};
    const LmvPoint at[8] = {{262, 210}, {280, 203}, {298, 210}, {280, 217},
                            {342, 210}, {360, 203}, {378, 210}, {360, 217}};
    for (int i = 0; i < 8; ++i) f.points[idx[i]] = {at[i].x + dx, at[i].y};
    return f;
}

// Marks just the left and right ends of each eye and says nothing of their height, yet the layout
// test expects the same output bytes as from 95 points.
Face Eb1Face16() {
    Face f{{220, 140, 420, 340}, std::vector<LmvPoint>(16, LmvPoint{320, 240})};
    f.points[0] = {262, 210};
    f.points[3] = {298, 210};
    f.points[4] = {342, 210};
    f.points[7] = {378, 210};
    return f;
}

// Input and Brighten are separate so that a test can act between them, for example to arm an
// allocation failure that hits the brightening alone.
struct Engine : MrvTestEngine {
    using MrvTestEngine::MrvTestEngine;
    // Sets the image and faces, then brightens at `level`.
    int32_t Run(HostImage &img, std::vector<Face> faces, int32_t level = 50) {
        Input(img, std::move(faces), level);
        return Brighten(img);
    }
    void Input(HostImage &img, std::vector<Face> faces, int32_t level = 50) {
        MrvTestEngine::Input(img.image, std::move(faces));
        EXPECT_EQ(TEB_SetLevel(e, level), 0);
    }
    int32_t Brighten(HostImage &img) {
        // The same view is source and destination, so the image is edited in place and a test must
        // keep its own copy from before.
        MrvImage v = MrvIndexView(img.image);
        return TEB_Eye_Brightening(e, &v, &v, 0, 0);
    }
};

bool InBox(int x, int y, const LmvRect &b) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

// Each box is 64 x 36 around an eye centre: 280 - 32 = 248 to 280 + 32 = 312, with right and
// bottom exclusive as in InBox.
const LmvRect kBoxes[2] = {{248, 192, 312, 228}, {328, 192, 392, 228}};

// Averages the sclera of the eye at cx, or its iris when sclera is false. The rows are fixed, so
// cx has to be the centre of a painted eye.
double MeanLuma(const Yuv444 &pic, int cx, bool sclera) {
    double sum = 0;
    int n = 0;
    for (int y = 203; y <= 217; ++y)
        for (int x = cx - 18; x <= cx + 18; ++x) {
            const double ex = (x - cx) / 18.0, ey = (y - 210) / 7.0;
            const int r2 = (x - cx) * (x - cx) + (y - 210) * (y - 210);
            if (ex * ex + ey * ey <= 1 && (r2 > 36) == sclera) sum += pic.At(x, y).y, ++n;
        }
    return sum / n;
}

// Luma changes only inside the boxes; chroma nowhere.
void ExpectOnlyBoxLuma(const Yuv444 &before, const Yuv444 &after, const LmvRect *boxes, int n, const char *what) {
    int outside = 0, chroma = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const Yuv a = before.At(x, y), b = after.At(x, y);
            bool in = false;
            for (int i = 0; i < n; ++i) in = in || InBox(x, y, boxes[i]);
            if (!in && a.y != b.y) ++outside;
            if (a.u != b.u || a.v != b.v) ++chroma;
        }
    EXPECT_EQ(outside, 0) << what;
    EXPECT_EQ(chroma, 0) << what;
}

TEST(EyeBright, PaintedEyesBrightenInsideTheBoxesInEveryLayout) {
    const Yuv444 pic = PaintedEyes();
    for (const uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        Engine e;
        HostImage img = Pack(pic, format, 3);
        // Read back from the packed image and not taken from pic, because layouts with shared
        // chroma alter colours on packing, which would count as a chroma change.
        const Yuv444 before = Unpack(img.image);
        ASSERT_EQ(e.Run(img, {Eb1Face95()}), 0);
        const Yuv444 after = Unpack(img.image);
        ExpectOnlyBoxLuma(before, after, kBoxes, 2, FormatName(format));
        EXPECT_GT(MeanLuma(after, 280, true), MeanLuma(before, 280, true) + 0.5);
        EXPECT_GT(MeanLuma(after, 360, true), MeanLuma(before, 360, true) + 0.5);
        EXPECT_TRUE(PaddingIntact(img));

        // The same eyes through 16 points give the same bytes.
        Engine e16;
        HostImage img16 = Pack(pic, format, 3);
        ASSERT_EQ(e16.Run(img16, {Eb1Face16()}), 0);
        EXPECT_TRUE(img16 == img);
    }
}

TEST(EyeBright, CasesThatChangeNothing) {
    const Yuv444 pic = PaintedEyes();
    Yuv444 noEyes(640, 480, kBackground);
    for (int y = 140; y < 340; ++y)
        for (int x = 220; x < 420; ++x) noEyes.Set(x, y, kSkin);
    Face small = Eb1Face95();
    small.rect = {220, 140, 320, 236};  // 100 x 96 after rounding: below 10000 pixels
    // With the right edge now at 320, the second eye at 342 to 378 would lie outside. Both eyes
    // are moved inside so that size is the only reason left to skip the face.
    for (int i : {39, 42, 45, 48}) small.points[i] = {280, 210};
    for (int i : {51, 54, 57, 60}) small.points[i] = {300, 210};
    Face four{{220, 140, 420, 340}, {{280, 210}, {360, 210}, {300, 300}, {340, 300}}};
    struct Case {
        const char *what;
        const Yuv444 *pic;
        Face face;
        int32_t level;
    };
    const Case cases[] = {{"level 0", &pic, Eb1Face95(), 0},     {"level -5", &pic, Eb1Face95(), -5},
                          {"no eyes", &noEyes, Eb1Face95(), 50}, {"100 x 96", &pic, small, 50},
                          {"4 points", &pic, four, 50}};
    for (const Case &c : cases) {
        Engine e;
        HostImage img = Pack(*c.pic, LMV_FMT_NV12);
        const HostImage before = img;
        EXPECT_EQ(e.Run(img, {c.face}, c.level), 0) << c.what;
        EXPECT_TRUE(img == before) << c.what;
    }
}

TEST(EyeBright, HugeLevelActsAsOneHundred) {
    const Yuv444 pic = PaintedEyes();
    Engine a, b;
    HostImage x = Pack(pic, LMV_FMT_YUYV), y = Pack(pic, LMV_FMT_YUYV);
    ASSERT_EQ(a.Run(x, {Eb1Face95()}, 100), 0);
    ASSERT_EQ(b.Run(y, {Eb1Face95()}, 1000000), 0);
    EXPECT_TRUE(x == y);
    EXPECT_EQ(b.e->eyeBrightLevel, 1000000);  // stored as given
}

TEST(EyeBright, AFailingFaceDoesNotStopTheNext) {
    // Two faces side by side in a wide image; the first fails in two ways.
    const Yuv444 base = PaintedEyes(1040, 480, 0);
    Yuv444 pic = base;
    const Yuv444 second = PaintedEyes(1040, 480, 400);
    // Columns from 600 on come from the scene shifted by 400, which puts the second face at 620 to
    // 819 with eyes around 680 and 760.
    for (int y = 0; y < 480; ++y)
        for (int x = 600; x < 1040; ++x) pic.Set(x, y, second.At(x, y));
    Face outside = Eb1Face95();
    for (int i : {51, 54, 57, 60}) outside.points[i].x = 440;  // second eye past the right edge
    Yuv444 blue = pic;
    // Covers the whole first face, eyes included. A face without skin colours is passed over with
    // result 0, whereas a misplaced eye gives an error that is returned even though the second
    // face was brightened.
    for (int y = 140; y < 340; ++y)
        for (int x = 220; x < 420; ++x) blue.Set(x, y, YuvFromRgb(40, 60, 200));
    struct Case {
        const char *what;
        const Yuv444 *pic;
        Face first;
        int32_t result;
    };
    const Case cases[] = {{"eye outside", &pic, outside, TEB_ERR_EYE_OUTSIDE}, {"no skin colours", &blue, Eb1Face95(), 0}};
    for (const Case &c : cases) {
        Engine e(MRV_CFG_ALL_FACES);
        HostImage img = Pack(*c.pic, LMV_FMT_I420);
        const Yuv444 before = Unpack(img.image);
        EXPECT_EQ(e.Run(img, {c.first, Eb1Face95(400)}), c.result) << c.what;
        const Yuv444 after = Unpack(img.image);
        EXPECT_GT(MeanLuma(after, 680, true), MeanLuma(before, 680, true) + 0.5) << c.what;
        // In the first case the eye at 280 is itself well placed, but the face fails because of
        // its other eye and must be left as it was.
        EXPECT_EQ(MeanLuma(after, 280, true), MeanLuma(before, 280, true)) << c.what;
    }
}

TEST(EyeBright, SmallEyesAreSkippedSafely) {
    // Narrow faces give eye masks of 0 x n, 1 x n and 2 x n samples.
    struct Case {
        int width, height;
        bool processed;  // boxes of 0 columns are skipped; 8 columns run (ASan watches)
    };
    // The faces are 1252 rows tall, so even the narrowest has 8 * 1252 = 10016 pixels and clears
    // the 10000-pixel limit. A shorter one would be skipped for its size and never test the narrow
    // eye boxes.
    for (const Case c : {Case{8, 1260, false}, Case{16, 1260, false}, Case{24, 1260, true}}) {
        SCOPED_TRACE(c.width);
        Yuv444 pic(c.width, c.height, kSkin);
        for (int y = 600; y < 660; y += 2)
            for (int x = 0; x < c.width; x += 2) pic.Set(x, y, kSclera);
        Face f{{0, 4, c.width, 1256}, std::vector<LmvPoint>(95, LmvPoint{c.width / 2, 630})};
        Engine e;
        HostImage img = Pack(pic, LMV_FMT_I444);
        const HostImage before = img;
        EXPECT_EQ(e.Run(img, {f}), 0);
        if (!c.processed) {
            EXPECT_TRUE(img == before);
        }
    }
}

TEST(EyeBright, FacesAreClippedToTheCallersRecord) {
    // The engine knows a 640-wide image; the caller hands in a record only
    // 400 wide over the same rows: nothing right of column 400 may change.
    const Yuv444 pic = PaintedEyes();
    Engine e;
    HostImage img = Pack(pic, LMV_FMT_I444);
    e.Input(img, {Eb1Face95()});
    const HostImage before = img;
    // Narrowing the width leaves the pitch and planes alone, so rows are still found as in the
    // 640-wide image. The face is cut from 420 to 400, while both eye boxes end by 392, so changes
    // on the left are still expected.
    MrvImage narrow = MrvIndexView(img.image);
    narrow.width = 400;
    ASSERT_EQ(TEB_Eye_Brightening(e.e, &narrow, &narrow, 0, 0), 0);
    const Yuv444 a = Unpack(before.image), b = Unpack(img.image);
    int right = 0, left = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) (x >= 400 ? right : left) += a.At(x, y).y != b.At(x, y).y;
    EXPECT_EQ(right, 0);
    EXPECT_GT(left, 0);
}

TEST(EyeBright, EntryCodes) {
    Engine e;
    HostImage a = Pack(PaintedEyes(), LMV_FMT_NV12), b = Pack(PaintedEyes(320, 240), LMV_FMT_NV12),
              c = Pack(PaintedEyes(), LMV_FMT_I420);
    // va and vb differ in size, va and vc only in format. Input is not called in this test, so the
    // codes come from checking arguments and not from work on faces.
    MrvImage va = MrvIndexView(a.image), vb = MrvIndexView(b.image), vc = MrvIndexView(c.image);
    EXPECT_EQ(TEB_SetLevel(nullptr, 5), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TEB_Eye_Brightening(nullptr, &va, &va, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TEB_Eye_Brightening(e.e, nullptr, &va, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TEB_Eye_Brightening(e.e, &va, &vb, 0, 0), LMV_ERR_IMAGE_MISMATCH);
    EXPECT_EQ(TEB_Eye_Brightening(e.e, &va, &vc, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    MrvImage gray = va;
    gray.format = MRV_IDX_GRAY;
    EXPECT_EQ(TEB_Eye_Brightening(e.e, &gray, &gray, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    MrvImage nullPlane = va;
    // Plane 1 holds the interleaved chroma of NV12; a null there is rejected although brightening
    // changes luma alone.
    nullPlane.plane[1] = nullptr;
    EXPECT_EQ(TEB_Eye_Brightening(e.e, &nullPlane, &nullPlane, 0, 0), LMV_ERR_INVALID_PARAM);
}

TEST(EyeBright, EveryAllocationFailureIsReported) {
    const Yuv444 pic = PaintedEyes(1040, 480);
    // Each round fails allocation k of the brightening on a new engine, since memory an engine
    // keeps between calls would not be allocated again. The loop ends once k passes the number of
    // allocations: with 5 of them, rounds 1 to 5 must report no memory, and round 6 finds made = 5
    // < 6 and stops.
    for (int64_t k = 1;; ++k) {
        Engine e(MRV_CFG_ALL_FACES);
        HostImage img = Pack(pic, LMV_FMT_YUYV);
        const HostImage before = img;
        e.Input(img, {Eb1Face95(), Eb1Face95(400)});
        int32_t r;
        int64_t made;
        {
            FailureScope fail(k);
            r = e.Brighten(img);
            made = AllocationCount();
        }
        EXPECT_TRUE(r == 0 || r == LMV_ERR_NO_MEMORY) << k << ": " << r;
        if (made < k) break;
        EXPECT_EQ(r, LMV_ERR_NO_MEMORY) << k;
    }
}

}  // namespace
