// Steps 7 and 8 of LMV_Process (skin brightening and foundation, one call)
// end to end on the real libraries: the synthetic face and the portrait.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "skin_engine/engine_record.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

// Room for the 48 MiB scratch block of the worker slices and the rest.
constexpr uint32_t kPoolBytes = 80u << 20;

// Runs skin brightening and foundation through the public engine calls and checks the pixels, the
// log and the skin mask. Process packs a picture, creates an engine, resets it on one face, lets
// the test switch features on, processes once and copies what the checks need into an Outcome
// before it releases the engine. The tests then compare the pictures before and after, using the
// mask to tell skin from the rest. Pool checks come last, since the engine must have returned its
// blocks by then.
struct Outcome {
    Yuv444 before, after;
    // Only the dimensions are of use after Process returns: the data pointer still refers to the
    // engine's own plane, which is released by then.
    MrvPlane mask{};
    // Rows are stored without padding, so the sample at (x, y) is at y * mask.width + x and not at
    // a multiple of the pitch.
    std::vector<uint8_t> maskBytes;
    int32_t scale = 0, bright = 0, foundation = 0;
    std::string log;
};

// One face, only the steps `enable` turns on; the face's skin-engine state
// is read back before release.
template <typename Enable>
Outcome Process(const Yuv444 &pic, const LmvRect &rect, int roll, std::vector<LmvPoint> points, uint32_t format,
            MemPool *pool, Enable enable) {
    Outcome run;
    const HostImage src = Pack(pic, format, 2);
    HostImage dst = Pack(Yuv444(pic.width, pic.height), format, 2);
    LmvFaces faces{};
    faces.count = 1;
    faces.rect[0] = rect;
    faces.roll[0] = roll;
    const LmvPointGroup group = {points.data(), static_cast<int32_t>(points.size())};
    LmvEngine *engine = nullptr;
    EXPECT_EQ(LMV_Create(pool, nullptr, &engine), 0);
    LmvParam param;
    LmvOutInfo info{};
    EXPECT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &param, &info, 0), 0);
    // Has to follow the reset, which fills `param` with the starting states and levels that the
    // test then adjusts.
    enable(param);
    {
        // The inner scope limits the capture to LMV_Process, so messages from creating and
        // resetting the engine do not reach run.log.
        LogCapture log;
        EXPECT_EQ(LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr), 0);
        run.log = log.text();
    }
    EXPECT_TRUE(PaddingIntact(dst));
    // Taken from the packed source and not from `pic`, so both pictures went through the same
    // chroma layout and packing loss does not count as a change.
    run.before = Unpack(src.image);
    run.after = Unpack(dst.image);
    const MrvEngine *mrv = engine->mrv[0];
    if (mrv != nullptr) {
        run.mask = mrv->mask;
        run.scale = mrv->maskScale;
        run.bright = mrv->brightLevel;
        run.foundation = mrv->foundationLevel;
        // Copies mask.width bytes from each row and steps by the pitch, which drops the row
        // padding.
        if (mrv->mask.data != nullptr)
            for (int y = 0; y < mrv->mask.height; y++)
                run.maskBytes.insert(run.maskBytes.end(), mrv->mask.data + (size_t)y * mrv->mask.pitch,
                                     mrv->mask.data + (size_t)y * mrv->mask.pitch + mrv->mask.width);
    }
    // Must come after the mask copy, and before the caller checks that the pool is whole.
    LMV_Release(engine);
    return run;
}

// Maps an image pixel to its mask sample: at scale 4, pixel 13 falls on sample 3. Pixels beyond
// the last sample count as not skin. The scale must not be 0.
uint8_t MaskAt(const Outcome &r, int x, int y) {
    const int mx = x / r.scale, my = y / r.scale;
    if (mx >= r.mask.width || my >= r.mask.height) return 0;
    return r.maskBytes[(size_t)my * r.mask.width + mx];
}

TEST(ProcessComplexion, BrighteningAloneIsOneCallWithBothDoneLines) {
    const SyntheticFace face = LoadSyntheticFace();
    const Yuv444 pic = SyntheticPicture();
    for (bool heap : {false, true}) {
        SCOPED_TRACE(heap ? "heap" : "pool");
        TestPool pool(kPoolBytes);
        const Outcome r = Process(pic, face.rect, face.roll, {face.points.begin(), face.points.end()}, LMV_FMT_NV12,
                              heap ? nullptr : pool.get(), [](LmvParam &p) {
                                  p.skinBright.state = 1;
                                  p.foundation.state = 2;
                              });
        // The time of step 7 is matched as exactly 0, while step 8 is checked only up to its time,
        // because the one call does the work of both.
        EXPECT_NE(r.log.find(" 7----Face(0) SkinBright OK!\t\ttime= 0     ms\n"), std::string::npos);
        EXPECT_NE(r.log.find(" 8----Face(0) Foundation OK!\t\ttime= "), std::string::npos);
        EXPECT_EQ(r.log.find("Error: MRV_SkinComplexion"), std::string::npos);
        EXPECT_EQ(r.log.find("Error: MRV_SetSkinComplexion"), std::string::npos);
        EXPECT_EQ(r.bright, 30);
        // The default foundation level is 50, but a disabled foundation reaches the skin engine as
        // 0.
        EXPECT_EQ(r.foundation, 0);
        ASSERT_GT(r.scale, 0);
        // Luma rises under skin; chroma stays as it was.
        int64_t lifted = 0, chroma = 0;
        for (int y = 0; y < pic.height; y++)
            for (int x = 0; x < pic.width; x++) {
                // Counts pixels that got brighter; the comparison adds 0 or 1.
                lifted += r.after.At(x, y).y > r.before.At(x, y).y;
                chroma += r.after.At(x, y).u != r.before.At(x, y).u || r.after.At(x, y).v != r.before.At(x, y).v;
            }
        EXPECT_GT(lifted, 10000);
        EXPECT_EQ(chroma, 0);
        EXPECT_TRUE(pool.Whole());
    }
}

// Defaults on the portrait: skin gets lighter and nearer the foundation's
// chroma; nothing changes outside the box of the skin mask.
TEST(ProcessComplexion, PortraitGetsLighterAndNearerTheFoundationColour) {
    const std::vector<FixtureFace> faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    ASSERT_FALSE(faces.empty());
    const Yuv444 pic = ReadPpm(TestDataPath("portrait.ppm"));
    ASSERT_GT(pic.width, 0);
    for (uint32_t format : {LMV_FMT_NV12, LMV_FMT_YUYV}) {
        SCOPED_TRACE(FormatName(format));
        TestPool pool(kPoolBytes);
        const Outcome r = Process(pic, faces[0].rect, faces[0].roll, faces[0].points, format, pool.get(),
                              [](LmvParam &p) { p.skinBright.state = p.foundation.state = 1; });
        EXPECT_NE(r.log.find(" 7----Face(0) SkinBright OK!"), std::string::npos);
        EXPECT_NE(r.log.find(" 8----Face(0) Foundation OK!"), std::string::npos);
        EXPECT_EQ(r.log.find("Error: MRV_"), std::string::npos) << r.log;
        ASSERT_FALSE(r.maskBytes.empty());
        // Box of the non-zero samples in pixels; the left edge moves down to
        // a multiple of 4.
        int l = 1 << 30, t = 1 << 30, rr = -1, b = -1;
        for (int y = 0; y < r.mask.height; y++)
            for (int x = 0; x < r.mask.width; x++)
                if (r.maskBytes[(size_t)y * r.mask.width + x] != 0) {
                    // The right and bottom edges are stored as one past the last sample, so the
                    // box is half-open, as the comparisons below expect.
                    l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x + 1), b = std::max(b, y + 1);
                }
        // Still -1 if the mask has no non-zero sample, in which case there is no box to test.
        ASSERT_GE(rr, 0);
        // With l = 3 and a scale of 2 the left edge is 6, which is lowered to 4.
        const int x0 = (l * r.scale) & ~3, x1 = rr * r.scale, y0 = t * r.scale, y1 = b * r.scale;
        double lumaBefore = 0, lumaAfter = 0, distBefore = 0, distAfter = 0;
        int64_t n = 0, outside = 0;
        for (int y = 0; y < pic.height; y++)
            for (int x = 0; x < pic.width; x++) {
                const Yuv a = r.before.At(x, y), c = r.after.At(x, y);
                if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                    outside += a.y != c.y || a.u != c.u || a.v != c.v;
                    continue;
                }
                // Weakly masked pixels inside the box are neither averaged nor required to stay
                // unchanged.
                if (MaskAt(r, x, y) < 128) continue;
                n++;
                lumaBefore += a.y;
                lumaAfter += c.y;
                // Straight-line distance in the U/V plane: a pixel at (150, 99) is 4 away on both
                // axes, about 5.66 in all.
                distBefore += std::hypot(a.u - 154.0, a.v - 103.0);
                distAfter += std::hypot(c.u - 154.0, c.v - 103.0);
            }
        // Also keeps the divisions by n below from dividing by zero.
        ASSERT_GT(n, 1000);
        std::printf("[complexion portrait %s] mean luma %.2f -> %.2f, chroma distance %.2f -> %.2f\n",
                    FormatName(format), lumaBefore / n, lumaAfter / n, distBefore / n, distAfter / n);
        // Both sides are sums over n pixels, so this asks for the mean luma to rise by more than
        // 1.
        EXPECT_GT(lumaAfter, lumaBefore + n);
        EXPECT_LT(distAfter, distBefore);
        EXPECT_EQ(outside, 0);
        EXPECT_TRUE(pool.Whole());
    }
}

}  // namespace
}  // namespace ternavo_test
