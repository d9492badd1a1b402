// The engine slot of every template type 0..15: where the stream and the
// model setters store it, which colour list travels with it, and the row
// stride its reader walks it with.
#ifndef TERNAVO_MAKEUP_MODEL_SLOTS_H
#define TERNAVO_MAKEUP_MODEL_SLOTS_H

#include <stdint.h>

#include "makeup/pmr_engine.h"
#include "makeup/toolkit/model_validate.h"
#include "memory/reader.h"

enum PmrModelType : uint32_t {
    PMR_MODEL_BLUSH = 0,
    PMR_MODEL_LENS = 1,
    PMR_MODEL_IRIS = 2,
    PMR_MODEL_UPPER_LASH = 3,
    PMR_MODEL_LOWER_LASH = 4,
    PMR_MODEL_UPPER_LINE = 5,
    PMR_MODEL_LOWER_LINE = 6,
    PMR_MODEL_SHADOW = 7,
    PMR_MODEL_GLITTER = 8,
    PMR_MODEL_SPARKLE = 9,
    PMR_MODEL_LIP_SHAPE = 10,
    PMR_MODEL_LIP_TATTOO = 11,
    PMR_MODEL_LIGHT_SHAPE = 12,
    PMR_MODEL_BROW = 13,
    PMR_MODEL_EYE_AREA = 14,
    PMR_MODEL_LIP_GLOSS = 15,
    PMR_MODEL_TYPES = 16
};

// Colour list that a record of the type also fills.
enum class PmrModelColours { kNone, kBlush, kShadow };

struct PmrModelSlot {
    PmrModel *(*slot)(PmrEngine &);
    PmrModelColours colours;
    PmrModelStride stride;
};

inline constexpr PmrModelSlot kPmrModelSlots[PMR_MODEL_TYPES] = {
    {[](PmrEngine &e) { return &e.blush.model; }, PmrModelColours::kBlush, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.lens.model; }, PmrModelColours::kNone, PMR_STRIDE_LENS},
    {[](PmrEngine &e) { return &e.irisColor.model; }, PmrModelColours::kNone, PMR_STRIDE_IRIS},
    {[](PmrEngine &e) { return &e.lash.upperModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.lash.lowerModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.line.upperModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.line.lowerModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.shadow.shadowModel; }, PmrModelColours::kShadow, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.shadow.glitterModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.shadow.sparkleModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.lip.lipShapeModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.lip.tattooModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.catchLight.shapeModel; }, PmrModelColours::kNone, PMR_STRIDE_WIDTH},
    {[](PmrEngine &e) { return &e.brow.model; }, PmrModelColours::kNone, PMR_STRIDE_WIDTH},
    {[](PmrEngine &e) { return &e.eyeAreaTemplate; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
    {[](PmrEngine &e) { return &e.lip.glossModel; }, PmrModelColours::kNone, PMR_STRIDE_NONE},
};

// Colours of a record as they lie in the stream, unaligned.
struct PmrColourSpan {
    const uint8_t *bytes;
    int32_t count;
};

// One record after its type word, read through `in`: anchors and planes
// point into the stream. 0, or -2 when the record's structure does not fit
// (the reader's latch is set).
int32_t PmrImg_ParseModelRecord(MemReader &in, PmrModel *model, PmrColourSpan *colours);

#endif
