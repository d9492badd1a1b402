// The makeup engine's image record and pixel-format codes: the short caller-side codes, the
// internal codes whose bit fields carry the layout, and the family tests.
//
// Internal code bits: 0-3 planes (planar) or channels (packed); 4-7 bytes per
// sample; 20-23 family (1 gray planes, 2 luma and chroma, 4/6/7/8 colour and
// other layouts); 24-27 variant within a sampling class; 28 planar; 29-31
// chroma sampling (0 full, 1 half width, 2 half width and height).
#ifndef TERNAVO_MAKEUP_TOOLKIT_PMR_FORMAT_H
#define TERNAVO_MAKEUP_TOOLKIT_PMR_FORMAT_H

#include <stdint.h>

#include "engine/lumivelle.h"

/* Image descriptor: the public word order, the format mapped to PmrApiFormat
 * (or, inside the engine, resolved to PmrPixelFormat). */
typedef struct PmrImage {
    uint32_t format;
    int32_t width;
    int32_t height;
    uint8_t *plane[4];
    int32_t pitch[4];
} PmrImage;

// Caller-side codes.
enum PmrApiFormat : uint32_t {
    PMR_API_PLANES1 = 0x11,
    PMR_API_PLANES2 = 0x12,
    PMR_API_PLANES3 = 0x13,
    PMR_API_PLANES4 = 0x14,
    PMR_API_YUYV = 0x23,
    PMR_API_COLOR24 = 0x33,
    PMR_API_Y1VY0U = 0x123,
    PMR_API_COLOR24_ALT = 0x133,
    PMR_API_NV12 = 0x223,
    PMR_API_RESERVED_233 = 0x233,
    PMR_API_NV21 = 0x323,
    PMR_API_I420 = 0x423,
    PMR_API_I422 = 0x523,
    PMR_API_YYUV = 0x623,
    PMR_API_UYVY = 0x723,
    PMR_API_YUV24 = 0x823,
    PMR_API_Y8U4V4 = 0x923,
    PMR_API_NV16 = 0xA23,
    PMR_API_I444 = 0xB23
};

// Internal codes.
enum PmrPixelFormat : uint32_t {
    PMR_FMT_PLANES1 = 0x10100011,
    PMR_FMT_PLANES2 = 0x10100012,
    PMR_FMT_PLANES3 = 0x10100013,
    PMR_FMT_PLANES4 = 0x10100014,
    PMR_FMT_YUYV = 0x21200013,
    PMR_FMT_COLOR24 = 0x700013,
    PMR_FMT_Y1VY0U = 0x25200013,
    PMR_FMT_COLOR24_ALT = 0x600013,
    PMR_FMT_NV12 = 0x51200013,
    PMR_FMT_RESERVED = 0x1600013,
    PMR_FMT_NV21 = 0x52200013,
    PMR_FMT_I420 = 0x50200013,
    PMR_FMT_I422 = 0x30200013,
    PMR_FMT_YYUV = 0x24200013,
    PMR_FMT_UYVY = 0x22200013,
    PMR_FMT_YUV24 = 0x200013,
    PMR_FMT_Y8U4V4 = 0x23200013,
    PMR_FMT_NV16 = 0x36200013,
    PMR_FMT_I444 = 0x10200013,
    // Read and written by the pixel routines, produced by no conversion.
    PMR_FMT_COLOR24_B = 0x400013,
    PMR_FMT_COLOR24_C = 0x800013,
    PMR_FMT_I444_ALT = 0x10400013
};

// Sampling class and variant together (code AND 0xEF000000).
enum : uint32_t {
    PMR_CLASS_MASK = 0xEF000000u,
    PMR_CLASS_PACKED = 0x00000000u,
    PMR_CLASS_PACKED2 = 0x01000000u,  // two bytes a pixel, no pixel routine
    PMR_CLASS_I422 = 0x20000000u,
    PMR_CLASS_NV16 = 0x26000000u,
    PMR_CLASS_I420 = 0x40000000u,
    PMR_CLASS_NV12 = 0x41000000u,
    PMR_CLASS_NV21 = 0x42000000u
};

constexpr bool PmrFmt_IsYuv(uint32_t c) { return (c & 0xF00000u) == 0x200000u; }
constexpr bool PmrFmt_IsGray(uint32_t c) { return (c & 0xF00000u) == 0x100000u; }
constexpr bool PmrFmt_IsPlanar(uint32_t c) { return (c & 0x10000000u) != 0; }
constexpr bool PmrFmt_IsHalfWidth(uint32_t c) { return (c >> 29) == 1; }
constexpr bool PmrFmt_IsHalfWidthHeight(uint32_t c) { return (c >> 29) == 2; }
constexpr uint32_t PmrFmt_Class(uint32_t c) { return c & PMR_CLASS_MASK; }
constexpr bool PmrFmt_IsPacked422(uint32_t c) {
    return PmrFmt_Class(c) >= 0x21000000u && PmrFmt_Class(c) <= 0x25000000u;
}
constexpr bool PmrFmt_IsMaskTemplate(uint32_t c) { return c == PMR_FMT_PLANES1; }
constexpr bool PmrFmt_IsColorTexture(uint32_t c) { return c == PMR_FMT_COLOR24; }
constexpr int32_t PmrFmt_Count(uint32_t c) { return static_cast<int32_t>(c & 15u); }
constexpr int32_t PmrFmt_SampleBytes(uint32_t c) { return static_cast<int32_t>((c >> 4) & 15u); }

// Internal code of a caller code; any other word unchanged.
constexpr uint32_t PmrFmt_Resolve(uint32_t c) {
    switch (c) {
    case PMR_API_PLANES1: return PMR_FMT_PLANES1;
    case PMR_API_PLANES2: return PMR_FMT_PLANES2;
    case PMR_API_PLANES3: return PMR_FMT_PLANES3;
    case PMR_API_PLANES4: return PMR_FMT_PLANES4;
    case PMR_API_YUYV: return PMR_FMT_YUYV;
    case PMR_API_COLOR24: return PMR_FMT_COLOR24;
    case PMR_API_Y1VY0U: return PMR_FMT_Y1VY0U;
    case PMR_API_COLOR24_ALT: return PMR_FMT_COLOR24_ALT;
    case PMR_API_NV12: return PMR_FMT_NV12;
    case PMR_API_RESERVED_233: return PMR_FMT_RESERVED;
    case PMR_API_NV21: return PMR_FMT_NV21;
    case PMR_API_I420: return PMR_FMT_I420;
    case PMR_API_I422: return PMR_FMT_I422;
    case PMR_API_YYUV: return PMR_FMT_YYUV;
    case PMR_API_UYVY: return PMR_FMT_UYVY;
    case PMR_API_YUV24: return PMR_FMT_YUV24;
    case PMR_API_Y8U4V4: return PMR_FMT_Y8U4V4;
    case PMR_API_NV16: return PMR_FMT_NV16;
    case PMR_API_I444: return PMR_FMT_I444;
    default: return c;
    }
}

// Copies `in` to `out` (they may be the same record) with the format word
// resolved; checks nothing else. Returns out.
PmrImage *PmrImg_ResolveFormat(PmrImage *out, const PmrImage *in);

#endif
