#include "tests/e2e/regions.h"

#include <algorithm>
#include <sstream>

#include "tests/e2e/pending_entries.h"

namespace ternavo_test {

namespace {

Box PointsBox(const FaceGeometry &g, int first, int last) {
    Box b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int i = first; i <= last && i < static_cast<int>(g.points.size()); ++i) {
        b.left = std::min<int64_t>(b.left, g.points[i].x);
        b.top = std::min<int64_t>(b.top, g.points[i].y);
        b.right = std::max<int64_t>(b.right, g.points[i].x + 1);
        b.bottom = std::max<int64_t>(b.bottom, g.points[i].y + 1);
    }
    return b;
}

Box Grow(Box b, int64_t dx, int64_t dy) { return {b.left - dx, b.top - dy, b.right + dx, b.bottom + dy}; }
Box Union(const Box &a, const Box &b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
int64_t Width(const Box &b) { return b.right - b.left; }
int64_t Height(const Box &b) { return b.bottom - b.top; }

Box FaceBox(const FaceGeometry &g) { return {g.rect.left, g.rect.top, g.rect.right, g.rect.bottom}; }
Box Eyes(const FaceGeometry &g) { return Union(PointsBox(g, 39, 50), PointsBox(g, 51, 62)); }
Box Brows(const FaceGeometry &g) { return Union(PointsBox(g, 19, 28), PointsBox(g, 29, 38)); }
int64_t EyeWidth(const FaceGeometry &g) { return Width(PointsBox(g, 39, 50)); }
// The iris circles when the reset found them, else the eyes' boxes.
Box Irises(const FaceGeometry &g) {
    const LmvIris &i = g.iris;
    if (i.leftR <= 0 || i.rightR <= 0) return Eyes(g);
    const Box l{i.leftX - i.leftR, i.leftY - i.leftR, i.leftX + i.leftR + 1, i.leftY + i.leftR + 1};
    const Box r{i.rightX - i.rightR, i.rightY - i.rightR, i.rightX + i.rightR + 1, i.rightY + i.rightR + 1};
    return Union(Union(l, r), Eyes(g));
}

// Skin work: the face rect grown by half its size each way holds the skin
// mask's region box (the detector's sampling box and the segmentation's
// search region both lie within it) and every filter's radius.
Box SkinRegion(const FaceGeometry &g) {
    const Box f = FaceBox(g);
    return Grow(f, Width(f) / 2, Height(f) / 2);
}
// Eye-area retouching: the eye-area template is laid over each eye and
// feathered by about the eye's width; bags sit below by the same.
Box EyeArea(const FaceGeometry &g) { return Grow(Eyes(g), EyeWidth(g), EyeWidth(g)); }
// Teeth: inside the inner lip contour, grown by the lip mask's feather.
Box Teeth(const FaceGeometry &g) {
    const Box m = PointsBox(g, 75, 94);
    return Grow(m, Width(m) / 4, Height(m) / 2);
}
// Brows: the brow template is stretched over the brow's points; its
// extent and the thickness level reach out by a third of the brow's width.
Box BrowRegion(const FaceGeometry &g) {
    const Box b = Brows(g);
    return Grow(b, Width(PointsBox(g, 19, 28)) / 3, Width(PointsBox(g, 19, 28)) / 3);
}
// Iris colour, lens and catch light: inside the iris circles (or the eye
// opening), grown by the blend feather.
Box IrisRegion(const FaceGeometry &g) { return Grow(Irises(g), EyeWidth(g) / 4, EyeWidth(g) / 4); }
// Lines and lashes: warped along the lid curves; lashes stand out of the
// lid by up to the eye's width.
Box LidRegion(const FaceGeometry &g) { return Grow(Eyes(g), EyeWidth(g), EyeWidth(g)); }
// Shadow: between the lids and the brows, the template's extent past the
// eye corners, sparkle and glitter within the same mask.
Box ShadowRegion(const FaceGeometry &g) { return Grow(Union(Eyes(g), Brows(g)), EyeWidth(g), EyeWidth(g) / 2); }
// Blush: on the cheeks between the outline, the eyes and the mouth; the
// template's extent stays inside the outline grown by an eighth of the face.
Box CheekRegion(const FaceGeometry &g) {
    const Box o = Union(PointsBox(g, 0, 18), FaceBox(g));
    return Grow(o, Width(o) / 8, Height(o) / 8);
}
// Lips: the lip mask (outer contour) grown by its feather and the gloss
// highlight's blur.
Box LipRegion(const FaceGeometry &g) {
    const Box m = PointsBox(g, 75, 94);
    return Grow(m, Width(m) / 4, Height(m) / 2);
}
// Nose shading: along the bridge from between the brows down to the wings,
// grown by the nose's width (the shading fades out over it).
Box NoseRegion(const FaceGeometry &g) {
    const Box n = Union(PointsBox(g, 63, 74), Union(PointsBox(g, 24, 24), PointsBox(g, 29, 29)));
    return Grow(n, Width(PointsBox(g, 63, 74)), Width(PointsBox(g, 63, 74)) / 2);
}
// Eye enlargement: a local warp of radius about the eye's width per eye.
Box EnlargeRegion(const FaceGeometry &g) { return Grow(Eyes(g), EyeWidth(g) * 3 / 2, EyeWidth(g) * 3 / 2); }
// Smile: a warp round the mouth of about half the mouth's width.
Box SmileRegion(const FaceGeometry &g) {
    const Box m = PointsBox(g, 75, 94);
    return Grow(m, Width(m) * 3 / 4, Width(m) * 3 / 4);
}
// Cheek lift and slender face: warps along the outline, their range about a
// quarter of the face; the region deformation keeps inside the face box
// grown by that.
Box OutlineRegion(const FaceGeometry &g) {
    const Box o = Union(PointsBox(g, 0, 18), FaceBox(g));
    return Grow(o, Width(o) / 4, Height(o) / 4);
}

}  // namespace

const std::vector<StepRegion> kStepRegions = {
    {1, "TDB_Deblemish", false, SkinRegion, "skin mask box; clone patches stay inside it"},
    {2, "TDP_DePouch", false, EyeArea, "under each eye by the eye-area template's extent"},
    {3, "TEB_Eye_Brightening", false, EyeArea, "eye-area template over each eye, feathered"},
    {4, "TTW_Teeth_Whitening", false, Teeth, "inside the mouth, the lip mask's feather"},
    {5, "TAS_Antishine", false, SkinRegion, "skin mask box"},
    {6, "TSS_SkinSoften", false, SkinRegion, "skin mask box, band filter radius inside it"},
    {7, "MRV_SkinComplexion", false, SkinRegion, "skin mask box"},
    {8, "MRV_SkinComplexion", false, SkinRegion, "one call with step 7"},
    {9, "", false, SkinRegion, "never runs"},
    {10, "PMR_Eyebrow", false, BrowRegion, "brow template over the brow points, thickness"},
    {11, "PMR_IrisColor", false, IrisRegion, "iris circles, blend feather"},
    {12, "PMR_ContactLen", false, IrisRegion, "iris circles, lens template"},
    {13, "PMR_CatchLight", false, IrisRegion, "iris circles, light shape"},
    {14, "PMR_EyeLine", false, LidRegion, "along the lid curves"},
    {15, "PMR_EyeShadow", false, ShadowRegion, "between lids and brows, template extent"},
    {16, "PMR_EyeLash", false, LidRegion, "lashes out of the lid curves"},
    {17, "PMR_Blush", false, CheekRegion, "cheeks inside the outline"},
    {18, "PMR_LipStick", false, LipRegion, "lip mask, gloss highlight"},
    {19, "PMR_LipTattoos", false, LipRegion, "lip mask, tattoo template"},
    {20, "NoseHighlight", true, NoseRegion, "nose shading"},
    {21, "EyeEnlargment", true, EnlargeRegion, "local warp per eye"},
    {22, "SmileDefine", true, SmileRegion, "warp round the mouth"},
    {23, "CheekLift", true, OutlineRegion, "warp along the outline"},
    {24, "SlenderFace", true, OutlineRegion, "warp along the outline"},
};

const StepRegion *FindStepRegion(int32_t step) {
    for (const StepRegion &r : kStepRegions)
        if (r.step == step) return &r;
    return nullptr;
}

bool IsPackedFormat(uint32_t format) { return format == LMV_FMT_YUYV || format == LMV_FMT_Y1VY0U; }

bool StepRefusedByDesign(const StepRegion &row, uint32_t format, KeyLayout layout, int32_t width) {
    // The reshape library takes packed 4:2:2 of an even width only.
    // The reshape library takes packed 4:2:2 of an even width and 95 points
    // only.
    if (row.packedOnly && (!IsPackedFormat(format) || (width & 1) != 0 || layout != KeyLayout::k95)) return true;
    // Nose shading works on Y0 U Y1 V alone; the reshape library leaves a
    // Y1 V Y0 U image as it is and reports success.
    if (row.step == 20 && format == LMV_FMT_Y1VY0U) return true;
    // The layout each feature needs, as the reset reports availability.
    for (const LmvPipelineStep &step : kLmvPipelineTable) {
        if (step.number != row.step) continue;
        const LmvKeyPtNeed need = step.feature->need;
        if (layout == KeyLayout::k16) return need == LmvKeyPtNeed::k95;
        if (layout == KeyLayout::k4) return need == LmvKeyPtNeed::k95 || need == LmvKeyPtNeed::k16;
    }
    return false;
}

bool StepExpectedToChange(const StepRegion &row, uint32_t format, KeyLayout layout, int32_t width) {
    if (row.step == 9 || StepRefusedByDesign(row, format, layout, width)) return false;
    return !IsPendingEntry(row.entry);
}

void ChangeMap::Allow(const Box &box) {
    // Two more pixels each way: a change of one pixel's chroma reaches the
    // whole 2 x 2 block (or pair) that shares it.
    const int64_t l = std::max<int64_t>(box.left - 2, 0), t = std::max<int64_t>(box.top - 2, 0);
    const int64_t r = std::min<int64_t>(box.right + 2, width_), b = std::min<int64_t>(box.bottom + 2, height_);
    for (int64_t y = t; y < b; ++y)
        for (int64_t x = l; x < r; ++x) allowed_[static_cast<size_t>(y) * width_ + x] = 1;
}

Changes CompareImages(const LmvImage &before, const LmvImage &after, const ChangeMap &map) {
    const Yuv444 a = Unpack(before), b = Unpack(after);
    Changes c;
    c.outsideBox = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Yuv p = a.At(x, y), q = b.At(x, y);
            if (p.y == q.y && p.u == q.u && p.v == q.v) continue;
            if (map.Allowed(x, y)) {
                ++c.inside;
                continue;
            }
            if (c.outside++ == 0) {
                std::ostringstream s;
                s << "(" << x << ", " << y << ") " << int(p.y) << "/" << int(p.u) << "/" << int(p.v) << " -> "
                  << int(q.y) << "/" << int(q.u) << "/" << int(q.v);
                c.firstOutside = s.str();
            }
            c.outsideBox = Union(c.outsideBox, Box{x, y, x + 1, y + 1});
        }
    return c;
}

}  // namespace ternavo_test
