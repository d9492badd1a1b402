// Feature table, per-face states, defaults, availability and the merge.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "engine/param.h"
#include "tests/support/log_capture.h"

using ternavo_test::LogCapture;

namespace {

// Tests how per-face feature states are set up, changed and merged into a parameter block. A state
// word holds eight 4-bit states, face f in bits 4f to 4f+3: 1 is enabled, 2 disabled, 3 invalid, 4
// unsupported, and 0 in a request means undefined, which leaves the state as it was. ResetForm
// builds the usual starting block by applying defaults, disabling and availability in that order.
// The merge tests then fill an update block, run _ParamUpdate through the fixture and check the
// resulting fields, the captured log lines or both. Managed lets loops reach the managed words by
// name.
struct ManagedWord {
    const char *name;
    // The accessor returns a reference, so a test can write a word through it as well as read it;
    // ByKeyPointCount presets the words this way.
    std::function<LmvStateWord &(LmvParam &)> word;
};

// The 25 managed state words, listed independently of the engine's table.
const std::vector<ManagedWord> &Managed() {
    // The lambdas spell out their reference return type. Without it they would return a copy, and
    // the std::function would hand back a reference to a temporary that no longer exists.
    static const std::vector<ManagedWord> words = {
        {"deblemish", [](LmvParam &p) -> LmvStateWord & { return p.deblemish.state; }},
        {"eyeBright", [](LmvParam &p) -> LmvStateWord & { return p.eyeBright.state; }},
        {"depouch", [](LmvParam &p) -> LmvStateWord & { return p.depouch.state; }},
        {"teethWhite", [](LmvParam &p) -> LmvStateWord & { return p.teethWhite.state; }},
        {"removeShine", [](LmvParam &p) -> LmvStateWord & { return p.removeShine.state; }},
        {"skinSoften", [](LmvParam &p) -> LmvStateWord & { return p.skinSoften.state; }},
        {"skinBright", [](LmvParam &p) -> LmvStateWord & { return p.skinBright.state; }},
        {"foundation", [](LmvParam &p) -> LmvStateWord & { return p.foundation.state; }},
        {"eyeBrow", [](LmvParam &p) -> LmvStateWord & { return p.eyeBrow.state; }},
        {"eyeColor", [](LmvParam &p) -> LmvStateWord & { return p.eyeColor.state; }},
        {"contactLen", [](LmvParam &p) -> LmvStateWord & { return p.contactLen.state; }},
        {"catchLight", [](LmvParam &p) -> LmvStateWord & { return p.catchLight.state; }},
        {"eyeLiner", [](LmvParam &p) -> LmvStateWord & { return p.eyeLiner.state; }},
        {"eyeLowerLiner", [](LmvParam &p) -> LmvStateWord & { return p.eyeLiner.lowerState; }},
        {"eyeShadow", [](LmvParam &p) -> LmvStateWord & { return p.eyeShadow.state; }},
        {"eyeLash", [](LmvParam &p) -> LmvStateWord & { return p.eyeLash.state; }},
        {"eyeLowerLash", [](LmvParam &p) -> LmvStateWord & { return p.eyeLash.lowerState; }},
        {"blush", [](LmvParam &p) -> LmvStateWord & { return p.blush.state; }},
        {"lipstick", [](LmvParam &p) -> LmvStateWord & { return p.lipstick.state; }},
        {"lipTattoos", [](LmvParam &p) -> LmvStateWord & { return p.lipTattoos.state; }},
        {"noseHighlight", [](LmvParam &p) -> LmvStateWord & { return p.noseHighlight.state; }},
        {"eyeEnlargment", [](LmvParam &p) -> LmvStateWord & { return p.eyeEnlargment.state; }},
        {"smileDefine", [](LmvParam &p) -> LmvStateWord & { return p.smileDefine.state; }},
        {"cheekLift", [](LmvParam &p) -> LmvStateWord & { return p.cheekLift.state; }},
        {"slenderFace", [](LmvParam &p) -> LmvStateWord & { return p.slenderFace.state; }},
    };
    return words;
}

// Defaults with the first `faces` faces reset as if each had `keyPoints` points. With the default
// arguments most managed words go from 0x44444444 to 0x44444442: face 0 is disabled and the faces
// that were not reset stay unsupported. `faces` must not exceed kLmvMaxFaces, the size of `sets`.
LmvParam ResetForm(int32_t keyPoints = 95, int32_t faces = 1) {
    LmvParam p;
    _ParamSetDefault(&p);
    LmvKeyPtSet sets[kLmvMaxFaces] = {};
    for (int f = 0; f < faces; ++f) {
        sets[f].count = keyPoints;
        // Disabling comes first so that the 4 which availability writes for a feature with too few
        // points is what remains. In the other order the 2 would replace it and the feature could
        // be enabled.
        _DisableAllFeatures(&p, f);
        _SetFeatureAvailability(sets, &p, f);
    }
    return p;
}

// Compares whole messages, so the expected text must include the trailing newline.
bool HasLine(const LogCapture &log, const std::string &line) {
    for (const auto &m : log.messages())
        if (m == line) return true;
    return false;
}

int CountLines(const LogCapture &log, const std::string &line) {
    int n = 0;
    for (const auto &m : log.messages()) n += m == line;
    return n;
}

TEST(FeatureTable, RowsAreInMergeOrderWithSkinColorUnmanaged) {
    const char *names[] = {"eDeblemish", "eEyeBright", "eDepouch", "eTeethWhite", "eRemoveShine", "eSkinSoften",
                           "eSkinBright", "eFoundation", "eSkinColor", "eEyeBrow", "eEyeColor", "eContactLen",
                           "eCatchLight", "eEyeLiner", "eEyeLowerLiner", "eEyeShadow", "eEyeLash",
                           "eEyeLowerLash", "eBlush", "eLipstick", "eLipTattoos", "eNoseHighlight",
                           "eEyeEnlargment", "eSmileDefine", "eCheekLift", "eSlenderFace"};
    // The lower liner and lower lash share the numbers 14 and 16 with their upper rows, so number
    // and row index drift apart: row 13 is number 14, but row 18, eBlush, is number 17.
    const int numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 14, 15, 16, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    int finals = 0;
    // Both arrays hold 26 entries and the table's own row count bounds the loop, so a row added to
    // the table needs an entry in each array.
    for (int i = 0; i < kLmvFeatureRows; ++i) {
        EXPECT_STREQ(kLmvFeatureTable[i].name, names[i]);
        EXPECT_EQ(kLmvFeatureTable[i].number, numbers[i]);
        // Row 8 is eSkinColor, which the generic state handling leaves alone.
        EXPECT_EQ(kLmvFeatureTable[i].managed, i != 8);
        finals += kLmvFeatureTable[i].logFinal != nullptr;
    }
    // 26 rows less the two lower ones, whose states are printed in the final line of their upper
    // row.
    EXPECT_EQ(finals, 24);
}

TEST(ParamDefaults, MatchTheTable) {
    LmvParam p;
    // Fills the block with a non-zero pattern first, so a listed field that the defaults failed to
    // write would still hold 0x5C bytes and not pass as zero.
    std::memset(&p, 0x5C, sizeof p);
    _ParamSetDefault(&p);
    // int64_t takes signed levels and unsigned colours alike, so the comparison never mixes signs.
    struct Case { const char *what; int64_t got, want; };
    const Case cases[] = {
        {"foundation.colour", p.foundation.colour, 0xEAC599},
        {"foundation.level", p.foundation.level, 50},
        {"eyeBrow.thickness", p.eyeBrow.thickness, 60},
        {"eyeBrow.darken", p.eyeBrow.darken, 20},
        {"eyeBrow.colour", p.eyeBrow.colour, 0x4A3419},
        {"eyeColor.colour", p.eyeColor.colour, 0x808080},
        {"eyeLiner.colour", p.eyeLiner.colour, 0x1E2229},
        {"eyeShadow.colour0", p.eyeShadow.colours.colour[0], 0x45423E},
        {"eyeLash.colour", p.eyeLash.colour, 0x30394A},
        {"blush.colour0", p.blush.colours.colour[0], 0xFE3B5D},
        {"lipstick.colour", p.lipstick.colour, 0x6278DF},
        {"skinBright.level", p.skinBright.level, 30},
        {"slenderFace.level", p.slenderFace.level, 30},
        {"removeShine.level", p.removeShine.level, 0},
        {"lipTattoos.state", p.lipTattoos.state, 0},
        {"lipTattoos.level", p.lipTattoos.level, 50},
        {"eyeLiner.lowerState", p.eyeLiner.lowerState, 0},
        {"eyeLash.lowerState", p.eyeLash.lowerState, 0},
        {"eyeShadow.levels.count", p.eyeShadow.levels.count, 1},
        {"eyeShadow.colours.count", p.eyeShadow.colours.count, 1},
        {"eyeShadow.colour1", p.eyeShadow.colours.colour[1], 0},
        {"eyeShadow.sparkle0", p.eyeShadow.sparkleLevels.level[0], 0},
        {"eyeShadow.sparkle.count", p.eyeShadow.sparkleLevels.count, 0},
        {"eyeShadow.glitter", p.eyeShadow.glitterLevel, 0},
        {"blush.levels.count", p.blush.levels.count, 1},
        {"blush.colours.count", p.blush.colours.count, 1},
        {"lipstick.gloss", p.lipstick.glossLevel, 0},
        {"skinColor.state", p.skinColor.state, 0},
        {"skinColor.level", p.skinColor.level, 0},
        {"eyeBright.level", p.eyeBright.level, 50},
        {"cheekLift.level", p.cheekLift.level, 50},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // The list count defaults to 1, yet all four level entries hold 50. The merge relies on this
    // when an update raises the count but gives a negative level: the entry falls back to 50.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.eyeShadow.levels.level[i], 50);
        EXPECT_EQ(p.blush.levels.level[i], 50);
    }
    EXPECT_EQ(p.skinColor.model, nullptr);
    EXPECT_EQ(p.eyeBrow.model, nullptr);
    EXPECT_EQ(p.eyeShadow.sparkleModel, nullptr);
    // These three start at 0 instead of 4 for all faces, which is why their words read 0x00000002
    // after face 0 is reset.
    const std::set<std::string> zeroStates = {"lipTattoos", "eyeLowerLiner", "eyeLowerLash"};
    for (const ManagedWord &m : Managed())
        EXPECT_EQ(m.word(p), zeroStates.count(m.name) ? 0u : 0x44444444u) << m.name;
}

TEST(ParamDefaults, CopyKeepsTheDestinationsSkinColor) {
    LmvModel slot{};
    LmvParam src;
    _ParamSetDefault(&src);
    src.skinColor = {1, 2, nullptr};
    LmvParam dst{};
    // Source and destination differ in state, level and model, so a copy of any one of the three
    // would show. The foundation colour below proves that the rest was copied.
    dst.skinColor = {7, 8, &slot};
    _ParamCopy(&src, &dst);
    EXPECT_EQ(dst.skinColor.state, 7u);
    EXPECT_EQ(dst.skinColor.level, 8);
    EXPECT_EQ(dst.skinColor.model, &slot);
    EXPECT_EQ(dst.foundation.colour, 0xEAC599u);
    // Unlike the copy, setting defaults does clear the skin colour model.
    _ParamSetDefault(&dst);
    EXPECT_EQ(dst.skinColor.model, nullptr);
}

TEST(FeatureState, TransitionTable) {
    struct Case { LmvStateWord old, request; int32_t face; LmvStateWord word; const char *line; };
    // In the first row face 5 owns bits 20 to 23: the old nibble is 1, the request nibble is 2, so
    // 0x42142142 becomes 0x42242142 and the other faces keep their states. An old nibble outside 1
    // to 4 is an error and is left as it is. From 3 or 4 only a request of 1 is reported, and it
    // is refused; the other requests shown there pass silently.
    const Case cases[] = {
        {0x42142142, 0x00200000, 5, 0x42242142, "---- 2 Disable eEyeBright!\n"},
        {0x00000002, 0x00000001, 0, 0x00000001, "---- 2 Enable eEyeBright!\n"},
        {0x10000000, 0x20000000, 7, 0x20000000, "---- 2 Disable eEyeBright!\n"},
        {0x00000011, 0x00000000, 1, 0x00000011, "---- 2 Undefined eEyeBright. Def Parameter Used!\n"},
        {0x00000001, 0x00000003, 0, 0x00000001, "---- 2 Warning: eEyeBright wrong new status will be skiped!\n"},
        {0x00000020, 0x000000F0, 1, 0x00000020, "---- 2 Warning: eEyeBright wrong new status will be skiped!\n"},
        {0x00000003, 0x00000001, 0, 0x00000003, "---- 2 Warning: eEyeBright Invalid! Can't Enable it!\n"},
        {0x00000400, 0x11111111, 2, 0x00000400, "---- 2 Warning: eEyeBright Unsupport! Can't Enable it!\n"},
        {0x00000003, 0x00000002, 0, 0x00000003, nullptr},
        {0x00000004, 0x00000000, 0, 0x00000004, nullptr},
        {0x00000004, 0x00000005, 0, 0x00000004, nullptr},
        {0x00000000, 0x00000001, 0, 0x00000000, "---- 2 Error: eEyeBright wrong original status!\n"},
        {0x00000050, 0x00000020, 1, 0x00000050, "---- 2 Error: eEyeBright wrong original status!\n"},
        {0xF0000000, 0x10000000, 7, 0xF0000000, "---- 2 Error: eEyeBright wrong original status!\n"},
        // Faces outside 0..7 are ignored.
        {0x22222222, 0x11111111, 8, 0x22222222, nullptr},
        {0x22222222, 0x11111111, -1, 0x22222222, nullptr},
    };
    for (const Case &c : cases) {
        // A new capture per row lets the test demand exactly one message, or none, for that call.
        LogCapture log;
        LmvStateWord word = c.old;
        _SetFeatureState(2, &word, c.request, c.face, "eEyeBright");
        EXPECT_EQ(word, c.word) << std::hex << c.old << " " << c.request << " face " << c.face;
        if (c.line == nullptr) {
            EXPECT_TRUE(log.messages().empty()) << log.text();
        } else {
            ASSERT_EQ(log.messages().size(), 1u);
            EXPECT_EQ(log.messages()[0], c.line);
        }
    }
    // The feature number is padded to two characters: 10 follows the dashes directly, where 2 has
    // a space before it.
    LogCapture log;
    LmvStateWord word = 0x4;
    _SetFeatureState(10, &word, 1, 0, "eEyeBrow");
    EXPECT_EQ(log.text(), "----10 Warning: eEyeBrow Unsupport! Can't Enable it!\n");
}

TEST(FeatureAvailability, ByKeyPointCount) {
    const std::set<std::string> need95 = {"eyeBrow", "eyeLiner", "eyeLowerLiner", "eyeShadow", "eyeLash",
                                          "eyeLowerLash", "lipstick", "lipTattoos", "noseHighlight", "cheekLift"};
    const std::set<std::string> need16 = {"deblemish", "eyeBright", "depouch", "eyeColor",
                                          "contactLen", "catchLight", "blush"};
    const std::set<std::string> need4 = {"teethWhite", "eyeEnlargment", "smileDefine", "slenderFace"};
    // 50 shows that the count is matched exactly and not as a minimum: it gives the same result as
    // 0, although it is more than 16. The features in none of the three sets stay disabled but
    // supported at all five counts.
    for (int32_t count : {95, 16, 4, 0, 50}) {
        LmvParam p{};
        for (const ManagedWord &m : Managed()) m.word(p) = 0x22222222;
        p.skinColor = {0x12345678, 3, nullptr};
        LmvKeyPtSet sets[kLmvMaxFaces] = {};
        // Only face 2 gets a count. The other sets hold 0, so a call that looked at more than the
        // requested face would change their nibbles too.
        sets[2].count = count;
        _SetFeatureAvailability(sets, &p, 2);
        for (const ManagedWord &m : Managed()) {
            bool unsupported = false;
            if (count != 95 && need95.count(m.name)) unsupported = true;
            if (count != 95 && count != 16 && need16.count(m.name)) unsupported = true;
            if (count != 95 && count != 16 && count != 4 && need4.count(m.name)) unsupported = true;
            // Face 2 owns bits 8 to 11, so marking it unsupported turns 0x22222222 into
            // 0x22222422.
            EXPECT_EQ(m.word(p), unsupported ? 0x22222422u : 0x22222222u) << m.name << " at " << count;
        }
        EXPECT_EQ(p.skinColor.state, 0x12345678u);
        EXPECT_EQ(p.skinColor.level, 3);
    }
    // Faces outside 0..7 change nothing.
    LmvParam p = ResetForm();
    // A byte-wise snapshot catches a stray write to any field, not just to the state words.
    const LmvParam before = p;
    LmvKeyPtSet sets[kLmvMaxFaces] = {};
    _SetFeatureAvailability(sets, &p, 8);
    _SetFeatureAvailability(sets, &p, -1);
    _DisableAllFeatures(&p, 8);
    _DisableAllFeatures(&p, -3);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(FeatureAvailability, ResetFormDisablesFaceZero) {
    LmvParam p = ResetForm();
    for (const ManagedWord &m : Managed()) {
        // Matches lipTattoos, eyeLowerLiner and eyeLowerLash, whose words start at 0, so only the
        // nibble of face 0 is set.
        const bool lowerStart = std::string(m.name) == "lipTattoos" || std::string(m.name).find("Lower") != std::string::npos;
        EXPECT_EQ(m.word(p), lowerStart ? 0x00000002u : 0x44444442u) << m.name;
    }
    EXPECT_EQ(p.skinColor.state, 0u);
}

class ParamMerge : public ::testing::Test {
protected:
    // The merge accepts some model pointers only if they point into this array. The tests use the
    // addresses alone, so the entries stay zeroed.
    LmvModel slots[kLmvModelSlots] = {};
    LmvParam current = ResetForm();
    // Zeroed, so a feature the test does not fill in requests 0 and is left unchanged by the
    // merge.
    LmvParam update{};

    void Merge(int32_t first = 0, int32_t count = 1) { _ParamUpdate(&current, &update, first, count, slots); }
};

TEST_F(ParamMerge, EnablingTakesTheLevel) {
    update.eyeBright = {0x1, 70};
    LogCapture log;
    Merge();
    EXPECT_EQ(current.eyeBright.state, 0x44444441u);
    EXPECT_EQ(current.eyeBright.level, 70);
    EXPECT_TRUE(HasLine(log, "Update Param Face(0) ...\n"));
    EXPECT_TRUE(HasLine(log, "---- 2 Enable eEyeBright!\n"));
    // Skin colour stays at state 0, which is not a valid old state, so this error appears once for
    // each merged face even when nothing is wrong with the update.
    EXPECT_TRUE(HasLine(log, "---- 9 Error: eSkinColor wrong original status!\n"));
    EXPECT_TRUE(HasLine(log, "---- 1 Undefined eDeblemish. Def Parameter Used!\n"));
    EXPECT_TRUE(HasLine(log, "---- 2, Final eEyeBright=44444441,level=70\n"));
}

TEST_F(ParamMerge, NegativeLevelKeepsAndRequestZeroTakesNothing) {
    // The state and the level are judged separately: the enable goes through, while the level of
    // -1 leaves the default of 50.
    update.eyeBright = {0x1, -1};
    Merge();
    EXPECT_EQ(current.eyeBright.state, 0x44444441u);
    EXPECT_EQ(current.eyeBright.level, 50);

    current = ResetForm();
    update.eyeBright = {0x0, 70};
    LogCapture log;
    Merge();
    EXPECT_EQ(current.eyeBright.state, 0x44444442u);
    EXPECT_EQ(current.eyeBright.level, 50);
    EXPECT_TRUE(HasLine(log, "---- 2 Undefined eEyeBright. Def Parameter Used!\n"));

    // A disabling request takes nothing either.
    current = ResetForm();
    update.eyeBright = {0x2, 70};
    Merge();
    EXPECT_EQ(current.eyeBright.level, 50);
}

TEST_F(ParamMerge, SixteenPointBrowCannotBeEnabled) {
    current = ResetForm(16);
    // Thickness, darken, colour and model all carry values that would be visible if taken. The
    // refused enable must block them together with the state.
    update.eyeBrow = {0x1, 10, 10, 0x123, &slots[1]};
    LogCapture log;
    Merge();
    EXPECT_EQ(current.eyeBrow.state, 0x44444444u);
    EXPECT_EQ(current.eyeBrow.thickness, 60);
    EXPECT_EQ(current.eyeBrow.model, nullptr);
    EXPECT_TRUE(HasLine(log, "----10 Warning: eEyeBrow Unsupport! Can't Enable it!\n"));
}

TEST_F(ParamMerge, BrowModelsNullOrForeignClearSlotsAreTaken) {
    LmvModel foreign{};
    struct Case { LmvModel *request; LmvModel *want; };
    // The last request points one past the end of the array, which is a legal address to form but
    // not a slot, so the upper bound has to be exclusive.
    const Case cases[] = {{nullptr, nullptr}, {&foreign, nullptr}, {&slots[3], &slots[3]},
                          {&slots[0] + kLmvModelSlots, nullptr}};
    for (const Case &c : cases) {
        current = ResetForm();
        // Starting from a slot other than the requested ones tells a cleared model from one that
        // was kept.
        current.eyeBrow.model = &slots[1];
        update.eyeBrow = {0x1, -1, 33, 0x80000000u, c.request};
        Merge();
        EXPECT_EQ(current.eyeBrow.model, c.want);
        EXPECT_EQ(current.eyeBrow.darken, 33);
        EXPECT_EQ(current.eyeBrow.thickness, 60);
        EXPECT_EQ(current.eyeBrow.colour, 0x4A3419u);  // bit 31 set: kept
    }
}

TEST_F(ParamMerge, LinerModelsAndTheLowerState) {
    current.eyeLiner.upperModel = &slots[5];
    // For the upper liner a null model keeps the current one, whereas a null brow model clears it.
    // The lower state requests 0, so slots[6] is not taken even though the upper liner is enabled.
    update.eyeLiner = {0x1, 40, 0x0000FF, nullptr, 0x0, &slots[6]};
    Merge();
    EXPECT_EQ(current.eyeLiner.upperModel, &slots[5]);
    EXPECT_EQ(current.eyeLiner.lowerModel, nullptr);
    EXPECT_EQ(current.eyeLiner.level, 40);
    EXPECT_EQ(current.eyeLiner.colour, 0x0000FFu);
    EXPECT_EQ(current.eyeLiner.lowerState, 0x2u);

    update.eyeLiner = {0x1, -1, 0x1, &slots[7], 0x1, &slots[6]};
    // Upper and lower lash are decided apart: the upper requests 0, so level 40 is dropped, while
    // the lower requests 1 and takes slots[8].
    update.eyeLash = {0x0, 40, 0x1, nullptr, 0x1, &slots[8]};
    Merge();
    EXPECT_EQ(current.eyeLiner.upperModel, &slots[7]);
    EXPECT_EQ(current.eyeLiner.lowerModel, &slots[6]);
    EXPECT_EQ(current.eyeLiner.lowerState, 0x1u);
    EXPECT_EQ(current.eyeLash.lowerModel, &slots[8]);
    EXPECT_EQ(current.eyeLash.level, 50);  // the upper lash stayed undefined

    // A null lower model keeps the current one.
    update.eyeLiner.lowerModel = nullptr;
    Merge();
    EXPECT_EQ(current.eyeLiner.lowerModel, &slots[6]);
}

TEST_F(ParamMerge, ShadowAndBlushLists) {
    update.eyeShadow.state = 0x1;
    // Three entries count: 60 is taken, -1 keeps the default 50, 20 is taken, and 99 lies beyond
    // the count, so the result is 60, 50, 20, 50.
    update.eyeShadow.levels = {{60, -1, 20, 99}, 3};
    // A count of 9 is cut to the four entries the list holds, so the last colour is taken too.
    update.eyeShadow.colours = {{0x11, 0x22, 0x33, 0x44}, 9};
    // The count does not limit sparkle levels: with count 0 the entries 5, 7 and 8 still arrive,
    // and only the negative one keeps its old 0.
    update.eyeShadow.sparkleLevels = {{5, -1, 7, 8}, 0};
    update.eyeShadow.sparkleModel = &slots[10];
    update.eyeShadow.model = &slots[9];
    update.eyeShadow.glitterLevel = -5;
    // Copied even when negative, unlike the glitter level above, where a negative value keeps the
    // current one.
    update.eyeShadow.reserved = -77;
    update.blush.state = 0x1;
    // A negative count becomes 0, so no blush level is taken.
    update.blush.levels = {{1, 2, 3, 4}, -3};
    update.blush.colours = {{0x80000000u, 0, 0, 0}, 1};
    update.foundation = {0x1, 0x80000000u, 10};
    Merge();
    const LmvEyeShadowParam &s = current.eyeShadow;
    EXPECT_EQ(s.levels.level[0], 60);
    EXPECT_EQ(s.levels.level[1], 50);
    EXPECT_EQ(s.levels.level[2], 20);
    EXPECT_EQ(s.levels.level[3], 50);
    EXPECT_EQ(s.levels.count, 3);
    EXPECT_EQ(s.colours.count, 4);
    EXPECT_EQ(s.colours.colour[3], 0x44u);
    EXPECT_EQ(s.sparkleLevels.level[0], 5);
    EXPECT_EQ(s.sparkleLevels.level[1], 0);
    EXPECT_EQ(s.sparkleLevels.level[3], 8);
    EXPECT_EQ(s.model, &slots[9]);
    EXPECT_EQ(s.sparkleModel, &slots[10]);
    EXPECT_EQ(s.glitterLevel, 0);
    EXPECT_EQ(s.reserved, -77);
    EXPECT_EQ(current.blush.levels.count, 0);
    EXPECT_EQ(current.blush.levels.level[0], 50);
    EXPECT_EQ(current.blush.colours.colour[0], 0x80000000u);  // lists are copied as they are
    EXPECT_EQ(current.foundation.colour, 0xEAC599u);          // single colours are not
    EXPECT_EQ(current.foundation.level, 10);
}

TEST_F(ParamMerge, FaceRangeIsCutToEightFaces) {
    current = ResetForm(95, 8);
    update.eyeBright = {0x11111111, 70};
    LogCapture log;
    // Asks for faces 6 to 10, of which 6 and 7 exist. Their nibbles turn to 1 and 0x22222222
    // becomes 0x11222222.
    Merge(6, 5);
    EXPECT_EQ(current.eyeBright.state, 0x11222222u);
    EXPECT_TRUE(HasLine(log, "Update Param Face(6) ...\n"));
    EXPECT_TRUE(HasLine(log, "Update Param Face(7) ...\n"));
    EXPECT_FALSE(HasLine(log, "Update Param Face(8) ...\n"));
    EXPECT_EQ(CountLines(log, "---- 9 Error: eSkinColor wrong original status!\n"), 2);

    current = ResetForm(95, 8);
    log.Clear();
    // Covers faces -2, -1 and 0. The negative ones are skipped but still use up the count, so face
    // 0 is merged and face 1 is not.
    Merge(-2, 3);
    EXPECT_EQ(current.eyeBright.state, 0x22222221u);
    EXPECT_EQ(CountLines(log, "Update Param Face(0) ...\n"), 1);
    log.Clear();
    // First plus count does not fit in 32 bits here, so the end of the range must not be computed
    // in int32_t. The next call ends at -1 and so lies wholly below face 0.
    Merge(INT32_MAX, INT32_MAX);
    Merge(INT32_MIN, INT32_MAX);
    EXPECT_EQ(CountLines(log, "Final Param as following...!\n"), 2);
    for (const auto &m : log.messages()) EXPECT_EQ(m.find("Update Param"), std::string::npos);
}

TEST_F(ParamMerge, SkinColorNeverEnters) {
    current.skinColor = {7, 8, &slots[0]};
    update.skinColor = {0x11111111, 9, &slots[0]};
    Merge();
    EXPECT_EQ(current.skinColor.state, 7u);
    EXPECT_EQ(current.skinColor.level, 8);
    EXPECT_EQ(current.skinColor.model, &slots[0]);
}

TEST_F(ParamMerge, CountZeroStillLogsTheFinalBlock) {
    LogCapture log;
    const LmvParam before = current;
    EXPECT_EQ(_ParamUpdate(&current, &update, 0, 0, slots), 0);
    EXPECT_EQ(std::memcmp(&current, &before, sizeof current), 0);
    const auto &m = log.messages();
    // One header and 24 feature lines, so m[n] is the line of feature number n.
    ASSERT_EQ(m.size(), 25u);
    EXPECT_EQ(m[0], "Final Param as following...!\n");
    EXPECT_EQ(m[1], "---- 1, Final eDeblemish=44444442\n");
    EXPECT_EQ(m[8], "---- 8, Final eFoundation=44444442,color=eac599,level=50\n");
    EXPECT_EQ(m[9], "---- 9, Final eSkinColor=00000000,level=0,model=0\n");
    EXPECT_EQ(m[14], "----14, Final eEyeLiner=44444442,eEyeLowerLiner=00000002,Level=50,color=1e2229,upper=0,lower=0\n");
    EXPECT_EQ(m[16], "----16, Final eEyeLash=44444442, eEyeLowerLash=00000002, Level=50,color=30394a,upper=0, lower=0\n");
    EXPECT_EQ(m[19], "----19, Final eLipTattoos=00000002,Level=50,model=0\n");
    EXPECT_EQ(m[24], "----24, Final eSlenderFace=44444442,Level=30\n");
}

TEST_F(ParamMerge, PointersPrintTheirLowWord) {
    current.eyeBrow.model = &slots[1];
    LogCapture log;
    _ParamUpdate(&current, &update, 0, 0, slots);
    char want[160];
    // The pointer is cut to its low 32 bits before printing, so on a 64-bit platform the logged
    // value is not the full address.
    std::snprintf(want, sizeof want, "----10, Final eEyeBrow=44444442,darken=20,thick=60,color=4a3419,model=%x\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(&slots[1])));
    EXPECT_TRUE(HasLine(log, want));
}

}  // namespace
