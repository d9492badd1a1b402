// Entry points that still answer LMV_ERR_NOT_BUILT (-9999) in this tree. The
// suites treat exactly these as pending: a step whose effect is listed here
// is left out of the "every step done / changes its region" checks, and
// -9999 from anything not listed fails the test with the entry's name. A
// subsystem that lands takes its names out; the list ends empty.
#pragma once

#include <string>

namespace ternavo_test {

inline constexpr const char *kPendingEntries[] = {
    // engine mask getters and setter
    "LMV_GetEyeMask", "LMV_GetLipMask", "LMV_GetBrowCurve", "LMV_GetSkinMask", "LMV_SetSkinMask",
    // iris detection
    "PMR_IrisDetect", "PMR_SetInputIrisCircle",
    // makeup effects
    "PMR_Eyebrow", "PMR_IrisColor", "PMR_ContactLen", "PMR_CatchLight", "PMR_EyeLine", "PMR_EyeShadow",
    "PMR_EyeLash", "PMR_Blush", "PMR_LipStick", "PMR_LipTattoos",
};

inline bool IsPendingEntry(const std::string &name) {
    for (const char *p : kPendingEntries)
        if (name == p) return true;
    return false;
}

}  // namespace ternavo_test
