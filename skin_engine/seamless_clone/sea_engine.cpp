// The clone engine's handle and its region loop.
#include "memory/mem.h"
#include "skin_engine/seamless_clone/sea_internal.h"

namespace {

// Int16 run coordinates and stack points hold any mask coordinate.
constexpr int32_t kMaxMaskSide = 32767;

inline int32_t FirstFailure(int32_t status, int32_t r) { return status != 0 ? status : r; }

// The output position of a region whose view starts at (left4, top4): pair
// formats move it to an even column (and row for 4:2:0). Positions so far off
// that nothing of the guide meets the image are pulled in, still off it.
void Destination(const SeaImage &out, int32_t x, int32_t y, int32_t left4, int32_t top4, int32_t W, int32_t H,
                 int32_t *dstX, int32_t *dstY) {
    int64_t dx = static_cast<int64_t>(x) + left4, dy = static_cast<int64_t>(y) + top4;
    if (MrvFmt_ChromaClass(out.format) != 0) dx = (dx + 1) & ~int64_t{1};
    if (MrvFmt_ChromaClass(out.format) == 2) dy = (dy + 1) & ~int64_t{1};
    const int64_t loX = -2 * (static_cast<int64_t>(W) + 4), loY = -2 * (static_cast<int64_t>(H) + 4);
    const int64_t hiX = static_cast<int64_t>(out.width) + 4, hiY = static_cast<int64_t>(out.height) + 4;
    *dstX = static_cast<int32_t>(dx < loX ? loX : dx > hiX ? hiX : dx);
    *dstY = static_cast<int32_t>(dy < loY ? loY : dy > hiY ? hiY : dy);
}

// Load, paste, solve and store each channel; a failing channel ends the
// region, channels stored before it stay.
int32_t PasteChannels(SeaEngine *e, SeaImage *out, int32_t dstX, int32_t dstY, SeaImage *sourceView,
                      MrvPlane *view) {
    int32_t bx, by;
    SEA_BorderOf(out->format, &bx, &by);
    PyrPlane guide{};
    int32_t r = Pyr_PlaneAlloc(e->mem, &guide, MRV_KIND_U8, view->width + 2 * bx, view->height + 2 * by);
    if (r != 0) return r;
    // The solve sees the region with a border of exactly one pixel.
    PyrPlane inner{guide.data + static_cast<ptrdiff_t>(guide.pitch) * (by - 1) + (bx - 1), MRV_KIND_U8,
                   view->width + 2, view->height + 2, guide.pitch};
    const int32_t channels = MrvFmt_Channels(out->format) < 3 ? MrvFmt_Channels(out->format) : 3;
    for (int32_t c = 0; c < channels && r == 0; ++c) {
        r = SEA_LoadGuide(out, dstX, dstY, sourceView, view, &guide, c);
        if (r == SEA_GUIDE_EMPTY) {
            // Nothing to paste: storing would copy a guide never loaded.
            r = 0;
            break;
        }
        if (r == 0) r = SEA_SolveChannel(e->mem, &inner, &e->plan, e->solveLevel);
        if (r == 0) r = SEA_StoreGuide(out, dstX, dstY, &guide, c);
    }
    Pyr_PlaneFree(e->mem, &guide);
    return r;
}

// One region of regionMask. *stop is set when no later region can succeed.
int32_t PasteRegion(SeaEngine *e, SeaImage *out, int32_t x, int32_t y, bool *stop) {
    MrvPlane &rm = e->regionMask;
    const int32_t left4 = rm.rect[0] & ~3, top4 = rm.rect[1] & ~3;
    const int32_t W = rm.rect[2] - left4, H = rm.rect[3] - top4;
    MrvPlane view{rm.data + static_cast<ptrdiff_t>(rm.pitch) * top4 + left4, rm.pitch, W, H, {0, 0, W, H}};

    int32_t blockW, blockH;
    SEA_PlanBlocks(W, H, e->mode, &blockW, &blockH, &e->solveLevel);
    int32_t r = SEA_BuildPlan(e->mem, &e->plan, &view, blockW, blockH);
    if (r == 0) {
        if (e->source.format != out->format) {
            r = LMV_ERR_UNSUPPORTED_FORMAT;
            *stop = true;
        } else if (e->source.width < e->mask.width || e->source.height < e->mask.height) {
            // The source is read at the mask's coordinates.
            r = LMV_ERR_IMAGE_MISMATCH;
            *stop = true;
        } else {
            int32_t dstX, dstY;
            Destination(*out, x, y, left4, top4, W, H, &dstX, &dstY);
            SeaImage source = e->source;
            MrvImg_Offset(&source, left4, top4);
            source.width = W;
            source.height = H;
            r = PasteChannels(e, out, dstX, dstY, &source, &view);
        }
    }
    SEA_FreePlan(e->mem, &e->plan);
    for (int32_t row = 0; row < H; ++row) Mem_Set(view.data + static_cast<ptrdiff_t>(view.pitch) * row, 0, W);
    return r;
}

}  // namespace

SeaImage *SEA_ResolveFormat(SeaImage *dst, const SeaImage *src) {
    *dst = *src;
    switch (static_cast<int32_t>(src->format)) {
        case SEA_FMT_GRAY: dst->format = MRV_FMT_GRAY; break;
        case SEA_FMT_BGR24: case SEA_FMT_BGR24_4: dst->format = MRV_FMT_BGR24; break;
        case SEA_FMT_YUYV: dst->format = MRV_FMT_YUYV; break;
        case SEA_FMT_UYVY: dst->format = MRV_FMT_UYVY; break;
        case SEA_FMT_YUV24: dst->format = MRV_FMT_YUV24; break;
        case SEA_FMT_I422: dst->format = MRV_FMT_I422; break;
        case SEA_FMT_I420: dst->format = MRV_FMT_I420; break;
        case SEA_FMT_NV16: dst->format = MRV_FMT_NV16; break;
        case SEA_FMT_NV12: dst->format = MRV_FMT_NV12; break;
        case SEA_FMT_Y1VY0U: dst->format = MRV_FMT_Y1VY0U; break;
        case SEA_FMT_I444: dst->format = MRV_FMT_I444; break;
        default: break;
    }
    return dst;
}

int32_t SEA_Create(MemPool *mem, int32_t mode, SeaEngine **out) {
    SeaEngine *e = Mem_AllocArray<SeaEngine>(mem, 1);
    *out = e;
    if (e == nullptr) return LMV_ERR_NO_MEMORY;
    *e = SeaEngine{};
    e->mem = mem;
    e->mode = mode;
    return 0;
}

void SEA_Release(SeaEngine *engine) {
    if (engine == nullptr) return;
    MemPool *mem = engine->mem;
    MrvPlane_Free(mem, &engine->regionMask);
    SEA_FreePlan(mem, &engine->plan);
    Mem_Free(mem, engine);
}

int32_t SEA_SetSourceImage(SeaEngine *engine, const SeaImage *image) {
    if (engine == nullptr) return SEA_ERR_NULLHANDLE;
    if (image == nullptr) return LMV_ERR_INVALID_PARAM;
    SEA_ResolveFormat(&engine->source, image);
    return 0;
}

int32_t SEA_SetMask(SeaEngine *engine, const SeaImage *image) {
    if (engine == nullptr) return SEA_ERR_NULLHANDLE;
    if (image == nullptr) return LMV_ERR_INVALID_PARAM;
    SEA_ResolveFormat(&engine->mask, image);
    return 0;
}

int32_t SEA_Process(SeaEngine *engine, const SeaImage *background, int32_t x, int32_t y, SeaImage *out, int32_t,
                    int32_t) {
    if (engine == nullptr) return SEA_ERR_NULLHANDLE;
    SeaImage dst, bg;
    SEA_ResolveFormat(&dst, out);
    SEA_ResolveFormat(&bg, background);
    if (bg.width != dst.width || bg.height != dst.height) return LMV_ERR_IMAGE_MISMATCH;
    if (bg.format != dst.format) return LMV_ERR_UNSUPPORTED_FORMAT;
    int32_t r = out != background ? MrvImg_Copy(&bg, &dst) : 0;
    if (r != 0) return r;

    MemPool *mem = engine->mem;
    const SeaImage &mask = engine->mask;
    if (mask.width > kMaxMaskSide || mask.height > kMaxMaskSide) return LMV_ERR_PLANE_MISMATCH;
    MrvPlane maskPlane{};
    r = MrvPlane_Create(mem, &maskPlane, mask.width, mask.height);
    if (r == 0) r = SEA_MaskToPlane(&mask, &maskPlane);
    if (r == 0) r = MrvPlane_Create(mem, &engine->regionMask, mask.width, mask.height);
    if (r != 0) {
        MrvPlane_Free(mem, &maskPlane);
        return r;
    }
    MrvPlane_Fill(&engine->regionMask, 0);

    // The first failing region decides the result; later regions are still
    // pasted unless none of them can succeed.
    int32_t status = 0;
    int32_t cursor[2] = {0, 0};
    for (;;) {
        const int32_t found = SEA_NextRegion(mem, &maskPlane, &engine->regionMask, cursor);
        if (found <= 0) {
            status = FirstFailure(status, found);
            break;
        }
        bool stop = false;
        status = FirstFailure(status, PasteRegion(engine, &dst, x, y, &stop));
        if (stop) break;
    }
    MrvPlane_Free(mem, &maskPlane);
    MrvPlane_Free(mem, &engine->regionMask);
    return status;
}
