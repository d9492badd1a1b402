// The style-template stream: items, model kinds, the picture scrambling and
// the parser's internal operations.
#ifndef TERNAVO_ENGINE_STYLE_H
#define TERNAVO_ENGINE_STYLE_H

#include <stdint.h>

#include "engine/engine.h"
#include "memory/reader.h"

// Scrambled pictures start with this marker; behind it every byte is XORed
// with the key and the first byte pairs are swapped. File format, not
// protection.
constexpr uint8_t kLmvScrambleMarker[3] = {'T', 'e', 'r'};
constexpr uint8_t kLmvScrambleKey = 0x5A;
constexpr int32_t kLmvScrambleMaxPairs = 100;

enum LmvModelKind {
    LMV_MODEL_NONE = 0,
    LMV_MODEL_RAW = 1,
    LMV_MODEL_ENCODED = 2,
    LMV_MODEL_BLOB = 3
};

enum LmvConfigItemId {
    LMV_ITEM_DEBLEMISH = 1,
    LMV_ITEM_DEPOUCH,
    LMV_ITEM_EYE_BRIGHT,
    LMV_ITEM_TEETH_WHITE,
    LMV_ITEM_REMOVE_SHINE,
    LMV_ITEM_SKIN_BRIGHT,
    LMV_ITEM_FOUNDATION,
    LMV_ITEM_SKIN_COLOR,
    LMV_ITEM_SKIN_SOFTEN,
    LMV_ITEM_EYE_BROW,
    LMV_ITEM_BROW_THICKNESS,
    LMV_ITEM_EYE_COLOR,
    LMV_ITEM_CONTACT_LEN,
    LMV_ITEM_CATCH_LIGHT,
    LMV_ITEM_EYE_LINER,
    LMV_ITEM_EYE_LOWER_LINER,
    LMV_ITEM_EYE_LASH,
    LMV_ITEM_EYE_LOWER_LASH,
    LMV_ITEM_EYE_SHADOW,
    LMV_ITEM_BLUSH,
    LMV_ITEM_LIPSTICK,
    LMV_ITEM_LIP_GLOSS,
    LMV_ITEM_LIP_TATTOOS,
    LMV_ITEM_NOSE_HIGHLIGHT,
    LMV_ITEM_EYE_ENLARGMENT,
    LMV_ITEM_SMILE_DEFINE,
    LMV_ITEM_CHEEK_LIFT,
    LMV_ITEM_SLENDER_FACE,
    LMV_ITEM_STYLE_NAME
};

// Parses one item body (items 1..28) at the reader's position: state and
// level into the optional targets, the model part into a local model that
// replaces *slot only once the whole item parsed and only when it brings an
// image or a blob, the colour list, the optional name. Returns the bytes
// consumed, -4 for an encoded model without a decoder, or LMV_ERR_CONFIG_PARSE
// for a short or inconsistent body. Allocation and decoder failures inside a
// model are logged and drop the model, not the item.
int32_t _ParseConfigItem(MemPool *mem, LmvStateWord *state, LmvMultiLevel *levels, LmvModel *slot,
                         LmvMultiColor *colours, MemReader *body, LmvDecodeFn decode);

// Decodes one encoded picture into plane `index` of `model`. Planes stay
// consecutive from 0, 8-bit at plane 0's size; a 24-bit picture only alone at
// index 0. Returns 0 (also for a depth other than 8 or 24, which is dropped),
// -201, -2 (bad decoder output), -102 (a picture that does not fit) or the
// decoder's own non-zero result.
int32_t _CreateImgFromFile(MemPool *mem, LmvModel *model, int32_t index, const uint8_t *bytes, int32_t length,
                           LmvDecodeFn decode);

// Undoes the scrambling of a picture of `length` >= 3 bytes that starts with
// the marker, in place; the picture then starts at `bytes`. Returns its length.
int32_t _UnscrambleImage(uint8_t *bytes, int32_t length);

#endif
