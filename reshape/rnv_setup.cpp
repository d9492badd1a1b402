// Per-face setup (key points to a work rectangle or region nodes) and the
// per-region driver that hands each region to its mode's renderer.
#include <algorithm>

#include "reshape/rnv_internal.h"

namespace rnv {

bool FormatAdmitted(int32_t format, int32_t width) {
    if (format == kFmt24A || format == kFmt24B) return true;
    // Packed 4:2:2 works on whole pixel pairs.
    return (format == kFmtYuyv || format == kFmtY1vy0u) && (width & 1) == 0;
}

LmvPoint ClampPoint(const RnvImage *img, LmvPoint p) {
    return {std::clamp(p.x, -img->width, 2 * img->width - 1), std::clamp(p.y, -img->height, 2 * img->height - 1)};
}

int32_t FaceRoll(const RnvImage *img, const LmvPoint *points) {
    return RollAngle(ClampPoint(img, points[39]), ClampPoint(img, points[57]));
}

FaceFrame TurnFace(const RnvImage *img, LmvPoint *work) {
    FaceFrame f = {RollAngle(work[39], work[57]), img->width, img->height, {}, false};
    if (f.roll != 0) RotatePoints(img->width, img->height, nullptr, 0, -f.roll, work, 95, &f.width, &f.height);
    const LmvPoint four[4] = {work[39], work[57], work[75], work[81]};
    ComputeFaceBox(four, f.width, f.height, &f.box);
    // The face box by the same proportions, but not pulled towards the frame
    // as the setup's box is: whether the face reaches the image at all.
    int64_t minX = four[0].x, maxX = minX, minY = four[0].y, maxY = minY;
    for (const LmvPoint &p : four) {
        minX = std::min<int64_t>(minX, p.x), maxX = std::max<int64_t>(maxX, p.x);
        minY = std::min<int64_t>(minY, p.y), maxY = std::max<int64_t>(maxY, p.y);
    }
    const int64_t mx = 2 * (maxX - minX) / 5;
    const int64_t top = minY + 3 * (minY - maxY) / 5, bottom = maxY + 2 * (maxY - minY) / 5;
    const int64_t w = std::min(f.width, img->width), h = std::min(f.height, img->height);
    f.onImage = maxX + mx >= 0 && minX - mx < w && bottom >= 0 && top < h;
    return f;
}

bool FaceOffImage(const RnvImage *img, const LmvPoint *points) {
    LmvPoint work[95];
    for (int i = 0; i < 95; ++i) work[i] = ClampPoint(img, points[i]);
    return !TurnFace(img, work).onImage;
}

namespace {

// Regions narrower or lower than this are skipped before any work.
int32_t MinRegionSide(int32_t mode) { return mode == kModeNoseHighlight ? 1 : 2; }

int32_t SetupWarp(RnvHandle *h, const LmvRect &box, const FeaturePoints &fp, RegionList *list) {
    Warp *warp = h->warp;
    warp->left = box.left, warp->top = box.top, warp->right = box.right, warp->bottom = box.bottom;
    for (int i = 0; i < 12; ++i) warp->points[i] = fp.slot[i];
    InitWarpRect(std::min(h->rotatedWidth, h->width), std::min(h->rotatedHeight, h->height), h->mode, h->intensity,
                 warp);
    list->rects[0] = {warp->left, warp->top, warp->right, warp->bottom};
    list->count = 1;
    return RNV_OK;
}

int32_t SetupRegions(RnvHandle *h, LmvRect box, FeaturePoints *fp, RegionList *list) {
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, std::min(h->rotatedWidth, h->width));
    box.bottom = std::min(box.bottom, std::min(h->rotatedHeight, h->height));
    RegionSet *set = h->regionSet;
    InitRegionParams(set, fp, h->intensity, &box);
    const int32_t rc = BuildModeRegions(h->pool, set, h->mode, fp->usable);
    set->points = nullptr;  // the feature points end with the setup
    if (rc != RNV_OK) return rc;
    if (h->mode == kModeNoseHighlight) {
        h->shade->level = h->intensity;
        h->shade->noseWidth = fp->slot[23].x - fp->slot[20].x;
    }
    list->count = 0;
    for (Node *n = set->nodes; n != nullptr && list->count < 3; n = n->next) {
        n->left = std::max(n->left, 0);
        n->top = std::max(n->top, 0);
        n->right = std::min(n->right, h->rotatedWidth);
        n->bottom = std::min(n->bottom, h->rotatedHeight);
        list->rects[list->count++] = {n->left, n->top, n->right, n->bottom};
    }
    return RNV_OK;
}

void MoveNode(Node *n, int32_t dx, int32_t dy) {
    for (Segment *s = n->segments; s != nullptr; s = s->next) s->x0 += dx, s->y0 += dy, s->x1 += dx, s->y1 += dy;
    for (LinePair *l = n->lines; l != nullptr; l = l->next) {
        l->ax += dx, l->ay += dy, l->bx += dx, l->by += dy;
        l->cx += dx, l->cy += dy, l->dx += dx, l->dy += dy;
    }
}

}  // namespace

int32_t SetupFace(RnvHandle *h, const RnvImage *img, const LmvRect *rect, const LmvPoint *points,
                  int32_t pointCount, int32_t mode, int32_t intensity, RegionList **out) {
    if (h == nullptr || img == nullptr || rect == nullptr || out == nullptr) return RNV_ERR_PARAM;
    // Nodes of an earlier face that ended in an error must not be redone.
    FreeRegionList(h->pool, h->regionSet);
    h->regions->count = 0;
    if (!HostImageUsable(img) || !FormatAdmitted(img->format, img->width)) return RNV_ERR_PARAM;
    if (static_cast<uint32_t>(intensity) > 100) return RNV_ERR_PARAM;
    FeaturePoints *fp = Mem_AllocArray<FeaturePoints>(h->pool, 1);
    if (fp == nullptr) return RNV_ERR_NO_MEMORY;
    MemGuard<FeaturePoints> fpGuard(h->pool, fp);
    *fp = FeaturePoints{};
    h->width = img->width, h->height = img->height, h->format = img->format;
    h->mode = mode, h->intensity = intensity;
    if (points == nullptr || pointCount != 95) return RNV_ERR_PARAM;
    LmvPoint *work = Mem_AllocArray<LmvPoint>(h->pool, 95);
    if (work == nullptr) return RNV_ERR_NO_MEMORY;
    MemGuard<LmvPoint> workGuard(h->pool, work);
    // Bounded points keep every Q15 position and turned coordinate in range;
    // faces in or near the image are unchanged.
    for (int i = 0; i < 95; ++i) work[i] = ClampPoint(img, points[i]);
    const int32_t roll = RollAngle(work[39], work[57]);
    // Three-byte images have no turned renderers.
    if (roll != 0 && mode != kModeNoseHighlight && (img->format == kFmt24A || img->format == kFmt24B))
        return RNV_ERR_PARAM;
    const FaceFrame frame = TurnFace(img, work);
    // The bounded points of a face off the image collapse onto its edge,
    // where the warps would still find a face to reshape.
    if (!frame.onImage) return RNV_ERR_PARAM;
    const int32_t rw = frame.width, rh = frame.height;
    const LmvRect box = frame.box;
    FillFeaturePoints(work, rw, rh, fp);
    if (!fp->usable[0] && !fp->usable[1] && !fp->usable[2]) return RNV_ERR_PARAM;
    h->roll = roll, h->rotatedWidth = rw, h->rotatedHeight = rh;
    const int32_t rc = mode == kModeSlender || mode == kModeEyeEnlarge ? SetupWarp(h, box, *fp, h->regions)
                                                                        : SetupRegions(h, box, fp, h->regions);
    if (rc != RNV_OK) return rc;
    *out = h->regions;
    return RNV_OK;
}

int32_t ProcessRegion(RnvHandle *h, const RnvImage *src, const RnvImage *dst, const LmvRect *rect, Node *node) {
    if (h == nullptr || rect == nullptr || src == nullptr) return RNV_ERR_PARAM;
    if (dst != nullptr && (dst->width != src->width || dst->height != src->height)) return RNV_ERR_PARAM;
    if (h->mode == kModeSlender || h->mode == kModeEyeEnlarge) return WarpRegion(h, src, dst);
    if (node == nullptr) return RNV_OK;
    const int32_t w = rect->right - rect->left, hh = rect->bottom - rect->top;
    if (w < MinRegionSide(h->mode) || hh < MinRegionSide(h->mode)) return RNV_OK;
    // Only YUYV is shaded; the other formats stay as they are.
    if (h->mode == kModeNoseHighlight && src->format != kFmtYuyv) return RNV_OK;
    Shade *shade = h->shade;
    RnvImage scratch = {};
    const bool local = h->roll == 0 && dst == nullptr;
    if (!local) {
        SetRegionImages(shade, node, src, dst);
    } else {
        if (!AllocScratch(h->pool, src->format, w, hh, &scratch)) return RNV_ERR_NO_MEMORY;
        const RnvImage view = SubImage(*src, rect->left, rect->top, w, hh);
        CopyImageBlock(view, scratch, w, hh);
        SetRegionImagesLocal(shade, &scratch, &view);
    }
    shade->roll = h->roll;
    shade->rotatedWidth = h->rotatedWidth;
    shade->rotatedHeight = h->rotatedHeight;
    int32_t rc;
    if (h->mode == kModeNoseHighlight) {
        rc = ShadeRegion(h->pool, shade, node, h->roll);
    } else {
        if (local) MoveNode(node, -rect->left, -rect->top);
        rc = DeformRegion(h->pool, shade, node);
    }
    if (scratch.data != nullptr) FreeScratch(h->pool, &scratch);
    // A step that meets a format it does not handle changes nothing.
    return rc == RNV_ERR_MODE ? RNV_OK : rc;
}

}  // namespace rnv
