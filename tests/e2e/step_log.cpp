/*
 * Turns the text log of a process call into step records and checks them, and the return codes of
 * a scenario's calls, through GoogleTest expectations. ReadProcessLog holds error lines back until
 * a step line claims them. ExpectProcessLog then walks the pipeline table for each face, works out
 * from the parameters which steps should have run, and looks up their lines with Find.
 * ExpectCodesListed needs no log: it compares each recorded code with the list for its stage.
 */
#include "tests/e2e/step_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "core/common.h"
#include "engine/param.h"
#include "engine/pipeline.h"
#include "tests/e2e/codes.h"
#include "tests/e2e/pending_entries.h"

namespace ternavo_test {

// Returns the first match in log order, or null when the step logged no line for that face. The
// pointer goes into steps, so it lasts only as long as the log record stays alive and unchanged.
const StepLine *ProcessLog::Find(int32_t step, int32_t face) const {
    for (const StepLine &s : steps)
        if (s.step == step && s.face == face) return &s;
    return nullptr;
}

// Errors come before the step they belong to, so they wait in pending. For example, "Error:
// A=-5!!!" followed by " 7----Face(0) B OK!" gives step 7, face 0, done, with A among its errors.
ProcessLog ReadProcessLog(const std::string &log) {
    // The face is a single digit, and a line with any other verdict than OK! or Skip! is ignored.
    // Static, so the pattern is compiled once.
    static const std::regex stepLine(R"(^ ?(\d+)----Face\((\d)\) \w+ (OK!|Skip!))");
    ProcessLog out;
    std::vector<LoggedError> pending;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? log.size() : end + 1;
        std::smatch m;
        if (line.rfind("Error: ", 0) == 0) {
            const auto errors = LoggedErrors(line + "\n");
            pending.insert(pending.end(), errors.begin(), errors.end());
        } else if (std::regex_search(line, m, stepLine)) {
            StepLine s;
            s.step = std::atoi(m[1].str().c_str());
            s.face = std::atoi(m[2].str().c_str());
            s.done = m[3] == "OK!";
            // Set-up calls of a pass log before its first step; they are
            // not part of any step.
            for (const LoggedError &e : pending) {
                const bool setUp = e.name == "MRV_SkinMaskDetect" || e.name == "PMR_SetInputFaceOutline" ||
                                   e.name == "PMR_SetInputIrisCircle" || e.name == "PMR_SetModelData" ||
                                   e.name == "PMR_IrisDetect";
                (setUp ? out.setUp : s.errors).push_back(e);
            }
            // Without this, the next step would be charged with the same errors again.
            pending.clear();
            out.steps.push_back(s);
        }
    }
    // Errors after the last step line, or in a log with no step line at all, land here so that
    // they still get checked.
    out.setUp.insert(out.setUp.end(), pending.begin(), pending.end());
    return out;
}

void ExpectProcessLog(const std::string &log, const LmvParam &param, int32_t faceCount, uint32_t format,
                      KeyLayout layout, int32_t width) {
    const ProcessLog read = ReadProcessLog(log);
    for (const LoggedError &e : read.setUp) {
        // Four points give the makeup engine no face outline: its outline
        // set-up is refused by design (-1202) and the steps that need it
        // are left out.
        if (layout == KeyLayout::k4 && e.name == "PMR_SetInputFaceOutline") continue;
        EXPECT_TRUE(e.rc == LMV_ERR_NOT_BUILT && IsPendingEntry(e.name)) << "set-up error: " << e.line;
    }
    for (int32_t face = 0; face < faceCount; ++face) {
        // Carries the result from the complexion row to its partner row, so the partner must come
        // later in the table. With the feature off and its partner on, both rows are expected to
        // be done.
        bool complexionRan = false;
        for (const LmvPipelineStep &step : kLmvPipelineTable) {
            const StepRegion *row = FindStepRegion(step.number);
            // The row is dereferenced below, so a missing one ends the whole check here.
            ASSERT_NE(row, nullptr);
            bool enabled = false;
            switch (step.kind) {
                case LmvStepKind::kCall: enabled = _FeatureEnabled(step.feature, param, face); break;
                case LmvStepKind::kComplexion:
                    enabled = complexionRan =
                        _FeatureEnabled(step.feature, param, face) || _FeatureEnabled(step.partner, param, face);
                    break;
                case LmvStepKind::kComplexionPartner: enabled = complexionRan; break;
                case LmvStepKind::kNever: break;
            }
            const StepLine *line = read.Find(step.number, face);
            if (line == nullptr) {
                // All-faces mode runs the skin steps once, as face 0.
                if (face > 0 && step.pass == LmvPass::kSkin) continue;
                ADD_FAILURE() << "step " << step.number << " face " << face << ": no step line";
                continue;
            }
            const bool refused = StepRefusedByDesign(*row, format, layout, width);
            // Only one direction is checked: a disabled or refused step may log either verdict.
            if (enabled && !refused) {
                EXPECT_TRUE(line->done) << "step " << step.number << " face " << face << " enabled but skipped";
            }
            for (const LoggedError &e : line->errors) {
                // This code is judged by the pending list even when the step is refused; other
                // codes pass only for a refused step.
                if (e.rc == LMV_ERR_NOT_BUILT) {
                    EXPECT_TRUE(IsPendingEntry(e.name))
                        << "step " << step.number << " face " << face << ": " << e.name << " is not built";
                } else {
                    EXPECT_TRUE(refused) << "step " << step.number << " face " << face << " ("
                                         << FormatName(format) << ", " << LayoutName(layout) << " points): " << e.line;
                }
            }
        }
    }
}

void ExpectCodesListed(const Scenario &s) {
    for (const CallRecord &c : s.calls()) {
        if (c.rc == LMV_ERR_NOT_BUILT) {
            EXPECT_TRUE(IsPendingEntry(c.name)) << c.name << " answered LMV_ERR_NOT_BUILT";
            continue;
        }
        const ExportCodes *list = nullptr;
        switch (c.stage) {
            case Stage::kCreate: list = &kCreateCodes; break;
            case Stage::kLoad: list = &kLoadCodes; break;
            case Stage::kReset: list = &kResetCodes; break;
            case Stage::kProcess:
            case Stage::kProcessAgain: list = &kProcessCodes; break;
            case Stage::kUpdate: list = &kUpdateCodes; break;
            // This stage records both the setter and the getters, so the call's name picks the
            // list.
            case Stage::kMasks: list = c.name == "LMV_SetSkinMask" ? &kSetterCodes : &kGetterCodes; break;
            case Stage::kDraw: list = &kDrawCodes; break;
            case Stage::kRelease: list = &kReleaseCodes; break;
            // Not a real stage: the list stays null and the assertion below fails.
            case Stage::kCount: break;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->Allows(c.rc)) << c.name << " (" << StageName(c.stage) << ") returned " << c.rc;
    }
}

}  // namespace ternavo_test
