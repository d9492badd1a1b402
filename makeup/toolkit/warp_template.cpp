// Placing gray templates on the face: by the affine map of three anchors, or
// bent along the curve through them.
#include <initializer_list>

#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_deform.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_spline.h"
#include "makeup/toolkit/pmr_warp.h"
#include "makeup/toolkit/warp_common.h"

// The affine path allocates out to fit the mapped template, cut at zero on the left and top. The
// curve path leaves size and position to the deformation.
int32_t PmrWarp_TemplateMask(MemPool *pool, const LmvMask *tmpl, const LmvPoint tmplPts[3], const LmvPoint facePts[3],
                             LmvMask *out, PmrWarpStrategy strategy, uint8_t fill) {
    if (strategy == PMR_WARP_CURVE) return PmrWarp_CurveMask(pool, tmpl, tmplPts, facePts, out, fill);
    float c[6];
    if (!pmr_warp::BothWays(tmplPts, facePts, c)) return LMV_ERR_INVALID_PARAM;
    const LmvRect tr{tmpl->left, tmpl->top, tmpl->right, tmpl->bottom};
    LmvRect r = pmr_warp::MapRect(c, tr);
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    // Off-image placements would ask for negative or huge sizes.
    const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
    if (w < 1 || h < 1 || w > 32767 || h > 32767) return LMV_ERR_INVALID_PARAM;
    if (PmrMask_Alloc(pool, out, &r) != 0) return LMV_ERR_NO_MEMORY;
    // Must come before the warp, which has to find the background already in place.
    PmrMask_Fill(out, fill);
    return PmrWarp_AffineMask(pool, tmpl, tmplPts, facePts, out, nullptr, strategy);
}

// Turns both anchor triples into curves, pairs their points one to one and bends the template so
// that one curve follows the other. On success out takes over the pixels of bent; out is not
// written if a spline fails.
int32_t PmrWarp_CurveMask(MemPool *pool, const LmvMask *tmpl, const LmvPoint tmplPts[3], const LmvPoint facePts[3],
                          LmvMask *out, uint8_t fill) {
    LmvPoint local[3];
    // The plane built below starts at 0,0, so template anchors must be relative to its corner.
    // Face anchors stay in face coordinates, and origin places the result there.
    for (int k = 0; k < 3; ++k) local[k] = {tmplPts[k].x - tmpl->left, tmplPts[k].y - tmpl->top};
    LmvPointGroup from{}, to{};
    int32_t status = PmrCurve_Spline(pool, local, 3, &from, 1);
    if (status == 0) status = PmrCurve_Spline(pool, facePts, 3, &to, 1);
    if (status == 0) {
        // The longer curve down to the shorter one's count, in place, ascending.
        const int32_t n = from.count < to.count ? from.count : to.count;
        LmvPointGroup &longer = from.count > n ? from : to;
        // With 10 points cut to 4, the indexes read are 0, 3, 5 and 8. The index read is never
        // below i, so no point is overwritten before it is used. Equal counts copy each point onto
        // itself.
        for (int32_t i = 0; i < n; ++i)
            longer.points[i] = longer.points[(int64_t{i} * longer.count + n / 2) / n];
        // Borrows the template's pixels without copying, so it is not freed here.
        PmrImage plane{};
        plane.format = PMR_FMT_PLANES1;
        plane.width = tmpl->right - tmpl->left;
        plane.height = tmpl->bottom - tmpl->top;
        plane.plane[0] = tmpl->data;
        plane.pitch[0] = tmpl->pitch;
        PmrImage bent{};
        LmvPoint origin{};
        status = PmrDeform_ControlPoints(pool, &plane, &bent, &origin, from.points, to.points, n, fill,
                                         PMR_DEFORM_MLS_AFFINE);
        if (status == 0) {
            *out = LmvMask{bent.plane[0], bent.pitch[0], origin.x, origin.y, origin.x + bent.width,
                           origin.y + bent.height};
        } else {
            PmrImg_Free(pool, &bent);  // nobody else holds it
            *out = LmvMask{};
        }
    }
    // Reached on success and failure alike; a curve that was never allocated still has the null
    // from its initialiser.
    for (LmvPointGroup *g : {&from, &to})
        if (g->points != nullptr) Mem_Free(pool, g->points);
    return status;
}
