// LMV_Process: copies the source into the destination, merges the host's
// parameters and key points, and runs the enabled feature steps in place,
// face by face, in the skin, makeup and reshape passes.
#include "engine/face_setup.h"
#include "engine/image_records.h"
#include "engine/log.h"
#include "engine/param.h"
#include "engine/pipeline.h"

namespace {

// 4 before the first step, 4 more after every step, capped at 100.
struct Progress {
    LmvProgressFn fn;
    void *user;
    int32_t percent;

    // Without a callback the answer is 0, which means go on; a non-zero answer travels up through
    // RunPass and EachFace and becomes the result of LMV_Process.
    int32_t Report() { return fn != nullptr ? fn(percent, 0, user) : 0; }
    int32_t Advance() {
        // For one face the skin mask detection brings 4 to 8, and 23 pipeline steps later the
        // value is 100; further steps and faces keep reporting 100.
        percent = percent + 4 > 100 ? 100 : percent + 4;
        return Report();
    }
};

// The subtraction is unsigned, so a 32-bit tick count that wraps still gives the true gap: from
// 0xFFFFFFF0 to 0x10 is 32 ms.
int32_t Elapsed(uint32_t start) { return static_cast<int32_t>(_GetTickMs() - start); }

void RunStep(const LmvPipelineStep &step, LmvStepContext &ctx) {
    const bool enabled = _FeatureEnabled(step.feature, *ctx.param, ctx.face);
    switch (step.kind) {
    case LmvStepKind::kNever:
        _LogPrintf(step.skipLine, step.number, ctx.face);
        return;
    case LmvStepKind::kComplexion: {
        // Skin brightening runs whenever it or foundation (its partner) is on.
        ctx.complexionRan = enabled || _FeatureEnabled(step.partner, *ctx.param, ctx.face);
        if (!ctx.complexionRan) {
            _LogPrintf(step.skipLine, step.number, ctx.face);
            return;
        }
        const uint32_t start = _GetTickMs();
        step.run(ctx, step);
        ctx.complexionMs = Elapsed(start);
        // The time is printed as 0 because the measured one goes into step 8's line; the shared
        // call is thus counted once in the log.
        _LogPrintf(step.doneLine, step.number, ctx.face, 0);
        return;
    }
    case LmvStepKind::kComplexionPartner:
        if (ctx.complexionRan)
            _LogPrintf(step.doneLine, step.number, ctx.face, ctx.complexionMs);
        else
            _LogPrintf(step.skipLine, step.number, ctx.face);
        return;
    case LmvStepKind::kCall: {
        if (!enabled) {
            _LogPrintf(step.skipLine, step.number, ctx.face);
            return;
        }
        const uint32_t start = _GetTickMs();
        step.run(ctx, step);
        _LogPrintf(step.doneLine, step.number, ctx.face, Elapsed(start));
        return;
    }
    }
}

int32_t RunPass(LmvPass pass, LmvStepContext &ctx, Progress &progress) {
    for (const LmvPipelineStep &step : kLmvPipelineTable) {
        if (step.pass != pass) continue;
        RunStep(step, ctx);
        // Skipped steps advance too, so the percentage does not depend on which features are on.
        const int32_t answer = progress.Advance();
        if (answer != 0) return answer;
    }
    return 0;
}

// The pass's steps for faces first .. end - 1, each after `prepare(f)` has
// set the face up; the first non-zero answer (of prepare or of the progress
// callback) stops the pass.
template <typename Prepare>
int32_t EachFace(LmvPass pass, LmvStepContext &ctx, int32_t first, int32_t end, Progress &progress,
                 Prepare prepare) {
    for (int32_t f = first; f < end; ++f) {
        ctx.face = f;
        int32_t answer = prepare(f);
        if (answer == 0) answer = RunPass(pass, ctx, progress);
        if (answer != 0) return answer;
    }
    return 0;
}

int32_t SkinPass(LmvStepContext &ctx, MrvImage *source, int32_t firstFace, int32_t count, Progress &progress) {
    // In all-faces mode slot 0 serves every face: the pass runs once.
    const bool allFaces = (ctx.engine->flags & LMV_FLAG_ALL_FACES) != 0;
    // With count 3 from face 0, all-faces mode gives end 1 and a single run, the normal mode 3; a
    // count of 0 gives an empty range in both.
    const int32_t end = allFaces ? (count > 0 ? firstFace + 1 : firstFace) : firstFace + count;
    return EachFace(LmvPass::kSkin, ctx, firstFace, end, progress, [&](int32_t f) {
        ctx.mrv = ctx.engine->mrv[f];
        MrvMask mask = {0, 0, 0, 0, nullptr};
        const uint32_t start = _GetTickMs();
        // Detection reads the caller's source image, not the destination that the steps change.
        _LogFailure("MRV_SkinMaskDetect", MRV_SkinMaskDetect(ctx.mrv, 0, source, &mask));
        _LogPrintf("**----Face(%1d) Skin Mask Detect OK!\ttime= %-6dms\n", f, Elapsed(start));
        return progress.Advance();
    });
}

int32_t MakeupPass(LmvStepContext &ctx, int32_t firstFace, int32_t count, Progress &progress) {
    LmvEngine *engine = ctx.engine;
    return EachFace(LmvPass::kMakeup, ctx, firstFace, firstFace + count, progress, [&](int32_t f) {
        // The makeup engine gets its inputs anew for each face, before any makeup step. The
        // outline comes from engine->keyPts, which LMV_Process has by then refreshed from the
        // host's points.
        ctx.pmr = engine->pmr[f];
        const LmvIris &iris = engine->irisBlock[f];
        const PmrIrisCircle left = {iris.leftX, iris.leftY, iris.leftR};
        const PmrIrisCircle right = {iris.rightX, iris.rightY, iris.rightR};
        _LogFailure("PMR_SetInputFaceOutline",
                    PMR_SetInputFaceOutline(ctx.pmr, engine->keyPts[f].pt, engine->keyPts[f].count));
        _LogFailure("PMR_SetInputIrisCircle", PMR_SetInputIrisCircle(ctx.pmr, &left, &right));
        const LmvCreateParam &create = engine->createParam;
        if (create.modelData != nullptr)
            _LogFailure("PMR_SetModelData", PMR_SetModelData(ctx.pmr, create.modelData, create.modelSize));
        return 0;
    });
}

int32_t ReshapePass(LmvStepContext &ctx, int32_t firstFace, int32_t count, Progress &progress) {
    LmvEngine *engine = ctx.engine;
    RnvFaces faces = {};
    ctx.reshapeFaces = &faces;
    const int32_t answer = EachFace(LmvPass::kReshape, ctx, firstFace, firstFace + count, progress, [&](int32_t f) {
        // The record describes one face by pointing into the engine's arrays at f. It is shared by
        // all turns of the loop, so it has to be refilled before each face's steps.
        faces = {&engine->rect[f], &engine->orient[f], 1, engine->keyPts[f].pt, engine->keyPts[f].count};
        return 0;
    });
    // faces ends with this function, so the context must not keep its address.
    ctx.reshapeFaces = nullptr;
    return answer;
}

void LogKeyPoints(const LmvEngine *engine, int32_t face) {
    const LmvKeyPtSet &set = engine->keyPts[face];
    _LogPrintf("Face(%d) Feature Points Updated!", face);
    // The second bound keeps the loop inside the array whatever the count says. Four points go on
    // a line: six points break before 0 and before 4.
    for (int32_t k = 0; k < set.count && k < kLmvMaxKeyPoints; ++k) {
        if (k % 4 == 0) _LogPrintf("\n----");
        _LogPrintf("%2d=(%4d,%4d)\t", k, set.pt[k].x, set.pt[k].y);
    }
    _LogPrintf("\n");
}

int32_t RunPasses(LmvEngine *engine, const LmvImage *src, LmvImage *dst, int32_t firstFace, int32_t count,
                  Progress &progress) {
    _LogPrintf("Process all features...\n");
    LmvParam work = {};
    _ParamCopy(&engine->param, &work);
    MrvImage source, skinImage;
    PmrImage makeupImage;
    RnvImage reshapeImage;
    _ConvertImageForMrv(&source, src);
    // This record and the next two all describe the destination, so makeup draws on what the skin
    // pass left, and reshape works on the result of both.
    _ConvertImageForMrv(&skinImage, dst);
    _ConvertImageForPmr(&makeupImage, dst);
    _ConvertImageForRnv(&reshapeImage, dst);
    LmvStepContext ctx = {engine, &work, firstFace, nullptr, &skinImage, nullptr, &makeupImage, &reshapeImage,
                          nullptr, false, 0};
    int32_t answer = SkinPass(ctx, &source, firstFace, count, progress);
    if (answer == 0) answer = MakeupPass(ctx, firstFace, count, progress);
    if (answer == 0) answer = ReshapePass(ctx, firstFace, count, progress);
    return answer;
}

}  // namespace

int32_t LMV_Process(LmvEngine *engine, const LmvImage *src, const LmvParam *params, const LmvFaceUpdate *update,
                    LmvImage *dst, LmvProgressFn progressFn, void *user) {
    _LogPrintf("\n=============LMV_Process============\n");
    if (engine == nullptr || src == nullptr || dst == nullptr) return LMV_ERR_INVALID_PARAM;
    if (src->width != dst->width || src->height != dst->height || src->format != dst->format)
        return LMV_ERR_IMAGE_MISMATCH;
    int32_t firstFace = 0, count = engine->faceCount;
    if (update != nullptr) {
        if ((engine->flags & LMV_FLAG_ALL_FACES) != 0 && update->firstFace != 0) return LMV_ERR_ALL_FACES_MODE;
        // The range must stay inside the faces of the last reset.
        const int64_t end = static_cast<int64_t>(update->firstFace) + update->count;
        // The sum is in 64 bits, so large values cannot wrap. With three faces, first 1 and count
        // 2 is accepted, first 2 and count 2 refused; a count of 0 passes, and the image is then
        // copied without running a step.
        if (update->firstFace < 0 || update->count < 0 || end > engine->faceCount) return LMV_ERR_FACE_RANGE;
        firstFace = update->firstFace;
        count = update->count;
    }

    // The copy comes first because the steps work in place on dst; parameters and key points are
    // left alone if it fails.
    int32_t rc = _CopyImage(src, dst);
    if (rc == 0) {
        // The merge goes into the engine's own record, so the values stay for later calls; with
        // null params the call runs on what is already there.
        if (params != nullptr) _ParamUpdate(&engine->param, params, firstFace, count, engine->model);
        if (update != nullptr && update->keyPoints != nullptr) {
            for (int32_t f = firstFace; f < firstFace + count; ++f) {
                _LogPrintf("Update Key Points Face(%d) ...\n", f);
                // The index is the face's absolute number: a range starting at 2 reads
                // keyPoints[2], not keyPoints[0], so the host's array must reach up to firstFace +
                // count.
                _KeyPtsFromCaller(&update->keyPoints[f], &engine->keyPts[f]);
            }
        }
        for (int32_t f = firstFace; f < firstFace + count; ++f) LogKeyPoints(engine, f);
        Progress progress = {progressFn, user, 4};
        rc = progress.Report();
        if (rc == 0) rc = RunPasses(engine, src, dst, firstFace, count, progress);
    }
    // A non-zero answer of the progress callback also ends up here: it is logged like an error and
    // returned unchanged.
    if (rc != 0) _LogPrintf("Error: %s=%d!!!\n", "LMV_Process", rc);
    return rc;
}
