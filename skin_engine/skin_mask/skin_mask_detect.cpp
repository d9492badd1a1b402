// MRV_SkinMaskDetect: builds the engine's skin mask once per input image and
// hands it out on every call until the next MRV_SetInputImage.
#include "core/numeric.h"
#include "memory/mem.h"
#include "skin_engine/engine_record.h"
#include "skin_engine/skin_mask/skin_mask.h"

using namespace mrv_skin;

namespace {

// 16-point number -> 95-slot index.
constexpr int kSlotOf16[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};

constexpr int32_t kSmoothSize = 8;

bool UsableCount(int32_t n) { return n == 4 || n == 16 || n == 95; }

// Per-call buffers, freed on every path.
struct CallBuffers {
    MemPool *mem;
    MrvKeyPtSet *keyPoints = nullptr;
    LmvRect *rects = nullptr;
    uint8_t *skipped = nullptr;
    ~CallBuffers() {
        Mem_Free(mem, skipped);
        Mem_Free(mem, rects);
        Mem_Free(mem, keyPoints);
    }
};

void HandOut(const MrvEngine *e, MrvMask *out) {
    if (out == nullptr) return;
    out->width = e->mask.width;
    out->height = e->mask.height;
    out->reserved = 0;
    out->pitch = e->mask.pitch;
    out->data = e->mask.data;
}

// Steps after the plane exists; the caller hands the mask out.
int32_t Build(MrvEngine *e, MrvImage *image, CallBuffers &buf) {
    MemPool *mem = e->mem;
    const int32_t faces = e->faceCount > 0 ? e->faceCount : 0;
    const bool allFaces = (e->config & MRV_CFG_ALL_FACES) != 0;
    const bool history = (e->config & MRV_CFG_DLX_ENGINE) != 0;

    if (faces >= 1) {
        if (e->faceRects == nullptr) return LMV_ERR_INVALID_PARAM;
        buf.rects = Mem_AllocArray<LmvRect>(mem, static_cast<uint64_t>(faces));
        buf.skipped = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(faces));
        if (buf.rects == nullptr || buf.skipped == nullptr) return LMV_ERR_NO_MEMORY;
        Mem_Set(buf.skipped, 0, static_cast<uint32_t>(faces));
        // Host rectangles may reach past the image.
        for (int32_t i = 0; i < faces; ++i) {
            LmvRect r = e->faceRects[i];
            r.left = Clamp(r.left, 0, image->width);
            r.top = Clamp(r.top, 0, image->height);
            r.right = Clamp(r.right, r.left, image->width);
            r.bottom = Clamp(r.bottom, r.top, image->height);
            buf.rects[i] = r;
        }
    }
    if (e->faceKeyPoints != nullptr && faces >= 1) {
        buf.keyPoints = Mem_AllocArray<MrvKeyPtSet>(mem, static_cast<uint64_t>(faces));
        if (buf.keyPoints == nullptr) return LMV_ERR_NO_MEMORY;
        Mem_Set(buf.keyPoints, 0, static_cast<uint32_t>(sizeof(MrvKeyPtSet) * static_cast<uint64_t>(faces)));
        for (int32_t i = 0; i < faces; ++i) {
            const LmvPointGroup &g = e->faceKeyPoints[i];
            // Later steps walk slots by count: anything else means no points.
            if (g.points == nullptr || !UsableCount(g.count)) continue;
            Mem_Copy(buf.keyPoints[i].pt, g.points, static_cast<uint32_t>(g.count * sizeof(LmvPoint)));
            buf.keyPoints[i].count = g.count;
        }
    }

    const int32_t s = e->maskScale;
    MrvPlane *mask = &e->mask;
    int32_t result = 0;
    if (faces >= 1) {
        const int32_t r = MrvSkin_DetectMask(mem, e->dlx, image, buf.rects, faces, e->faceRolls, buf.keyPoints, s, s,
                                             mask, (e->config & MRV_CFG_DLX_MASK) != 0, buf.skipped);
        if (r != 0 && r != LMV_ERR_NOTHING_TO_DO) return r;
        // A face without skin is left out below and reported at the end.
        result = r;
    } else if (e->trackTable == nullptr) {
        MrvPlane_Fill(mask, 128);
        mask->rect[0] = 0;
        mask->rect[1] = 0;
        mask->rect[2] = mask->width;
        mask->rect[3] = mask->height;
    } else {
        MrvPlane_Fill(mask, 0);
    }

    if (buf.keyPoints != nullptr) {
        for (int32_t i = 0; i < faces; ++i) {
            MrvKeyPtSet &set = buf.keyPoints[i];
            const LmvPointGroup &g = e->faceKeyPoints[i];
            const bool spread = set.count == 16 && buf.skipped[i] == 0;
            LmvPoint p16[16];
            if (spread) Mem_Copy(p16, g.points, sizeof(p16));
            Mem_Set(set.pt, 0, sizeof(set.pt));
            // Only 16-point faces get the mouth fade and the cut-outs; a
            // face left out would fade a neighbour's region.
            if (spread) MrvSkin_MapKeyPoints16(&set, p16);
            set.count = 95;
        }
        for (int32_t i = 0; i < faces; ++i) {
            const int32_t r = MrvSkin_RefineMouthLine(mem, mask, s, &buf.keyPoints[i].pt[75], &buf.keyPoints[i].pt[81]);
            if (r != 0) return r;
        }
    }
    MrvSkin_CutAllFeatures(0, 0, buf.keyPoints, faces, mask, s);

    if (allFaces) {
        if (e->trackTable == nullptr) {
            const int32_t words = MrvSkin_TrackBufferWords();
            e->trackTable = Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(words));
            if (e->trackTable == nullptr) return LMV_ERR_NO_MEMORY;
            Mem_Set(e->trackTable, 0, static_cast<uint32_t>(words * sizeof(uint32_t)));
        }
        int32_t r = MrvSkin_Track(mem, image, faces >= 1 ? mask : nullptr, history ? e->trackTable : nullptr, mask, s, s);
        if (r != 0) return r;
        if (!history) {
            r = MrvSkin_TrackPostProcess(mem, mask);
            if (r != 0) return r;
        }
        MrvSkin_CutAllFeatures(0, 0, buf.keyPoints, faces, mask, s);
    }
    const int32_t r = MrvPlane_BoxSmooth(mem, mask, mask, kSmoothSize);
    return result != 0 ? result : r;
}

}  // namespace

void MrvSkin_MapKeyPoints16(MrvKeyPtSet *out, const LmvPoint *p) {
    for (int i = 0; i < 15; ++i) out->pt[kSlotOf16[i]] = p[i];
    // Nose slots an eighth of the eye span to either side of the nose tip;
    // host points may be anywhere in 32 bits, so the sums are taken in 64.
    const int64_t ex = static_cast<int64_t>(p[7].x) - p[0].x, ey = static_cast<int64_t>(p[7].y) - p[0].y;
    out->pt[67] = LmvPoint{Saturate32(p[15].x - ex / 8), Saturate32(p[15].y - ey / 8)};
    out->pt[70] = LmvPoint{Saturate32(p[15].x + ex / 8), Saturate32(p[15].y + ey / 8)};
}

int32_t MrvSkin_DetectMask(MemPool *mem, DlxHandle *dlx, MrvImage *image, const LmvRect *rects, int32_t count,
                           const int32_t *rolls, const MrvKeyPtSet *keyPoints, int32_t scaleX, int32_t scaleY,
                           MrvPlane *mask, int32_t useSegmentation, uint8_t *skipped) {
    if (useSegmentation != 0)
        return MrvSkin_DetectByDermalyx(mem, dlx, image, rects, count, rolls, keyPoints, scaleX, scaleY, mask);
    return MrvSkin_DetectByColourModel(mem, dlx, image, rects, count, rolls, keyPoints, scaleX, scaleY, mask,
                                       skipped);
}

int32_t MRV_SkinMaskDetect(MrvEngine *engine, int32_t, MrvImage *image, MrvMask *out) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    if (engine->faceCount < 1 && (engine->config & MRV_CFG_ALL_FACES) == 0) return LMV_ERR_NO_FACE;
    MrvImage work;
    if (image != nullptr) {
        MrvImg_ResolveFormat(&work, image);
    } else {
        work = engine->image;
    }
    if (engine->mask.data != nullptr) {
        HandOut(engine, out);
        return 0;
    }
    int32_t r = MrvImg_CheckHost(&work);
    if (r == 0 && MrvFmt_IsPlanar(work.format)) r = MrvImg_Normalize(&work);
    if (r != 0) {
        HandOut(engine, out);
        return r;
    }
    const int32_t s = core::DetectionScale(static_cast<uint32_t>(work.width), static_cast<uint32_t>(work.height));
    const int32_t mw = work.width / s, mh = work.height / s;
    if (mw < 1 || mh < 1) {
        // Too small for one mask sample: nothing to detect, no mask.
        HandOut(engine, out);
        return LMV_ERR_NOTHING_TO_DO;
    }
    engine->maskScale = s;
    if (MrvPlane_Create(engine->mem, &engine->mask, mw, mh) != 0) {
        HandOut(engine, out);
        return LMV_ERR_NO_MEMORY;
    }
    // A non-null mask counts as finished: never hand out unwritten samples.
    MrvPlane_Fill(&engine->mask, 0);
    {
        CallBuffers buf{engine->mem};
        r = Build(engine, &work, buf);
    }
    // Out of memory midway: drop the partial mask so the next call rebuilds.
    if (r == LMV_ERR_NO_MEMORY || r == DLX_ERR_NOMEM) MrvPlane_Free(engine->mem, &engine->mask);
    HandOut(engine, out);
    return r;
}
