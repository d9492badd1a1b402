// The merge of a host's parameter record into the engine's, face by face.
#include "engine/log.h"
#include "engine/param.h"

namespace {

// Every template pointer of the record; the makeup engine reads through them.
using ModelRef = LmvModel *&(*)(LmvParam &);
// Each entry is a captureless lambda that returns a reference to the pointer itself, so
// DropForeignModels can clear it in place. A new template pointer in the record needs an entry
// here, or a foreign address in it would pass the merge.
constexpr ModelRef kModelMembers[] = {
    [](LmvParam &p) -> LmvModel *& { return p.skinColor.model; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeBrow.model; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeColor.model; },
    [](LmvParam &p) -> LmvModel *& { return p.contactLen.model; },
    [](LmvParam &p) -> LmvModel *& { return p.catchLight.model; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeLiner.upperModel; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeLiner.lowerModel; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeShadow.model; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeShadow.sparkleModel; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeLash.upperModel; },
    [](LmvParam &p) -> LmvModel *& { return p.eyeLash.lowerModel; },
    [](LmvParam &p) -> LmvModel *& { return p.blush.model; },
    [](LmvParam &p) -> LmvModel *& { return p.lipTattoos.model; },
};

bool IsSlot(const LmvModel *model, const LmvModel *slots) {
    // With no slots nothing can match, so every template that is set gets dropped.
    if (slots == nullptr) return false;
    // Only addresses are compared and the pointer is never followed, so its target need not exist;
    // an address inside a slot does not match either.
    for (int i = 0; i < kLmvModelSlots; ++i)
        if (model == &slots[i]) return true;
    return false;
}

// A pointer that is not one of the engine's slots counts as no template.
void DropForeignModels(LmvParam *param, const LmvModel *slots) {
    for (ModelRef member : kModelMembers) {
        LmvModel *&model = member(*param);
        if (model != nullptr && !IsSlot(model, slots)) model = nullptr;
    }
}

}  // namespace

void _ParamLogFinal(const LmvParam *param) {
    _LogPrintf("Final Param as following...!\n");
    for (const LmvFeatureRow &row : kLmvFeatureTable)
        if (row.logFinal != nullptr) row.logFinal(*param);
}

int32_t _ParamUpdate(LmvParam *current, const LmvParam *update, int32_t firstFace, int32_t count,
                     const LmvModel *slots) {
    LmvParam a{};
    LmvParam u{};
    // The merge works on two copies: a collects the result, and clearing pointers in u leaves the
    // host's record as it was.
    _ParamCopy(current, &a);
    _ParamCopy(update, &u);
    DropForeignModels(&u, slots);

    // Only faces 0..7 of the range, computed in 64 bits.
    const int64_t begin = firstFace < 0 ? 0 : firstFace;
    // For example, firstFace -2 with count 5 gives end 3 and updates faces 0 to 2; firstFace 6
    // with count 5 gives 11, cut to 8.
    int64_t end = static_cast<int64_t>(firstFace) + count;
    if (end > kLmvMaxFaces) end = kLmvMaxFaces;
    for (int64_t f64 = begin; f64 < end; ++f64) {
        const int32_t face = static_cast<int32_t>(f64);
        _LogPrintf("Update Param Face(%d) ...\n", face);
        for (const LmvFeatureRow &row : kLmvFeatureTable) {
            const LmvStateWord request = _FeatureState(row, u);
            _SetFeatureState(row.number, &row.state(a), request, face, row.name);
            // Values are taken only when the face ends up enabled and this update asked for it, so
            // a request to switch off keeps the stored values. take gets no face: the values are
            // shared by the faces.
            if (row.take != nullptr && _StateNibble(_FeatureState(row, a), face) == LMV_STATE_ENABLED &&
                _StateNibble(request, face) == LMV_STATE_ENABLED)
                row.take(a, u);
        }
        _ParamCopy(&a, current);
    }
    _ParamLogFinal(&a);
    return 0;
}
