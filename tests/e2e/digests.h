// The digests the determinism checks compare: the portrait in all eight
// formats with every feature on, and five frames of the two-face image in
// all-faces mode with tracked masks, under chosen memory and schedule.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/scenario.h"

namespace ternavo_test {

struct DigestOptions {
    Road road = Road::kPool;
    int poolFill = -1;    // host pool buffer fill (0..255), -1 as allocated
    bool serial = false;  // skin-step jobs on the calling thread
    int busyThreads = 0;  // threads spinning beside the engine
};

// One line per output: "portrait FORMAT y u v" and "frame N y u v" in hex.
std::vector<std::string> DigestLines(const DigestOptions &options);

// The serial switch of the digest binaries.
void SetSerialJobs(bool serial);

}  // namespace ternavo_test
