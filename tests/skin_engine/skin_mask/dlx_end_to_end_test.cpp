// MRV_SkinMaskDetect through the real segmentation module: one-shot
// (MRV_CFG_DLX_MASK, a temporary handle per call) and tracked (with
// MRV_CFG_DLX_ENGINE, the engine's persistent handle), on the synthetic face
// and on the portrait, in YUYV (full size to the module) and NV12 (a reduced
// BGR copy). Skin is mask >= 64 at (x / s, y / s).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "detect_common.h"
#include "tests/support/failure_sweep.h"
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

// Bounding box of slots from..to, right and bottom inclusive.
LmvRect SlotBox(const LmvPoint *p, int from, int to) {
    LmvRect b{p[from].x, p[from].y, p[from].x, p[from].y};
    for (int i = from; i <= to; ++i)
        b = LmvRect{std::min(b.left, p[i].x), std::min(b.top, p[i].y), std::max(b.right, p[i].x),
                    std::max(b.bottom, p[i].y)};
    return b;
}

bool InSlotBox(const LmvRect &b, int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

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
    const LmvRect eyes = SlotBox(outline95, 39, 62), brows = SlotBox(outline95, 19, 38),
                  mouth = SlotBox(outline95, 75, 94);
    int64_t inner = 0, innerSkin = 0, outside = 0, outsideSkin = 0;
    // Inside the outline: only the outline's box needs the polygon test.
    const LmvRect outline = SlotBox(outline95, 0, 18);
    for (int y = std::max(0, outline.top); y <= std::min(h - 1, outline.bottom); ++y)
        for (int x = std::max(0, outline.left); x <= std::min(w - 1, outline.right); ++x) {
            if (!InPolygon(outline95, 19, x + 0.5, y + 0.5)) continue;
            if (InSlotBox(eyes, x, y) || InSlotBox(brows, x, y) || InSlotBox(mouth, x, y)) continue;
            ++inner;
            innerSkin += r.Skin(x, y);
        }
    // Outside the face rect: each sample's s x s block less its overlap with
    // the rect (pixels beyond the last whole block read no mask: no skin).
    const LmvRect in{std::max(0, faceRect.left), std::max(0, faceRect.top), std::min(w, faceRect.right),
                     std::min(h, faceRect.bottom)};
    outside = int64_t(w) * h - int64_t(std::max(0, in.right - in.left)) * std::max(0, in.bottom - in.top);
    for (int my = 0; my < r.height; ++my)
        for (int mx = 0; mx < r.width; ++mx) {
            if (r.At(mx, my) < 64) continue;
            const int x0 = mx * r.s, y0 = my * r.s, x1 = x0 + r.s, y1 = y0 + r.s;
            const int ox = std::max(0, std::min(x1, in.right) - std::max(x0, in.left));
            const int oy = std::max(0, std::min(y1, in.bottom) - std::max(y0, in.top));
            outsideSkin += int64_t(r.s) * r.s - int64_t(ox) * oy;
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

struct SyntheticFigures {
    Figures shared;
    int cheekMin = 255;
    int64_t farSamples = 0, farNonZero = 0;
};

// Every criterion on the synthetic face `f` of a 640 x 480 picture whose far
// background (FarBackground) is `far`; `limit` is the generous region box in
// mask samples; the cheeks reach at least `cheekFloor`.
SyntheticFigures CheckSynthetic(const Result &r, const SyntheticFace &f, const std::vector<bool> &far,
                                const LmvRect &limit, int cheekFloor = 200) {
    SyntheticFigures out;
    out.shared = Measure(r, 640, 480, f.points.data(), f.rect, limit);
    ExpectCriteria(out.shared);
    // Cheeks: between the lower lid and the mouth corner's height, beside the nose.
    for (int side = 0; side < 2; ++side) {
        const LmvPoint eye = f.points[side == 0 ? 48 : 60];
        const LmvPoint corner = f.points[side == 0 ? 75 : 81];
        const int x = (eye.x + corner.x) / 2 / r.s, y0 = (eye.y + 16) / r.s, y1 = (corner.y - 16) / r.s;
        for (int y = y0; y <= y1; ++y) out.cheekMin = std::min<int>(out.cheekMin, r.At(x, y));
    }
    EXPECT_GE(out.cheekMin, cheekFloor);
    for (int my = 0; my < r.height; ++my)
        for (int mx = 0; mx < r.width; ++mx)
            if (far[static_cast<size_t>(my) * r.width + mx]) {
                ++out.farSamples;
                out.farNonZero += r.At(mx, my) != 0;
            }
    EXPECT_EQ(out.farNonZero, 0) << "of " << out.farSamples;
    return out;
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
        const SyntheticFigures fig = CheckSynthetic(r, f, FarBackground(pics[static_cast<size_t>(i)], r.s, 5), limitBox);
        std::printf("[synthetic %s %s %d pts frame %d] inside outline %.3f, outside rect %.4f, beyond box %lld, "
                    "cheeks min %d, background non-zero %lld of %lld\n",
                    ConfigName(c.config), FormatName(c.format), c.points, i, fig.shared.inner, fig.shared.outside,
                    static_cast<long long>(fig.shared.beyondBox), fig.cheekMin, static_cast<long long>(fig.farNonZero),
                    static_cast<long long>(fig.farSamples));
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

// ---- allocation failures ----------------------------------------------------

// The k-th allocation of a detection fails, for every k: the code is 0 or an
// out-of-memory one, the next detection of the same input returns 0 with a
// whole mask, and the pool is whole after MRV_Uninit. Tracked, the failing
// detection is the second frame's, with the first frame's history in place.
void SweepDetection(MrvConfig config, uint32_t format, int cheekFloor) {
    SCOPED_TRACE(testing::Message() << ConfigName(config) << " " << FormatName(format));
    const SyntheticFace base = LoadSyntheticFace();
    const SyntheticFace next = MoveFace(base, 1.0, 3, 2);
    Yuv444 pic0(640, 480, FacePalette{}.background), pic1 = pic0;
    PaintFace(pic0, base);
    PaintFace(pic1, next);
    std::vector<LmvPoint> pts0(base.points16.begin(), base.points16.end()),
        pts1(next.points16.begin(), next.points16.end());
    const std::vector<LmvPointGroup> g0 = {{pts0.data(), 16}}, g1 = {{pts1.data(), 16}};
    const HostImage h0 = Pack(pic0, format), h1 = Pack(pic1, format);
    const std::vector<bool> far = FarBackground(pic1, 4, 5);
    const LmvRect limit = GenerousSamples(RegionBox(HostFace{next.rect, 0, pts1}, 640, 480), 4);
    std::vector<uint8_t> ref;
    int64_t total = 0, failed = 0, diluted = 0;
    std::optional<Engine> e;
    SweepDetection(
        e,
        [&] {
            e.emplace(config, 32u << 20);
            ASSERT_EQ(e->init(), 0);
            if (config == kTracked) {
                ASSERT_EQ(e->SetInput(h0.image, {base.rect}, g0), 0);
                ASSERT_EQ(e->Detect(), 0);
            }
            ASSERT_EQ(e->SetInput(h1.image, {next.rect}, g1), 0);
        },
        [&](const SweepRun &run) {
            if (run.k == 0) {
                ASSERT_EQ(run.result, 0);
                ref = e->Mask();
                total = run.allocations;
            } else {
                failed += run.result != 0;
                MrvMask out{};
                ASSERT_EQ(e->Detect(&out), 0);
                if (config == kOneShot) {
                    EXPECT_EQ(e->Mask(), ref);
                } else {
                    // The failed call's output is history now: the retry
                    // blends differently, but its mask is whole.
                    Result again;
                    again.s = (*e)->maskScale;
                    again.width = out.width;
                    again.height = out.height;
                    again.mask = e->Mask();
                    const SyntheticFigures fig = CheckSynthetic(again, next, far, limit, cheekFloor);
                    diluted += fig.cheekMin < 200;
                }
            }
            e->Release();
            EXPECT_TRUE(e->pool().Whole());
        });
    std::printf("[failures %s %s] %lld allocations swept, %lld detections failed, %lld retries with cheeks "
                "below 200\n",
                ConfigName(config), FormatName(format), static_cast<long long>(total),
                static_cast<long long>(failed), static_cast<long long>(diluted));
}

// One format per road keeps the sweeps short under the sanitizers: the
// module's allocations are alike in both, the bridge's reduced copies come
// with NV12 and the full-size image with YUYV.
TEST(DlxFailures, OneShotEveryAllocation) { SweepDetection(kOneShot, LMV_FMT_NV12, 200); }

// Retries must be whole masks: skin (>= 64) on the cheeks at least.
TEST(DlxFailures, TrackedEveryAllocation) { SweepDetection(kTracked, LMV_FMT_YUYV, 64); }

// A tracked call in which a face fails (here: an allocation inside the face's
// segmentation) leaves that face blank. Kept as the previous output, that
// mask would enter the ring with full weight and dilute the retry of the same
// frame (about 155 on the cheeks instead of 255); a failed call therefore
// keeps no previous output and the history starts again.
TEST(DlxFailures, TrackedRetryIsNotDilutedByTheFailedCall) {
    SweepDetection(kTracked, LMV_FMT_NV12, 200);
    SweepDetection(kTracked, LMV_FMT_YUYV, 200);
}

}  // namespace
