// The portrait photograph: where the mask says skin, by the face outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "skin_test_util.h"
#include "tests/support/face_painter.h"
#include "tests/support/keypoint_file.h"

using namespace skin_test;
using namespace ternavo_test;

namespace {

// Runs skin detection on one photograph, packed once as YUYV and once as NV12, and judges the mask
// pixel by pixel against the face's key points. The first 19 points form the outline polygon, and
// InBox gives the inclusive bounding box of a run of points, used to leave the features inside the
// face out of the count. One pass gathers the counters, and the limits are then checked for each
// format on a fresh engine.
bool InBox(const std::vector<LmvPoint> &p, int from, int to, int x, int y) {
    int x0 = p[from].x, x1 = x0, y0 = p[from].y, y1 = y0;
    for (int i = from; i <= to; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

}  // namespace

TEST(SkinMaskPortrait, SkinInsideTheOutlineOnly) {
    const Yuv444 pic = ReadPpm(TestDataPath("portrait.ppm"));
    const std::vector<FixtureFace> faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
    ASSERT_GT(pic.width, 0);
    ASSERT_EQ(faces.size(), 1u);
    FixtureFace face = faces[0];
    for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_NV12}) {
        HostImage host = Pack(pic, format);
        Engine e(0);
        ASSERT_EQ(e.SetInput(*host.get(), {face.rect}, {LmvPointGroup{face.points.data(), 95}}, {face.roll}), 0);
        MrvMask out{};
        ASSERT_EQ(e.Detect(&out), 0) << FormatName(format);
        const int s = e->maskScale;
        LmvRect grown{};
        MrvSkin_GrowFaceRect(&grown, &face.rect, face.roll);
        // Left and top round down to a mask sample and right and bottom round up, then four
        // samples are added. With s = 4, a right edge of 101 gives (104 / 4 + 4) * 4 = 120.
        const LmvRect limit{(grown.left / s - 4) * s, (grown.top / s - 4) * s, ((grown.right + s - 1) / s + 4) * s,
                            ((grown.bottom + s - 1) / s + 4) * s};
        LmvPoint outline[19];
        std::copy(face.points.begin(), face.points.begin() + 19, outline);
        int64_t inner = 0, innerSkin = 0, outside = 0, outsideSkin = 0, skin = 0, beyond = 0;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const int mx = x / s, my = y / s;
                // An image size that is not a multiple of s can leave pixels past the last mask
                // sample; the bounds test counts them as not skin.
                const bool isSkin = mx < out.width && my < out.height && out.data[my * out.pitch + mx] >= 64;
                skin += isSkin;
                const bool inRect = x >= face.rect.left && x < face.rect.right && y >= face.rect.top &&
                                    y < face.rect.bottom;
                if (!inRect) {
                    ++outside;
                    outsideSkin += isSkin;
                }
                if (isSkin && !(x >= limit.left && x < limit.right && y >= limit.top && y < limit.bottom)) ++beyond;
                if (!InPolygon(outline, 19, x + 0.5, y + 0.5)) continue;
                // Skipped pixels enter neither inner nor innerSkin, so whatever the mask holds
                // there cannot shift the fraction. The outside and beyond counts come earlier in
                // the loop and still see them.
                if (InBox(face.points, 39, 62, x, y) || InBox(face.points, 19, 38, x, y) ||
                    InBox(face.points, 75, 94, x, y))
                    continue;
                ++inner;
                innerSkin += isSkin;
            }
        const double innerFraction = double(innerSkin) / double(inner);
        // The maximum with 1 avoids dividing by zero when no skin is found.
        const double outsideFraction = double(outsideSkin) / double(std::max<int64_t>(skin, 1));
        std::printf("[portrait %s] skin inside outline %.3f, skin outside face rect %.3f of all skin (%.4f of the "
                    "pixels outside), beyond grown box %lld\n",
                    FormatName(format), innerFraction, outsideFraction, double(outsideSkin) / double(outside),
                    static_cast<long long>(beyond));
        EXPECT_GE(innerFraction, 0.80);
        EXPECT_LE(double(outsideSkin) / double(outside), 0.10);
        EXPECT_EQ(beyond, 0);
        e.Release();
        EXPECT_TRUE(e.pool().Whole());
    }
}
