// What every step of LMV_Process is expected to do on the real libraries, and
// the checks of one processing call against it. The table lists the steps
// that are built; a step that a later change builds gains its row there, and
// every end-to-end test then holds it to its done line, no error line and a
// change of the image where the step works.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lumivelle.h"
#include "engine/pipeline.h"

namespace ternavo_test {

struct BuiltStep {
    int32_t number;  // as the log prints it
    // Non-zero: the step works on packed layouts only and reports this code
    // for a planar one (the reshape library takes no planar layout).
    int32_t planarError;
    // False for a step that leaves the bundled portrait as it is (blemish
    // removal works only on faces above 150 x 150 pixels).
    bool changesPortrait = true;
};

// The steps that are built, by number; every other step that runs reports
// itself as not built (LMV_ERR_NOT_BUILT).
extern const std::vector<BuiltStep> kBuiltSteps;

const BuiltStep *FindBuiltStep(int32_t number);
bool StepChangesFormat(const BuiltStep &step, uint32_t format);

// Steps that run when their feature is enabled (every step but the one that
// is always skipped and the partner row that follows the complexion step).
bool StepIsSwitchable(const LmvPipelineStep &step);

// Turns on, for face 0, every feature whose step runs.
void EnableEveryStep(LmvParam &param);
// Turns on, for face 0, only the step's feature.
void EnableOnlyStep(LmvParam &param, const LmvPipelineStep &step);

// Checks the log of one LMV_Process call for face 0 on an image in `format`:
// every step whose feature `param` enables wrote its done line; a built one
// wrote no error line where it works and only its planar code elsewhere, one
// not built yet wrote only LMV_ERR_NOT_BUILT errors; steps that are off
// wrote their skip line. The set-up calls of each pass are held to the same
// rule (the skin-mask detection is built).
void ExpectStepsReported(const std::vector<std::string> &messages, const LmvParam &param, uint32_t format);

// Luma samples that differ between two images, near the face (its rect grown
// by half its size each way: every step's work and the segmentation's region
// box lie within it) and elsewhere.
struct LumaChanges {
    int64_t near = 0, far = 0;
};
LumaChanges CompareLuma(const LmvImage &before, const LmvImage &after, const LmvRect &face);

}  // namespace ternavo_test
