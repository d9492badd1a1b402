// Skin-mask detection: the colour model, the bridge to the skin segmentation,
// all-faces colour tracking, and the mask operations the features share.
// Samples run from 0 (background) to 255 (skin); colours are 0x00YYUUVV.
#ifndef TERNAVO_SKIN_ENGINE_SKIN_MASK_SKIN_MASK_H
#define TERNAVO_SKIN_ENGINE_SKIN_MASK_SKIN_MASK_H

#include <stddef.h>
#include <stdint.h>

#include "core/common.h"
#include "core/flood4.h"
#include "core/pixel_layout.h"
#include "skin_engine/image/image.h"
#include "skin_engine/mrv.h"
#include "skin_engine/image/plane.h"
#include "skin_segmentation/dlx.h"

/* One face's working key points: 95 slots and a count (the engine's key-point
 * set layout). */
typedef struct MrvKeyPtSet {
    LmvPoint pt[95];
    int32_t count;
} MrvKeyPtSet;

typedef struct MrvSamplePos {
    int16_t x, y;
} MrvSamplePos;

/* Colour samples of a face; callers give room for MRV_SKIN_MAX_SAMPLES. */
typedef struct MrvColourSamples {
    MrvSamplePos *points;
    uint32_t *colours;
    int32_t count;
} MrvColourSamples;
#define MRV_SKIN_MAX_SAMPLES 256

static_assert(sizeof(MrvKeyPtSet) == 764, "MrvKeyPtSet layout");
static_assert(sizeof(MrvColourSamples) == 24 && offsetof(MrvColourSamples, count) == 16,
              "MrvColourSamples layout");

namespace mrv_skin {

inline uint32_t Y(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t U(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t V(uint32_t c) { return c & 0xFF; }
using core::Pack;

/* The skin-tone gate of both samplers and of tracking. */
inline bool PassesGate(int32_t y, int32_t u, int32_t v) {
    return u >= 75 && u < 141 && v >= 128 && v < 190 && y >= 32 && u <= v;
}
/* ((dY^2) >> 5) + 2 dU^2 + 4 dV^2; at most 392182. */
inline int32_t Distance(int32_t y, int32_t u, int32_t v, uint32_t ref) {
    const int32_t dy = y - static_cast<int32_t>(Y(ref));
    const int32_t du = u - static_cast<int32_t>(U(ref));
    const int32_t dv = v - static_cast<int32_t>(V(ref));
    return ((dy * dy) >> 5) + 2 * du * du + 4 * dv * dv;
}

/* A flood-fill stack entry (the shared flood's). */
using Cell = FloodCell;

inline uint8_t *At(const MrvPlane &p, int32_t x, int32_t y) { return MrvPlane_At(p, x, y); }
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
/* A 64-bit sum of host coordinates, saturated into 32 bits. */
inline int32_t Saturate32(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); }

}  // namespace mrv_skin

/* ---- detection (entry in mrv.h) ------------------------------------------ */

/* The detector the configuration asks for. `skipped` (count bytes or null)
 * gets 1 for each face the colour model left out. */
int32_t MrvSkin_DetectMask(MemPool *mem, DlxHandle *dlx, MrvImage *image, const LmvRect *rects, int32_t count,
                           const int32_t *rolls, const MrvKeyPtSet *keyPoints, int32_t scaleX, int32_t scaleY,
                           MrvPlane *mask, int32_t useSegmentation, uint8_t *skipped);
/* 16-point set spread over the 95 slots; slots not in the table keep their value. */
void MrvSkin_MapKeyPoints16(MrvKeyPtSet *out, const LmvPoint *points16);

/* ---- mouth fade and cut-outs --------------------------------------------- */

int32_t MrvSkin_RefineMouthLine(MemPool *mem, MrvPlane *mask, int32_t scale, const LmvPoint *cornerA,
                                const LmvPoint *cornerB);
/* Marks 255 in `out` the 4-connected non-zero samples reached from the seed;
 * bounds {min x, min y, max x + 1, max y + 1} (the seed alone when none). */
int32_t MrvSkin_FloodRegion(MemPool *mem, const uint8_t *mask, int32_t pitch, int32_t width, int32_t height,
                            int32_t seedX, int32_t seedY, uint8_t *out, int32_t outPitch, int32_t bounds[4]);
int32_t MrvSkin_CutAllFeatures(int32_t ignored0, int32_t ignored1, const MrvKeyPtSet *keyPoints, int32_t count,
                               MrvPlane *mask, int32_t scale);
void MrvSkin_CutFeatures(MrvPlane *mask, const MrvKeyPtSet *set, int32_t scale);
void MrvSkin_CutChain(MrvPlane *mask, const LmvPoint *a, const LmvPoint *b, int32_t scale, int32_t halfWidth,
                      uint8_t value);

/* ---- mask regions and smoothing ------------------------------------------ */

int32_t MrvPlane_BoxSmooth(MemPool *mem, MrvPlane *src, MrvPlane *dst, int32_t n);
/* Moves the regions touching the rect's inner ellipse from mask to dst. 0;
 * -1003 with dst all 0 when none (or the ellipse is empty); -201 when a
 * region could not be moved. */
int32_t MrvSkin_FaceRegionFromMask(MemPool *mem, MrvPlane *mask, MrvPlane *dst, const LmvRect *rect);
/* Each face's skin plane for the retouching steps: with one face the mask
 * itself; with several, the face's own regions cut from a private copy, so
 * a region that reaches two faces goes to the first. */
typedef struct MrvFaceSkin {
    const MrvPlane *mask;
    int32_t scale;
    int32_t faces;
    MrvPlane copy;
    MrvPlane region;
} MrvFaceSkin;
/* 0 or -201 (nothing kept). */
int32_t MrvFaceSkin_Begin(MemPool *mem, MrvFaceSkin *fs, const MrvPlane *mask, int32_t scale, int32_t faces);
/* 0 with *skin the face's plane, or null when the face has no skin (or an
 * empty plane); -201 when its regions could not be cut. */
int32_t MrvFaceSkin_Next(MemPool *mem, MrvFaceSkin *fs, const LmvRect *faceRect, const MrvPlane **skin);
void MrvFaceSkin_End(MemPool *mem, MrvFaceSkin *fs);
/* A mask of `scale` (image pixels per sample) seen at `targetScale`: a plane
 * of (width / targetScale) x (height / targetScale) samples, sample (x, y)
 * from mask((x * targetScale) / scale, ...), 0 past the mask, rect the whole
 * plane. 0, -2 for a target below 1, -201. */
int32_t MrvSkin_ResampleMask(MemPool *mem, const MrvPlane *mask, int32_t scale, int32_t targetScale, int32_t width,
                             int32_t height, MrvPlane *out);
/* 0, or -201 with nothing moved. */
int32_t MrvSkin_MoveRegion(MemPool *mem, MrvPlane *src, MrvPlane *dst, int32_t x, int32_t y);
/* Bit 0 of a sample is the visited mark: candidates are non-zero and even. */
int32_t MrvPlane_NextRegion(MemPool *mem, MrvPlane *src, MrvPlane *dst, int32_t *row, int32_t *sum);
/* `stack` holds stackBytes / 8 entries of two int32. */
int32_t MrvPlane_CopyRegion(MrvPlane *src, MrvPlane *dst, int32_t x, int32_t y, int32_t *sum, void *stack,
                            int32_t stackBytes);
void MrvPlane_ClearMark(MrvPlane *plane);

/* ---- colour model --------------------------------------------------------- */

int32_t MrvSkin_DetectByColourModel(MemPool *mem, DlxHandle *ignored, MrvImage *image, const LmvRect *rects,
                                    int32_t count, const int32_t *rolls, const MrvKeyPtSet *keyPoints,
                                    int32_t scaleX, int32_t scaleY, MrvPlane *mask, uint8_t *skipped);
LmvRect *MrvSkin_GrowFaceRect(LmvRect *out, const LmvRect *rect, int32_t roll);
/* Grid samples inside the rect's ellipse that pass the gate (YUV24 image). 0; -1001. */
int32_t MrvSkin_SampleSkinColours(const MrvImage *image, const LmvRect *rect, MrvColourSamples *list,
                                  int32_t margin);
uint32_t MrvSkin_MeanColour(const uint32_t *colours, int32_t n);
/* Drops the samples on the eyes and mouth and outside the central ellipse;
 * width x height is the sampled image, the exclusion plane covers only the
 * key points' box inside it. 0; -201; -1302 (nothing changes on failure). */
int32_t MrvSkin_DropFeatureSamples(MemPool *mem, MrvColourSamples *list, const LmvPoint *points, int32_t count,
                                   int32_t width, int32_t height);
void MrvSkin_FillQuadBox(const LmvPoint quad[4], uint8_t *data, int32_t pitch, int32_t width, int32_t height,
                         uint8_t value);
void MrvSkin_MarkOutsideEllipse(const LmvPoint *a, const LmvPoint *b, int32_t cx, int32_t cy, uint8_t *data,
                                int32_t pitch, int32_t width, int32_t height);
int32_t MrvSkin_PruneColourSamples(MemPool *mem, uint32_t reference, MrvColourSamples *list);
void MrvSkin_SortSamples(MrvColourSamples *list, int32_t *distances);
int32_t MrvSkin_GrowRegions(MemPool *mem, const MrvImage *reduced, MrvPlane *mask, const MrvColourSamples *list,
                            MrvSamplePos centre, int64_t ax2, int64_t ay2);
/* `stack` holds stackBytes / 8 entries of two int32. */
void MrvSkin_GrowRegion(const MrvImage *reduced, MrvSamplePos pos, uint32_t colour, MrvSamplePos centre,
                        int64_t ax2, int64_t ay2, MrvPlane *mask, void *stack, int32_t stackBytes,
                        MrvPlane *visited, int32_t *visitedCount);
int32_t MrvSkin_SampleFaceColours(const MrvImage *image, const LmvRect *rect, MrvColourSamples *list,
                                  int32_t margin);
/* Median Y and the peak U, V bins (4k + 2) of at most 512 colours; 0 for n < 1
 * or no memory. */
uint32_t MrvSkin_DominantColour(MemPool *mem, const uint32_t *colours, int32_t n);

/* ---- skin-segmentation bridge ------------------------------------------- */

int32_t MrvSkin_DetectByDermalyx(MemPool *mem, DlxHandle *dlx, MrvImage *image, const LmvRect *rects,
                                 int32_t count, const int32_t *rolls, const MrvKeyPtSet *keyPoints,
                                 int32_t scaleX, int32_t scaleY, MrvPlane *mask);

/* ---- all-faces tracking ---------------------------------------------------- */

int32_t MrvSkin_TrackBufferWords(void);
/* Bin (Y >> 6) * 256 + (U >> 4) * 16 + (V >> 4). */
inline int32_t MrvSkin_TrackBin(uint32_t colour) {
    return static_cast<int32_t>((mrv_skin::Y(colour) >> 6) * 256 + (mrv_skin::U(colour) >> 4) * 16 +
                                (mrv_skin::V(colour) >> 4));
}
int32_t MrvSkin_Track(MemPool *mem, const MrvImage *image, const MrvPlane *facePlane, uint32_t *history,
                      MrvPlane *mask, int32_t scaleX, int32_t scaleY);
int32_t MrvSkin_TrackNv21(MemPool *mem, const MrvImage *image, const MrvPlane *facePlane, uint32_t *history,
                          MrvPlane *mask, int32_t scaleX, int32_t scaleY);
uint32_t MrvSkin_TrackAccumulate(uint32_t colour, uint32_t *table, int32_t weight);
int32_t MrvSkin_TrackPostProcess(MemPool *mem, MrvPlane *mask);
/* `stack` holds `entries` pairs of two int32. */
void MrvSkin_LabelRegion(uint8_t *visited, int32_t visitedPitch, const uint8_t *mask, int32_t maskPitch,
                         int32_t width, int32_t height, int32_t x, int32_t y, int32_t *sum, int32_t bounds[4],
                         void *stack, int32_t entries);

#endif
