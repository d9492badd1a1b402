// Blemish removal through LMV_Process: the synthetic face with two hard dark
// discs, and the portrait upscaled 2x with soft dark spots on the cheeks.
// Every paste box is recorded through the test hook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/lumivelle.h"
#include "engine/param.h"
#include "skin_engine/retouch/deblemish/tdb.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/pool_inspector.h"

namespace {

// One recorded paste. left and top count from origin, which may point inside the picture when the
// engine works on a view of part of it; Boxes turns them into picture coordinates.
struct PasteBox {
    const uint8_t *origin;
    int32_t pitch, left, top, width, height;
};
// Shared by all runs: the hook has no context argument, so it can only append here. DeblemishRun
// clears the list before processing and converts it before returning, so runs must not overlap.
std::vector<PasteBox> g_pastes;

}  // namespace

extern "C" void TDB_TestPasteHook(const MrvImage *D, int32_t left, int32_t top, int32_t width, int32_t height) {
    // Packed views may leave plane[0] null and carry their samples in data.
    const uint8_t *origin = D->plane[0] != nullptr ? D->plane[0] : D->data;
    g_pastes.push_back({origin, D->pitch[0], left, top, width, height});
}

namespace ternavo_test {
namespace {

// Paste boxes in image pixels of `img` (luma plane 0; packed 4:2:2 two bytes a pixel).
std::vector<LmvRect> Boxes(const HostImage &img) {
    // Plane 0 of packed 4:2:2 holds luma and chroma together, so a byte offset within a row is
    // halved to give pixels.
    const int bytesPerPixel = img.image.format == LMV_FMT_YUYV || img.image.format == LMV_FMT_Y1VY0U ? 2 : 1;
    std::vector<LmvRect> out;
    const uint8_t *base = img.image.plane[0];
    const ptrdiff_t span = static_cast<ptrdiff_t>(img.image.pitch[0]) * img.image.height;
    for (const PasteBox &p : g_pastes) {
        const ptrdiff_t d = p.origin - base;
        // Pastes must land in the destination's own plane 0. A foreign origin fails the test and
        // is then skipped, since its offset would give a meaningless position.
        EXPECT_TRUE(d >= 0 && d < span);
        if (d < 0 || d >= span) continue;
        // The offset splits into row and column. With a pitch of 800 in YUYV, d = 2420 gives row 3
        // and byte 20, which is pixel 10.
        const int oy = static_cast<int>(d / img.image.pitch[0]), ox = static_cast<int>(d % img.image.pitch[0]) / bytesPerPixel;
        out.push_back({ox + p.left, oy + p.top, ox + p.left + p.width, oy + p.top + p.height});
    }
    return out;
}

// Right and bottom are exclusive, matching the left + width and top + height built in Boxes.
bool InAny(const std::vector<LmvRect> &boxes, int x, int y) {
    for (const LmvRect &b : boxes)
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return true;
    return false;
}

// Does one complete engine run in its constructor and keeps what the tests examine. log is a
// member, so it is already capturing when the constructor body creates the engine.
struct DeblemishRun {
    HostImage dst;
    LogCapture log;
    std::vector<LmvRect> boxes;
    DeblemishRun(const Yuv444 &pic, uint32_t format, const LmvRect &rect, std::vector<LmvPoint> pts) {
        g_pastes.clear();
        TestPool pool(128u << 20);
        LmvEngine *engine = nullptr;
        EXPECT_EQ(LMV_Create(pool.get(), nullptr, &engine), 0);
        const HostImage src = Pack(pic, format);
        // The destination starts as a copy of the source, so a pixel the engine leaves unwritten
        // compares as unchanged.
        dst = src;
        LmvFaces faces{};
        faces.count = 1;
        faces.rect[0] = rect;
        // The group only points into pts, which stays alive because it is a by-value parameter of
        // this constructor.
        LmvPointGroup group{pts.data(), static_cast<int32_t>(pts.size())};
        LmvParam param;
        LmvOutInfo info{};
        EXPECT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &param, &info, 0), 0);
        _DisableAllFeatures(&param, 0);
        // Set after _DisableAllFeatures, which could otherwise undo it.
        param.deblemish.state = LMV_STATE_ENABLED;
        EXPECT_EQ(LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr), 0);
        // The engine has to hand back its memory before the pool can be checked.
        LMV_Release(engine);
        EXPECT_TRUE(pool.Whole());
        boxes = Boxes(dst);
    }
};

// Darkens luma only. A hard dip is a flat disc of radius 2 and ignores sigma; a soft one follows a
// Gaussian, so depth 50 with sigma 1.5 takes 50 at the centre and 21 at 2 px. The loops do not
// clip, so the centre must lie at least 8 px inside the picture.
void Dip(Yuv444 &pic, double cx, double cy, double sigma, double depth, bool hard) {
    for (int y = static_cast<int>(cy) - 8; y <= static_cast<int>(cy) + 8; ++y)
        for (int x = static_cast<int>(cx) - 8; x <= static_cast<int>(cx) + 8; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            Yuv v = pic.At(x, y);
            const int d = hard ? (r2 <= 4 ? static_cast<int>(depth) : 0)
                               : static_cast<int>(std::lround(depth * std::exp(-r2 / (2 * sigma * sigma))));
            v.y = static_cast<uint8_t>(std::max(0, v.y - d));
            pic.Set(x, y, v);
        }
}

// Mean luma over a disc; a radius of 3 takes in 29 pixels. Both the sum and the count hang on the
// same condition through the comma.
double MeanAround(const Yuv444 &pic, int cx, int cy, int r) {
    double s = 0;
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) s += pic.At(x, y).y, ++n;
    return s / n;
}

int64_t ChangedOutside(const Yuv444 &a, const Yuv444 &b, const std::vector<LmvRect> &boxes) {
    int64_t n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Yuv p = a.At(x, y), q = b.At(x, y);
            if ((p.y != q.y || p.u != q.u || p.v != q.v) && !InAny(boxes, x, y)) ++n;
        }
    return n;
}

TEST(DeblemishProcess, SyntheticFaceDiscsHeal) {
    const SyntheticFace face = LoadSyntheticFace();
    const Yuv444 clean = SyntheticPicture();
    Yuv444 pic = clean;
    const int spots[2][2] = {{255, 262}, {385, 262}};
    // The zero is the unused sigma of a hard disc.
    for (const auto &s : spots) Dip(pic, s[0], s[1], 0, 50, true);
    DeblemishRun run(pic, LMV_FMT_NV12, face.rect, std::vector<LmvPoint>(face.points.begin(), face.points.end()));
    EXPECT_TRUE(run.log.Contains(" 1----Face(0) Deblemish OK!"));
    EXPECT_FALSE(run.log.Contains("Error: TDB_Deblemish"));
    const Yuv444 after = Unpack(run.dst.image);
    for (const auto &s : spots) {
        EXPECT_TRUE(InAny(run.boxes, s[0], s[1])) << s[0];
        // The 5 x 5 square holds the whole disc. Only luma is compared, because clean has not been
        // through NV12 and its chroma may differ.
        for (int y = s[1] - 2; y <= s[1] + 2; ++y)
            for (int x = s[0] - 2; x <= s[0] + 2; ++x) EXPECT_NEAR(after.At(x, y).y, clean.At(x, y).y, 1) << x << "," << y;
    }
    // The reference takes the same trip through NV12 as the result, so loss from chroma
    // subsampling does not count as a change.
    EXPECT_EQ(ChangedOutside(Unpack(Pack(pic, LMV_FMT_NV12).image), after, run.boxes), 0);
}

// Bilinear 2x, sample centres aligned.
Yuv444 Upscale2(const Yuv444 &in) {
    Yuv444 out(in.width * 2, in.height * 2);
    auto at = [&](const std::vector<uint8_t> &c, int x, int y) {
        // Clamping repeats the border samples: output column 0 maps to -0.25 and so asks for
        // column -1.
        x = std::clamp(x, 0, in.width - 1), y = std::clamp(y, 0, in.height - 1);
        return c[static_cast<size_t>(y) * in.width + x];
    };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const double sx = (x + 0.5) / 2 - 0.5, sy = (y + 0.5) / 2 - 0.5;
            // floor, not a plain cast, which would turn -0.25 into 0 and make the weight negative.
            // Column 0 gets x0 = -1 and fx = 0.75.
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            uint8_t v[3];
            const std::vector<uint8_t> *ch[3] = {&in.y, &in.u, &in.v};
            for (int k = 0; k < 3; ++k) {
                const double a = at(*ch[k], x0, y0) * (1 - fx) + at(*ch[k], x0 + 1, y0) * fx;
                const double b = at(*ch[k], x0, y0 + 1) * (1 - fx) + at(*ch[k], x0 + 1, y0 + 1) * fx;
                v[k] = static_cast<uint8_t>(std::lround(a * (1 - fy) + b * fy));
            }
            out.Set(x, y, {v[0], v[1], v[2]});
        }
    return out;
}

TEST(DeblemishProcess, PortraitUpscaledSpotsRecover) {
    const auto faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    ASSERT_FALSE(faces.empty());
    const Yuv444 clean = Upscale2(ReadPpm(TestDataPath("portrait.ppm")));
    LmvRect rect = faces[0].rect;
    // The rectangle and key points were measured on the original portrait and must grow with the
    // picture.
    rect = {rect.left * 2, rect.top * 2, rect.right * 2, rect.bottom * 2};
    std::vector<LmvPoint> pts = faces[0].points;
    for (LmvPoint &p : pts) p = {p.x * 2, p.y * 2};
    Yuv444 pic = clean;
    const int spots[3][2] = {{392, 232}, {500, 232}, {508, 246}};
    for (const auto &s : spots) Dip(pic, s[0], s[1], 1.5, 50, false);
    for (uint32_t format : {static_cast<uint32_t>(LMV_FMT_I420), static_cast<uint32_t>(LMV_FMT_YUYV)}) {
        SCOPED_TRACE(FormatName(format));
        // All three pictures compared below go through the same layout, so the differences show
        // only the dips and the healing.
        const Yuv444 before = Unpack(Pack(pic, format).image), base = Unpack(Pack(clean, format).image);
        DeblemishRun run(pic, format, rect, pts);
        EXPECT_TRUE(run.log.Contains(" 1----Face(0) Deblemish OK!"));
        EXPECT_FALSE(run.log.Contains("Error: TDB_Deblemish"));
        const Yuv444 after = Unpack(run.dst.image);
        for (const auto &s : spots) {
            // dip is how much darker the spot made the area, back how much of that the engine
            // returned. Real skin is not flat, so an exact match is not asked for: a dip of 20
            // needs a recovery of at least 12.
            const double dip = MeanAround(base, s[0], s[1], 3) - MeanAround(before, s[0], s[1], 3);
            const double back = MeanAround(after, s[0], s[1], 3) - MeanAround(before, s[0], s[1], 3);
            std::printf("portrait %s spot (%d, %d): dip %.2f, recovered %.2f (%.0f %%), in a box %d\n",
                        FormatName(format), s[0], s[1], dip, back, 100 * back / dip, InAny(run.boxes, s[0], s[1]));
            EXPECT_TRUE(InAny(run.boxes, s[0], s[1]));
            EXPECT_GE(back, 0.6 * dip);
        }
        // The 60 % allowance applies to the spots alone; outside the recorded boxes not one pixel
        // may differ.
        EXPECT_EQ(ChangedOutside(before, after, run.boxes), 0);
    }
}

}  // namespace
}  // namespace ternavo_test
