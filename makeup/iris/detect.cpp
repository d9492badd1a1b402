// Iris detection of one face: the eye-patch frame, the circle search, the
// masks with their refit and plausibility tests, all cached in the engine;
// the caller's circles; and the masks the iris effects paint through.
#include "makeup/iris/iris_core.h"
#include "makeup/regions.h"
#include "makeup/toolkit/pmr_math.h"
#include "makeup/toolkit/pmr_plane.h"

namespace {

// Finds both irises of one face and keeps patches, circles and masks in the engine's iris state,
// so a later call redoes only what has been dropped. PMR_IrisDetect derives the eye-patch
// transform from the eye boxes, and Detect then fills patches, circles and masks in that order,
// since each step reads the one before. PMR_SetInputIrisCircle puts a caller's circles in place of
// found ones, and PmrIris_GetMasks builds the masks that detection leaves out for them. Held
// circles are in image pixels while search and segmentation use patch-frame copies, so ToPatch and
// ToImage convert between the two.
template <typename T>
T *AllocPair(MemPool *pool) {
    T *p = Mem_AllocArray<T>(pool, 2);
    // Zeroing keeps the pointers of both records null until a step fills them, so a step that
    // fails after the first eye leaves no random pointer in the second.
    if (p != nullptr) Mem_Set(p, 0, 2 * sizeof(T));
    return p;
}

LmvPoint BoxCentre(const LmvRect &r) {
    // The sums are 64-bit because two int32 edges can overflow. Halves truncate toward zero: edges
    // 10 and 15 give 12.
    return LmvPoint{static_cast<int32_t>((int64_t{r.left} + r.right) / 2),
                    static_cast<int32_t>((int64_t{r.top} + r.bottom) / 2)};
}

// Circles between image pixels and the eye-patch frame.
PmrIrisCircle ToPatch(const PmrIrisCircle &c, const PmrEyeTransform *t) {
    const LmvPoint p = PmrEye_ImageToPatch(c.x, c.y, t);
    // A radius is a length, so it is scaled but not rotated. With a scale of 32768, one half,
    // radius 9 becomes (294912 + 32768) >> 16 = 5.
    return PmrIrisCircle{p.x, p.y, PmrIris_ClampI32((int64_t{c.r} * t->scale + 32768) >> 16)};
}

PmrIrisCircle ToImage(const PmrIrisCircle &c, const PmrEyeTransform *t) {
    const LmvPoint p = PmrEye_PatchToImage(c.x, c.y, t);
    // The trip through both frames is not exact: the 5 that ToPatch makes of 9 at half scale comes
    // back as 10.
    return PmrIrisCircle{p.x, p.y, PmrIris_ClampI32((int64_t{c.r} * t->invScale + 32768) >> 16)};
}

// Scratch pair of patch-frame circles for one call. The destructor returns it to the pool on every
// exit path; c is null when the allocation failed, so users test it first.
struct WorkCircles {
    MemPool *pool;
    PmrIrisCircle *c;
    explicit WorkCircles(MemPool *p) : pool(p), c(AllocPair<PmrIrisCircle>(p)) {}
    ~WorkCircles() {
        if (c != nullptr) Mem_Free(pool, c);
    }
};

// Builds, refits and tests the masks; the code of the first failing step,
// or -1404 when a test fails.
int32_t BuildTestedMasks(PmrEngine *e, PmrIrisCircle *work) {
    MemPool *pool = e->memHandle;
    PmrIrisState &s = e->iris;
    PmrIrisMask *masks = AllocPair<PmrIrisMask>(pool);
    if (masks == nullptr) return LMV_ERR_NO_MEMORY;
    // The engine takes the pair before segmentation fills it, so PmrIris_DropMasks can reach it
    // when that step fails.
    s.irisMasks = masks;
    int32_t code = PmrIris_SegmentEyes(pool, e->input, s.eyePatches, work, masks, &s.transform);
    if (code != 0) {
        PmrIris_DropMasks(e);
        return code;
    }
    (void)PmrIris_RefineCircles(pool, masks, work);
    // Shaping takes the circles the refit may just have changed, so it has to follow it.
    code = PmrIris_ShapeMasks(pool, work, masks);
    if (code != 0) return code;
    // The refit changed only the patch-frame copies. Writing them back before the tests means a
    // caller gets the refitted circles even when a test rejects the iris.
    for (int i = 0; i < 2; ++i) s.circles[i] = ToImage(work[i], &s.transform);
    // A mask with colourIris set is excused from the darkness test but not from the other two. All
    // tests run on both eyes and every failure sets the same code, so their order does not affect
    // the result.
    for (int i = 0; i < 2; ++i)
        if (masks[i].colourIris == 0 && PmrIris_DarknessTest(&s.eyePatches[i], &work[i], &masks[i]) == 0)
            code = PMR_ERR_IRIS_IMPLAUSIBLE;
    for (int i = 0; i < 2; ++i)
        if (PmrIris_AreaTest(&masks[i], work[i].r) == 0) code = PMR_ERR_IRIS_IMPLAUSIBLE;
    for (int i = 0; i < 2; ++i)
        if (PmrIris_SkinTest(e->input, &masks[i], &s.transform) != 0) code = PMR_ERR_IRIS_IMPLAUSIBLE;
    return code;
}

// Steps after the transform; returns the code the outputs go with.
int32_t Detect(PmrEngine *e, const LmvPoint *centres) {
    MemPool *pool = e->memHandle;
    PmrIrisState &s = e->iris;
    const PmrEyeTransform *t = &s.transform;
    const LmvPoint pa = PmrEye_ImageToPatch(centres[0].x, centres[0].y, t);
    const LmvPoint pb = PmrEye_ImageToPatch(centres[1].x, centres[1].y, t);
    if (e->geometry.eyesSet != 0) {
        // Both outputs are null, so the call matters only through its code and what it leaves in
        // the engine; the extraction below reads e->eyeMask.
        const int32_t code = PMR_GetEyeMasks(e, nullptr, nullptr);
        if (code != 0) return code;
    }
    // Held patches are reused without comparing them with the transform just computed, so whoever
    // changes the image or the eye boxes has to drop them.
    if (s.eyePatches == nullptr) {
        s.eyePatches = AllocPair<PmrEyePatch>(pool);
        if (s.eyePatches == nullptr) return LMV_ERR_NO_MEMORY;
        const int32_t code =
            PmrIris_ExtractEyePatches(pool, s.eyePatches, e->input, &e->eyeMask[0], &e->eyeMask[1], &pa, &pb, t);
        if (code != 0) {
            // A non-null pointer counts as a finished pair on the next call, so a half-filled pair
            // must not stay behind.
            PmrIris_DropPatches(e);
            return code;
        }
    }
    WorkCircles work(pool);
    if (work.c == nullptr) return LMV_ERR_NO_MEMORY;
    if (s.circles == nullptr) {
        // New circles need new masks.
        PmrIris_DropMasks(e);
        const int32_t code = PmrIris_LocateCircles(pool, s.eyePatches, work.c);
        // s.circles is still null here, which makes PMR_IrisDetect hand out its estimated circles
        // along with this code.
        if (code != 0) return code;
        s.circles = AllocPair<PmrIrisCircle>(pool);
        if (s.circles == nullptr) return LMV_ERR_NO_MEMORY;
        for (int i = 0; i < 2; ++i) s.circles[i] = ToImage(work.c[i], t);
    } else {
        for (int i = 0; i < 2; ++i) work.c[i] = ToPatch(s.circles[i], t);
    }
    // A caller's circles are taken as given, with no refit and no tests. The result is then 0 even
    // if no masks exist yet; PmrIris_GetMasks builds them on demand.
    if (s.irisMasks != nullptr || s.circlesGiven == 1) return 0;
    return BuildTestedMasks(e, work.c);
}

}  // namespace

// Sets up the transform, runs the detection and then picks the circles to hand out. Past the
// parameter and box checks both outputs are filled whatever the code is, so a caller has to look
// at the code to tell found circles from estimated ones.
int32_t PMR_IrisDetect(PmrEngine *engine, PmrIrisCircle *outLeft, PmrIrisCircle *outRight) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    const LmvRect *box = engine->geometry.eyeBox;
    if (!(box[0].left < box[0].right && box[1].left < box[1].right)) return PMR_ERR_EMPTY_EYE_RECT;
    if (!(box[0].top < box[0].bottom && box[1].top < box[1].bottom)) return PMR_ERR_EMPTY_EYE_RECT;
    if (engine->input == nullptr) return LMV_ERR_INVALID_PARAM;
    const LmvPoint centres[2] = {BoxCentre(box[0]), BoxCentre(box[1])};
    PmrEyeTransform &t = engine->iris.transform;
    const float angle = PmrIris_EyeLineAngle(&centres[0], &centres[1]);
    t.sin = static_cast<int32_t>(PmrMath_Sin(angle) * 65536.0f);
    t.cos = static_cast<int32_t>(PmrMath_Cos(angle) * 65536.0f);
    t.scale = PmrIris_ScaleForBoxArea(&centres[0], &centres[1]);
    // 2^32 / scale leaves int32 below 3; such eyes are millions of pixels
    // apart and get no patches.
    t.invScale = t.scale < 3 ? 0 : PmrEye_InvScale(t.scale);
    const int32_t code = t.scale < 3 ? PMR_ERR_BAD_EYE_BOX : Detect(engine, centres);
    // Read after Detect, which may have created the circles during this call.
    const PmrIrisCircle *held = engine->iris.circles;
    PmrIrisCircle out[2];
    if (held != nullptr) {
        out[0] = held[0];
        out[1] = held[1];
    } else {
        const int64_t dx = int64_t{centres[0].x} - centres[1].x, dy = int64_t{centres[0].y} - centres[1].y;
        const int64_t d = PmrIris_ISqrt64(static_cast<uint64_t>(dx * dx + dy * dy));
        // Estimate from the distance of the box centres: the midpoint of the radius range
        // PmrIris_LocateCircles would search, plus one. Centres 192 pixels apart give (24 + 10) /
        // 2 + 1 = 18.
        const int32_t r = PmrIris_ClampI32((8 * d / 64 + 10 * d / 192) / 2 + 1);
        out[0] = PmrIrisCircle{centres[0].x, centres[0].y, r};
        out[1] = PmrIrisCircle{centres[1].x, centres[1].y, r};
    }
    if (outLeft != nullptr) *outLeft = out[0];
    if (outRight != nullptr) *outRight = out[1];
    return code;
}

namespace {

// A caller's circle must sit in the image with a radius no wider than an
// eye box: it sizes the mask squares and the effects' paint rectangles.
bool CircleUsable(const PmrEngine *e, const PmrIrisCircle &c) {
    const PmrImage *img = e->input;
    if (img == nullptr || c.x < 0 || c.y < 0 || c.x >= img->width || c.y >= img->height) return false;
    const LmvPoint a = BoxCentre(e->geometry.eyeBox[0]), b = BoxCentre(e->geometry.eyeBox[1]);
    // For box centres 192 pixels apart the width is 5 * 384 / 32 = 60, so radii 1 to 60 pass.
    return c.r >= 1 && c.r <= PmrIris_EyeBoxWidth(&a, &b);
}

bool SameCircle(const PmrIrisCircle &a, const PmrIrisCircle &b) { return a.x == b.x && a.y == b.y && a.r == b.r; }

}  // namespace

// Replaces the held circles by the caller's pair. A null pointer or a zero radius clears circles
// and masks and counts as success; an unusable circle clears them too but returns an error, so the
// earlier pair does not survive a bad call.
int32_t PMR_SetInputIrisCircle(PmrEngine *engine, const PmrIrisCircle *left, const PmrIrisCircle *right) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    PmrIrisState &s = engine->iris;
    if (left == nullptr || right == nullptr || left->r == 0 || right->r == 0) {
        PmrIris_DropCircles(engine);
        PmrIris_DropMasks(engine);
        return 0;
    }
    if (!CircleUsable(engine, *left) || !CircleUsable(engine, *right)) {
        PmrIris_DropCircles(engine);
        PmrIris_DropMasks(engine);
        return LMV_ERR_INVALID_PARAM;
    }
    if (s.circles == nullptr) {
        s.circles = AllocPair<PmrIrisCircle>(engine->memHandle);
        if (s.circles == nullptr) {
            s.circlesGiven = 0;
            return LMV_ERR_NO_MEMORY;
        }
        PmrIris_DropMasks(engine);
    } else if (!SameCircle(s.circles[0], *left) || !SameCircle(s.circles[1], *right)) {
        // Masks are cut for particular circles and go stale when either one changes. Setting the
        // same pair again keeps them and spares a new segmentation.
        PmrIris_DropMasks(engine);
    }
    s.circles[0] = *left;
    s.circles[1] = *right;
    s.circlesGiven = 1;
    return 0;
}

// Detects first and passes any failure on. When detection left no masks, as it does for a caller's
// circles, they are segmented and shaped here without refit or tests.
int32_t PmrIris_GetMasks(PmrEngine *engine, PmrIrisMask *outLeft, PmrIrisMask *outRight) {
    if (engine == nullptr) return LMV_ERR_INVALID_PARAM;
    int32_t code = PMR_IrisDetect(engine, nullptr, nullptr);
    if (code != 0) return code;
    MemPool *pool = engine->memHandle;
    PmrIrisState &s = engine->iris;
    if (s.irisMasks == nullptr) {
        PmrIrisMask *masks = AllocPair<PmrIrisMask>(pool);
        if (masks == nullptr) return LMV_ERR_NO_MEMORY;
        WorkCircles work(pool);
        if (work.c == nullptr) {
            // The engine does not hold the pair yet, so it is freed by hand; once it is stored in
            // s.irisMasks, PmrIris_DropMasks does this.
            Mem_Free(pool, masks);
            return LMV_ERR_NO_MEMORY;
        }
        s.irisMasks = masks;
        for (int i = 0; i < 2; ++i) work.c[i] = ToPatch(s.circles[i], &s.transform);
        code = PmrIris_SegmentEyes(pool, engine->input, s.eyePatches, work.c, masks, &s.transform);
        if (code != 0) {
            PmrIris_DropMasks(engine);
            return code;
        }
        code = PmrIris_ShapeMasks(pool, work.c, masks);
        if (code != 0) return code;
    }
    PmrIrisMask *outs[2] = {outLeft, outRight};
    for (int i = 0; i < 2; ++i) {
        if (outs[i] == nullptr) continue;
        outs[i]->data = s.irisMasks[i].data;
        outs[i]->left = s.irisMasks[i].left;
        outs[i]->top = s.irisMasks[i].top;
        outs[i]->right = s.irisMasks[i].right;
        outs[i]->bottom = s.irisMasks[i].bottom;
    }
    return 0;
}
