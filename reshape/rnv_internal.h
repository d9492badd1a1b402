// Internal records and operations of the reshape library. Field orders follow
// the documented records; pointers are native.
#ifndef TERNAVO_RESHAPE_RNV_INTERNAL_H
#define TERNAVO_RESHAPE_RNV_INTERNAL_H

#include <cstdint>

#include "memory/mem.h"
#include "reshape/rnv_core.h"

// A region step met a mode or pixel format it does not handle; never leaves
// the library.
#define RNV_ERR_MODE 3

namespace rnv {

enum PixelFormat : int32_t {
    kFmt24A = 1,
    kFmt24B = 2,
    kFmtYuyv = 3,
    kFmtY1vy0u = 4,
    kFmt565A = 5,
    kFmt565B = 6,
};

enum Mode : int32_t {
    kModeSlender = 1,
    kModeEyeEnlarge = 2,
    kModeSmile = 3,
    kMode4 = 4,
    kModeCheekLift = 5,
    kModeNoseHighlight = 6,
};

// Host images above this size are refused: Q15 pixel positions are int32.
inline constexpr int32_t kMaxImageSide = 16383;

inline int32_t BytesPerPixel(int32_t format) { return format == kFmt24A || format == kFmt24B ? 3 : 2; }
inline int32_t DownToEven(int32_t v) { return v & ~1; }

// Slots 0..35 of a face's derived points (upright frame) and the usable flags
// of the three groups of the 12-point set.
struct FeaturePoints {
    LmvPoint slot[36];
    int32_t usable[3];
};

struct Warp;
// Radial profile: (r^2, x, y) in Q15, x and y moved to the source position.
typedef void (*ProfileFn)(int32_t r2, int32_t *x, int32_t *y, const Warp *warp);

struct Warp {
    int32_t strengthA, strengthB;
    int32_t stepX, stepY;
    int32_t scaleX, scaleY;
    int32_t mirror;  // 1: left-right mirror (the only flag ever set)
    int32_t left, top, right, bottom;
    LmvPoint points[12];
    ProfileFn profile;
    int32_t roll, rotatedWidth, rotatedHeight;
};

struct Segment {
    int32_t x0, y0, x1, y1;  // (x0, y0) goes to (x1, y1); equal ends anchor
    Segment *next;
};

struct LinePair {
    int32_t ax, ay, bx, by;  // source line
    int32_t cx, cy, dx, dy;  // destination line
    LinePair *next;
};

struct Node {
    int32_t left, top, right, bottom;
    Segment *segments;
    LinePair *lines;
    Node *next;
};

struct RegionSet {
    FeaturePoints *points;
    int32_t faceDepth;
    int32_t depth;
    int32_t boxLeft, boxTop, boxRight, boxBottom;
    Node *nodes;
    int32_t strength;
};

// Region work record of modes 3 to 6, loaded per region.
struct Shade {
    int32_t left, top, right, bottom;
    int32_t leftQ, topQ, rightQ, bottomQ;
    int32_t srcWidthQ, srcHeightQ;
    int32_t level, noseWidth;
    int32_t roll, rotatedWidth, rotatedHeight;
    int32_t format;
    uint8_t *srcData;
    int32_t srcPitch;
    uint8_t *dstData;  // null: work on the source
    int32_t dstPitch;
};

struct RegionList {
    LmvRect *rects;  // room for three
    int32_t count;
};

}  // namespace rnv

struct RnvHandle {
    MemPool *pool;
    int32_t width, height, format;
    int32_t mode;
    int32_t intensity;
    rnv::RegionList *regions;
    int32_t roll;
    int32_t rotatedWidth, rotatedHeight;
    rnv::Warp *warp;
    rnv::RegionSet *regionSet;
    rnv::Shade *shade;
};

namespace rnv {

// ---- images ------------------------------------------------------------------
bool HostImageUsable(const RnvImage *img);
RnvImage SubImage(const RnvImage &img, int32_t x, int32_t y, int32_t width, int32_t height);
void CopyImageBlock(const RnvImage &src, const RnvImage &dst, int32_t width, int32_t height);
// A width x height image of `format`, pitch width * bpp rounded up to 4.
bool AllocScratch(MemPool *pool, int32_t format, int32_t width, int32_t height, RnvImage *out);
void FreeScratch(MemPool *pool, RnvImage *img);

// ---- geometry ----------------------------------------------------------------
int32_t RollAngle(LmvPoint p39, LmvPoint p57);
void RotatePoints(int32_t width, int32_t height, LmvRect *rects, int32_t rectCount, int32_t angle,
                  LmvPoint *points, int32_t pointCount, int32_t *turnedWidth, int32_t *turnedHeight);
void ComputeFaceBox(const LmvPoint *four, int32_t boundWidth, int32_t boundHeight, LmvRect *box);
void DeriveFeaturePoints(LmvPoint *d, int32_t boundWidth, int32_t boundHeight, int32_t offsetX,
                         int32_t offsetY);
int32_t CheckFeaturePoints(const LmvPoint *d, int32_t *flags);
void FillFeaturePoints(const LmvPoint *keyPoints, int32_t boundWidth, int32_t boundHeight,
                       FeaturePoints *out);

struct RotationCache {
    int32_t ready;
    float c, s;
    float offX, offY;
};
void RotatePointsCached(RotationCache *cache, int32_t width, int32_t height, int32_t angle, float *xy,
                        int32_t count);
void RotatePointsBack(RotationCache *cache, int32_t targetWidth, int32_t targetHeight, int32_t srcWidth,
                      int32_t srcHeight, int32_t angle, float *xy, int32_t count, const uint8_t *mask);
// Turns upright-frame points by +roll into the image (rotated extent centred
// on the image).
void UprightToImage(int32_t roll, int32_t rotatedWidth, int32_t rotatedHeight, int32_t width,
                    int32_t height, LmvRect *rects, int32_t rectCount, LmvPoint *points, int32_t count);
// Turns the corners q of an upright-frame rectangle into the image and
// returns their bounding box clamped to [0, width - 1] x [0, height - 1].
LmvRect TurnedBox(int32_t roll, int32_t rotatedWidth, int32_t rotatedHeight, int32_t width, int32_t height,
                  LmvPoint q[4]);
// x crossings of row y with the closed polygon, sorted; returns their number.
int32_t RowCrossings(const LmvPoint *poly, int32_t count, int32_t y, int32_t *xs);

// ---- local warp (modes 1, 2) -------------------------------------------------
void InitWarpRect(int32_t boundRight, int32_t boundBottom, int32_t mode, int32_t level, Warp *warp);
void SetEyeStrength(int32_t level, Warp *warp);
void SetSlenderStrength(int32_t level, Warp *warp);
void EyeProfile(int32_t r2, int32_t *x, int32_t *y, const Warp *warp);
void SlenderProfile(int32_t r2, int32_t *x, int32_t *y, const Warp *warp);
void EyeRect(LmvPoint a, LmvPoint b, LmvRect *out);
int32_t WarpRegion(RnvHandle *h, const RnvImage *src, const RnvImage *dst);
int32_t RenderWarp(MemPool *pool, Warp *warp, const RnvImage *src, const RnvImage *dst, int32_t mode);
int32_t PointSegmentDistance(float px, float py, float ax, float ay, float bx, float by);
void SharpenLuma(int32_t format, const uint8_t *src, int32_t width, int32_t height, int32_t srcPitch,
                 uint8_t *dst, int32_t dstPitch);

// Renderers; the rectangle is the warp record's, in the images given.
int32_t WarpRect24(const Warp *warp, const RnvImage *src, const RnvImage *dst);
int32_t WarpRectPacked(const Warp *warp, const RnvImage *src, const RnvImage *dst, bool stopAtEdge);
int32_t WarpSlenderY1vy0u(const Warp *warp, const RnvImage *src, const RnvImage *dst);
int32_t WarpPackedRotated(MemPool *pool, const Warp *warp, const RnvImage *src, const RnvImage *dst);

// ---- regions (modes 3 to 6) --------------------------------------------------
void InitRegionParams(RegionSet *set, FeaturePoints *points, int32_t intensity, const LmvRect *box);
int32_t BuildModeRegions(MemPool *pool, RegionSet *set, int32_t mode, const int32_t *usable);
void RegionRect(int32_t kind, RegionSet *set, const FeaturePoints *fp, LmvRect *out);
int32_t AddSegment(MemPool *pool, Segment **head, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t AddLinePair(MemPool *pool, LinePair **head, const int32_t *coords);
void AppendNode(Node **head, Node *node);
void FreeRegionList(MemPool *pool, RegionSet *set);

void SetRegionImages(Shade *shade, const Node *node, const RnvImage *src, const RnvImage *dst);
void SetRegionImagesLocal(Shade *shade, const RnvImage *scratch, const RnvImage *dstView);

// ---- deformation (modes 3 to 5) ----------------------------------------------
struct PointConstraint {
    int32_t x1, y1;  // Q15
    int32_t dx, dy;  // pixels
    PointConstraint *next;
};
struct LineConstraint {
    int32_t ax, ay, bx, by, cx, cy, dx, dy;  // Q15
    int32_t dirX, dirY;                      // B - A, pixels
    int32_t nax, nay, ncx, ncy;              // unit normals, Q15
    int32_t px, py;                          // projection factors onto CD
    LineConstraint *next;
};
struct Constraints {
    PointConstraint *points;
    LineConstraint *lines;
};
int32_t BuildConstraints(MemPool *pool, const Node *node, Constraints *out);
void FreeConstraints(MemPool *pool, Constraints *c);
void SourcePosition(const Constraints &c, const Shade &shade, int32_t x, int32_t y, int32_t *sx, int32_t *sy);
int32_t DeformRegion(MemPool *pool, Shade *shade, const Node *node);
int32_t DeformGrid(MemPool *pool, const Shade &shade, const Constraints &c);
int32_t DeformPacked(MemPool *pool, const Shade &shade, const Constraints &c);
int32_t DeformPackedRotated(MemPool *pool, const Shade &shade, const Constraints &c);

// ---- nose shading (mode 6) ---------------------------------------------------
int32_t ShadeRegion(MemPool *pool, Shade *shade, const Node *node, int32_t roll);
void PointsBoundingBox(const LmvPoint *pts, int32_t count, LmvRect *out);
void FillPolygonMask(uint8_t *mask, int32_t pitch, const LmvRect &box, const LmvPoint *pts, int32_t count,
                     int32_t *crossings, uint8_t value, uint8_t limit);
// Three box passes of odd size s (even s + 1); nothing when the width is
// below s. *filtered (optional) says whether it ran. 0 or 4.
int32_t BoxFilterPlane(MemPool *pool, const uint8_t *src, int32_t width, int32_t height, int32_t pitch,
                       uint8_t *dst, int32_t size, int32_t *filtered);
int32_t BoxFilter(MemPool *pool, const uint8_t *src, int32_t width, int32_t height, int32_t pitch,
                  uint8_t *dst, int32_t rl, int32_t rt, int32_t rr, int32_t rb);
void BuildToneTable(int32_t a, int32_t b, uint8_t *table);
void NoseToneOffsets(int32_t level, int32_t *highlight, int32_t *shadow);
int32_t NoseBlurSize(int32_t noseWidth);
inline uint8_t ShadeLuma(const uint8_t *table, uint8_t y, uint8_t m) {
    return static_cast<uint8_t>((table[y] * m + y * (255 - m)) >> 8);
}

// ---- driver ------------------------------------------------------------------
bool FormatAdmitted(int32_t format, int32_t width);
// Roll of a face from its host points, bounded as the setup bounds them.
int32_t FaceRoll(const RnvImage *img, const LmvPoint *points);
// A face's roll, the frame its bounded points are turned upright into, its
// face box there and whether that box meets the image (clipped to the
// frame); TurnFace turns `work` (95 bounded points) in place.
struct FaceFrame {
    int32_t roll, width, height;
    LmvRect box;
    bool onImage;
};
FaceFrame TurnFace(const RnvImage *img, LmvPoint *work);
// The same from host points: true for a face wholly off the image.
bool FaceOffImage(const RnvImage *img, const LmvPoint *points);
int32_t SetupFace(RnvHandle *h, const RnvImage *img, const LmvRect *rect, const LmvPoint *points,
                  int32_t pointCount, int32_t mode, int32_t intensity, RegionList **out);
int32_t ProcessRegion(RnvHandle *h, const RnvImage *src, const RnvImage *dst, const LmvRect *rect,
                      Node *node);

}  // namespace rnv

#endif
