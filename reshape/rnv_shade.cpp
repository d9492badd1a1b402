// Nose shading of mode 6: a highlight strip down the ridge and shadows at the
// sides, drawn as soft masks from the nose outline and blended into luma.
#include <algorithm>
#include <cmath>

#include "reshape/rnv_internal.h"
#include "reshape/rnv_layout.h"

namespace rnv {

// The clamp keeps the sum inside a byte: with a = 80, entry 200 becomes 255 instead of wrapping to
// 24.
void BuildToneTable(int32_t a, int32_t b, uint8_t *table) {
    (void)b;  // only the b = 0 curve is used: table[i] = clamp(i + a)
    for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::clamp(i + a, 0, 255));
}

// With level in 0..100 the highlight runs from 0 to 80 and the shadow from 0 to -60. Integer
// division truncates towards zero, so level 1 gives 0 and 0 and the picture stays as it is, while
// level 2 gives 1 and -1.
void NoseToneOffsets(int32_t level, int32_t *highlight, int32_t *shadow) {
    *highlight = level * 40 / 50;
    *shadow = level * -30 / 50;
}

// A third of the nose width: 60 gives 20. The floor of 3 also covers a zero or negative width,
// which can occur because the width is a plain difference of two point positions.
int32_t NoseBlurSize(int32_t noseWidth) { return std::max(4 * noseWidth / 12, 3); }

// Needs at least one point, since pts[0] seeds the result. Right and bottom are the largest
// coordinates themselves, not one past them.
void PointsBoundingBox(const LmvPoint *pts, int32_t count, LmvRect *out) {
    LmvRect r = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int32_t i = 1; i < count; ++i) {
        r.left = std::min(r.left, pts[i].x), r.right = std::max(r.right, pts[i].x);
        r.top = std::min(r.top, pts[i].y), r.bottom = std::max(r.bottom, pts[i].y);
    }
    *out = r;
}

// Fills by pairs of crossings: 3, 9, 12, 15 sets x = 3..8 and 12..14. Rows and columns are
// half-open, and the box must already lie inside the mask, because the writes are not checked
// against its size.
void FillPolygonMask(uint8_t *mask, int32_t pitch, const LmvRect &box, const LmvPoint *pts, int32_t count,
                     int32_t *crossings, uint8_t value, uint8_t limit) {
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const int32_t n = RowCrossings(pts, count, y, crossings);
        uint8_t *row = mask + static_cast<int64_t>(y) * pitch;
        for (int32_t i = 0; i + 1 < n; i += 2) {
            int32_t xa = crossings[i], xb = crossings[i + 1];
            // Leaving the row here relies on crossings in ascending order; an unpaired last
            // crossing is dropped by the loop condition.
            if (xa >= box.right) break;
            if (xb <= box.left) continue;
            xa = std::max(xa, box.left), xb = std::min(xb, box.right);
            for (int32_t x = xa; x < xb; ++x)
                if (row[x] < limit) row[x] = value;
        }
    }
}

namespace {

constexpr int32_t kAnchors = 24;
// Crossings per row: one per polygon edge at most.
constexpr int32_t kMinCrossings = 24;

// Mask row 0 and column 0 fall on r's top left corner. The luma byte is read and written in the
// same buffer, so a separate destination must already hold the picture, and a second call builds
// on the result of the first.
void Blend(const Shade &sh, const uint8_t *mask, int32_t maskPitch, const LmvRect &r, const uint8_t *table) {
    uint8_t *base = sh.dstData != nullptr ? sh.dstData : sh.srcData;
    const int32_t pitch = sh.dstData != nullptr ? sh.dstPitch : sh.srcPitch;
    const int32_t W = sh.srcWidthQ >> 15, H = sh.srcHeightQ >> 15;
    for (int32_t row = 0; row < r.bottom - r.top; ++row) {
        const int32_t y = r.top + row;
        // The rectangle may hang over the image, so rows and columns outside it are skipped one by
        // one while the mask index keeps counting.
        if (y < 0 || y >= H) continue;
        const uint8_t *m = mask + static_cast<int64_t>(row) * maskPitch;
        uint8_t *d = base + static_cast<int64_t>(y) * pitch;
        for (int32_t col = 0; col < r.right - r.left; ++col) {
            const int32_t x = r.left + col;
            if (m[col] == 0 || x < 0 || x >= W) continue;
            uint8_t &luma = d[LumaOffset<LayoutYuyv>(x)];
            luma = ShadeLuma(table, luma, m[col]);
        }
    }
}

}  // namespace

// Draws the masks in a frame local to the region, softens them, then blends each through its own
// tone table. An unsupported format returns RNV_ERR_MODE, which ProcessRegion turns into success
// with the image unchanged.
int32_t ShadeRegion(MemPool *pool, Shade *shade, const Node *node, int32_t roll) {
    if (shade->format != kFmtYuyv) return RNV_ERR_MODE;
    LmvPoint pts[kAnchors];
    int32_t count = 0;
    // Only the start point of each segment is used. The outline needs all 24, so a shorter list
    // draws nothing and still succeeds.
    for (const Segment *s = node->segments; s != nullptr && count < kAnchors; s = s->next) pts[count++] = {s->x0, s->y0};
    if (count < kAnchors) return RNV_OK;
    // The polygon lives in the node's frame; pixels are addressed through the
    // work record's rectangle (a view's origin when working on a scratch copy).
    LmvRect r = {node->left, node->top, node->right, node->bottom};
    LmvRect target = {shade->left, shade->top, shade->right, shade->bottom};
    const int32_t W = shade->srcWidthQ >> 15, H = shade->srcHeightQ >> 15;
    if (roll != 0) {
        // For a turned face both the rectangle and the points go to image coordinates, so the
        // masks are drawn directly in the image's orientation and need no turning when blended.
        UprightToImage(roll, shade->rotatedWidth, shade->rotatedHeight, W, H, &r, 1, pts, count);
        target = r;
    }
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    if (width < 1 || height < 1) return RNV_OK;
    const int32_t maskPitch = Mem_Align4(width);
    const uint64_t maskBytes = static_cast<uint64_t>(maskPitch) * height;
    uint8_t *highlight = Mem_AllocArray<uint8_t>(pool, maskBytes);
    uint8_t *shadow = Mem_AllocArray<uint8_t>(pool, maskBytes);
    int32_t *crossings = Mem_AllocArray<int32_t>(pool, static_cast<uint64_t>(std::max(width + 1, kMinCrossings)));
    // Each return after this point has to call release first, as the three buffers have no guard
    // object.
    auto release = [&]() { Mem_Free(pool, crossings), Mem_Free(pool, shadow), Mem_Free(pool, highlight); };
    if (highlight == nullptr || shadow == nullptr || crossings == nullptr) {
        release();
        return RNV_ERR_NO_MEMORY;
    }
    Mem_Set(highlight, 0, static_cast<uint32_t>(maskBytes));
    Mem_Set(shadow, 0, static_cast<uint32_t>(maskBytes));
    // From here the points are relative to the mask's corner, matching the row and column indices
    // of the fill.
    for (LmvPoint &p : pts) p.x -= r.left, p.y -= r.top;
    struct Polygon {
        int32_t first, count;
        uint8_t *mask;
    };
    // The 24 points split into runs of 6, 9 and 9; the two shadow outlines share one mask.
    const Polygon polys[3] = {{0, 6, highlight}, {6, 9, shadow}, {15, 9, shadow}};
    for (const Polygon &poly : polys) {
        LmvRect box;
        PointsBoundingBox(pts + poly.first, poly.count, &box);
        // An outline may reach past the region. One that lies wholly outside clamps to an empty
        // box and fills nothing.
        box.left = std::clamp(box.left, 0, width), box.right = std::clamp(box.right, 0, width);
        box.top = std::clamp(box.top, 0, height), box.bottom = std::clamp(box.bottom, 0, height);
        FillPolygonMask(poly.mask, maskPitch, box, pts + poly.first, poly.count, crossings, 255, 255);
    }
    const int32_t size = NoseBlurSize(shade->noseWidth);
    // Blurring in place turns the hard 0 or 255 edge into a ramp, which the blend uses as its
    // strength.
    int32_t rc = BoxFilterPlane(pool, highlight, width, height, maskPitch, highlight, size, nullptr);
    if (rc == RNV_OK) rc = BoxFilterPlane(pool, shadow, width, height, maskPitch, shadow, size, nullptr);
    if (rc != RNV_OK) {
        release();
        return rc;
    }
    uint8_t table[256];
    // The size comes from the mask and only the origin from the target, so the blend cannot read
    // past the mask when the two rectangles differ in size.
    const LmvRect place = {target.left, target.top, target.left + width, target.top + height};
    int32_t offsets[2];
    NoseToneOffsets(shade->level, &offsets[0], &offsets[1]);
    const uint8_t *masks[2] = {highlight, shadow};
    for (int pass = 0; pass < 2; ++pass) {
        // A zero offset leaves the luma as it is (the blend alone would
        // darken it by one step).
        if (offsets[pass] == 0) continue;
        BuildToneTable(offsets[pass], 0, table);
        Blend(*shade, masks[pass], maskPitch, place, table);
    }
    release();
    return RNV_OK;
}

}  // namespace rnv
