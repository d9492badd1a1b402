// Feature parameters: the feature table, per-face states, defaults,
// availability by key-point layout and the merge of host requests.
#ifndef TERNAVO_ENGINE_PARAM_H
#define TERNAVO_ENGINE_PARAM_H

#include <stdint.h>

#include "engine/engine.h"

// Key-point layout a feature needs; ordered so that a richer layout serves
// every feature a poorer one serves.
enum class LmvKeyPtNeed : uint8_t { kAlways = 0, k4 = 1, k16 = 2, k95 = 3 };

// One row per feature, in merge order (the lower liner and lower lash right
// after their upper rows). Every per-feature loop runs over this table (the
// pipeline's steps, pipeline.h, take their state and name from its rows);
// nothing indexes LmvParam by word.
struct LmvFeatureRow {
    int32_t number;                           // LmvFeature, as the log prints it
    const char *name;                         // "eDeblemish" ..
    LmvStateWord &(*state)(LmvParam &);       // the row's state member
    LmvKeyPtNeed need;                        // layout the feature needs
    bool managed;                             // false only for eSkinColor
    void (*setDefault)(LmvParam &);           // the row's default values (constexpr, never null)
    void (*take)(LmvParam &to, const LmvParam &from);  // merge rule once enabled; may be null
    void (*logFinal)(const LmvParam &);       // its Final line; null for the lower rows
};

constexpr int kLmvFeatureRows = 26;
extern const LmvFeatureRow kLmvFeatureTable[kLmvFeatureRows];

inline LmvStateWord _FeatureState(const LmvFeatureRow &row, const LmvParam &param) {
    return row.state(const_cast<LmvParam &>(param));
}

// Face f's 4-bit state of a state word (faces 0..7 only).
inline uint32_t _StateNibble(LmvStateWord word, int32_t face) { return (word >> (4 * face)) & 0xFu; }
inline LmvStateWord _SetStateNibble(LmvStateWord word, int32_t face, uint32_t value) {
    const uint32_t shift = static_cast<uint32_t>(4 * face);
    return (word & ~(0xFu << shift)) | ((value & 0xFu) << shift);
}

// Zeroes `out` and copies the defaults into it (skinColor stays 0).
void _ParamSetDefault(LmvParam *out);
// Copies every group but skinColor, which keeps what dst held.
void _ParamCopy(const LmvParam *src, LmvParam *dst);
// Face's nibble = 2 in every managed state word. Faces outside 0..7: nothing.
void _DisableAllFeatures(LmvParam *param, int32_t face);
// Face's nibble = 4 where sets[face].count cannot serve the feature.
void _SetFeatureAvailability(const LmvKeyPtSet *sets, LmvParam *param, int32_t face);
// One transition of face's nibble of *state, with its log line.
void _SetFeatureState(int32_t feature, LmvStateWord *state, LmvStateWord request, int32_t face,
                      const char *name);
// Merges `update` into `current` for faces firstFace .. firstFace+count-1
// (those in 0..7). A model pointer of `update` that is not one of the 14
// `slots` is treated as null. Logs every transition and the Final block.
int32_t _ParamUpdate(LmvParam *current, const LmvParam *update, int32_t firstFace, int32_t count,
                     const LmvModel *slots);
// The Final block of A's values.
void _ParamLogFinal(const LmvParam *param);

#endif
