// Per-face feature states: one face's transition and the whole-record passes
// of a reset (disable all, then mark what the key-point layout cannot serve).
#include "engine/log.h"
#include "engine/param.h"

namespace {

// Keeps one 4-bit state per face in each feature's state word and changes only the nibble of the
// face it is given. A reset disables the managed features first and then marks those the key-point
// layout cannot serve; the other order would wipe the marks. Later requests go through the single
// transition, which moves a face between enabled and disabled only.
bool FaceInRange(int32_t face) { return face >= 0 && face < kLmvMaxFaces; }

LmvKeyPtNeed LayoutOf(int32_t keyPointCount) {
    // Counts are matched exactly, so 50 points rank with no points at all and serve only the
    // kAlways rows.
    switch (keyPointCount) {
        case 95: return LmvKeyPtNeed::k95;
        case 16: return LmvKeyPtNeed::k16;
        case 4: return LmvKeyPtNeed::k4;
        default: return LmvKeyPtNeed::kAlways;  // no key points
    }
}

}  // namespace

void _SetFeatureState(int32_t feature, LmvStateWord *state, LmvStateWord request, int32_t face,
                      const char *name) {
    if (state == nullptr || !FaceInRange(face)) return;
    const uint32_t old = _StateNibble(*state, face);
    const uint32_t req = _StateNibble(request, face);
    if (old == LMV_STATE_ENABLED || old == LMV_STATE_DISABLED) {
        // An undefined request leaves the stored state as it is, enabled or disabled.
        if (req == LMV_STATE_UNDEFINED) {
            _LogPrintf("----%2d Undefined %s. Def Parameter Used!\n", feature, name);
        } else if (req == LMV_STATE_ENABLED) {
            *state = _SetStateNibble(*state, face, LMV_STATE_ENABLED);
            _LogPrintf("----%2d Enable %s!\n", feature, name);
        } else if (req == LMV_STATE_DISABLED) {
            *state = _SetStateNibble(*state, face, LMV_STATE_DISABLED);
            _LogPrintf("----%2d Disable %s!\n", feature, name);
        } else {
            _LogPrintf("----%2d Warning: %s wrong new status will be skiped!\n", feature, name);
        }
    } else if (old == LMV_STATE_INVALID || old == LMV_STATE_UNSUPPORTED) {
        // These states hold until _DisableAllFeatures rewrites the nibble; a request other than
        // enable is dropped without a log line.
        if (req != LMV_STATE_ENABLED) return;
        if (old == LMV_STATE_INVALID)
            _LogPrintf("----%2d Warning: %s Invalid! Can't Enable it!\n", feature, name);
        else
            _LogPrintf("----%2d Warning: %s Unsupport! Can't Enable it!\n", feature, name);
    } else {
        _LogPrintf("----%2d Error: %s wrong original status!\n", feature, name);
    }
}

void _DisableAllFeatures(LmvParam *param, int32_t face) {
    if (param == nullptr || !FaceInRange(face)) return;
    for (const LmvFeatureRow &row : kLmvFeatureTable) {
        if (!row.managed) continue;
        LmvStateWord &state = row.state(*param);
        // With face 1, a word of 0x44 becomes 0x24: face 0 keeps its state.
        state = _SetStateNibble(state, face, LMV_STATE_DISABLED);
    }
}

void _SetFeatureAvailability(const LmvKeyPtSet *sets, LmvParam *param, int32_t face) {
    if (sets == nullptr || param == nullptr || !FaceInRange(face)) return;
    const LmvKeyPtNeed layout = LayoutOf(sets[face].count);
    // Managed rows only: the skinColor group is never touched.
    for (const LmvFeatureRow &row : kLmvFeatureTable) {
        // The comparison relies on the enum's order: 16 points give k16, so k95 rows are marked
        // while k4 and k16 rows keep their state.
        if (!row.managed || row.need <= layout) continue;
        LmvStateWord &state = row.state(*param);
        state = _SetStateNibble(state, face, LMV_STATE_UNSUPPORTED);
    }
}
