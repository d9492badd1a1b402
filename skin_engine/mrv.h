// The skin engine's entry points as the engine interface calls them.
#ifndef TERNAVO_SKIN_ENGINE_MRV_H
#define TERNAVO_SKIN_ENGINE_MRV_H

#include <stdint.h>

#include "engine/lumivelle.h"
#include "skin_engine/image/image.h" /* MrvImage */

#ifdef __cplusplus
extern "C" {
#endif


typedef uint32_t MrvConfig;
#define MRV_CFG_ALL_FACES 0x10u
#define MRV_CFG_DLX_ENGINE 0x10000u
#define MRV_CFG_DLX_MASK 0x100000u

#define MRV_ERR_EMPTY_REGION (-1003)

typedef struct MrvFaceList {
    LmvRect *rects;
    int32_t *rolls;
    LmvPointGroup *keyPointSets;
    int32_t count;
    int32_t reserved;
} MrvFaceList;

/* A skin mask exchanged with the caller; 0 background .. 255 skin. */
typedef struct MrvMask {
    int32_t width;
    int32_t height;
    int32_t reserved;
    int32_t pitch;
    uint8_t *data;
} MrvMask;

typedef struct MrvEngine MrvEngine;

int32_t MRV_Init(MemPool *mem, MrvConfig config, MrvEngine **out);
void MRV_Uninit(MrvEngine *engine);
int32_t MRV_SetInputImage(MrvEngine *engine, MrvImage *image, MrvFaceList *faces);
int32_t MRV_SkinMaskSet(MrvEngine *engine, MrvMask *mask);
int32_t MRV_SkinMaskDetect(MrvEngine *engine, int32_t ignored, MrvImage *image, MrvMask *out);
const LmvVersion *MRV_GetVersion(void);
const LmvVersion *MRV_GetDermalyxVersion(void);

/* Skin brightening and foundation (one pass for both, in place: src and dst
 * must be one record). The setters store as given (colour 0x00BBGGRR; a
 * level of -1 keeps the stored one); brightening saturates from level 134,
 * foundation reads its level clamped to 0..100. Results:
 * 0 (also with both levels below 1, or no skin); -2; -101; -102; -201;
 * detection's codes. */
int32_t MRV_SetSkinComplexionColor(MrvEngine *engine, uint32_t colour);
int32_t MRV_SetSkinComplexionLevels(MrvEngine *engine, int32_t brightLevel, int32_t foundationLevel);
int32_t MRV_SkinComplexion(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t);

/* Retouching features: (engine, src, dst, 0, 0); the pipeline passes one
 * image as both. The level setters store into the engine's settings. */
int32_t TDB_Deblemish(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t);
int32_t TDP_DePouch(MrvEngine *engine, const MrvImage *src, MrvImage *dst, int32_t, int32_t);
int32_t TEB_SetLevel(MrvEngine *engine, int32_t level);
int32_t TEB_Eye_Brightening(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t);
int32_t TTW_SetLevel(MrvEngine *engine, int32_t level);
int32_t TTW_Teeth_Whitening(MrvEngine *engine, const MrvImage *src, MrvImage *dst, int32_t, int32_t);
int32_t TAS_Antishine(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t);
int32_t TSS_SetLevel(MrvEngine *engine, int32_t level);
int32_t TSS_SetMode(MrvEngine *engine, int32_t mode);
int32_t TSS_SkinSoften(MrvEngine *engine, MrvImage *src, MrvImage *dst, int32_t, int32_t);

#ifdef __cplusplus
}
#endif

#endif
