// Single-pixel access for every format through one table of accessors.
#include "makeup/toolkit/pixel_layouts.h"
#include "makeup/toolkit/pmr_image.h"

namespace {

using namespace pmr_pixel;

uint32_t GetNone(const PmrImage *, int32_t, int32_t) { return 0; }
void PutNone(PmrImage *, int32_t, int32_t, uint32_t) {}
int32_t LumaNone(const PmrImage *, int32_t, int32_t) { return 0; }

template <typename L>
constexpr PmrPixelOps OpsOf() {
    PmrPixelOps ops{&L::Get, &PutNone, &LumaNone};
    if constexpr (L::kWritable) ops.put = &L::Put;
    if constexpr (L::kHasLuma) ops.luma = &L::Luma;
    return ops;
}

constexpr PmrPixelOps kNone{&GetNone, &PutNone, &LumaNone};
constexpr PmrPixelOps kYuyv = OpsOf<Yuyv>();
constexpr PmrPixelOps kUyvy = OpsOf<Uyvy>();
constexpr PmrPixelOps kYyuv = OpsOf<Yyuv>();
constexpr PmrPixelOps kY1vy0u = OpsOf<Y1vy0u>();
constexpr PmrPixelOps kY8u4v4 = OpsOf<Y8u4v4>();
constexpr PmrPixelOps kYuv24 = OpsOf<Yuv24>();
constexpr PmrPixelOps kColor24 = OpsOf<Color24>();
constexpr PmrPixelOps kI444 = OpsOf<I444>();
constexpr PmrPixelOps kI444Alt = OpsOf<I444Alt>();
constexpr PmrPixelOps kI422 = OpsOf<I422>();
constexpr PmrPixelOps kI420 = OpsOf<I420>();
constexpr PmrPixelOps kNv16 = OpsOf<Nv16>();
constexpr PmrPixelOps kNv12 = OpsOf<Nv12>();
constexpr PmrPixelOps kNv21 = OpsOf<Nv21>();
constexpr PmrPixelOps kGray = OpsOf<Gray>();

}  // namespace

const PmrPixelOps *PmrImg_PixelOps(uint32_t format) {
    switch (format) {
    case PMR_FMT_YUYV: return &kYuyv;
    case PMR_FMT_UYVY: return &kUyvy;
    case PMR_FMT_YYUV: return &kYyuv;
    case PMR_FMT_Y1VY0U: return &kY1vy0u;
    case PMR_FMT_Y8U4V4: return &kY8u4v4;
    case PMR_FMT_YUV24: return &kYuv24;
    case PMR_FMT_COLOR24:
    case PMR_FMT_COLOR24_ALT:
    case PMR_FMT_COLOR24_B:
    case PMR_FMT_COLOR24_C: return &kColor24;
    case PMR_FMT_I444: return &kI444;
    case PMR_FMT_I444_ALT: return &kI444Alt;
    case PMR_FMT_I422: return &kI422;
    case PMR_FMT_I420: return &kI420;
    case PMR_FMT_NV16: return &kNv16;
    case PMR_FMT_NV12: return &kNv12;
    case PMR_FMT_NV21: return &kNv21;
    case PMR_FMT_PLANES1: return &kGray;
    default: return &kNone;
    }
}

uint32_t PmrImg_GetPixel(const PmrImage *img, int32_t x, int32_t y) {
    return PmrImg_PixelOps(img->format)->get(img, x, y);
}

void PmrImg_PutPixel(PmrImage *img, int32_t x, int32_t y, uint32_t value) {
    PmrImg_PixelOps(img->format)->put(img, x, y, value);
}

int32_t PmrImg_GetLuma(const PmrImage *img, int32_t x, int32_t y) {
    return PmrImg_PixelOps(img->format)->luma(img, x, y);
}

uint32_t PmrImg_GetPixelYuyv(const PmrImage *img, int32_t x, int32_t y) { return Yuyv::Get(img, x, y); }

void PmrImg_PutPixelYuyv(PmrImage *img, int32_t x, int32_t y, uint32_t value) { Yuyv::Put(img, x, y, value); }
