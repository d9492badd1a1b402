/*
 * renuvo.h - public interface of the Ternavo Renuvo face-reshape library:
 * six reshape modes on 95 key points per face, in fixed point.
 *
 * Modes: 1 slender face, 2 eye enlargement, 3 smile, 4 deformation,
 * 5 cheek lift, 6 nose highlight. Results: 0 success, 2 bad argument,
 * 4 out of memory. Compiles as C99 and as C++, alone or with lumivelle.h.
 */
#ifndef TERNAVO_RENUVO_H
#define TERNAVO_RENUVO_H

#include <stdint.h>

#include "ternavo_types.h" /* MemPool, LmvPoint, LmvRect, LmvVersion */

#if defined(RNV_BUILDING_LIBRARY)
#define RNV_API __attribute__((visibility("default")))
#else
#define RNV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RNV_OK = 0,
    RNV_ERR_PARAM = 2,
    RNV_ERR_NO_MEMORY = 4
};

/* Pixel formats: 1 and 2 = three bytes per pixel (each byte a channel on its
 * own), 3 = packed Y0 U Y1 V, 4 = packed Y1 V Y0 U (3 and 4 need an even
 * width); 5 and 6 (5-6-5) are refused. Width and height 1..16383, pitch at
 * least width * bytes per pixel. */
typedef struct RnvImage {
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t pitch;  /* bytes per row */
    uint8_t *data;  /* first pixel */
} RnvImage;

typedef struct RnvFaces {
    LmvRect *rects;     /* one per face */
    void *aux;          /* not read */
    int32_t count;
    LmvPoint *points;   /* all faces' key points in face order */
    int32_t pointCount; /* each face has pointCount / count points (95) */
} RnvFaces;

typedef struct RnvHandle RnvHandle;

/* Copies the library's version record into out; null does nothing. */
RNV_API void RNV_GetVersion(LmvVersion *out);
/* A handle for one mode (1..6) with intensity 50; 2 for another mode, a null
 * out or a pool at an address that is not a multiple of 8 (nothing of it is
 * read), 4 when memory runs out (nothing is left allocated, *out kept). */
RNV_API int32_t RNV_Init(MemPool *mem, int32_t mode, RnvHandle **out);
/* Level clamped to 0..100; mode 6 keeps it, the other modes store
 * level * 6 / 10. 2 for a null handle. */
RNV_API int32_t RNV_SetIntensity(RnvHandle *handle, int32_t level);
/* Reshapes every face (95 key points each). out null or equal to img works in
 * place; mode 4 always works in place on img. A separate out of the same size
 * and format first receives a copy of img, then the faces are rendered into
 * it; note that img then receives every face's changes but the last, and that
 * mode 2 writes its sharpened eye rectangles into img as well. Mode 6 shades
 * format 3 only (other formats return 0 unchanged). Returns 0, 2 (bad argument
 * or unusable face; a rolled face on a three-byte image in modes 1 to 5 is
 * unusable) or 4 (no memory; the region being worked on is left unchanged). */
RNV_API int32_t RNV_Transform(RnvHandle *handle, RnvImage *img, RnvFaces *faces, RnvImage *out);
/* Frees the handle and everything it holds; 2 for a null handle. */
RNV_API int32_t RNV_UnInit(RnvHandle *handle);

#ifdef __cplusplus
}
#endif

#endif /* TERNAVO_RENUVO_H */
