// MRV_SkinMaskDetect through the real segmentation module: one-shot
// (MRV_CFG_DLX_MASK, a temporary handle per call) and tracked (with
// MRV_CFG_DLX_ENGINE, the engine's persistent handle), on the synthetic face
// and on the portrait, in YUYV (full size to the module) and NV12 (a reduced
// BGR copy). Skin is mask >= 64 at (x / s, y / s).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "detect_common.h"
#include "tests/support/keypoint_file.h"

using namespace skin_test;
using namespace ternavo_test;

namespace {

constexpr MrvConfig kOneShot = MRV_CFG_DLX_MASK;
constexpr MrvConfig kTracked = MRV_CFG_DLX_MASK | MRV_CFG_DLX_ENGINE;

// One face as the host hands it over: rect, roll and the key points given.
struct HostFace {
    LmvRect rect{};
    int32_t roll = 0;
    std::vector<LmvPoint> points;  // 95, 16 or none
};

// The region box the segmentation cuts for an upright face, in image pixels:
// the rect widened by its key points, then a quarter width on both sides,
// 0.6 height above and one height below, clipped into the image.
LmvRect RegionBox(const HostFace &f, int w, int h) {
    LmvRect r = f.rect;
    for (const LmvPoint &p : f.points) {
        r.left = std::min(r.left, std::clamp(p.x, 0, w - 1));
        r.right = std::max(r.right, std::clamp(p.x, 0, w - 1));
        r.top = std::min(r.top, std::clamp(p.y, 0, h - 1));
        r.bottom = std::max(r.bottom, std::clamp(p.y, 0, h - 1));
    }
    const int fw = r.right - r.left, fh = r.bottom - r.top;
    return LmvRect{std::max(0, r.left - fw / 4), std::max(0, r.top - fh * 6 / 10), std::min(w - 1, r.right + fw / 4),
                   std::min(h - 1, r.bottom + fh)};
}

// Generous form in mask samples: the box rounded outward, widened by the
// 8 x 8 smoothing's reach (4) and 2 samples for the rounding of either frame.
LmvRect GenerousSamples(const LmvRect &box, int s) {
    constexpr int kMargin = 4 + 2;
    return LmvRect{box.left / s - kMargin, box.top / s - kMargin, (box.right + s - 1) / s + kMargin,
                   (box.bottom + s - 1) / s + kMargin};
}

LmvRect Union(const LmvRect &a, const LmvRect &b) {
    return LmvRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

bool Inside(const LmvRect &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool InBox(const LmvPoint *p, int from, int to, int x, int y) {
    int x0 = p[from].x, x1 = x0, y0 = p[from].y, y1 = y0;
    for (int i = from; i <= to; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// One detection's mask, as width x height bytes, at scale s.
struct Result {
    int32_t code = 0;
    int s = 0, width = 0, height = 0;
    std::vector<uint8_t> mask;
    uint8_t At(int mx, int my) const { return mask[static_cast<size_t>(my) * width + mx]; }
    bool Skin(int x, int y) const {
        const int mx = x / s, my = y / s;
        return mx < width && my < height && At(mx, my) >= 64;
    }
};

struct Figures {
    double inner = 0;          // skin share of the outline less eyes, brows and mouth
    double outside = 0;        // skin share of the pixels outside the face rect
    int64_t beyondBox = 0;     // non-zero samples outside the generous region box
};

// The criteria shared by both pictures; `outline95` are the face's true
// 95 points (the outline and the feature boxes), whatever set was handed in.
Figures Measure(const Result &r, int w, int h, const LmvPoint *outline95, const LmvRect &faceRect,
                const LmvRect &limitSamples) {
    Figures f;
    int64_t inner = 0, innerSkin = 0, outside = 0, outsideSkin = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool skin = r.Skin(x, y);
            if (!Inside(faceRect, x, y)) {
                ++outside;
                outsideSkin += skin;
            }
            if (!InPolygon(outline95, 19, x + 0.5, y + 0.5)) continue;
            if (InBox(outline95, 39, 62, x, y) || InBox(outline95, 19, 38, x, y) || InBox(outline95, 75, 94, x, y))
                continue;
            ++inner;
            innerSkin += skin;
        }
    for (int my = 0; my < r.height; ++my)
        for (int mx = 0; mx < r.width; ++mx)
            if (!Inside(limitSamples, mx, my) && r.At(mx, my) != 0) ++f.beyondBox;
    f.inner = double(innerSkin) / double(std::max<int64_t>(inner, 1));
    f.outside = double(outsideSkin) / double(std::max<int64_t>(outside, 1));
    return f;
}

void ExpectCriteria(const Figures &f) {
    EXPECT_GE(f.inner, 0.80);
    EXPECT_LE(f.outside, 0.10);
    EXPECT_EQ(f.beyondBox, 0);
}

const char *ConfigName(MrvConfig c) { return c == kTracked ? "tracked" : "one-shot"; }

// Runs `frames` through one engine (one detection per frame) and hands each
// frame's result to `check`; the pool must be whole after MRV_Uninit.
template <typename Check>
void RunFrames(MrvConfig config, uint32_t format, const std::vector<Yuv444> &pics,
               const std::vector<HostFace> &faces, Check check) {
    Engine e(config, 32u << 20);
    ASSERT_EQ(e.init(), 0);
    // Only the tracked configuration holds a persistent segmentation handle.
    ASSERT_EQ(e->dlx != nullptr, (config & MRV_CFG_DLX_ENGINE) != 0);
    for (size_t i = 0; i < pics.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        HostImage host = Pack(pics[i], format);
        std::vector<LmvPointGroup> groups;
        HostFace face = faces[i];
        if (!face.points.empty())
            groups.push_back(LmvPointGroup{face.points.data(), static_cast<int32_t>(face.points.size())});
        ASSERT_EQ(e.SetInput(*host.get(), {face.rect}, groups, {face.roll}), 0);
        MrvMask out{};
        Result r;
        r.code = e.Detect(&out);
        r.s = e->maskScale;
        r.width = out.width;
        r.height = out.height;
        r.mask = e.Mask();
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(static_cast<int>(r.mask.size()), r.width * r.height);
        // The segmentation answered, not the colour model.
        {
            Engine colour(0, 32u << 20);
            ASSERT_EQ(colour.SetInput(*host.get(), {face.rect}, groups, {face.roll}), 0);
            ASSERT_EQ(colour.Detect(), 0);
            EXPECT_NE(colour.Mask(), r.mask);
            colour.Release();
            EXPECT_TRUE(colour.pool().Whole());
        }
        check(static_cast<int>(i), r);
    }
    e.Release();
    EXPECT_TRUE(e.pool().Whole());
}

// ---- synthetic face ---------------------------------------------------------

struct SyntheticCase {
    MrvConfig config;
    uint32_t format;
    int points;  // 95 or 16
};

class DlxSyntheticFace : public testing::TestWithParam<SyntheticCase> {};

// Samples whose s x s block, and every block within `reach` samples, is
// painted background: the smoothing cannot carry skin there.
std::vector<bool> FarBackground(const Yuv444 &pic, int s, int reach) {
    const int mw = pic.width / s, mh = pic.height / s;
    const Yuv bg = FacePalette{}.background;
    std::vector<bool> plain(static_cast<size_t>(mw) * mh, true);
    for (int y = 0; y < mh * s; ++y)
        for (int x = 0; x < mw * s; ++x) {
            const Yuv c = pic.At(x, y);
            if (c.y != bg.y || c.u != bg.u || c.v != bg.v) plain[static_cast<size_t>(y / s) * mw + x / s] = false;
        }
    std::vector<bool> far(plain.size(), false);
    for (int my = 0; my < mh; ++my)
        for (int mx = 0; mx < mw; ++mx) {
            bool all = true;
            for (int dy = -reach; dy <= reach && all; ++dy)
                for (int dx = -reach; dx <= reach && all; ++dx) {
                    const int x = std::clamp(mx + dx, 0, mw - 1), y = std::clamp(my + dy, 0, mh - 1);
                    all = plain[static_cast<size_t>(y) * mw + x];
                }
            far[static_cast<size_t>(my) * mw + mx] = all;
        }
    return far;
}

TEST_P(DlxSyntheticFace, MaskCoversTheFaceOnly) {
    const SyntheticCase c = GetParam();
    const int frames = c.config == kTracked ? 3 : 1;
    const SyntheticFace base = LoadSyntheticFace();
    std::vector<SyntheticFace> moved;
    std::vector<Yuv444> pics;
    std::vector<HostFace> hostFaces;
    for (int i = 0; i < frames; ++i) {
        // A few pixels per frame, right and down.
        const SyntheticFace f = MoveFace(base, 1.0, 3 * i, 2 * i);
        Yuv444 pic(640, 480, FacePalette{}.background);
        PaintFace(pic, f);
        HostFace hf;
        hf.rect = f.rect;
        hf.roll = f.roll;
        if (c.points == 95) hf.points.assign(f.points.begin(), f.points.end());
        if (c.points == 16) hf.points.assign(f.points16.begin(), f.points16.end());
        moved.push_back(f);
        pics.push_back(pic);
        hostFaces.push_back(hf);
    }
    LmvRect limitBox{};
    RunFrames(c.config, c.format, pics, hostFaces, [&](int i, const Result &r) {
        ASSERT_EQ(r.s, 4);
        ASSERT_EQ(r.width, 160);
        ASSERT_EQ(r.height, 120);
        const SyntheticFace &f = moved[static_cast<size_t>(i)];
        // Tracked masks blend earlier outputs in: their boxes count too.
        const LmvRect box = GenerousSamples(RegionBox(hostFaces[static_cast<size_t>(i)], 640, 480), r.s);
        limitBox = i == 0 ? box : Union(limitBox, box);
        const Figures fig = Measure(r, 640, 480, f.points.data(), f.rect, limitBox);
        ExpectCriteria(fig);
        // Cheeks: between the lower lid and the mouth corner's height, beside the nose.
        int cheekMin = 255;
        for (int side = 0; side < 2; ++side) {
            const LmvPoint eye = f.points[side == 0 ? 48 : 60];
            const LmvPoint corner = f.points[side == 0 ? 75 : 81];
            const int x = (eye.x + corner.x) / 2 / r.s, y0 = (eye.y + 16) / r.s, y1 = (corner.y - 16) / r.s;
            for (int y = y0; y <= y1; ++y) cheekMin = std::min<int>(cheekMin, r.At(x, y));
        }
        EXPECT_GE(cheekMin, 200);
        const std::vector<bool> far = FarBackground(pics[static_cast<size_t>(i)], r.s, 5);
        int64_t farSamples = 0, farNonZero = 0;
        for (int my = 0; my < r.height; ++my)
            for (int mx = 0; mx < r.width; ++mx)
                if (far[static_cast<size_t>(my) * r.width + mx]) {
                    ++farSamples;
                    farNonZero += r.At(mx, my) != 0;
                }
        EXPECT_EQ(farNonZero, 0) << "of " << farSamples;
        std::printf("[synthetic %s %s %d pts frame %d] inside outline %.3f, outside rect %.4f, beyond box %lld, "
                    "cheeks min %d, background non-zero %lld of %lld\n",
                    ConfigName(c.config), FormatName(c.format), c.points, i, fig.inner, fig.outside,
                    static_cast<long long>(fig.beyondBox), cheekMin, static_cast<long long>(farNonZero),
                    static_cast<long long>(farSamples));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DlxSyntheticFace,
    testing::Values(SyntheticCase{kOneShot, LMV_FMT_YUYV, 95}, SyntheticCase{kOneShot, LMV_FMT_YUYV, 16},
                    SyntheticCase{kOneShot, LMV_FMT_NV12, 95}, SyntheticCase{kOneShot, LMV_FMT_NV12, 16},
                    SyntheticCase{kTracked, LMV_FMT_YUYV, 95}, SyntheticCase{kTracked, LMV_FMT_YUYV, 16},
                    SyntheticCase{kTracked, LMV_FMT_NV12, 95}, SyntheticCase{kTracked, LMV_FMT_NV12, 16}),
    [](const testing::TestParamInfo<SyntheticCase> &info) {
        return std::string(info.param.config == kTracked ? "Tracked" : "OneShot") + "_" +
               FormatName(info.param.format) + "_" + std::to_string(info.param.points);
    });

// ---- portrait ---------------------------------------------------------------

struct PortraitCase {
    MrvConfig config;
    uint32_t format;
};

class DlxPortrait : public testing::TestWithParam<PortraitCase> {};

TEST_P(DlxPortrait, MaskCoversTheFaceOnly) {
    const PortraitCase c = GetParam();
    const Yuv444 pic = ReadPpm(TestDataPath("portrait.ppm"));
    const std::vector<FixtureFace> fixture = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    ASSERT_GT(pic.width, 0);
    ASSERT_EQ(fixture.size(), 1u);
    // Tracked: the photograph cropped at moving offsets, so the face moves
    // a few pixels within one frame size per call.
    const int frames = c.config == kTracked ? 3 : 1;
    const int fw = c.config == kTracked ? pic.width - 8 : pic.width;
    const int fh = c.config == kTracked ? pic.height - 8 : pic.height;
    std::vector<Yuv444> pics;
    std::vector<HostFace> faces;
    std::vector<std::vector<LmvPoint>> truth;
    for (int i = 0; i < frames; ++i) {
        const int ox = c.config == kTracked ? 8 - 3 * i : 0, oy = c.config == kTracked ? 8 - 2 * i : 0;
        Yuv444 crop(fw, fh);
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) crop.Set(x, y, pic.At(x + ox, y + oy));
        HostFace hf;
        hf.rect = LmvRect{fixture[0].rect.left - ox, fixture[0].rect.top - oy, fixture[0].rect.right - ox,
                          fixture[0].rect.bottom - oy};
        hf.roll = fixture[0].roll;
        for (LmvPoint p : fixture[0].points) hf.points.push_back(LmvPoint{p.x - ox, p.y - oy});
        pics.push_back(crop);
        truth.push_back(hf.points);
        faces.push_back(hf);
    }
    LmvRect limitBox{};
    RunFrames(c.config, c.format, pics, faces, [&](int i, const Result &r) {
        const HostFace &f = faces[static_cast<size_t>(i)];
        const LmvRect box = GenerousSamples(RegionBox(f, fw, fh), r.s);
        limitBox = i == 0 ? box : Union(limitBox, box);
        const Figures fig = Measure(r, fw, fh, truth[static_cast<size_t>(i)].data(), f.rect, limitBox);
        ExpectCriteria(fig);
        std::printf("[portrait %s %s frame %d] scale %d, inside outline %.3f, outside rect %.4f, beyond box %lld\n",
                    ConfigName(c.config), FormatName(c.format), i, r.s, fig.inner, fig.outside,
                    static_cast<long long>(fig.beyondBox));
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, DlxPortrait,
                         testing::Values(PortraitCase{kOneShot, LMV_FMT_YUYV}, PortraitCase{kOneShot, LMV_FMT_NV12},
                                         PortraitCase{kTracked, LMV_FMT_YUYV}, PortraitCase{kTracked, LMV_FMT_NV12}),
                         [](const testing::TestParamInfo<PortraitCase> &info) {
                             return std::string(info.param.config == kTracked ? "Tracked" : "OneShot") + "_" +
                                    FormatName(info.param.format);
                         });

}  // namespace
