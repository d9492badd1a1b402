// Records and routines shared inside the skin-segmentation module.
#ifndef TERNAVO_SKIN_SEGMENTATION_DLX_INTERNAL_H
#define TERNAVO_SKIN_SEGMENTATION_DLX_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "memory/mem.h"
#include "skin_segmentation/dlx.h"

#define DLX_MAX_SLOTS 20
#define DLX_HISTORY 5

/* 8-, 32- or 128-bit one-channel work buffer with a row table. */
typedef struct DlxBuffer {
    int32_t width;
    int32_t height;
    int32_t pitch;    /* bytes, width * bits * channels / 8 rounded up to 4 */
    int32_t size;     /* pitch * height */
    int32_t channels; /* 1 in every use */
    int32_t bits;     /* 8, 32 or 128 */
    uint8_t *data;    /* zeroed at creation */
    uint8_t **rows;   /* height row pointers into data */
} DlxBuffer;

/* One face in work-image pixels, as the drivers see it. */
typedef struct DlxFaceRecord {
    LmvRect rect;
    int32_t roll;
    int32_t pointCount; /* 95, 16, 4 or 0 */
    LmvPoint *points;   /* or null */
} DlxFaceRecord;

/* A one-shot output buffer the handle made; freed at release. */
typedef struct DlxMadeBuffer {
    struct DlxMadeBuffer *next;
    uint8_t *data;
} DlxMadeBuffer;

struct DlxHandle {
    MemPool *mem;
    DlxMask *prevOutput; /* tracked road: the handle's record of the last output */
    int32_t hasPrior[DLX_MAX_SLOTS];
    uint32_t *fgSum[DLX_MAX_SLOTS];
    uint32_t *bgSum[DLX_MAX_SLOTS];
    uint32_t *fgHist[DLX_HISTORY][DLX_MAX_SLOTS];
    uint32_t *bgHist[DLX_HISTORY][DLX_MAX_SLOTS];
    int32_t fgTotal[DLX_MAX_SLOTS];
    int32_t bgTotal[DLX_MAX_SLOTS];
    int32_t fgTotalHist[DLX_HISTORY][DLX_MAX_SLOTS];
    int32_t bgTotalHist[DLX_HISTORY][DLX_MAX_SLOTS];
    LmvRect lastRect[DLX_MAX_SLOTS];
    int32_t histCount[DLX_MAX_SLOTS];
    int32_t callerBuffer;
    /* Rectangles by value: pushing history never allocates. */
    LmvRect rectHistory[DLX_HISTORY][DLX_MAX_SLOTS];
    int32_t rectHistoryCount;
    DlxMask *maskRing[DLX_HISTORY];
    int32_t maskRingCount;
    /* Beyond the documented fields: */
    int32_t rectHistorySet[DLX_HISTORY][DLX_MAX_SLOTS]; /* entry holds a rectangle */
    int32_t modeFixed;      /* a tracked call passed every check and fixed callerBuffer */
    int32_t stateCube;      /* histogram cube, image and mask size the tracked state belongs to */
    int32_t stateImageWidth;
    int32_t stateImageHeight;
    int32_t stateMaskWidth;
    int32_t stateMaskHeight;
    DlxMadeBuffer *madeBuffers; /* one-shot output buffers made for the caller */
};

typedef struct DlxHistogram {
    int32_t axis0;
    int32_t axis1;
    int32_t axis2;
    int32_t total; /* pixels counted, or the peak bin for 4:2:2 votes */
    uint32_t *bins;
} DlxHistogram;

typedef struct DlxHistPair {
    int32_t binsPerAxis; /* 16 for format 16, 32 for formats 32 and 33 */
    int32_t fgTotal;
    int32_t bgTotal;
    uint32_t *fgBins;
    uint32_t *bgBins;
} DlxHistPair;

typedef struct DlxSkinStats {
    int32_t mean[3];
    int32_t spread[3]; /* variances, or squared-distance limits in a gate */
} DlxSkinStats;

typedef struct DlxComponent {
    int32_t label;
    int32_t minX, minY, maxX, maxY;
    int32_t count;
    int32_t meanX, meanY;
} DlxComponent;

/* Trimap labels of the face geometry and the tracked road. */
enum DlxTrimapLabel { DLX_TRI_BACKGROUND = 0, DLX_TRI_UNDECIDED = 128, DLX_TRI_SKIN = 255 };
/* Labels of the one-shot graph's label image. */
enum DlxGraphLabel { DLX_GL_UNDECIDED = 0, DLX_GL_SKIN = 1, DLX_GL_BACKGROUND = 255 };

/* ---- max-flow (index-linked two-tree solver) ---- */
typedef struct DlxNode {
    int32_t first;  /* first outgoing arc, -1 none */
    int32_t parent; /* arc to parent, DLX_FREE, DLX_TERMINAL or DLX_ORPHAN */
    int32_t next;   /* active queue link, -1 not queued, itself when last */
    int32_t dist;
    int32_t trCap;  /* > 0 toward the source, < 0 toward the sink */
    int32_t ts;
    int32_t flags;  /* bit 0: sink tree */
} DlxNode;

typedef struct DlxArc {
    int32_t head;
    int32_t next;
    int32_t sister;
    int32_t rCap;
} DlxArc;

typedef struct DlxOrphan {
    int32_t node;
    int32_t next; /* record index, -1 none */
} DlxOrphan;

typedef struct DlxGraph {
    int32_t nodeCount;
    int32_t arcCount;
    DlxNode *nodes;
    DlxArc *arcs;
    int32_t nodeCapacity;
    int32_t arcCapacity;
    int32_t activeFirst0, activeLast0, activeFirst1, activeLast1;
    int32_t time;
    int64_t flow;
    int32_t orphanFirst; /* record indices, -1 none */
    int32_t orphanLast;
    int32_t orphanFree;
    DlxOrphan *orphanBlocks; /* one record per node, made when the solve starts */
    int32_t orphanBlockSize;
    int32_t orphanUnused; /* first record never handed out */
    void *nodeBlock;      /* the allocations behind nodes and arcs, which start on a cache line */
    void *arcBlock;
} DlxGraph;

enum { DLX_FREE = -1, DLX_TERMINAL = -2, DLX_ORPHAN = -3 };
#define DLX_MAX_GRAPH_NODES 0x14000

static_assert(sizeof(DlxBuffer) == 40 && offsetof(DlxBuffer, data) == 24 && offsetof(DlxBuffer, rows) == 32,
              "DlxBuffer layout");
static_assert(sizeof(DlxFaceRecord) == 32 && offsetof(DlxFaceRecord, roll) == 16 &&
                  offsetof(DlxFaceRecord, points) == 24,
              "DlxFaceRecord layout");
static_assert(sizeof(DlxHistogram) == 24 && offsetof(DlxHistogram, bins) == 16, "DlxHistogram layout");
static_assert(sizeof(DlxHistPair) == 32 && offsetof(DlxHistPair, fgBins) == 16, "DlxHistPair layout");
static_assert(sizeof(DlxNode) == 28 && sizeof(DlxArc) == 16, "node and arc records");
static_assert(sizeof(DlxComponent) == 32, "DlxComponent layout");

/* ---- records (records.cpp) ---- */
int32_t DLX_CopyFaceList(MemPool *mem, const DlxFaceList *src, DlxFaceList *dst);
void DLX_FreeFaceList(MemPool *mem, DlxFaceList *list);
int32_t DLX_MaskInit(MemPool *mem, DlxMask *mask, int32_t width, int32_t height);
void DLX_MaskFree(MemPool *mem, DlxMask *mask);
int32_t DLX_ImageInit(MemPool *mem, DlxImage *image, int32_t format, int32_t width, int32_t height);
void DLX_ImageDataFree(MemPool *mem, DlxImage *image);
DlxBuffer *DLX_BufferCreate(MemPool *mem, int32_t width, int32_t height, int32_t bits, int32_t channels);
void DLX_BufferFree(MemPool *mem, DlxBuffer **buffer);
void DLX_BufferWiden(const DlxBuffer *src8, DlxBuffer *dst32);
void DLX_BufferNarrow(const DlxBuffer *src32, DlxBuffer *dst8);
/* Entry checks shared by both roads. */
int32_t DLX_CheckEntry(const DlxHandle *h, const DlxImage *image, const DlxFaceList *faces, const DlxMask *mask);
int32_t DLX_CheckMaskGeometry(const DlxImage *image, const DlxMask *mask);
int32_t DLX_MadeMaskSize(const DlxImage *image, const DlxFaceList *faces, int32_t *width, int32_t *height);

/* ---- table maths (table_math.cpp) ---- */
float DLX_Sin(float x);
float DLX_Cos(float x);
float DLX_Acos(float x);
float DLX_Atan(float x);
int32_t DLX_CosIndex(int32_t value);
double DLX_LogInt(int32_t x);
const uint16_t *DLX_SineTable(void);   /* 361 entries */
const uint16_t *DLX_CosineTable(void); /* 361 entries */

/* ---- face regions (face_region.cpp, crop_paste.cpp) ---- */
int32_t DLX_PrepareFaces(DlxFaceList *copy, int32_t width, int32_t height);
int32_t DLX_FaceSize(const LmvRect *rect, const LmvPoint *points, int32_t pointCount, int32_t roll, int32_t *size);
int32_t DLX_FaceRoi(const LmvRect *rect, int32_t roll, int32_t width, int32_t height, LmvRect *box);
int32_t DLX_RotatedFaceRoi(const LmvRect *rect, int32_t roll, int32_t width, int32_t height, int32_t tolerance,
                           LmvRect *box);
int32_t DLX_RotatedBoxSize(int32_t width, int32_t height, int32_t angle, int32_t *outWidth, int32_t *outHeight);
int32_t DLX_WorkScale(const LmvRect *box, int32_t faceSize, int32_t roll, int32_t targetArea, float *scale);
int32_t DLX_CropResample(MemPool *mem, const DlxImage *src, float scale, const LmvRect *box, DlxImage *dst);
int32_t DLX_MapRect(const LmvRect *src, LmvRect *dst, int32_t width, int32_t height, int32_t originX,
                    int32_t originY, float scale);
void DLX_ClampFaceRecord(DlxFaceRecord *face, int32_t width, int32_t height);
int32_t DLX_PasteMask(const DlxBuffer *face, const LmvRect *box, DlxMask *out);

/* ---- trimap (trimap_model.cpp, trimap_polygon.cpp, trimap_colour.cpp, bands.cpp) ---- */
int32_t DLX_BuildTrimap(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxBuffer *trimap);
int32_t DLX_FaceModelTrimap(const DlxFaceRecord *face, DlxBuffer *trimap, LmvRect *bounds);
int32_t DLX_FaceModelPoints(const DlxFaceRecord *face, LmvPoint *eye1, LmvPoint *eye2, LmvPoint *chin,
                            int32_t *orientation);
int32_t DLX_FaceModelFill(DlxBuffer *trimap, int32_t orientation, const LmvPoint *eye1, const LmvPoint *eye2,
                          const LmvPoint *chin, const DlxFaceRecord *face, LmvRect *bounds);
int32_t DLX_PolygonTrimap(MemPool *mem, const DlxFaceRecord *face, DlxBuffer *trimap, LmvRect *bounds);
void DLX_MarkTrimap(const DlxImage *work, const DlxFaceRecord *face, const LmvRect *bounds, DlxBuffer *trimap);
int32_t DLX_SkinStats(const DlxImage *image, const DlxBuffer *trimap, DlxSkinStats *out);
int32_t DLX_SkinStatsBytes(const DlxImage *image, const DlxBuffer *trimap, DlxSkinStats *out);
int32_t DLX_SkinStatsYuyv(const DlxImage *image, const DlxBuffer *trimap, DlxSkinStats *out);
void DLX_RejectFar(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap);
void DLX_AddNear(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap);
void DLX_RejectFarYuyv(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap);
void DLX_AddNearYuyv(const DlxImage *image, const LmvRect *box, const DlxSkinStats *gate, DlxBuffer *trimap);
int32_t DLX_MarkUncertainBand(MemPool *mem, DlxBuffer *labels);
int32_t DLX_BinariseMask(DlxMask *mask, int32_t threshold);

/* ---- histograms (histogram.cpp) ---- */
int32_t DLX_HistAlloc(MemPool *mem, DlxHistogram *hist);
void DLX_HistFree(MemPool *mem, DlxHistogram *hist);
int32_t DLX_HistBuildBgr(const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel, int32_t bgLabel,
                         DlxHistogram *fg, DlxHistogram *bg);
int32_t DLX_HistBuildYuyv(const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel, int32_t bgLabel,
                          DlxHistogram *fg, DlxHistogram *bg);
int32_t DLX_HistSplat(uint32_t colour, uint32_t *bins, int32_t weight, const int32_t axes[3]);
int32_t DLX_HistSplat8(uint32_t colour, uint32_t *bins, int32_t weight);
int32_t DLX_HistPairBuild(MemPool *mem, const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel,
                          int32_t bgLabel, DlxHistPair *pair);
int32_t DLX_HistPairBytes(MemPool *mem, const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel,
                          int32_t bgLabel, DlxHistPair *pair);
int32_t DLX_HistPairYuyv(MemPool *mem, const DlxImage *image, const DlxBuffer *labels, int32_t fgLabel,
                         int32_t bgLabel, DlxHistPair *pair);
void DLX_HistPairFree(MemPool *mem, DlxHistPair *pair);

/* ---- cleanup (cleanup.cpp, labels.cpp, fill_close.cpp) ---- */
int32_t DLX_CleanMask(MemPool *mem, DlxBuffer *mask, const LmvRect *face, int32_t mode, int32_t model,
                      const LmvPoint *points, int32_t pointCount);
int32_t DLX_TrimRuns(DlxBuffer *src, const LmvRect *face, int32_t model, const LmvPoint *points, DlxBuffer *dst);
int32_t DLX_RemoveShortRuns(DlxBuffer *mask, const LmvRect *box, int32_t maxLen);
int32_t DLX_LabelComponents(MemPool *mem, DlxBuffer *src32, int32_t background, DlxBuffer *labels32,
                            DlxComponent **list);
int32_t DLX_ApplyRemoval(DlxBuffer *values32, const DlxBuffer *labels32, const int32_t *remove, int32_t count);
int32_t DLX_FillHoles(MemPool *mem, DlxBuffer *mask32, int32_t v);
int32_t DLX_CloseMask(MemPool *mem, DlxBuffer *mask, int32_t r);

/* ---- graph construction (graph_cut.cpp, graph_cut_tracked.cpp) ---- */
int32_t DLX_GraphCut(MemPool *mem, const DlxImage *work, const DlxBuffer *trimap, const int32_t *columnRect,
                     DlxBuffer *out);
int32_t DLX_GraphCutTracked(MemPool *mem, const DlxImage *work, const DlxBuffer *labels, const DlxHistPair *prior,
                            DlxBuffer *out);
/* Builds the one-shot graph without solving it (the benchmark times it). */
int32_t DLX_GraphBuildOneShot(MemPool *mem, const DlxImage *work, const DlxBuffer *trimap, const int32_t *columnRect,
                              DlxGraph *graph);
void DLX_NLinks(const DlxImage *image, DlxBuffer *nlinks);
void DLX_NLinksTracked(const DlxImage *image, const DlxBuffer *labels, DlxBuffer *nlinks);
void DLX_AddArcPair(DlxGraph *g, int32_t p, int32_t q, int32_t cap, int32_t revCap);
int32_t DLX_AddNode(DlxGraph *g);

/* ---- max-flow (maxflow.cpp) ---- */
int32_t DLX_GraphInit(MemPool *mem, DlxGraph *g, int32_t nodes, int32_t arcs);
int32_t DLX_AddTerminalWeights(DlxGraph *g, int32_t node, int32_t capSource, int32_t capSink);
int32_t DLX_MaxFlow(MemPool *mem, DlxGraph *g, int32_t nodeBound);
void DLX_GraphFree(MemPool *mem, DlxGraph *g);

/* ---- drivers (segment.cpp, segment_tracked.cpp) ---- */
int32_t DLX_SegmentFace(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxBuffer *out);
int32_t DLX_SegmentFaceTracked(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxBuffer *prior,
                               const DlxHistPair *priorHist, DlxBuffer *out);
int32_t DLX_TrackedTrimap(MemPool *mem, const DlxImage *work, const DlxFaceRecord *face, DlxHistPair *hist,
                          DlxBuffer **trimap);
void DLX_BandBox(int32_t roll, int32_t width, int32_t height, const LmvRect *face, LmvRect *box);

/* ---- tracked history (history.cpp, tracked.cpp) ---- */
int32_t _DealOneFace(DlxHandle *h, const DlxFaceRecord *face, int32_t slot, const DlxImage *image,
                     const DlxMask *previous, DlxMask *mask);
int32_t DLX_IsMaskPlausible(const DlxBuffer *maskOfFace, const DlxFaceRecord *face);
int32_t DLX_StoreFaceState(DlxHandle *h, const DlxImage *work, const DlxBuffer *maskOfFace, int32_t slot);
void DLX_ClearFaceState(DlxHandle *h, int32_t slot);
int32_t DLX_ShiftPrior(const DlxMask *previous, const LmvRect *box, DlxBuffer *out, int32_t dx, int32_t dy);
int32_t DLX_PushMaskHistory(MemPool *mem, const DlxMask *src, DlxHandle *h);
void DLX_PushRectHistory(DlxHandle *h, const LmvRect *rect, int32_t face, float k, int32_t first);
void DLX_ClearHistory(DlxHandle *h);
int32_t DLX_BlendMaskHistory(DlxHandle *h, DlxMask *mask, const LmvRect *faceRect);
void DLX_HistoryWeights(const DlxHandle *h, const LmvRect *faceRect, int32_t maskWidth, uint32_t *weights);
void DLX_AccumulateMask(uint32_t *acc, int32_t accWidth, int32_t accHeight, const DlxMask *src,
                        const LmvRect *region, uint32_t weight);
void DLX_NormaliseMask(const uint32_t *acc, DlxMask *mask, uint32_t sum);

/* ---- small helpers ---- */
static inline int32_t DlxClamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
static inline int32_t DlxMin(int32_t a, int32_t b) { return a < b ? a : b; }
static inline int32_t DlxMax(int32_t a, int32_t b) { return a > b ? a : b; }
static inline int64_t DlxClamp64(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v);
}
/* Float to int32 by truncation, clamped first (out-of-range conversion is undefined). */
static inline int32_t DlxTrunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

/* Row y of a buffer of 32-bit samples. */
static inline int32_t *DlxRow32(const DlxBuffer *b, int32_t y) { return reinterpret_cast<int32_t *>(b->rows[y]); }
/* t-link cost: -ln of a bin's share of its class, rounded; 15 for an empty bin. */
static inline int32_t DlxLogCost(int32_t total, uint32_t bin) {
    if (bin == 0) return 15;
    const double v = static_cast<double>(static_cast<float>(DLX_LogInt(total))) -
                     DLX_LogInt(static_cast<int32_t>(bin > 0x7FFFFFFFu ? 0x7FFFFFFFu : bin)) + 0.5;
    return DlxTrunc(v);
}
/* A terminal capacity in 16.16; values stay far below the clamp in practice. */
static inline int32_t DlxFixedCapacity(int64_t v) {
    return static_cast<int32_t>((v > 0x7FFF ? 0x7FFF : (v < -0x7FFF ? -0x7FFF : v)) << 16);
}

#endif
