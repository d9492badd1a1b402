// LMV_LoadParamFromConfig: walks the style stream's items and fills a
// parameter record whose templates point at the engine's slots.
#include <cstring>

#include "engine/log.h"
#include "engine/param.h"
#include "engine/style.h"

namespace {

// Converts a style stream into a parameter record, steered by a table with one row per item id.
// The loader reads an id word and picks its row, _ParseConfigItem decodes the body into locals and
// the row's engine slot, and Store applies the row's rules to copy the locals into a working
// record. The caller's record is cleared at the start and receives the working record only after
// the whole stream parsed. Model pointers lead into the engine's own slots, so a later load can
// change what an earlier record shows.
enum class LevelRule : uint8_t {
    kNone,         // the level word is read, not stored
    kSingle,       // into `level`
    kWhenEnabled,  // into `level` when the item's state was 1, else 0 there
    kList          // {level, 0, 0, 0} with count 1 into `levels`
};
enum class ColourRule : uint8_t {
    kNone,  // one word, not read
    kOne,   // the single colour into `colour` when the count is exactly 1
    kList   // the whole list into `colours`
};

// One row per item id 1..28; rows are in id order.
struct ItemRow {
    int32_t id;
    LmvStateWord *(*state)(LmvParam &);  // null: not stored
    LevelRule levelRule;
    int32_t *(*level)(LmvParam &);
    LmvMultiLevel *(*levels)(LmvParam &);
    int32_t slot;                     // model slot, or -1 for no model part
    LmvModel **(*model)(LmvParam &);  // null: the slot's address is stored nowhere
    ColourRule colourRule;
    uint32_t *(*colour)(LmvParam &);
    LmvMultiColor *(*colours)(LmvParam &);
    bool hostDecoder;  // false: an encoded model in this item fails it
};

// Each macro makes a captureless lambda that returns the address of one member of the record it is
// given. Such a lambda converts to a plain function pointer, which lets the table be constexpr.
#define STATE(m) [](LmvParam &p) -> LmvStateWord * { return &p.m; }
#define LEVEL(m) [](LmvParam &p) -> int32_t * { return &p.m; }
#define LEVELS(m) [](LmvParam &p) -> LmvMultiLevel * { return &p.m; }
#define MODEL(m) [](LmvParam &p) -> LmvModel ** { return &p.m; }
#define COLOUR(m) [](LmvParam &p) -> uint32_t * { return &p.m; }
#define COLOURS(m) [](LmvParam &p) -> LmvMultiColor * { return &p.m; }

// The rules and accessors of a row must agree, because Store calls the accessor a rule needs
// without a null check: kSingle and kWhenEnabled need `level`, the level kList needs `levels`,
// kOne needs `colour` and the colour kList needs `colours`. Rows 11 and 22 have no state of their
// own and fill one extra level in the eyebrow and lipstick groups.
constexpr ItemRow kItems[28] = {
    {1, STATE(deblemish.state), LevelRule::kNone, nullptr, nullptr, -1, nullptr, ColourRule::kNone, nullptr,
     nullptr, false},
    {2, STATE(depouch.state), LevelRule::kNone, nullptr, nullptr, -1, nullptr, ColourRule::kNone, nullptr, nullptr,
     false},
    {3, STATE(eyeBright.state), LevelRule::kSingle, LEVEL(eyeBright.level), nullptr, -1, nullptr, ColourRule::kNone,
     nullptr, nullptr, false},
    {4, STATE(teethWhite.state), LevelRule::kSingle, LEVEL(teethWhite.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {5, STATE(removeShine.state), LevelRule::kSingle, LEVEL(removeShine.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {6, STATE(skinBright.state), LevelRule::kSingle, LEVEL(skinBright.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {7, STATE(foundation.state), LevelRule::kSingle, LEVEL(foundation.level), nullptr, -1, nullptr,
     ColourRule::kOne, COLOUR(foundation.colour), nullptr, false},
    // Its group never reaches the host's record: the item only fills slot 0.
    {8, STATE(skinColor.state), LevelRule::kSingle, LEVEL(skinColor.level), nullptr, 0, nullptr, ColourRule::kNone,
     nullptr, nullptr, false},
    {9, STATE(skinSoften.state), LevelRule::kSingle, LEVEL(skinSoften.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {10, STATE(eyeBrow.state), LevelRule::kSingle, LEVEL(eyeBrow.darken), nullptr, 1, MODEL(eyeBrow.model),
     ColourRule::kOne, COLOUR(eyeBrow.colour), nullptr, true},
    {11, nullptr, LevelRule::kWhenEnabled, LEVEL(eyeBrow.thickness), nullptr, -1, nullptr, ColourRule::kNone,
     nullptr, nullptr, false},
    {12, STATE(eyeColor.state), LevelRule::kSingle, LEVEL(eyeColor.level), nullptr, 2, MODEL(eyeColor.model),
     ColourRule::kOne, COLOUR(eyeColor.colour), nullptr, true},
    {13, STATE(contactLen.state), LevelRule::kSingle, LEVEL(contactLen.level), nullptr, 3, MODEL(contactLen.model),
     ColourRule::kNone, nullptr, nullptr, true},
    {14, STATE(catchLight.state), LevelRule::kSingle, LEVEL(catchLight.level), nullptr, 4, MODEL(catchLight.model),
     ColourRule::kNone, nullptr, nullptr, true},
    {15, STATE(eyeLiner.state), LevelRule::kSingle, LEVEL(eyeLiner.level), nullptr, 5, MODEL(eyeLiner.upperModel),
     ColourRule::kOne, COLOUR(eyeLiner.colour), nullptr, true},
    {16, STATE(eyeLiner.lowerState), LevelRule::kNone, nullptr, nullptr, 6, MODEL(eyeLiner.lowerModel),
     ColourRule::kNone, nullptr, nullptr, true},
    {17, STATE(eyeLash.state), LevelRule::kSingle, LEVEL(eyeLash.level), nullptr, 7, MODEL(eyeLash.upperModel),
     ColourRule::kOne, COLOUR(eyeLash.colour), nullptr, true},
    {18, STATE(eyeLash.lowerState), LevelRule::kNone, nullptr, nullptr, 8, MODEL(eyeLash.lowerModel),
     ColourRule::kNone, nullptr, nullptr, true},
    {19, STATE(eyeShadow.state), LevelRule::kList, nullptr, LEVELS(eyeShadow.levels), 9, MODEL(eyeShadow.model),
     ColourRule::kList, nullptr, COLOURS(eyeShadow.colours), true},
    {20, STATE(blush.state), LevelRule::kList, nullptr, LEVELS(blush.levels), 12, MODEL(blush.model),
     ColourRule::kList, nullptr, COLOURS(blush.colours), true},
    {21, STATE(lipstick.state), LevelRule::kSingle, LEVEL(lipstick.level), nullptr, -1, nullptr, ColourRule::kOne,
     COLOUR(lipstick.colour), nullptr, false},
    {22, nullptr, LevelRule::kWhenEnabled, LEVEL(lipstick.glossLevel), nullptr, -1, nullptr, ColourRule::kNone,
     nullptr, nullptr, false},
    {23, STATE(lipTattoos.state), LevelRule::kSingle, LEVEL(lipTattoos.level), nullptr, 13, MODEL(lipTattoos.model),
     ColourRule::kNone, nullptr, nullptr, false},
    {24, STATE(noseHighlight.state), LevelRule::kSingle, LEVEL(noseHighlight.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {25, STATE(eyeEnlargment.state), LevelRule::kSingle, LEVEL(eyeEnlargment.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {26, STATE(smileDefine.state), LevelRule::kSingle, LEVEL(smileDefine.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {27, STATE(cheekLift.state), LevelRule::kSingle, LEVEL(cheekLift.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
    {28, STATE(slenderFace.state), LevelRule::kSingle, LEVEL(slenderFace.level), nullptr, -1, nullptr,
     ColourRule::kNone, nullptr, nullptr, false},
};

#undef STATE
#undef LEVEL
#undef LEVELS
#undef MODEL
#undef COLOUR
#undef COLOURS

// Evaluated at compile time. The loader finds a row as kItems[id - 1] without comparing ids, so a
// swapped or missing row has to stop the build.
constexpr bool RowsInIdOrder() {
    for (int i = 0; i < 28; ++i)
        if (kItems[i].id != i + 1) return false;
    return true;
}
static_assert(RowsInIdOrder());

// Runs only after an item parsed completely. A repeated item overwrites the state and level its
// earlier occurrence stored.
void Store(const ItemRow &row, LmvParam *p, LmvStateWord state, const LmvMultiLevel &levels,
           const LmvMultiColor &colours, const LmvModel *slot) {
    if (row.state != nullptr) *row.state(*p) = state;
    switch (row.levelRule) {
        case LevelRule::kNone: break;
        case LevelRule::kSingle: *row.level(*p) = levels.level[0]; break;
        // The state is compared in its expanded form: state word 1 with level 40 stores 40, while
        // state word 2 with level 40 stores 0.
        case LevelRule::kWhenEnabled: *row.level(*p) = state == 0x11111111u ? levels.level[0] : 0; break;
        case LevelRule::kList: *row.levels(*p) = {{levels.level[0], 0, 0, 0}, 1}; break;
    }
    // The slot's address goes out only while the slot holds an image; a
    // repeated item whose blob replaced the image takes it back.
    if (row.model != nullptr && slot != nullptr)
        *row.model(*p) = slot->model.format != 0 ? const_cast<LmvModel *>(slot) : nullptr;
    // With any other count the colour keeps what the record held, which is zero unless an earlier
    // occurrence of the item set it.
    if (row.colourRule == ColourRule::kOne && colours.count == 1) *row.colour(*p) = colours.colour[0];
    if (row.colourRule == ColourRule::kList) *row.colours(*p) = colours;
}

// Item 29: a length in the low byte of a word, then that many bytes, unpadded.
int32_t LoadStyleName(LmvEngine *engine, MemReader *in) {
    // Only the low byte counts, so a length word of 0x00000105 means 5 bytes. As they are
    // unpadded, the next item's id may start at an unaligned position.
    const int64_t length = in->readU32() & 0xFFu;
    const uint8_t *bytes = in->take(length);
    if (bytes == nullptr) return LMV_ERR_CONFIG_PARSE;
    // A longer name is cut to leave room for the terminator, but take() has already consumed its
    // full length, so the reader stands behind the whole name.
    const int64_t kept = length < kLmvStyleNameBytes - 1 ? length : kLmvStyleNameBytes - 1;
    std::memcpy(engine->styleName, bytes, static_cast<size_t>(kept));
    engine->styleName[kept] = '\0';
    _LogPrintf("Style(Template) - %s\n", engine->styleName);
    return 0;
}

}  // namespace

int32_t LMV_LoadParamFromConfig(LmvEngine *engine, LmvParam *out, const uint8_t *data, int32_t length) {
    _LogPrintf("\n=============LMV_LoadParamFromConfig============\n");
    if (engine == nullptr || out == nullptr) return -4;
    if (length < 1) return 0;
    if (data == nullptr) return -4;
    *out = LmvParam{};
    // Items are gathered here and not in `out`, so a failure halfway cannot leave the caller a
    // partly filled record.
    LmvParam p{};
    MemReader in(data, length);
    // A tail of 1 to 3 bytes (padding after an unpadded name) ends the stream.
    while (in.remaining() >= 4) {
        const uint32_t id = in.readU32();
        // Only the id word itself is consumed here; the next word is then tried as an id.
        if (id < LMV_ITEM_DEBLEMISH || id > LMV_ITEM_STYLE_NAME) continue;
        if (id == LMV_ITEM_STYLE_NAME) {
            if (LoadStyleName(engine, &in) != 0) return LMV_ERR_CONFIG_PARSE;
            continue;
        }
        // The name item was handled above, so id is 1 to 28 and the index 0 to 27.
        const ItemRow &row = kItems[id - 1];
        LmvStateWord state = 0;
        LmvMultiLevel levels{};
        LmvMultiColor colours{};
        LmvModel *slot = row.slot >= 0 ? &engine->model[row.slot] : nullptr;
        // Passing null makes _ParseConfigItem answer -4 as soon as it meets an encoded model, even
        // when the host did set a decoder.
        const LmvDecodeFn decode = row.hostDecoder ? engine->createParam.decode : nullptr;
        // A null slot or colour target also selects how the body is read: without a slot two words
        // are skipped in place of the model part, without colours one word in place of the list.
        const int32_t rc = _ParseConfigItem(engine->mem, &state, &levels, slot,
                                            row.colourRule != ColourRule::kNone ? &colours : nullptr, &in, decode);
        // Every negative result, the -4 for a missing decoder included, is reported as a parse
        // error. Slots and the style name set by earlier items keep their new contents.
        if (rc < 0) return LMV_ERR_CONFIG_PARSE;  // `out` stays zero
        Store(row, &p, state, levels, colours, slot);
    }
    _ParamCopy(&p, out);
    return 0;
}
