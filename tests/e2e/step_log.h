// Reads one LMV_Process log into its steps: each step line ("NN----Face(F)
// Name OK!" or "... Skip!") with the "Error:" lines logged right before it,
// and the set-up errors before the first step line of a pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lumivelle.h"
#include "tests/e2e/regions.h"
#include "tests/e2e/scenario.h"

namespace ternavo_test {

struct StepLine {
    int32_t step = 0, face = 0;
    bool done = false;  // "OK!" (else "Skip!")
    std::vector<LoggedError> errors;
};

struct ProcessLog {
    std::vector<StepLine> steps;
    std::vector<LoggedError> setUp;  // errors not followed by a step line of their own
    const StepLine *Find(int32_t step, int32_t face) const;
};
ProcessLog ReadProcessLog(const std::string &log);

// The checks of one process call's log for the given faces: every step that
// `param` enables for a face and that is expected to run logged its done
// line; every "Error:" line is either a pending entry's LMV_ERR_NOT_BUILT
// or a refusal by design of its step (format, layout). Failures name the
// step, the face and the line.
void ExpectProcessLog(const std::string &log, const LmvParam &param, int32_t faceCount, uint32_t format,
                      KeyLayout layout, int32_t width);

// Every call's code in its export's list; LMV_ERR_NOT_BUILT only from a
// pending entry.
void ExpectCodesListed(const Scenario &s);

}  // namespace ternavo_test
