/*
 * Switches pipeline steps on for face 0 and holds the log of a processing call, and the luma of
 * its images, to what the tables promise. EnableEveryStep and EnableOnlyStep write feature states
 * into an LmvParam; after the call, ExpectStepsReported reads those states back to decide which
 * line a step owes. It walks kLmvPipelineTable and the log together, so both must have the same
 * order. kBuiltSteps then decides which errors a step that ran may log, and CompareLuma counts
 * changed samples near the face and away from it.
 */
#include "tests/engine/step_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "engine/param.h"
#include "reshape/renuvo.h"
#include "tests/support/images.h"

namespace ternavo_test {

// A number without a row, 9 for example, counts as not built. The second value is planarError: 0
// takes either kind of layout, while steps 20 to 24 must answer a planar one with RNV_ERR_PARAM.
const std::vector<BuiltStep> kBuiltSteps = {
    {1, 0, false},        // Deblemish
    {2, 0},               // Depouch
    {3, 0},               // EyeBright
    {4, 0},               // TeethWhite
    {5, 0},               // RemoveShine
    {6, 0},               // SkinSoften
    {7, 0},               // SkinBright (one complexion call with step 8)
    {8, 0},               // Foundation
    {10, 0},              // EyeBrow
    {11, 0},              // IrisColor
    {12, 0},              // ContactLen
    {13, 0},              // CatchLight
    {14, 0},              // EyeLine
    {15, 0},              // EyeShadow
    {16, 0},              // EyeLash
    {17, 0},              // Blush
    {18, 0},              // Lipstick
    {19, 0},              // LipTattoos
    {20, RNV_ERR_PARAM},  // NoseHighlight
    {21, RNV_ERR_PARAM},  // EyeEnlargment
    {22, RNV_ERR_PARAM},  // SmileDefine
    {23, RNV_ERR_PARAM},  // CheekLift
    {24, RNV_ERR_PARAM},  // SlenderFace
};

const BuiltStep *FindBuiltStep(int32_t number) {
    for (const BuiltStep &s : kBuiltSteps)
        if (s.number == number) return &s;
    return nullptr;
}

bool StepChangesFormat(const BuiltStep &step, uint32_t format) {
    const bool packed = format == LMV_FMT_YUYV || format == LMV_FMT_Y1VY0U;
    return step.planarError == 0 || packed;
}

bool StepIsSwitchable(const LmvPipelineStep &step) {
    return step.kind == LmvStepKind::kCall || step.kind == LmvStepKind::kComplexion;
}

namespace {

void SetFace0(LmvParam &param, const LmvFeatureRow *row, uint32_t value) {
    LmvStateWord &word = row->state(param);
    word = _SetStateNibble(word, 0, value);
}

// The done or skip line of `step` for face 0, up to its time figure.
std::string StepLine(const char *format, int32_t number) {
    char line[160];
    std::snprintf(line, sizeof line, format, number, 0, 0);
    std::string s(line);
    // find gives npos, the largest size_t, for a missing mark, so min picks the mark that exists,
    // or the earlier of two. The cut is needed because the time differs from run to run.
    const size_t end = std::min(s.find("time="), s.find('\n'));
    return end == std::string::npos ? s : s.substr(0, end);
}

bool StartsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// "Error: NAME=RC!!!" lines: the name and the code.
bool ParseError(const std::string &line, std::string *name, int32_t *rc) {
    if (!StartsWith(line, "Error: ")) return false;
    // For "Error: ABC=-3!!!" the prefix takes 7 characters and '=' sits at 10, so the name is
    // "ABC" and strtol reads -3, stopping at the first '!'. The outputs are written only once both
    // marks are found.
    const size_t eq = line.rfind('=');
    if (eq == std::string::npos) return false;
    *name = line.substr(7, eq - 7);
    *rc = static_cast<int32_t>(std::strtol(line.c_str() + eq + 1, nullptr, 10));
    return true;
}

// Calls that set a pass up before its steps, not part of any step.
bool IsPassSetUp(const std::string &name) {
    return name == "MRV_SkinMaskDetect" || name == "PMR_SetInputFaceOutline" || name == "PMR_SetInputIrisCircle" ||
           name == "PMR_SetModelData";
}

}  // namespace

void EnableEveryStep(LmvParam &param) {
    for (const LmvPipelineStep &step : kLmvPipelineTable) {
        if (!StepIsSwitchable(step)) continue;
        SetFace0(param, step.feature, LMV_STATE_ENABLED);
        // The partner's own row is not switchable and is passed over above, so its feature has to
        // be switched on here.
        if (step.partner != nullptr) SetFace0(param, step.partner, LMV_STATE_ENABLED);
    }
}

void EnableOnlyStep(LmvParam &param, const LmvPipelineStep &step) {
    for (const LmvFeatureRow &row : kLmvFeatureTable) SetFace0(param, &row, LMV_STATE_DISABLED);
    SetFace0(param, step.feature, LMV_STATE_ENABLED);
}

void ExpectStepsReported(const std::vector<std::string> &messages, const LmvParam &param, uint32_t format) {
    // The log is one stream of lines; each step's error lines come right
    // before its done line.
    std::string text;
    for (const std::string &m : messages) text += m;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    // next is never reset between steps: a line used for one step cannot serve a later one, and
    // lines out of table order make the search fail.
    size_t next = 0;
    bool complexionRan = false;
    for (const LmvPipelineStep &step : kLmvPipelineTable) {
        bool runs = false;
        switch (step.kind) {
        case LmvStepKind::kCall: runs = _FeatureEnabled(step.feature, param, 0); break;
        case LmvStepKind::kComplexion:
            // Either feature starts the shared call. The result is kept for the partner row, which
            // therefore has to come later in the table.
            runs = complexionRan = _FeatureEnabled(step.feature, param, 0) || _FeatureEnabled(step.partner, param, 0);
            break;
        case LmvStepKind::kComplexionPartner: runs = complexionRan; break;
        case LmvStepKind::kNever: break;
        }
        const std::string expected = runs ? StepLine(step.doneLine, step.number) : StepLine(step.skipLine, step.number);
        std::vector<std::pair<std::string, int32_t>> errors;
        bool found = false;
        // Collects the errors logged ahead of this step's line. The increment also runs after the
        // match, so the next step starts on the line behind it.
        for (; next < lines.size() && !found; ++next) {
            std::string name;
            int32_t rc = 0;
            if (ParseError(lines[next], &name, &rc)) {
                if (IsPassSetUp(name)) {
                    // Set-up errors are not charged to the step they precede. LMV_ERR_NOT_BUILT is
                    // accepted from the PMR_ calls, while a logged MRV_SkinMaskDetect error fails
                    // whatever its code.
                    EXPECT_TRUE(name != "MRV_SkinMaskDetect" && rc == LMV_ERR_NOT_BUILT) << lines[next];
                } else {
                    errors.emplace_back(name, rc);
                }
            } else if (StartsWith(lines[next], expected)) {
                found = true;
            }
        }
        ASSERT_TRUE(found) << "step " << step.number << ": no line \"" << expected << "\" in\n" << text;
        if (!runs) {
            // errors[0] is read only when the expectation fails, which means the list has an
            // entry.
            EXPECT_TRUE(errors.empty()) << "step " << step.number << " is off but logged " << errors[0].first;
            continue;
        }
        const BuiltStep *built = FindBuiltStep(step.number);
        if (built != nullptr && StepChangesFormat(*built, format)) {
            for (const auto &[name, rc] : errors)
                ADD_FAILURE() << "step " << step.number << " is built but logged " << name << "=" << rc;
        } else if (built != nullptr) {
            EXPECT_FALSE(errors.empty()) << "step " << step.number << " does not take this layout but logged no error";
            for (const auto &[name, rc] : errors) EXPECT_EQ(rc, built->planarError) << "step " << step.number << ": " << name;
        } else if (step.kind != LmvStepKind::kComplexionPartner) {
            EXPECT_FALSE(errors.empty()) << "step " << step.number << " is not built but logged no error";
            for (const auto &[name, rc] : errors)
                EXPECT_EQ(rc, LMV_ERR_NOT_BUILT) << "step " << step.number << ": " << name;
        }
    }
}

LumaChanges CompareLuma(const LmvImage &before, const LmvImage &after, const LmvRect &face) {
    const Yuv444 a = Unpack(before), b = Unpack(after);
    // Half the size on each side doubles the box: a face from 100 to 200 has mx 50 and counts x
    // from 50 up to 249 as near.
    const int mx = (face.right - face.left) / 2, my = (face.bottom - face.top) / 2;
    LumaChanges c;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.At(x, y).y == b.At(x, y).y) continue;
            const bool near = x >= face.left - mx && x < face.right + mx && y >= face.top - my && y < face.bottom + my;
            ++(near ? c.near : c.far);
        }
    return c;
}

}  // namespace ternavo_test
