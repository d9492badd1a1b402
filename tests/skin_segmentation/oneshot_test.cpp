// The one-shot road on synthetic faces: coverage, locality and entry checks.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/skin_segmentation/dlx_fixture.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace dlx_test;
using ternavo_test::FacePalette;
using ternavo_test::SyntheticFace;
using ternavo_test::TestPool;

struct Coverage {
    double skin = 0;        // share of painted skin that is 255
    double background = 0;  // share of painted background inside the boxes that is 0
    int outsideNonZero = 0; // mask pixels outside every region box that are not 0
};

// Region box of a face as the one-shot road computes it, in mask pixels.
LmvRect MaskBox(const LmvRect &r, int roll, int W, int H, int scaleDown) {
    LmvRect box;
    DLX_RotatedFaceRoi(&r, roll, W, H, 15, &box);
    // Edges are inclusive and the division rounds down: a right edge of 639 at scale 4 gives 159,
    // the last column of a 160-pixel mask.
    return {box.left / scaleDown, box.top / scaleDown, box.right / scaleDown, box.bottom / scaleDown};
}

Coverage Measure(const Yuv444 &pic, const OwnedMask &m, const std::vector<LmvRect> &boxes, int s) {
    const FacePalette pal;
    Coverage c;
    int skin = 0, skinOn = 0, bg = 0, bgOff = 0;
    for (int y = 0; y < m.mask.height; ++y)
        for (int x = 0; x < m.mask.width; ++x) {
            bool inBox = false;
            // Boxes may overlap or repeat; a pixel counts once however many of them hold it.
            for (const LmvRect &b : boxes) inBox |= x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
            const uint8_t v = m.At(x, y);
            if (!inBox) {
                c.outsideNonZero += v != 0;
                continue;
            }
            // Samples near the centre of the block a mask pixel stands for: at scale 4, mask x 10
            // reads picture x 42. At scale 1 it is the same pixel.
            const auto p = pic.At(x * s + s / 2, y * s + s / 2);
            // Only exact palette colours are counted. A pixel of another colour inside a box
            // enters neither share.
            if (p.y == pal.skin.y && p.u == pal.skin.u && p.v == pal.skin.v) {
                ++skin;
                skinOn += v == 255;
            } else if (p.y == pal.background.y && p.u == pal.background.u && p.v == pal.background.v) {
                ++bg;
                bgOff += v == 0;
            }
        }
    // With no skin sampled the share is 0, so the test fails instead of passing on nothing. Boxes
    // without background count as fully correct.
    c.skin = skin ? static_cast<double>(skinOn) / skin : 0;
    c.background = bg ? static_cast<double>(bgOff) / bg : 1;
    return c;
}

Yuv444 Picture(int w, int h, const std::vector<SyntheticFace> &faces) {
    Yuv444 pic(w, h, FacePalette{}.background);
    for (const auto &f : faces) ternavo_test::PaintFace(pic, f);
    return pic;
}

// yuyv selects the picture format and with it the picture size and mask scale; points is the
// number of landmarks handed over per face.
struct Case {
    const char *name;
    bool yuyv;
    int points;
    double roll;
    int faces;
};

class OneShot : public ::testing::TestWithParam<Case> {};

TEST_P(OneShot, MaskCoversTheSkinAndStaysInItsBoxes) {
    const Case c = GetParam();
    std::vector<SyntheticFace> faces;
    // The YUYV picture is twice as large each way, and the face scales and offsets below double
    // with it, so both formats show the same layout.
    const int W = c.yuyv ? 640 : 320, H = c.yuyv ? 480 : 240;
    SyntheticFace base = ternavo_test::LoadSyntheticFace();
    if (c.faces == 1) {
        base = ternavo_test::MoveFace(base, c.yuyv ? 0.8 : 0.4, c.yuyv ? 64 : 32, c.yuyv ? 60 : 30);
        faces.push_back(c.roll != 0 ? ternavo_test::RotateFace(base, c.roll) : base);
    } else {
        // The two-face layout does not apply roll, so a case with two faces and a roll would be
        // tested upright.
        faces.push_back(ternavo_test::MoveFace(base, c.yuyv ? 0.5 : 0.25, c.yuyv ? 10 : 5, c.yuyv ? 100 : 50));
        faces.push_back(ternavo_test::MoveFace(base, c.yuyv ? 0.5 : 0.25, c.yuyv ? 330 : 165, c.yuyv ? 110 : 55));
    }
    const Yuv444 pic = Picture(W, H, faces);
    OwnedImage img = c.yuyv ? ToYuyv(pic) : ToBgr(pic);
    const int s = c.yuyv ? 4 : 1;
    OwnedMask mask(W / s, H / s, 77);
    OwnedFaces list;
    for (const auto &f : faces) list.Add(f, c.points);
    TestPool pool(64 << 20);
    DlxHandle *h = nullptr;
    ASSERT_EQ(DLX_Create(pool.get(), &h), 0);
    ASSERT_EQ(DLX_ComputeMask(h, img.get(), list.get(), mask.get()), 0);
    // The handle has to go before the pool is checked, since it was created from that pool.
    DLX_Release(h);
    EXPECT_TRUE(pool.Whole());
    // Rolls as the road sees them after the eye-based normalisation.
    std::vector<LmvRect> boxes;
    // Rebuilds the face rectangle from the test's own data: first clipped to the picture, then
    // widened by the landmarks.
    for (const auto &f : faces) {
        LmvRect r = f.rect;
        r.left = std::max(0, r.left);
        r.top = std::max(0, r.top);
        // Right and bottom are inclusive, hence W - 1 and H - 1.
        r.right = std::min(W - 1, r.right);
        r.bottom = std::min(H - 1, r.bottom);
        // Only the 16- and 95-point lists widen the rectangle; with 4 or 0 points it stays as
        // clipped.
        if (c.points == 16 || c.points == 95) {
            for (const auto &p : f.points) {
                // Landmarks beyond the picture are clamped first, so an x of -5 moves the left
                // edge to 0 and no further.
                r.left = std::min(r.left, std::max(0, p.x));
                r.right = std::max(r.right, std::min(W - 1, p.x));
                r.top = std::min(r.top, std::max(0, p.y));
                r.bottom = std::max(r.bottom, std::min(H - 1, p.y));
            }
        }
        // Every roll's box lies inside the union of the four orientations' boxes.
        for (int roll : {0, 90, 180, 270, static_cast<int>(std::lround(f.roll)) % 360})
            boxes.push_back(MaskBox(r, roll, W, H, s));
    }
    const Coverage cov = Measure(pic, mask, boxes, s);
    // No tolerance here: a single non-zero mask pixel outside the boxes fails the case, while the
    // two shares below allow some misses.
    EXPECT_EQ(cov.outsideNonZero, 0);
    EXPECT_GE(cov.skin, 0.90) << c.name;
    EXPECT_GE(cov.background, 0.95) << c.name;
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faces, OneShot,
    ::testing::Values(Case{"bgr95", false, 95, 0, 1}, Case{"bgr16", false, 16, 0, 1}, Case{"bgr4", false, 4, 0, 1},
                      Case{"bgr0", false, 0, 0, 1}, Case{"yuyv95", true, 95, 0, 1}, Case{"yuyv0", true, 0, 0, 1},
                      Case{"yuyv16", true, 16, 0, 1}, Case{"bgr95roll90", false, 95, 90, 1},
                      Case{"bgr95roll180", false, 95, 180, 1}, Case{"bgr95roll270", false, 95, 270, 1},
                      Case{"bgr95roll30", false, 95, 30, 1}, Case{"yuyv0roll30", true, 0, 30, 1},
                      Case{"bgr95two", false, 95, 0, 2}, Case{"yuyv0two", true, 0, 0, 2}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
