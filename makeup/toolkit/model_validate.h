// One check of template geometry, shared by the model setters and the
// template streams, so every reader can trust format, planes, size and pitch.
#ifndef TERNAVO_MAKEUP_TOOLKIT_MODEL_VALIDATE_H
#define TERNAVO_MAKEUP_TOOLKIT_MODEL_VALIDATE_H

#include <stdint.h>

#include "engine/lumivelle.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Template formats: caller-side codes and their resolved forms. */
#define PMR_MODEL_GRAY1 0x11u            /* 17: 1..4 planes of 8-bit gray: 0x11..0x14 */
#define PMR_MODEL_COLOR24 0x33u          /* 51: one plane of 3-byte colour */
#define PMR_MODEL_GRAY1_RESOLVED 0x10100011u
#define PMR_MODEL_COLOR24_RESOLVED 0x700013u

/* Largest side and anchor coordinate: 16.16 positions must not overflow. */
#define PMR_MODEL_MAX_SIDE 32767

/*
 * 0 when the template is usable, else -2. Format 0 (no image) is valid as
 * is. Otherwise: a template format (caller-side or resolved), width and
 * height in 1..32767, planes 0..n-1 non-null, each pitch at least the row
 * bytes (w, or 3w for colour) and at least `minPitch` (the fixed row stride
 * of the slot's reader; 0 for none), pitch x height <= 0x7FFFFFF0, and
 * anchors present for a positive count with coordinates within +-32767.
 */
int32_t PmrModel_Validate(const PmrModel *model, int32_t minPitch);

/* Planes a template format uses (0 for format 0 or a non-template code). */
int32_t PmrModel_PlaneCount(uint32_t format);

/* Fixed row stride with which a slot's reader walks its template. */
typedef enum PmrModelStride {
    PMR_STRIDE_NONE = 0,  /* the pitch alone */
    PMR_STRIDE_WIDTH = 1, /* the width */
    PMR_STRIDE_IRIS = 2,  /* the width rounded up to 4 */
    PMR_STRIDE_LENS = 3   /* 3 x width rounded up to 4 */
} PmrModelStride;

/* Smallest pitch a slot's reader accepts; 0 for none or an unusable width
 * (which the validator refuses itself). */
int32_t PmrModel_MinPitch(const PmrModel *model, PmrModelStride stride);

/* Anchor i; anchors may sit unaligned inside a stream, so every reader
 * copies them through here. */
LmvPoint PmrModel_Anchor(const PmrModel *model, int32_t i);

#ifdef __cplusplus
}
#endif

#endif
