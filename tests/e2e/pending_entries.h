// Entry points that still answer LMV_ERR_NOT_BUILT (-9999) in this tree. The
// suites treat exactly these as pending: a step whose effect is listed here
// is left out of the "every step done / changes its region" checks, and
// -9999 from anything not listed fails the test with the entry's name. A
// subsystem that lands takes its names out; the list ends empty.
#pragma once

#include <array>
#include <string>

namespace ternavo_test {

// Empty: every entry point is built. A name put here while its subsystem is
// rebuilt is treated as pending by every suite.
inline constexpr std::array<const char *, 0> kPendingEntries{};

inline bool IsPendingEntry(const std::string &name) {
    for (const char *p : kPendingEntries)
        if (name == p) return true;
    return false;
}

}  // namespace ternavo_test
