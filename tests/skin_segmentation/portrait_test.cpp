// The one-shot road on the portrait photograph with its 95 key points:
// skin on cheeks and forehead, nothing on the backdrop.
#include <gtest/gtest.h>

#include "tests/skin_segmentation/dlx_fixture.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace dlx_test;

// The one-shot mask of the portrait in BGR or YUYV, the pool whole after.
template <class Face>
void ComputePortraitMask(const Yuv444 &pic, const Face &face, bool yuyv, OwnedMask &mask) {
    OwnedImage img = yuyv ? ToYuyv(pic) : ToBgr(pic);
    OwnedFaces faces;
    faces.rects.push_back(face.rect);
    faces.rolls.push_back(face.roll);
    faces.points.push_back(face.points);
    ternavo_test::TestPool pool(64 << 20);
    DlxHandle *h = nullptr;
    ASSERT_EQ(DLX_Create(pool.get(), &h), 0);
    ASSERT_EQ(DLX_ComputeMask(h, img.get(), faces.get(), mask.get()), 0);
    DLX_Release(h);
    EXPECT_TRUE(pool.Whole());
}

TEST(Portrait, CheeksAndForeheadAreSkin) {
    const Yuv444 pic = ternavo_test::ReadPpm(ternavo_test::TestDataPath("portrait.ppm"));
    ASSERT_EQ(pic.width, 512);
    const auto fixture = ternavo_test::ReadKeyPointFile(ternavo_test::TestDataPath("portrait.95.txt"));
    ASSERT_EQ(fixture.size(), 1u);
    const auto &p = fixture[0].points;
    for (bool yuyv : {false, true}) {
        OwnedMask mask(128, 128);
        ASSERT_NO_FATAL_FAILURE(ComputePortraitMask(pic, fixture[0], yuyv, mask));
        auto at = [&](int x, int y) { return mask.At(x / 4, y / 4); };
        const LmvPoint leftCheek{(p[3].x + p[67].x) / 2, (p[3].y + p[67].y) / 2};
        const LmvPoint rightCheek{(p[15].x + p[70].x) / 2, (p[15].y + p[70].y) / 2};
        const LmvPoint forehead{(p[21].x + p[32].x) / 2, (p[21].y + p[32].y) / 2 - 4};
        EXPECT_EQ(at(leftCheek.x, leftCheek.y), 255) << yuyv;
        EXPECT_EQ(at(rightCheek.x, rightCheek.y), 255) << yuyv;
        EXPECT_EQ(at(forehead.x, forehead.y), 255) << yuyv;
        for (LmvPoint bg : {LmvPoint{40, 40}, LmvPoint{470, 40}, LmvPoint{100, 120}, LmvPoint{330, 60}})
            EXPECT_EQ(at(bg.x, bg.y), 0) << yuyv << " " << bg.x << "," << bg.y;
        if (::testing::Test::HasFailure()) {
            for (int y = 0; y < 128; y += 2) {
                std::string row;
                for (int x = 0; x < 128; ++x) row += mask.At(x, y) ? '#' : '.';
                std::printf("%3d %s\n", y * 4, row.c_str());
            }
        }
    }
}

// The whole mask of both layouts, as a digest: the graph cut's flows and
// labels decide every byte, so a change in the solver's traversal or
// arithmetic shows here. Digests taken from the solver before its records
// and loops were reworked for speed.
TEST(Portrait, MaskBytesStayTheSolversOwn) {
    const Yuv444 pic = ternavo_test::ReadPpm(ternavo_test::TestDataPath("portrait.ppm"));
    const auto fixture = ternavo_test::ReadKeyPointFile(ternavo_test::TestDataPath("portrait.95.txt"));
    ASSERT_EQ(fixture.size(), 1u);
    const struct {
        bool yuyv;
        uint64_t digest;
    } cases[] = {{false, 0xec6350a2b33910feull}, {true, 0x3e37d49b5049872dull}};
    for (const auto &c : cases) {
        OwnedMask mask(128, 128);
        ASSERT_NO_FATAL_FAILURE(ComputePortraitMask(pic, fixture[0], c.yuyv, mask));
        uint64_t digest = 1469598103934665603ull;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) digest = (digest ^ mask.At(x, y)) * 1099511628211ull;
        EXPECT_EQ(digest, c.digest) << (c.yuyv ? "YUYV" : "BGR") << std::hex << " 0x" << digest;
    }
}

}  // namespace
