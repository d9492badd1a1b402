/*
 * lumivelle.h - public interface of the Ternavo Lumivelle face beautification
 * engine: skin retouching, virtual makeup and face reshaping.
 *
 * The engine works in memory only. A host creates an engine (optionally inside
 * a memory pool it laid out itself), resets it once per image with the faces
 * and key points, processes with a feature-parameter record and releases it.
 * Every call returns 0 on success or a negative status code (LMV_ERR_*).
 *
 * This header compiles as C99 and as C++.
 */
#ifndef TERNAVO_LUMIVELLE_H
#define TERNAVO_LUMIVELLE_H

#include <stdint.h>

#include "ternavo_types.h" /* MemPool, LmvPoint, LmvRect, LmvVersion */

#if defined(LMV_BUILDING_LIBRARY)
#define LMV_API __attribute__((visibility("default")))
#else
#define LMV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- status codes --------------------------------------------------------- */

enum {
    LMV_OK = 0,
    LMV_ERR_INVALID_PARAM = -2,
    LMV_ERR_UNSUPPORTED_FORMAT = -101,
    LMV_ERR_IMAGE_MISMATCH = -102,
    LMV_ERR_NO_MEMORY = -201,
    LMV_ERR_PLANE_MISMATCH = -701,
    LMV_ERR_FACE_RANGE = -903,
    LMV_ERR_NO_FACE = -905,
    LMV_ERR_NO_FEATURES = -1200,
    LMV_ERR_NO_KEYPOINTS = -1203,
    LMV_ERR_NO_KEYPOINT_RECORD = -1301,
    LMV_ERR_KEYPOINT_COUNT = -1302,
    LMV_ERR_CONFIG_PARSE = -1508,
    LMV_ERR_ALL_FACES_MODE = -1509
};

/* -1003: LMV_GetSkinMask found no skin in the region asked for. */

/* ---- geometry and images -------------------------------------------------- */

typedef struct LmvPointGroup {
    LmvPoint *points;
    int32_t count;
} LmvPointGroup;

/* Pixel formats of LmvImage.format. Processing and reset take the first eight;
 * key-point drawing takes its own set (see LMV_DrawFeaturePoints). */
typedef enum LmvPixelFormat {
    LMV_FMT_YUYV = 0x501,          /* packed 4:2:2, bytes Y0 U Y1 V */
    LMV_FMT_Y1VY0U = 0x506,        /* packed 4:2:2, bytes Y1 V Y0 U */
    LMV_FMT_I420 = 0x601,          /* planes Y, U, V; chroma half width and height */
    LMV_FMT_I422 = 0x603,          /* planes Y, U, V; chroma half width */
    LMV_FMT_I444 = 0x604,          /* three full-size planes */
    LMV_FMT_NV12 = 0x801,          /* Y + interleaved U,V of half height */
    LMV_FMT_NV21 = 0x802,          /* Y + interleaved V,U of half height */
    LMV_FMT_NV16 = 0x803,          /* Y + interleaved U,V of full height */
    LMV_FMT_RESERVED_105 = 0x105,  /* drawing only: accepted, nothing drawn */
    LMV_FMT_COLOR24 = 0x201,       /* drawing only: 3 bytes, stored order */
    LMV_FMT_COLOR24_ALT = 0x204,   /* drawing only: 3 bytes, stored order */
    LMV_FMT_YUV24 = 0x401,         /* drawing only: 3 bytes Y, U, V */
    LMV_FMT_PACKED422_ALT = 0x502, /* drawing only: Y1 V Y0 U pairs */
    LMV_FMT_UYVY = 0x503,          /* drawing only: U Y0 V Y1 */
    LMV_FMT_GRAY = 0x701,          /* drawing only: one 8-bit plane */
    LMV_FMT_Y8U4V4 = 0xB03         /* drawing only: 16-byte groups of 8 pixels */
} LmvPixelFormat;

/* An image the host owns. Planes come before pitches. */
typedef struct LmvImage {
    uint32_t format;   /* LmvPixelFormat */
    int32_t width;
    int32_t height;
    uint8_t *plane[4];
    int32_t pitch[4];  /* bytes per row of each plane */
} LmvImage;

/* ---- faces and key points ------------------------------------------------- */

typedef struct LmvFaces {
    LmvRect rect[8];
    int32_t count;     /* cut to 8; negative counts as 0 */
    int32_t roll[8];   /* in-plane roll of each face, degrees */
} LmvFaces;

/* Caller-visible key points of one face in 8 groups (outline, two brows, two
 * eyes, nose, upper lip, lower lip), pointing into one engine-owned buffer. */
typedef struct LmvFaceKeyPoints {
    LmvPointGroup group[8];
} LmvFaceKeyPoints;

typedef struct LmvIris {
    int32_t leftX, leftY, rightX, rightY, leftR, rightR;
} LmvIris;

/* Samples 0 (outside) .. 255 (inside); right and bottom exclusive. */
typedef struct LmvMask {
    uint8_t *data;
    int32_t pitch;
    int32_t left, top, right, bottom;
} LmvMask;

typedef struct LmvFaceUpdate {
    LmvFaceKeyPoints *keyPoints; /* indexed by face number */
    LmvIris *iris;               /* indexed by face number, or null */
    int32_t firstFace;
    int32_t count;
} LmvFaceUpdate;

/* Filled by the reset; both blocks stay owned by the engine until release. */
typedef struct LmvOutInfo {
    LmvFaceKeyPoints *keyPoints;
    LmvIris *iris;
    int32_t reserved; /* never written */
    int32_t faceCount;
} LmvOutInfo;

/* Flags of LMV_ResetFaceInImage. */
enum {
    LMV_KPT_95 = 0,
    LMV_KPT_16 = 1,
    LMV_KPT_NONE = 2,
    LMV_KPT_4 = 3,
    LMV_KPT_LAYOUT_MASK = 0xF,
    LMV_FLAG_LIP7 = 0x10,
    LMV_FLAG_ADAPTIVE_LIP = 0x20,
    LMV_FLAG_SOFTEN_MODE_MASK = 0x300,
    LMV_FLAG_ALL_FACES = 0x1000,
    LMV_FLAG_DLX_ENGINE = 0x10000,
    LMV_FLAG_DLX_MASK = 0x100000
};

/* ---- callbacks ------------------------------------------------------------ */

typedef void (*LmvLogFn)(const char *message);
/* Returns non-zero to stop processing; that value becomes LMV_Process's result. */
typedef int32_t (*LmvProgressFn)(int32_t percent, int32_t reserved, void *user);
/*
 * Decodes one encoded template picture of a style stream. Allocates exactly
 * pitch x height bytes, rows padded to a multiple of 4 (width bytes a row for
 * 8 bits per pixel, 3 x width for 24), from `mem` (the pool handed to
 * LMV_Create, or the C heap when null): the engine later frees the buffer
 * there and trusts that size. Returns 0 on success; on failure it frees its
 * own buffer and returns any other value.
 */
typedef int32_t (*LmvDecodeFn)(MemPool *mem, const uint8_t *data, int32_t length,
                               uint8_t **pixels, int32_t *width, int32_t *height,
                               int32_t *bitsPerPixel);

typedef struct LmvCreateParam {
    int32_t reserved0, reserved1;
    const uint8_t *modelData; /* makeup model-data stream, kept alive by the host */
    int32_t modelSize;
    LmvDecodeFn decode;       /* decoder of encoded style pictures, or null */
    int32_t reserved5;
} LmvCreateParam;

/* ---- templates ------------------------------------------------------------ */

/* The makeup engine's template record: an image part and anchor points. */
typedef struct PmrModel {
    uint32_t format;   /* 0 none; 17..20 = 1..4 gray planes; 51 = 3-byte colour */
    int32_t width;
    int32_t height;
    uint8_t *plane[4];
    int32_t pitch[4];
    LmvPoint *anchors;
    int32_t anchorCount;
} PmrModel;

/* One engine-owned template slot; its address is a valid PmrModel. */
typedef struct LmvModel {
    PmrModel model;
    uint8_t *blob;
    int32_t blobLength;
    char name[32];
} LmvModel;

/* ---- feature parameters --------------------------------------------------- */

/* One 4-bit state per face, face i in bits 4i..4i+3. */
typedef uint32_t LmvStateWord;

enum {
    LMV_STATE_UNDEFINED = 0,
    LMV_STATE_ENABLED = 1,
    LMV_STATE_DISABLED = 2,
    LMV_STATE_INVALID = 3,
    LMV_STATE_UNSUPPORTED = 4
};

typedef struct LmvStateParam { LmvStateWord state; } LmvStateParam;
typedef struct LmvLevelParam { LmvStateWord state; int32_t level; } LmvLevelParam;
typedef struct LmvFoundationParam { LmvStateWord state; uint32_t colour; int32_t level; } LmvFoundationParam;
typedef struct LmvModelParam { LmvStateWord state; int32_t level; LmvModel *model; } LmvModelParam;
typedef struct LmvEyeBrowParam {
    LmvStateWord state;
    int32_t thickness;
    int32_t darken;
    uint32_t colour;
    LmvModel *model;
} LmvEyeBrowParam;
typedef struct LmvEyeColorParam {
    LmvStateWord state;
    int32_t level;
    uint32_t colour;
    LmvModel *model;
} LmvEyeColorParam;
typedef struct LmvLineParam {
    LmvStateWord state;
    int32_t level;
    uint32_t colour;
    LmvModel *upperModel;
    LmvStateWord lowerState;
    LmvModel *lowerModel;
} LmvLineParam;
typedef struct LmvMultiLevel { int32_t level[4]; int32_t count; } LmvMultiLevel;
typedef struct LmvMultiColor { uint32_t colour[4]; int32_t count; } LmvMultiColor;
typedef struct LmvEyeShadowParam {
    LmvStateWord state;
    LmvMultiLevel levels;
    LmvMultiColor colours;
    LmvModel *model;
    LmvMultiLevel sparkleLevels; /* count not read */
    LmvModel *sparkleModel;
    int32_t glitterLevel;
    int32_t reserved;
} LmvEyeShadowParam;
typedef struct LmvBlushParam {
    LmvStateWord state;
    LmvMultiLevel levels;
    LmvMultiColor colours;
    LmvModel *model;
} LmvBlushParam;
typedef struct LmvLipstickParam {
    LmvStateWord state;
    int32_t level;
    int32_t glossLevel;
    uint32_t colour;
} LmvLipstickParam;

/* Per feature: the state word, then its levels, colours and templates. */
typedef struct LmvParam {
    LmvStateParam deblemish;         /*  1 */
    LmvLevelParam eyeBright;         /*  2 */
    LmvStateParam depouch;           /*  3 */
    LmvLevelParam teethWhite;        /*  4 */
    LmvLevelParam removeShine;       /*  5 */
    LmvLevelParam skinSoften;        /*  6 */
    LmvLevelParam skinBright;        /*  7 */
    LmvFoundationParam foundation;   /*  8 */
    LmvModelParam skinColor;         /*  9: accepted, never runs */
    LmvEyeBrowParam eyeBrow;         /* 10 */
    LmvEyeColorParam eyeColor;       /* 11 */
    LmvModelParam contactLen;        /* 12 */
    LmvModelParam catchLight;        /* 13 */
    LmvLineParam eyeLiner;           /* 14 */
    LmvEyeShadowParam eyeShadow;     /* 15 */
    LmvLineParam eyeLash;            /* 16 */
    LmvBlushParam blush;             /* 17 */
    LmvLipstickParam lipstick;       /* 18 */
    LmvModelParam lipTattoos;        /* 19 */
    LmvLevelParam noseHighlight;     /* 20 */
    LmvLevelParam eyeEnlargment;     /* 21 */
    LmvLevelParam smileDefine;       /* 22 */
    LmvLevelParam cheekLift;         /* 23 */
    LmvLevelParam slenderFace;       /* 24 */
} LmvParam;

/* ---- the engine ----------------------------------------------------------- */

typedef struct LmvEngine LmvEngine;

/* Creates an engine. *out is always written: null when the handle itself could
 * not be allocated; the handle even when -201 is returned (release it then).
 * A non-null `mem` must lie at an address that is a multiple of 8 (the pool's
 * start after rounding up); another address gives -2 with *out null, and
 * nothing of the pool is read or written. */
LMV_API int32_t LMV_Create(MemPool *mem, const LmvCreateParam *param, LmvEngine **out);

/* Frees the engine and everything it holds. Null is fine. Returns 0. */
LMV_API int32_t LMV_Release(LmvEngine *engine);

/* Binds the engine to an image and its faces; fills the default parameters. */
LMV_API int32_t LMV_ResetFaceInImage(LmvEngine *engine, const LmvImage *image,
                                     const LmvFaces *faces, const LmvPointGroup *keyPoints,
                                     LmvParam *paramsOut, LmvOutInfo *outInfo, uint32_t flags);

/* Replaces the key points (and optionally irises) of a range of faces. */
LMV_API int32_t LMV_UpdateFaceInfo(LmvEngine *engine, const LmvImage *image,
                                   const LmvFaces *faces, const LmvFaceUpdate *update,
                                   const LmvParam *newParams, LmvParam *paramsOut,
                                   LmvOutInfo *outInfo);

/* Copies src into dst (same size and format) and applies the enabled features. */
LMV_API int32_t LMV_Process(LmvEngine *engine, const LmvImage *src, const LmvParam *params,
                            const LmvFaceUpdate *update, LmvImage *dst,
                            LmvProgressFn progress, void *user);

/* Turns a style-template stream into a parameter record whose templates point
 * at the engine's own slots. */
LMV_API int32_t LMV_LoadParamFromConfig(LmvEngine *engine, LmvParam *out,
                                        const uint8_t *data, int32_t length);

/* The template's 32-byte name field, or null for a null model. */
LMV_API char *LMV_GetModelName(LmvEngine *engine, const LmvModel *model);

/* The engine's key points and rectangle of face 0..7. `points` must hold 95
 * points. Null outputs are skipped; another face index writes nothing. */
LMV_API void LMV_GetFeaturePoints(LmvEngine *engine, int32_t face, LmvPoint *points,
                                  int32_t *count, LmvRect *rect);

/* Draws the key points and face rectangles into an image. */
LMV_API int32_t LMV_DrawFeaturePoints(LmvEngine *engine, LmvImage *image);

/* Engine-owned masks and curves of one face (0 .. faceCount - 1; any other
 * face gives -2). Each call first hands the face's key points to its makeup
 * engine again; the makeup engine's code comes back unchanged (-1203 without
 * key points, -1504 for eye masks without an eye-area template in
 * LmvCreateParam.modelData). Null outputs are skipped. Eye and lip masks are
 * in image pixels and stay valid until that face's makeup masks change
 * (reset, update, processing, the next getter call); the brow curves until
 * the next LMV_GetBrowCurve. */
LMV_API int32_t LMV_GetEyeMask(LmvEngine *engine, int32_t face, LmvMask *left, LmvMask *right);
LMV_API int32_t LMV_GetLipMask(LmvEngine *engine, int32_t face, LmvMask *out);
LMV_API int32_t LMV_GetBrowCurve(LmvEngine *engine, int32_t face, LmvPointGroup *left,
                                 LmvPointGroup *right);
/* The skin mask of one face, or of the whole image for face < 0 (the
 * per-sample maximum of the faces' masks), at the skin engine's mask scale
 * (the image size divided by a power of two), left = top = 0. It is detected
 * on first use from the last reset's image, which must stay valid until
 * then. A face's mask stays valid until its skin engine's next image or
 * LMV_SetSkinMask; the whole-image mask until the next whole-image
 * LMV_GetSkinMask, reset or release. 0; -2; -201; -1003 when no mask came
 * out (also written to *out, empty); -1509 for face >= 0 in all-faces mode. */
LMV_API int32_t LMV_GetSkinMask(LmvEngine *engine, int32_t face, LmvMask *out);
/* Hands in the host's skin mask: right x bottom samples from `data` at
 * `pitch` (pitch >= right), dividing the last reset's image by one integer
 * scale >= 1 in both directions; anything else is -2 before anything
 * changes. face >= 0 (or face < 0 in all-faces mode) gives the mask to that
 * face; face < 0 otherwise splits it, which needs left = top = 0: each face
 * gets the 4-connected region nearest its rectangle's centre. The mask is
 * copied: the host's buffer may go after the call. 0; -2; -1509; -201 (faces
 * already served keep their regions); or the first failure of a face's skin
 * engine (the faces after it are still served). */
LMV_API int32_t LMV_SetSkinMask(LmvEngine *engine, int32_t face, const LmvMask *mask);

/* Sets the process-wide log callback (null silences the log); returns fn. */
LMV_API LmvLogFn LMV_SetPrintf(LmvLogFn fn);

/* Static version records; the same address at every call. */
LMV_API const LmvVersion *LMV_GetHalvernVersion(void);
LMV_API const LmvVersion *LMV_GetMorvaneVersion(void);
LMV_API const LmvVersion *LMV_GetOrlameVersion(void);
LMV_API const LmvVersion *LMV_GetPigmoraVersion(void);
LMV_API const LmvVersion *LMV_GetRenuvoVersion(void);
/* The style loaded into `engine` ("" when none); null for a null engine. */
LMV_API const LmvVersion *LMV_GetConfigVersion(LmvEngine *engine);

#ifdef __cplusplus
}
#endif

#endif /* TERNAVO_LUMIVELLE_H */
