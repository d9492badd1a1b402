// Where each of the 24 steps may change the image, from public data only:
// the face rectangle, the key points, the iris circles the reset handed
// out and the eye and lip masks' rectangles, each grown by the reach of the
// step's work. One row per step; each says why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lumivelle.h"
#include "engine/pipeline.h"
#include "tests/e2e/scenario.h"
#include "tests/support/images.h"

namespace ternavo_test {

struct Box {
    int64_t left = 0, top = 0, right = 0, bottom = 0;  // right, bottom exclusive
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// What the region rows read about one face.
struct FaceGeometry {
    LmvRect rect{};
    std::vector<LmvPoint> points;  // the 95 points the host handed in
    LmvIris iris{};                // from LmvOutInfo (zero when none)
    KeyLayout layout = KeyLayout::k95;
};

struct StepRegion {
    int32_t step;
    const char *entry;  // the effect's entry point (pending check)
    // Only the packed formats (the reshape library refuses the others).
    bool packedOnly;
    Box (*region)(const FaceGeometry &);
    const char *why;
};

extern const std::vector<StepRegion> kStepRegions;
const StepRegion *FindStepRegion(int32_t step);

bool IsPackedFormat(uint32_t format);
// The step runs to a change in this format and layout (its effect built,
// not refused by design).
bool StepExpectedToChange(const StepRegion &row, uint32_t format, KeyLayout layout, int32_t width);
// Refused by design in this format or layout: the "Error:" lines it logs
// there are expected.
bool StepRefusedByDesign(const StepRegion &row, uint32_t format, KeyLayout layout, int32_t width);

// A per-pixel map of allowed changes for a set of steps on the faces.
class ChangeMap {
public:
    ChangeMap(int width, int height) : width_(width), height_(height), allowed_(static_cast<size_t>(width) * height, 0) {}
    void Allow(const Box &box);
    bool Allowed(int x, int y) const { return allowed_[static_cast<size_t>(y) * width_ + x] != 0; }

private:
    int width_, height_;
    std::vector<uint8_t> allowed_;
};

struct Changes {
    int64_t inside = 0, outside = 0;
    Box outsideBox;  // bounding box of the changes outside, for messages
    std::string firstOutside;
};
// Compares every sample (luma and chroma, as a 4:4:4 read-back).
Changes CompareImages(const LmvImage &before, const LmvImage &after, const ChangeMap &map);

}  // namespace ternavo_test
