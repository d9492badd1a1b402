// The synthetic face: an upright, mirror-symmetric face on the 95 points of
// tests/data/synthetic-face.95.txt, painted into a 4:4:4 picture with skin,
// brows, eyes with irises, nose, lips and teeth, plus its 16- and 4-point
// forms. Faces can be moved, scaled and rolled before painting.
#pragma once

#include <array>

#include "engine/lumivelle.h"
#include "tests/support/images.h"

namespace ternavo_test {

struct FacePalette {
    Yuv background = YuvFromRgb(40, 60, 200);  // blue: outside any skin gate
    Yuv skin = YuvFromRgb(226, 176, 146);
    Yuv brow = YuvFromRgb(70, 45, 30);
    Yuv sclera = YuvFromRgb(240, 240, 235);
    Yuv iris = YuvFromRgb(60, 100, 140);
    Yuv pupil = YuvFromRgb(15, 15, 15);
    Yuv nostril = YuvFromRgb(90, 50, 40);
    Yuv lip = YuvFromRgb(185, 70, 80);
    Yuv mouth = YuvFromRgb(60, 20, 25);
    Yuv teeth = YuvFromRgb(235, 230, 215);
};

struct SyntheticFace {
    LmvRect rect{};
    int roll = 0;  // degrees, clockwise on screen
    std::array<LmvPoint, 95> points{};
    std::array<LmvPoint, 16> points16{};
    std::array<LmvPoint, 4> points4{};
    LmvPoint irisCentre[2]{};  // image left, image right
    int irisRadius = 0;
};

// The fixture face in its 640 x 480 frame.
SyntheticFace LoadSyntheticFace();
// Scales about the origin, then shifts; all points, rect and iris follow.
SyntheticFace MoveFace(const SyntheticFace &face, double scale, double dx, double dy);
// Rolls the points about the rect centre by `degrees` (clockwise on screen);
// the rect becomes the bounding box of the turned rect and roll adds up.
SyntheticFace RotateFace(const SyntheticFace &face, double degrees);

// The 16- and 4-point forms of a 95-point set (see keypoints.md).
std::array<LmvPoint, 16> Derive16(const std::array<LmvPoint, 95> &p);
std::array<LmvPoint, 4> Derive4(const std::array<LmvPoint, 95> &p);

// Paints the face over `pic` (the background is left as it is).
void PaintFace(Yuv444 &pic, const SyntheticFace &face, const FacePalette &palette = {});
// 640 x 480 picture: background, then the fixture face.
Yuv444 SyntheticPicture(const FacePalette &palette = {});

// Region tests the painter uses, for checks on what is skin.
bool InPolygon(const LmvPoint *pts, int n, double x, double y);
bool InFaceSkin(const SyntheticFace &face, double x, double y);  // skin, before features

// Two flat iris discs on a flat ground, for the iris detector: every pixel
// Y bgY, the discs of radius R round `centres` (x² + y² <= R²) Y irisY, all
// chroma (cb, cr). The 16-point outline puts each eye's corners at its centre
// ± 30 on its own row (first eye: points 0 and 3, second: 4 and 7); the other
// points sit below and above the eyes, clamped to the picture.
struct SyntheticEyes {
    HostImage image;
    std::array<LmvPoint, 16> outline{};
};
SyntheticEyes MakeSyntheticEyes(uint32_t format, int width, int height, const std::array<LmvPoint, 2> &centres,
                                int radius, int bgY, int irisY, int cb, int cr);

}  // namespace ternavo_test
