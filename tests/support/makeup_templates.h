// Procedural makeup templates for tests: each gives the engine's model (a
// resolved one-plane gray PmrModel over its own pixels) and the stream
// record of tests/support/model_stream.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lumivelle.h"
#include "tests/support/model_stream.h"

namespace ternavo_test {

struct GrayTemplate {
    uint32_t type = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height, pitch = width
    std::vector<LmvPoint> anchors;

    uint8_t &at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    // Points into this object: keep it alive and unmoved while used.
    PmrModel Model();
    ModelRecord Record() const;
};

// Type 14, 64 x 32: 255 inside the ellipse through (0, 16), (32, 0),
// (63, 16), (32, 30), the anchors in that order.
GrayTemplate EyeAreaTemplate();
// Type 10, 120 x 64: two lips of 200 on 0 meeting at the corners (4, 32) and
// (115, 32), the opening between them 0 (rows 29..35 at the centre column);
// anchors corner, top, corner, bottom, inner upper, inner lower.
GrayTemplate LipShapeTemplate();
// Type 15, 120 x 64: three highlight discs of 255 (radius 8 at (45, 20),
// (75, 20), (60, 44)) on 0; anchors inside the picture, in the lip roles.
GrayTemplate LipGlossTemplate();

// Iris templates, each with rows 4 bytes past the stride its reader needs:
// type 2, 48 x 48 gray, dark radial rays inside the disc, 255 outside;
// type 1, 48 x 48 3-byte colour (bytes blue, green, red), a blue-green
// ring round a dark pupil; type 12, 12 x 12 gray, a 255 spot in a 160 rim.
ModelRecord IrisTextureRecord();
ModelRecord LensTextureRecord();
ModelRecord LightShapeRecord();
// The eye-area template and the three iris templates in one stream.
ModelStream IrisTemplateStream();

}  // namespace ternavo_test
