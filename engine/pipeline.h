// The processing pipeline: one step row per feature step of LMV_Process, in
// the order the steps run, each hanging off its row of the feature table
// (which names the state member); one driver runs all three passes.
#ifndef TERNAVO_ENGINE_PIPELINE_H
#define TERNAVO_ENGINE_PIPELINE_H

#include <stdint.h>

#include "engine/engine.h"
#include "engine/param.h"
#include "reshape/renuvo.h"

enum class LmvPass : uint8_t { kSkin, kMakeup, kReshape };

// What a step's calls work on: the face, its engines and the destination's
// module records (all in place).
struct LmvStepContext {
    LmvEngine *engine;
    const LmvParam *param;  // the call's working copy
    int32_t face;
    MrvEngine *mrv;
    MrvImage *skinImage;
    PmrEngine *pmr;
    PmrImage *makeupImage;
    RnvImage *reshapeImage;
    RnvFaces *reshapeFaces;
    bool complexionRan;       // steps 7 and 8 share one call
    int32_t complexionMs;
};

enum class LmvStepKind : uint8_t {
    kCall,              // enabled: run the calls and log the done line
    kComplexion,        // step 7: one call for skin brightening and foundation
    kComplexionPartner, // step 8: done when step 7's call ran
    kNever,             // step 9: always skipped
};

struct LmvPipelineStep {
    int32_t number;  // as the log prints it: the run order, so 2 and 3 are not the feature numbers
    const LmvFeatureRow *feature;  // the feature run; its state gates the step
    // A second row the calls read: foundation for the complexion step, the
    // lower row for eye line and eye lash; null elsewhere.
    const LmvFeatureRow *partner;
    LmvPass pass;
    LmvStepKind kind;
    const char *skipLine;  // "%2d----Face(%1d) ... Skip! \n" (step, face)
    const char *doneLine;  // "...OK!...time= %-6dms\n" (step, face, ms)
    void (*run)(LmvStepContext &, const struct LmvPipelineStep &);
    // Reshape steps: mode and level; failures are labelled with the feature's name.
    int32_t reshapeMode;
    int32_t (*reshapeLevel)(const LmvParam &);
};

constexpr int kLmvPipelineSteps = 24;
extern const LmvPipelineStep kLmvPipelineTable[kLmvPipelineSteps];

// Face's nibble of the row's state is LMV_STATE_ENABLED.
inline bool _FeatureEnabled(const LmvFeatureRow *row, const LmvParam &param, int32_t face) {
    return _StateNibble(_FeatureState(*row, param), face) == LMV_STATE_ENABLED;
}

// The slender-face level as the reshape library takes it: clamped to 0..100
// first, then scaled by 18 / 30.
int32_t _SlenderLevel(int32_t level);

#endif
