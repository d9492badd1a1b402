// Sample kinds and pixel-format codes the pyramid reads. They belong to the
// skin engine's plane toolkit and image record; until those headers exist the
// pyramid carries the same values here (guarded, so the shared definitions win
// once they are included first).
#ifndef TERNAVO_SKIN_ENGINE_PYRAMID_PYR_FORMATS_H
#define TERNAVO_SKIN_ENGINE_PYRAMID_PYR_FORMATS_H

#ifndef MRV_KIND_U8
#define MRV_KIND_U8 0x10
#define MRV_KIND_U16 0x20
#define MRV_KIND_S8 0x110
#endif

#ifndef MRV_FMT_GRAY
#define MRV_FMT_GRAY 0x10000011u
#define MRV_FMT_Y1VY0U 0x24000013u
#define MRV_FMT_YUYV 0x20000013u
#define MRV_FMT_NV12 0x51000013u
#define MRV_FMT_NV21 0x52800013u
#define MRV_FMT_I420 0x50000013u
#define MRV_FMT_I422 0x30000013u
#define MRV_FMT_YYUV 0x23000013u
#define MRV_FMT_UYVY 0x21000013u
#define MRV_FMT_NV16 0x35000013u
#define MRV_FMT_I444 0x10000013u
#define MRV_FMT_YUV24 0x13u
#define MRV_FMT_Y8U4V4 0x22000013u
#define MRV_FMT_BGR24 0x500013u
#define MRV_FMT_RGB24 0x400013u
#define MRV_FMT_RGB565 0x1400013u
#endif

/* Bit fields of a pixel-format code. */
#define PYR_FMT_PLANAR 0x10000000u
#define PYR_FMT_CHROMA_CLASS 0xE0000000u
#define PYR_CHROMA_HALF_WIDTH 0x20000000u
#define PYR_CHROMA_HALF_BOTH 0x40000000u

#endif
