// Region deformation of modes 3 to 5: point and line constraints from a
// node, and the inverse map from a destination position to its source.
#include <algorithm>

#include "reshape/rnv_deform_eval.h"
#include "reshape/rnv_fixed.h"
#include "reshape/rnv_internal.h"

namespace rnv {

namespace {

// Turns a node's segments and line pairs into linked Q15 constraints and sums their weighted pulls
// to find where each destination position samples its source. DeformRegion ties this together: it
// builds the lists, hands them with the shade to a renderer, then frees them. The shade must
// already hold region and images from one of the two setters; neither of them touches its roll.
constexpr int32_t kOne = 0x8000;
// Lines whose |CD|^2 / 64 in Q15 would pass int32 (over 2047 px) give no
// constraint.
constexpr int64_t kMaxLengthSquaredQ = INT32_MAX;

// From 65536 pixels up the product passes int32 and is clamped.
int32_t Q15(int32_t pixels) { return SaturateInt32(static_cast<int64_t>(pixels) * kOne); }

bool MakeLine(const LinePair &p, LineConstraint *out) {
    const int32_t abx = p.bx - p.ax, aby = p.by - p.ay, cdx = p.dx - p.cx, cdy = p.dy - p.cy;
    // Pixel coordinates are bounded by the setup, so these Q15 values fit.
    const int32_t lenAB = FixLength(Q15(abx), Q15(aby));
    const int32_t lenCD = FixLength(Q15(cdx), Q15(cdy));
    // A segment of zero length has no direction to normalise by.
    if (lenAB <= 0 || lenCD <= 0 || lenAB == 0x7FFFFFFF || lenCD == 0x7FFFFFFF) return false;
    const int64_t cd2q = (static_cast<int64_t>(lenCD) * lenCD) >> 21;  // |CD|^2 / 64 in Q15
    if (cd2q <= 0 || cd2q > kMaxLengthSquaredQ) return false;
    *out = {};
    out->ax = Q15(p.ax), out->ay = Q15(p.ay), out->bx = Q15(p.bx), out->by = Q15(p.by);
    out->cx = Q15(p.cx), out->cy = Q15(p.cy), out->dx = Q15(p.dx), out->dy = Q15(p.dy);
    // Kept in whole pixels: multiplied by the Q15 projection u it gives a Q15 offset along AB.
    out->dirX = abx, out->dirY = aby;
    // Both normals are turned the same way, so a signed distance v measured from CD lands on the
    // matching side of AB, unscaled by their lengths.
    out->nax = FixDivide(Q15(p.ay - p.by), lenAB);
    out->nay = FixDivide(Q15(p.bx - p.ax), lenAB);
    out->ncx = FixDivide(Q15(p.cy - p.dy), lenCD);
    out->ncy = FixDivide(Q15(p.dx - p.cx), lenCD);
    // The quotient is 64 times too large; this shift and the >> 4 in AddLineTerm remove that. For
    // CD 8 pixels along x, cd2q is 32768 and px 65536, so at D 65536 * 8 >> 4 = 32768, which is u
    // = 1.
    out->px = FixDivide(Q15(cdx), static_cast<int32_t>(cd2q)) >> 2;
    out->py = FixDivide(Q15(cdy), static_cast<int32_t>(cd2q)) >> 2;
    return true;
}

}  // namespace

int32_t BuildConstraints(MemPool *pool, const Node *node, Constraints *out) {
    *out = {};
    PointConstraint **pt = &out->points;
    for (const Segment *s = node->segments; s != nullptr; s = s->next) {
        // The anchor is the segment's end 1 and the pull points back to end 0: from (10, 5) to
        // (13, 5), dx is -3, so output near x = 13 samples from near x = 10.
        PointConstraint *c = Mem_AllocArray<PointConstraint>(pool, 1);
        if (c == nullptr) {
            FreeConstraints(pool, out);
            return RNV_ERR_NO_MEMORY;
        }
        *c = {Q15(s->x1), Q15(s->y1), s->x0 - s->x1, s->y0 - s->y1, nullptr};
        *pt = c;
        pt = &c->next;
    }
    LineConstraint **ln = &out->lines;
    for (const LinePair *p = node->lines; p != nullptr; p = p->next) {
        LineConstraint line;
        // A rejected pair is skipped, not reported as an error.
        if (!MakeLine(*p, &line)) continue;
        LineConstraint *c = Mem_AllocArray<LineConstraint>(pool, 1);
        if (c == nullptr) {
            FreeConstraints(pool, out);
            return RNV_ERR_NO_MEMORY;
        }
        *c = line;
        *ln = c;
        ln = &c->next;
    }
    return RNV_OK;
}

// Leaves both lists empty, so a repeated call finds nothing to free.
void FreeConstraints(MemPool *pool, Constraints *c) {
    for (PointConstraint *p = c->points; p != nullptr;) {
        PointConstraint *next = p->next;
        Mem_Free(pool, p);
        p = next;
    }
    for (LineConstraint *l = c->lines; l != nullptr;) {
        LineConstraint *next = l->next;
        Mem_Free(pool, l);
        l = next;
    }
    *c = {};
}

void SourcePosition(const Constraints &c, const Shade &shade, int32_t x, int32_t y, int32_t *sx, int32_t *sy) {
    DeformSums s = {0, 0, 0};
    for (const PointConstraint *p = c.points; p != nullptr; p = p->next) AddPointTerm(*p, x, y, &s);
    for (const LineConstraint *l = c.lines; l != nullptr; l = l->next) AddLineTerm(*l, x, y, &s);
    // The border term adds weight without pull, so it only damps the shift; with no constraints
    // the position maps to itself.
    FinishPosition(s, BorderTerm(shade, x, y), x, y, sx, sy);
}

// A null dst makes DeformPackedRotated work in place, while DeformGrid and DeformPacked then draw
// nothing.
void SetRegionImages(Shade *shade, const Node *node, const RnvImage *src, const RnvImage *dst) {
    shade->left = node->left, shade->top = node->top, shade->right = node->right, shade->bottom = node->bottom;
    shade->leftQ = Q15(node->left), shade->topQ = Q15(node->top);
    shade->rightQ = Q15(node->right), shade->bottomQ = Q15(node->bottom);
    shade->srcWidthQ = Q15(src->width), shade->srcHeightQ = Q15(src->height);
    shade->format = src->format;
    shade->srcData = src->data, shade->srcPitch = src->pitch;
    shade->dstData = dst != nullptr ? dst->data : nullptr;
    shade->dstPitch = dst != nullptr ? dst->pitch : 0;
}

// The region starts at 0, 0 here, so the node given to DeformRegion must use the scratch image's
// coordinates too.
void SetRegionImagesLocal(Shade *shade, const RnvImage *scratch, const RnvImage *dstView) {
    shade->left = 0, shade->top = 0, shade->right = scratch->width, shade->bottom = scratch->height;
    shade->leftQ = 0, shade->topQ = 0;
    shade->rightQ = Q15(scratch->width), shade->bottomQ = Q15(scratch->height);
    shade->srcWidthQ = Q15(scratch->width), shade->srcHeightQ = Q15(scratch->height);
    shade->format = scratch->format;
    shade->srcData = scratch->data, shade->srcPitch = scratch->pitch;
    shade->dstData = dstView->data, shade->dstPitch = dstView->pitch;
}

int32_t DeformRegion(MemPool *pool, Shade *shade, const Node *node) {
    Constraints c;
    // Partly built lists were already released by BuildConstraints.
    if (BuildConstraints(pool, node, &c) != RNV_OK) return RNV_ERR_NO_MEMORY;
    int32_t rc;
    if (shade->format == kFmtYuyv || shade->format == kFmtY1vy0u)
        rc = shade->roll != 0 ? DeformPackedRotated(pool, *shade, c) : DeformPacked(pool, *shade, c);
    else
        rc = DeformGrid(pool, *shade, c);
    FreeConstraints(pool, &c);
    return rc;
}

}  // namespace rnv
