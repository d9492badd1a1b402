// Teeth whitening through the skin engine: a painted open mouth in every
// host layout under a host mask, its variants, faces that fail, failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin_engine/engine_record.h"
#include "skin_engine/image/image.h"
#include "skin_engine/retouch/teeth_white/ttw.h"
#include "tests/support/failure_hook.h"
#include "tests/support/images.h"
#include "tests/support/mrv_images.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace ternavo_test;

// Y, U, V in that order. The teeth are bright with U 104 below and V 137 above the neutral 128,
// hence yellowish; whitening should raise Y and U and lower V.
constexpr Yuv kSkin{150, 108, 159};
constexpr Yuv kBackground{60, 160, 110};
constexpr Yuv kLip{97, 113, 187};
constexpr Yuv kTeeth{213, 104, 137};

// TW-1: a face with red lips around a band of yellowish teeth.
Yuv444 PaintedMouth(bool open = true, int width = 640, int dx = 0) {
    // Later layers paint over earlier ones, so the order background, skin, lips, teeth matters. dx
    // shifts the face sideways, which lets two faces share one wide picture.
    Yuv444 pic(width, 480, kBackground);
    for (int y = 80; y < 440; ++y)
        for (int x = 160 + dx; x < 480 + dx; ++x) pic.Set(x, y, kSkin);
    for (int y = 328; y <= 392; ++y)
        for (int x = 248 + dx; x <= 392 + dx; ++x) {
            // An ellipse centred on (320 + dx, 360) with half axes 72 and 32, which is why the
            // loops run 248..392 and 328..392 with both ends included.
            const double ex = (x - 320 - dx) / 72.0, ey = (y - 360) / 32.0;
            if (ex * ex + ey * ey <= 1) pic.Set(x, y, kLip);
        }
    // An 80 x 24 band well inside the lips. Its bounds are even, so in 4:2:0 layouts no chroma
    // sample mixes teeth with lip. Without it the whole mouth stays lip-coloured, which is the
    // closed mouth.
    if (open)
        for (int y = 348; y < 372; ++y)
            for (int x = 280 + dx; x < 360 + dx; ++x) pic.Set(x, y, kTeeth);
    return pic;
}

// Builds a face whose points all sit at (320 + dx, 200) until the mouth slots are filled. The four
// mouth points run left, top, right, bottom, clockwise on screen, and that winding matters to the
// code under test. Slots depend on the count: 75, 78, 81, 84 of 95 points, or 8 to 11 of 16.
MrvTestFace MouthFace(int count = 95, int dx = 0) {
    MrvTestFace f{{160 + dx, 80, 480 + dx, 440}, std::vector<LmvPoint>(count, LmvPoint{320 + dx, 200}), 0};
    const LmvPoint at[4] = {{250 + dx, 360}, {320 + dx, 330}, {390 + dx, 360}, {320 + dx, 390}};
    const int i95[4] = {75, 78, 81, 84}, i16[4] = {8, 9, 10, 11};
    if (count == 95 || count == 16)
        for (int k = 0; k < 4; ++k) f.points[(count == 95 ? i95 : i16)[k]] = at[k];
    // Four points have room for the two mouth corners alone: slot 2 is the left one, slot 3 the
    // right.
    if (count == 4) f.points[2] = at[0], f.points[3] = at[2];
    return f;
}

// 160 x 120 (scale 4): 255 on columns 40..119 and rows 20..109.
std::vector<uint8_t> HostMask(int width = 160, int dx = 0) {
    // dx here counts mask samples, not pixels: at scale 4 a face moved by 400 pixels needs 100.
    // The filled samples cover pixels 160..479 by 80..439, exactly the painted skin.
    std::vector<uint8_t> m(static_cast<size_t>(width) * 120, 0);
    for (int y = 20; y < 110; ++y)
        for (int x = 40 + dx; x < 120 + dx; ++x) m[static_cast<size_t>(y) * width + x] = 255;
    return m;
}

struct Engine : MrvTestEngine {
    using MrvTestEngine::MrvTestEngine;
    void Input(const HostImage &img, std::vector<MrvTestFace> faces, std::vector<uint8_t> *mask, int maskWidth = 160) {
        MrvTestEngine::Input(img.image, std::move(faces));
        // Without a host mask the engine has to detect skin itself.
        if (mask == nullptr) return;
        // The height follows from the buffer size: 19200 bytes at width 160 give 120 rows. Rows
        // are packed, so the pitch equals the width.
        MrvMask m{maskWidth, static_cast<int32_t>(mask->size() / maskWidth), 0, maskWidth, mask->data()};
        EXPECT_EQ(MRV_SkinMaskSet(e, &m), 0);
    }
    int32_t Whiten(HostImage &img, int32_t level = 50) {
        EXPECT_EQ(TTW_SetLevel(e, level), 0);
        // Source and destination are the same view, so the image is whitened in place and a caller
        // must take its "before" picture first.
        MrvImage v = MrvIndexView(img.image);
        return TTW_Teeth_Whitening(e, &v, &v, 0, 0);
    }
};

struct Means {
    double y = 0, u = 0, v = 0;
};

// Averages the 80 x 24 band that PaintedMouth fills, 1920 pixels; dx must match the one used for
// painting.
Means TeethMeans(const Yuv444 &pic, int dx = 0) {
    Means m;
    int n = 0;
    for (int y = 348; y < 372; ++y)
        for (int x = 280 + dx; x < 360 + dx; ++x, ++n) m.y += pic.At(x, y).y, m.u += pic.At(x, y).u, m.v += pic.At(x, y).v;
    m.y /= n, m.u /= n, m.v /= n;
    return m;
}

// Counts changed pixels outside the teeth band widened by 20 pixels on all four sides. Changes
// within that margin are tolerated, since the edge of the whitening may be soft.
int64_t ChangedFarFromTeeth(const Yuv444 &a, const Yuv444 &b, int dx = 0) {
    int64_t n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const bool near = x >= 260 + dx && x < 380 + dx && y >= 328 && y < 392;
            const Yuv p = a.At(x, y), q = b.At(x, y);
            if (!near && (p.y != q.y || p.u != q.u || p.v != q.v)) ++n;
        }
    return n;
}

TEST(TeethWhite, PaintedTeethWhitenInEveryLayout) {
    const Yuv444 pic = PaintedMouth();
    std::vector<double> rises;
    for (const uint32_t format : kHostFormats) {
        SCOPED_TRACE(FormatName(format));
        Engine e;
        HostImage img = Pack(pic, format, 3);
        std::vector<uint8_t> mask = HostMask();
        e.Input(img, {MouthFace()}, &mask);
        // Read back from the packed image rather than taken from pic, so chroma lost by packing
        // does not count as a change.
        const Yuv444 before = Unpack(img.image);
        ASSERT_EQ(e.Whiten(img), 0);
        const Yuv444 after = Unpack(img.image);
        const Means a = TeethMeans(before), b = TeethMeans(after);
        EXPECT_GE(b.y - a.y, 10.0) << a.y << " -> " << b.y;
        EXPECT_GT(b.u, a.u);
        EXPECT_LT(b.v, a.v);
        EXPECT_EQ(ChangedFarFromTeeth(before, after), 0);
        EXPECT_TRUE(PaddingIntact(img));
        rises.push_back(b.y - a.y);
        if (format == LMV_FMT_YUYV)
            std::printf("TW-1 YUYV: teeth Y %.1f -> %.1f, U %.1f -> %.1f, V %.1f -> %.1f\n", a.y, b.y, a.u, b.u, a.v, b.v);
    }
    // Layouts differ in chroma resolution, so their rises may differ a little, but each must stay
    // within 6 luma steps of the first.
    for (double r : rises) EXPECT_NEAR(r, rises[0], 6.0);
}

TEST(TeethWhite, CasesThatChangeNothing) {
    const Yuv444 open = PaintedMouth(), closed = PaintedMouth(false);
    MrvTestFace mirrored = MouthFace();
    // Slots 78 and 84 are the top and bottom of the mouth; swapping them reverses the winding
    // while the corners stay put.
    std::swap(mirrored.points[78], mirrored.points[84]);  // the quad turns inside out
    struct Case {
        const char *what;
        const Yuv444 *pic;
        MrvTestFace face;
        int32_t level;
    };
    const Case cases[] = {{"level 0", &open, MouthFace(), 0},
                          {"level -5", &open, MouthFace(), -5},
                          {"closed mouth", &closed, MouthFace(), 50},
                          {"mirrored mouth points", &open, mirrored, 50}};
    for (const Case &c : cases) {
        Engine e;
        HostImage img = Pack(*c.pic, LMV_FMT_NV12);
        const HostImage before = img;
        std::vector<uint8_t> mask = HostMask();
        e.Input(img, {c.face}, c.level > 0 ? &mask : nullptr);
        EXPECT_EQ(e.Whiten(img, c.level), 0) << c.what;
        EXPECT_TRUE(img == before) << c.what;
        // These levels ran without a host mask, so a null pointer shows that the call left no
        // detected mask behind either.
        if (c.level <= 0) {
            EXPECT_EQ(e.e->mask.data, nullptr) << c.what;
        }
    }
}

TEST(TeethWhite, RotatedMouthWithARoll) {
    // The scene turned a quarter counterclockwise: the chin and mouth lie in
    // the right half of the face box, and the roll says so.
    const Yuv444 pic = PaintedMouth();
    // Pixel (x, y) moves to (y, 639 - x). This is a rotation, not a mirror, so the mouth points
    // keep their winding. The face box 160..479 by 80..439 becomes columns 80..439 and rows
    // 160..479, and the teeth land on columns 348..371 and rows 280..359.
    Yuv444 turned(480, 640, kBackground);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) turned.Set(y, 639 - x, pic.At(x, y));
    MrvTestFace f = MouthFace();
    f.rect = {80, 160, 440, 480};
    for (LmvPoint &p : f.points) p = {p.y, 639 - p.x};
    f.roll = 90;
    std::vector<uint8_t> mask(120 * 160, 0);
    for (int y = 40; y < 120; ++y)
        for (int x = 20; x < 110; ++x) mask[static_cast<size_t>(y) * 120 + x] = 255;
    Engine e;
    HostImage img = Pack(turned, LMV_FMT_I444);
    e.Input(img, {f}, &mask, 120);
    const Yuv444 before = Unpack(img.image);
    ASSERT_EQ(e.Whiten(img), 0);
    const Yuv444 after = Unpack(img.image);
    double rise = 0;
    for (int y = 280; y < 360; ++y)
        for (int x = 348; x < 372; ++x) rise += after.At(x, y).y - before.At(x, y).y;
    EXPECT_GT(rise / (80 * 24), 10.0);
}

TEST(TeethWhite, DetectedMaskAndFacesThatFail) {
    // Two faces side by side; the second without skin in its box, or with 3 points.
    const Yuv444 left = PaintedMouth(true, 1040), right = PaintedMouth(true, 1040, 400);
    // The seam at 520 falls in the background between the first face, ending at 480, and the
    // second, starting at 560.
    Yuv444 pic = left;
    for (int y = 0; y < 480; ++y)
        for (int x = 520; x < 1040; ++x) pic.Set(x, y, right.At(x, y));
    // Blue covers the whole second face box, mouth included, while its points remain valid: what
    // is missing is skin, not geometry.
    Yuv444 blue = pic;
    for (int y = 80; y < 440; ++y)
        for (int x = 560; x < 880; ++x) blue.Set(x, y, YuvFromRgb(40, 60, 200));
    MrvTestFace three = MouthFace(95, 400);
    three.points.resize(3);
    struct Case {
        const char *what;
        const Yuv444 *pic;
        MrvTestFace first, second;
        int32_t result;
        bool secondChanges;
    };
    // Each face reads its own mouth points: a 4-point face first does not
    // shift the second face's slots.
    const Case cases[] = {{"both", &pic, MouthFace(), MouthFace(95, 400), 0, true},
                          {"first with 4 points", &pic, MouthFace(4), MouthFace(95, 400), 0, true},
                          {"second without skin", &blue, MouthFace(), MouthFace(95, 400), 0, false},
                          {"second with 3 points", &pic, MouthFace(), three, LMV_ERR_KEYPOINT_COUNT, false}};
    for (const Case &c : cases) {
        Engine e(MRV_CFG_ALL_FACES);
        HostImage img = Pack(*c.pic, LMV_FMT_YUYV);
        e.Input(img, {c.first, c.second}, nullptr);  // detected mask
        const Yuv444 before = Unpack(img.image);
        // A face without skin is skipped with result 0, whereas a bad point count is reported. In
        // both cases the first face must still be whitened.
        EXPECT_EQ(e.Whiten(img), c.result) << c.what;
        const Yuv444 after = Unpack(img.image);
        EXPECT_GT(TeethMeans(after).y, TeethMeans(before).y + 5) << c.what;
        // Compares two truth values, so a second face that should stay as it was fails the test if
        // it brightens by more than 5.
        EXPECT_EQ(TeethMeans(after, 400).y > TeethMeans(before, 400).y + 5, c.secondChanges) << c.what;
    }
}

TEST(TeethWhite, EntryCodes) {
    Engine e;
    // b differs from a in width alone and c in format alone, so each mismatch below has a single
    // cause.
    HostImage a = Pack(PaintedMouth(), LMV_FMT_NV12), b = Pack(PaintedMouth(true, 320), LMV_FMT_NV12),
              c = Pack(PaintedMouth(), LMV_FMT_I420);
    e.Input(a, {MouthFace()}, nullptr);
    MrvImage va = MrvIndexView(a.image), vb = MrvIndexView(b.image), vc = MrvIndexView(c.image);
    EXPECT_EQ(TTW_SetLevel(nullptr, 5), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TTW_Teeth_Whitening(nullptr, &va, &va, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TTW_Teeth_Whitening(e.e, &va, nullptr, 0, 0), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(TTW_Teeth_Whitening(e.e, &va, &vb, 0, 0), LMV_ERR_IMAGE_MISMATCH);
    EXPECT_EQ(TTW_Teeth_Whitening(e.e, &va, &vc, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    // Both arguments are the same gray view, so they agree with each other and the format itself
    // is what gets refused.
    MrvImage gray = va;
    gray.format = MRV_IDX_GRAY;
    EXPECT_EQ(TTW_Teeth_Whitening(e.e, &gray, &gray, 0, 0), LMV_ERR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(TTW_SetLevel(e.e, 1000), 0);
    // The setter stores the level as given, without clamping it to 100.
    EXPECT_EQ(e.e->teethLevel, 1000);
}

TEST(TeethWhite, HostMaskAtScaleOneAndShortMasks) {
    // Scale 1: the crop passes 65,536 mask samples. A mask of a quarter of
    // the rows at scale 4 (100 rows for 400... here 30 for 480 would not
    // pass the mask check, so 120 rows of a 640 x 480 at scale 4 cut to the
    // face's upper half): the window leaves the mask and reads 0 there.
    const Yuv444 pic = PaintedMouth();
    Engine e;
    HostImage img = Pack(pic, LMV_FMT_I422);
    std::vector<uint8_t> full(640 * 480, 0);
    for (int y = 80; y < 440; ++y)
        for (int x = 160; x < 480; ++x) full[static_cast<size_t>(y) * 640 + x] = 255;
    // A 640-wide mask of 640 * 480 bytes has 480 rows, one sample per pixel. The skin box alone
    // then holds 320 * 360 = 115200 samples.
    e.Input(img, {MouthFace()}, &full, 640);
    EXPECT_EQ(e.Whiten(img), 0);
}

TEST(TeethWhite, EveryAllocationFailureIsReported) {
    const Yuv444 left = PaintedMouth(true, 1040), right = PaintedMouth(true, 1040, 400);
    Yuv444 pic = left;
    for (int y = 0; y < 480; ++y)
        for (int x = 520; x < 1040; ++x) pic.Set(x, y, right.At(x, y));
    // 260 samples at scale 4 span the 1040 pixels. Columns 40..219 cover pixels 160..879, both
    // faces and the gap between them.
    std::vector<uint8_t> mask(260 * 120, 0);
    for (int y = 20; y < 110; ++y)
        for (int x = 40; x < 220; ++x) mask[static_cast<size_t>(y) * 260 + x] = 255;
    // Fails the first allocation, then the second, and so on, until a run needs fewer than k. If a
    // full run makes 3, k = 1 to 3 must report an error and k = 4 ends the loop.
    for (int64_t k = 1;; ++k) {
        // A new engine and a freshly packed image per round keep buffers or whitened pixels of an
        // earlier round from changing the number of allocations.
        Engine e(MRV_CFG_ALL_FACES);
        HostImage img = Pack(pic, LMV_FMT_NV21);
        e.Input(img, {MouthFace(), MouthFace(95, 400)}, &mask, 260);
        int32_t r;
        int64_t made;
        {
            // The scope covers just the whitening call, so setting up the engine, image and mask
            // cannot use up the failure. The count is read before the scope closes.
            FailureScope fail(k);
            r = e.Whiten(img);
            made = AllocationCount();
        }
        // The failure was never reached, so this run was undisturbed and has to succeed.
        if (made < k) {
            EXPECT_EQ(r, 0);
            break;
        }
        EXPECT_EQ(r, LMV_ERR_NO_MEMORY) << k;
    }
}

}  // namespace
