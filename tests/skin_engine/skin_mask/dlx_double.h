// A recording stand-in for the four segmentation calls the bridge makes,
// linked into one test binary in place of the segmentation library.
#pragma once

#include <vector>

#include "skin_segmentation/dlx.h"

namespace dlx_double {

struct Call {
    bool tracked = false;
    DlxHandle *handle = nullptr;
    DlxImage image{};
    std::vector<uint8_t> imageBytes;  // width x 3 bytes per row for BGR, copied
    std::vector<LmvRect> rects;
    bool rollsNull = true, pointsNull = true;
    std::vector<int32_t> rolls;
    std::vector<std::vector<LmvPoint>> points;
    DlxMask mask{};
};

struct State {
    std::vector<Call> calls;
    int creates = 0, releases = 0;
    int32_t result = 0;     // what the compute calls return
    uint8_t paint = 200;    // written over each face's rect (in module pixels / mask scale)
};

State &Get();
void Reset();

}  // namespace dlx_double
