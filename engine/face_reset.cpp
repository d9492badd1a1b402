// LMV_ResetFaceInImage: binds the engine to one image and its faces, feeds
// the per-face skin and makeup engines and fills the default parameters.
#include "engine/face_setup.h"
#include "engine/image_records.h"
#include "engine/log.h"
#include "engine/param.h"
#include "memory/mem.h"

namespace {

// Module records of the reset's image, built once.
struct ResetImages {
    MrvImage skin;
    PmrImage makeup;
};

// Key points of face i as the host gave them; counts other than 4, 16 and 95,
// or a null point array, mean none.
int32_t HostPointCount(const LmvPointGroup *keyPoints, int32_t face) {
    if (keyPoints == nullptr) return 0;
    const LmvPointGroup &g = keyPoints[face];
    if (g.points == nullptr) return 0;
    // A count of 17 is not cut down to 16: it gives 0, the same as no points.
    return (g.count == 4 || g.count == 16 || g.count == kLmvMaxKeyPoints) ? g.count : 0;
}

// Face 0's point count settles the layout nibble for every face.
uint32_t SettleLayout(uint32_t flags, const LmvPointGroup *keyPoints, int32_t faceCount) {
    if (keyPoints == nullptr || faceCount < 1) return flags;
    uint32_t nibble;
    switch (HostPointCount(keyPoints, 0)) {
    case 4: nibble = LMV_KPT_4; break;
    case 16: nibble = LMV_KPT_16; break;
    case kLmvMaxKeyPoints: nibble = LMV_KPT_95; break;
    default: return flags;
    }
    // The old nibble is cleared before the new one is set, or the two would mix. All other flag
    // bits pass through.
    return (flags & ~static_cast<uint32_t>(LMV_KPT_LAYOUT_MASK)) | nibble;
}

// All eight records are rebuilt, not just those of the present faces, because the layout may have
// changed. When an allocation fails, the records done so far stay allocated until the next reset
// or LMV_Release frees them.
int32_t AllocCallerRecords(LmvEngine *engine, uint32_t flags) {
    for (int f = 0; f < kLmvMaxFaces; ++f) _FreeCallerKeyPts(engine->mem, &engine->keyPtBlock[f]);
    for (int f = 0; f < kLmvMaxFaces; ++f)
        if (_AllocCallerKeyPts(engine->mem, &engine->keyPtBlock[f], flags) != 0) return LMV_ERR_NO_MEMORY;
    return 0;
}

void StoreFaces(LmvEngine *engine, const LmvFaces *faces) {
    for (int32_t i = 0; i < engine->faceCount; ++i) {
        engine->rect[i] = faces->rect[i];
        engine->roll[i] = faces->roll[i];
        const LmvRect &r = engine->rect[i];
        _LogPrintf("----Face(%d):FaceRect=(%d,%d,%d,%d)\n", i, r.left, r.top, r.right, r.bottom);
        _LogPrintf("----Face(%d):FaceRoll=%d\n", i, engine->roll[i]);
        engine->orient[i] = _OrientationFromRoll(engine->roll[i]);
    }
}

// A face without usable points is accepted only when the settled layout is LMV_KPT_NONE. With 95
// points on face 0 and 17 on face 1, the nibble becomes LMV_KPT_95, face 1 counts as 0 and the
// reset ends with LMV_ERR_NO_FEATURES, with face 0 already stored.
int32_t StoreKeyPoints(LmvEngine *engine, const LmvPointGroup *keyPoints) {
    for (int32_t i = 0; i < engine->faceCount; ++i) {
        const int32_t count = HostPointCount(keyPoints, i);
        LmvKeyPtSet &set = engine->keyPts[i];
        if (count > 0) {
            set.count = count;
            Mem_CopyBuffer(set.pt, keyPoints[i].points, static_cast<uint32_t>(count * sizeof(LmvPoint)));
        } else if ((engine->flags & LMV_KPT_LAYOUT_MASK) == LMV_KPT_NONE) {
            set.count = 0;
        } else {
            _LogPrintf("Fatal Error! Can't detect the features automatically!!");
            return LMV_ERR_NO_FEATURES;
        }
    }
    return 0;
}

// A failed MRV_Init is undone so that the slot is empty, not half made.
void CreateSkinEngine(LmvEngine *engine, int32_t slot) {
    // An engine from an earlier reset is reused; SetUpSkinEngines empties the slots first when the
    // configuration has changed.
    if (engine->mrv[slot] != nullptr) return;
    if (_LogFailure("MRV_Init", MRV_Init(engine->mem, engine->mrvConfig, &engine->mrv[slot])) != 0) {
        MRV_Uninit(engine->mrv[slot]);
        engine->mrv[slot] = nullptr;
    }
}

void SetUpSkinEngines(LmvEngine *engine, ResetImages &images) {
    const MrvConfig config = _SkinConfigOf(engine->flags);
    // MRV_Init takes the configuration, so engines made under another one are dropped from all
    // slots and made again by CreateSkinEngine. mrvConfig is stored first because both the
    // creation and the face lists read it.
    if (config != engine->mrvConfig) {
        engine->mrvConfig = config;
        for (MrvEngine *&slot : engine->mrv) {
            MRV_Uninit(slot);
            slot = nullptr;
        }
    }
    LmvSkinFaces faces;
    if ((engine->flags & LMV_FLAG_ALL_FACES) != 0) {
        CreateSkinEngine(engine, 0);
        _SkinFacesAll(engine, &faces);
        const uint32_t start = _GetTickMs();
        // A failure here is logged and goes no further, so the reset can return 0 although a skin
        // engine refused the image.
        _LogFailure("MRV_SetInputImage", MRV_SetInputImage(engine->mrv[0], &images.skin, &faces.list));
        _LogPrintf("Face(all) MRV_ResetFacesInImage OK! time=%dms\n", static_cast<int32_t>(_GetTickMs() - start));
        return;
    }
    for (int32_t i = 0; i < engine->faceCount; ++i) {
        CreateSkinEngine(engine, i);
        _SkinFacesOf(engine, i, &faces);
        const uint32_t start = _GetTickMs();
        _LogFailure("MRV_SetInputImage", MRV_SetInputImage(engine->mrv[i], &images.skin, &faces.list));
        _LogPrintf("Face(%d) MRV_ResetFacesInImage OK! time=%dms\n", i, static_cast<int32_t>(_GetTickMs() - start));
    }
}

// Needs keyPts[i] stored and keyPtBlock[i] already filled by _KeyPtsToCaller. Failed calls are
// logged without stopping the set-up.
void SetUpMakeupEngine(LmvEngine *engine, int32_t i, ResetImages &images) {
    if (engine->pmr[i] == nullptr &&
        _LogFailure("PMR_InitialEngine", PMR_InitialEngine(engine->mem, &engine->pmr[i])) != 0) {
        PMR_UninitialEngine(engine->pmr[i]);
        engine->pmr[i] = nullptr;
    }
    PmrEngine *p = engine->pmr[i];
    _LogFailure("PMR_SetInputImage", PMR_SetInputImage(p, &images.makeup));
    _LogFailure("PMR_EnableAdaptiveLipMask",
                PMR_EnableAdaptiveLipMask(p, static_cast<int32_t>(engine->flags & LMV_FLAG_ADAPTIVE_LIP)));
    const LmvCreateParam &create = engine->createParam;
    if (create.modelData != nullptr)
        _LogFailure("PMR_SetModelData", PMR_SetModelData(p, create.modelData, create.modelSize));
    _LogFailure("PMR_SetInputFaceOutline", PMR_SetInputFaceOutline(p, engine->keyPts[i].pt, engine->keyPts[i].count));
    const LmvPointGroup *groups = engine->keyPtBlock[i].group;
    // Seven points in group 6 give mode 3, whatever group 7 holds; failing that, two points in
    // group 7 give mode 2. Other counts give 0, and PMR_SetLipKeyPts is not called.
    const int32_t lipMode = groups[6].count == 7 ? 3 : (groups[7].count == 2 ? 2 : 0);
    if (lipMode != 0) {
        const uint32_t start = _GetTickMs();
        _LogFailure("PMR_SetLipKeyPts", PMR_SetLipKeyPts(p, &groups[6], &groups[7], lipMode));
        _LogPrintf("Face(%d) PMR_SetLipKeyPts OK! time=%dms\n", i, static_cast<int32_t>(_GetTickMs() - start));
    }
}

// After a failed reset the engines must not keep reading the previous
// image, whose pixels the host may already have freed: they get the new one
// with no faces.
void DetachEngines(LmvEngine *engine, ResetImages &images) {
    MrvFaceList none = {nullptr, nullptr, nullptr, 0, static_cast<int32_t>(engine->mrvConfig)};
    // All slots are tried, not just the first faceCount, since an earlier reset with more faces
    // may have filled later ones.
    for (MrvEngine *slot : engine->mrv)
        if (slot != nullptr) _LogFailure("MRV_SetInputImage", MRV_SetInputImage(slot, &images.skin, &none));
    for (PmrEngine *p : engine->pmr)
        if (p != nullptr) _LogFailure("PMR_SetInputImage", PMR_SetInputImage(p, &images.makeup));
}

// The host gets pointers to the engine's own blocks, not copies. The key-point groups behind them
// are freed and allocated anew by the next reset, and LMV_Release frees both blocks.
void WriteOutputs(LmvEngine *engine, LmvParam *paramsOut, LmvOutInfo *outInfo) {
    if (paramsOut != nullptr) *paramsOut = engine->param;
    if (outInfo != nullptr) {
        outInfo->keyPoints = engine->keyPtBlock;
        outInfo->iris = engine->irisBlock;
        outInfo->faceCount = engine->outFaceCount;
    }
}

}  // namespace

int32_t LMV_ResetFaceInImage(LmvEngine *engine, const LmvImage *image, const LmvFaces *faces,
                             const LmvPointGroup *keyPoints, LmvParam *paramsOut, LmvOutInfo *outInfo,
                             uint32_t flags) {
    _LogPrintf("\n=============LMV_ResetFaceInImage============\n");
    if (engine == nullptr || image == nullptr || faces == nullptr || image->width < 1 || image->height < 1)
        return LMV_ERR_INVALID_PARAM;
    // Refused before anything changes: a format the modules cannot read, an
    // image whose planes do not hold its rows, a handle whose blocks failed.
    int32_t rc = _CheckHostImage(image);
    // The early returns up to here and on the next line leave the engine, paramsOut and outInfo as
    // they were.
    if (rc != 0) return rc;
    if (engine->keyPtBlock == nullptr || engine->irisBlock == nullptr) return LMV_ERR_NO_MEMORY;
    _LogPrintf("Input Face Number=%d\n", faces->count);
    _LogPrintf("Input image format=%0x, width=%d, height=%d\n", image->format, image->width, image->height);

    // This copies the record, not the pixels, so the host's planes have to stay readable while the
    // engine works on this image.
    engine->input = *image;
    ResetImages images;
    _ConvertImageForMrv(&images.skin, image);
    _ConvertImageForPmr(&images.makeup, image);
    if (engine->skinMask.data != nullptr) {
        Mem_FreeBuffer(engine->mem, engine->skinMask.data);
        engine->skinMask.data = nullptr;
    }
    // A count of 12 becomes 8 and -3 becomes 0. With 0 the reset still goes through, and the
    // per-face loops do nothing.
    const int32_t faceCount = faces->count < 0 ? 0 : (faces->count > kLmvMaxFaces ? kLmvMaxFaces : faces->count);
    // The layout is settled before the records are allocated, because the flags passed on decide
    // how the records are laid out.
    flags = SettleLayout(flags, keyPoints, faceCount);
    rc = AllocCallerRecords(engine, flags);
    if (rc == 0) {
        // flags and faceCount are set first because StoreFaces and StoreKeyPoints read them from
        // the engine. If the allocation failed, both keep their previous values.
        engine->flags = flags;
        engine->faceCount = faceCount;
        StoreFaces(engine, faces);
        _ParamSetDefault(&engine->param);
        rc = StoreKeyPoints(engine, keyPoints);
    }
    if (rc == 0) {
        // The caller records are filled ahead of the engines because SetUpMakeupEngine picks the
        // lip mode from their group counts.
        for (int32_t i = 0; i < faceCount; ++i) _KeyPtsToCaller(&engine->keyPts[i], &engine->keyPtBlock[i]);
        engine->outFaceCount = faceCount;
        SetUpSkinEngines(engine, images);
        for (int32_t i = 0; i < faceCount; ++i) SetUpMakeupEngine(engine, i, images);
        // Detection works on the face's makeup engine, so it follows the image and outline set-up.
        // Its result code is ignored here: a failed detection does not fail the reset.
        for (int32_t i = 0; i < faceCount; ++i) _DetectIris(engine, i);
        for (int32_t i = 0; i < faceCount; ++i) {
            _DisableAllFeatures(&engine->param, i);
            _SetFeatureAvailability(engine->keyPts, &engine->param, i);
            _LogPrintf("Default Parameter Face(%d) OK!\n", i);
        }
    } else {
        DetachEngines(engine, images);
    }
    WriteOutputs(engine, paramsOut, outInfo);
    if (rc != 0) _LogPrintf("Error: %s=%d!!!\n", "LMV_ResetFaceInImage", rc);
    return rc;
}
