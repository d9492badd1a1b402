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

// ---- blush and lip tattoo ---------------------------------------------------

// A template of its own pixels: `planes` gray planes (pitch = width) or one
// 3-byte colour plane (format 51, pitch = 3 x width), resolved in Model().
struct PlanesTemplate {
    uint32_t type = 0;
    uint32_t format = 0;  // caller code: 0 gray of its plane count (17..20), 51 colour
    int32_t width = 0, height = 0;
    int32_t pitch = 0;  // 0: tight rows (width, or 3 x width for colour)
    std::vector<std::vector<uint8_t>> planes;  // Pitch() x height each
    std::vector<LmvPoint> anchors;

    int32_t Pitch() const { return pitch > 0 ? pitch : (format == 51 ? 3 * width : width); }
    uint8_t &at(int32_t plane, int32_t x, int32_t y) {
        return planes[static_cast<size_t>(plane)][static_cast<size_t>(y) * Pitch() + x];
    }
    uint32_t CallerFormat() const { return format != 0 ? format : 16u + static_cast<uint32_t>(planes.size()); }
    // Points into this object: keep it alive and unmoved while used.
    PmrModel Model();
    ModelRecord Record() const;
};

// Type 0, 64 x 48: `planes` (1..4) soft blobs of up to 255 on 0, plane k
// shifted 4k pixels right; anchors (0, 24), (40, 0), (63, 47) go with the
// left cheek points (outline at nose level, eye's outer corner, mouth corner).
PlanesTemplate BlushTemplate(int32_t planes = 1);
// Type 11, 0x33, 120 x 64: (128, 128, 128) ground with both lips of
// LipShapeTemplate painted (blue, green, red) = (96, 104, 176); anchors those
// of LipShapeTemplate.
PlanesTemplate TattooTemplate();

}  // namespace ternavo_test

// ---- Eye makeup templates: brow, strokes, shadow, sparkle, glitter ----
namespace ternavo_test {

// Type 13, 120 x 32 (rows `pitch` bytes apart): a 0 core 16 thick along the
// parabola through (8, 22), (60, 12), (112, 22), soft edges, on 255.
PlanesTemplate BrowTemplate(int32_t pitch = 120);
// 64 x 24, anchors (4, 18) (32, 6) (60, 18): a dark stroke above that
// polyline fading at both ends, on 255 (type 5 liner or 3 lash).
PlanesTemplate UpperStrokeTemplate(uint32_t type);
// 64 x 24, anchors (4, 6) (32, 18) (60, 6): the stroke below (type 6 or 4).
PlanesTemplate LowerStrokeTemplate(uint32_t type);
// Type 7, 96 x 64, one soft light blob per plane; anchors (8, 40) (48, 0)
// (88, 40) (48, 52), or the two corners only.
PlanesTemplate ShadowTemplate(int32_t planes, bool twoAnchors = false);
// Type 9, 48 x 32: dots of 0 on 255, no anchors.
PlanesTemplate SparkleTemplate();
// Type 8, 96 x 64: light dots on 0, a different set per plane; anchors
// (8, 40) (88, 40).
PlanesTemplate GlitterTemplate(int32_t planes);
// Every eye template above (one-plane shadow and glitter, liner and lash
// strokes for both lids) and the eye-area template, as one stream.
ModelStream EyeMakeupStream();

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
