// The style-template loader through the API: items, models, decoder results
// and slot replacement.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "engine/style.h"
#include "makeup/toolkit/model_validate.h"
#include "tests/engine/style_fixture.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/log_capture.h"

namespace ternavo_test {
namespace {

// One word list stands for a whole stream. In an item as used below, word 1 is the id, word 2 the
// state, word 3 the level and word 6 the number of colour words that follow.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    StyleStream s;
    for (uint32_t w : words) s.Word(w);
    return s.bytes();
}

// GetParam() becomes onPool, so each test runs once on the heap and once on a pool. Engine and
// record are new for each test, so the model slots start out empty.
class StyleLoad : public ::testing::TestWithParam<bool> {
protected:
    StyleEngine engine{GetParam()};
    LmvParam out{};
};

INSTANTIATE_TEST_SUITE_P(HeapAndPool, StyleLoad, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Pool" : "Heap"; });

TEST_P(StyleLoad, OneItemGivesExactlyItsWords) {
    LogCapture log;
    ASSERT_EQ(engine.Load(Words({3, 1, 70, 0, 0, 0}), &out), 0);
    LmvParam want{};
    // State 1 is spread over all eight nibbles of the state word, so the setting is not limited to
    // face 0.
    want.eyeBright = {0x11111111, 70};
    EXPECT_EQ(ParamMembers(out), ParamMembers(want));
    EXPECT_EQ(log.messages().at(0), "\n=============LMV_LoadParamFromConfig============\n");
}

TEST_P(StyleLoad, EmptyNullAndShortArguments) {
    // The fill pattern lets memcmp show that none of the next three calls wrote to the record.
    std::memset(&out, 0x33, sizeof out);
    const LmvParam prefilled = out;
    const uint8_t byte = 3;
    EXPECT_EQ(LMV_LoadParamFromConfig(engine.get(), &out, &byte, 0), 0);
    EXPECT_EQ(LMV_LoadParamFromConfig(engine.get(), &out, &byte, -5), 0);
    // A length of 0 or below means nothing to load and gives 0; null data with a length of 8 is an
    // error, and so is a null engine or record.
    EXPECT_EQ(LMV_LoadParamFromConfig(engine.get(), &out, nullptr, 8), -4);
    EXPECT_EQ(std::memcmp(&out, &prefilled, sizeof out), 0);
    EXPECT_EQ(LMV_LoadParamFromConfig(nullptr, &out, &byte, 1), -4);
    EXPECT_EQ(LMV_LoadParamFromConfig(engine.get(), nullptr, &byte, 1), -4);
    // A tail of 1 to 3 bytes ends the stream.
    for (size_t tail = 1; tail <= 3; ++tail) {
        std::vector<uint8_t> bytes = Words({3, 1, 70, 0, 0, 0});
        bytes.resize(bytes.size() + tail, 0xEE);
        ASSERT_EQ(engine.Load(bytes, &out), 0);
        EXPECT_EQ(out.eyeBright.level, 70);
    }
    // Unknown ids are passed over a word at a time.
    ASSERT_EQ(engine.Load(Words({0, 30, 0xFFFFFFFF, 9, 2, 40, 0, 0, 0}), &out), 0);
    EXPECT_EQ(out.skinSoften.state, 0x22222222u);
    EXPECT_EQ(out.skinSoften.level, 40);
}

TEST_P(StyleLoad, LevelAndColourRules) {
    struct Case { std::vector<uint32_t> words; std::function<void(LmvParam &)> want; };
    // Items 11 and 22 take effect in state 1 and then set a single number; states 2 and 3 leave
    // the record alone. Item 16 sets lowerState and drops its level of 99. Item 7 takes its colour
    // from a list of one but leaves it 0 for a list of two. State 5 in item 21 sets no state yet
    // keeps the level 20. Item 19 keeps the first four of nine colours and sets the count to 4,
    // not 9.
    const Case cases[] = {
        {{11, 2, 77, 0, 0, 0}, [](LmvParam &) {}},
        {{11, 1, 77, 0, 0, 0}, [](LmvParam &p) { p.eyeBrow.thickness = 77; }},
        {{22, 1, 12, 0, 0, 0}, [](LmvParam &p) { p.lipstick.glossLevel = 12; }},
        {{22, 3, 12, 0, 0, 0}, [](LmvParam &) {}},
        {{16, 1, 99, 0, 0, 0}, [](LmvParam &p) { p.eyeLiner.lowerState = 0x11111111; }},
        {{7, 1, 20, 0, 0, 2, 0xAA, 0xBB}, [](LmvParam &p) { p.foundation = {0x11111111, 0, 20}; }},
        {{7, 2, 20, 0, 0, 1, 0xAA}, [](LmvParam &p) { p.foundation = {0x22222222, 0xAA, 20}; }},
        {{21, 5, 20, 0, 0, 0}, [](LmvParam &p) { p.lipstick.level = 20; }},
        {{19, 1, 64, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         [](LmvParam &p) {
             p.eyeShadow.state = 0x11111111;
             p.eyeShadow.levels = {{64, 0, 0, 0}, 1};
             p.eyeShadow.colours = {{1, 2, 3, 4}, 4};
         }},
        {{20, 2, 65, 0, 0, 0},
         [](LmvParam &p) {
             p.blush.state = 0x22222222;
             p.blush.levels = {{65, 0, 0, 0}, 1};
         }},
        // Item 8 only fills its slot: its group never reaches the record.
        {{8, 1, 33, 0, 0, 0}, [](LmvParam &) {}},
    };
    for (const Case &c : cases) {
        StyleStream s;
        for (uint32_t w : c.words) s.Word(w);
        // out is not cleared between cases, so a match with a fresh record also shows that a load
        // starts from zero instead of adding to the last result.
        ASSERT_EQ(engine.Load(s, &out), 0) << c.words[0];
        LmvParam want{};
        c.want(want);
        EXPECT_EQ(ParamMembers(out), ParamMembers(want)) << "item " << c.words[0];
    }
}

TEST_P(StyleLoad, StyleNameKeeps63CharactersAndTheStreamGoesOn) {
    EXPECT_STREQ(LMV_GetConfigVersion(engine.get())->version, "");
    std::string name(200, 'x');
    // Cycling letters make a cut at the wrong place visible: character 62, the last one kept, is
    // 'k'.
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>('a' + i % 26);
    StyleStream s;
    s.StyleName(name);
    s.Bytes(Words({3, 1, 70, 0, 0, 0}));
    LogCapture log;
    ASSERT_EQ(engine.Load(s, &out), 0);
    EXPECT_EQ(std::string(LMV_GetConfigVersion(engine.get())->version), name.substr(0, 63));
    EXPECT_TRUE(log.Contains("Style(Template) - " + name.substr(0, 63) + "\n"));
    // Item 3 loads only if reading resumes behind all 200 characters and not behind the 63 kept.
    EXPECT_EQ(out.eyeBright.level, 70);
    // A name running past the stream fails.
    std::vector<uint8_t> bytes = Words({29, 10});
    bytes.push_back('a');
    EXPECT_EQ(engine.Load(bytes, &out), LMV_ERR_CONFIG_PARSE);
}

// Item 3 has no name here, and the 4 behind it is not taken as a new item. The load still gives 0,
// and level 40 does not reach teethWhite.
TEST_P(StyleLoad, ItemFourAfterANamelessItemIsSwallowed) {
    ASSERT_EQ(engine.Load(Words({3, 1, 70, 0, 0, 0, 4, 1, 40, 0, 0, 0}), &out), 0);
    EXPECT_EQ(out.eyeBright.level, 70);
    EXPECT_EQ(out.teethWhite.state, 0u);
    EXPECT_EQ(out.teethWhite.level, 0);
}

TEST_P(StyleLoad, EncodedModelsWithoutADecoderFail) {
    // The engine has a decoder here, yet items 8 and 23 fail with the no-decoder message: the one
    // given to LMV_Create does not serve these two.
    for (uint32_t id : {8u, 23u}) {
        StyleItem item(id);
        item.model = StyleModel::Encoded({MakePicture(4, 4, 8)});
        StyleStream s;
        s.Add(StyleItem(3, 1, 70)).Add(item);
        LogCapture log;
        EXPECT_EQ(engine.Load(s, &out), LMV_ERR_CONFIG_PARSE);
        EXPECT_TRUE(log.Contains("Error!!! No decode function set!\n"));
        // Item 3 comes first and is well formed, so a zero record shows that a failure also wipes
        // what earlier items had to give.
        EXPECT_TRUE(IsZero(out));
    }
    StyleEngine bare(GetParam(), false);
    StyleItem brow(10);
    brow.model = StyleModel::Encoded({MakePicture(4, 4, 8)});
    StyleStream s;
    s.Add(brow);
    EXPECT_EQ(bare.Load(s, &out), LMV_ERR_CONFIG_PARSE);
}

TEST_P(StyleLoad, RawModelsArriveByteExact) {
    for (uint32_t format : {17u, 18u, 19u, 20u, 51u}) {
        StyleItem brow(10, 1, 35);
        brow.model = StyleModel::Raw(format, 5, 4, format == 51 ? 1 : 3, static_cast<uint8_t>(format));
        brow.model.anchors = {{1, 2}, {-3, 4}, {5, 6}};
        brow.colours = {0x00ABCDEF};
        brow.name = "brow-" + std::to_string(format);
        StyleStream s;
        s.Add(brow);
        ASSERT_EQ(engine.Load(s, &out), 0);
        const LmvModel &m = engine.slot(1);
        // The record points at the engine's slot and holds no copy, so what it sees changes with
        // the next model loaded for item 10.
        EXPECT_EQ(out.eyeBrow.model, &m);
        EXPECT_EQ(out.eyeBrow.colour, 0x00ABCDEFu);
        EXPECT_EQ(out.eyeBrow.darken, 35);
        EXPECT_EQ(m.model.format, format);
        EXPECT_EQ(m.model.width, 5);
        EXPECT_EQ(m.model.height, 4);
        for (size_t i = 0; i < brow.model.planes.size(); ++i) {
            EXPECT_EQ(m.model.pitch[i], brow.model.planes[i].pitch);
            EXPECT_EQ(PlaneBytes(m, static_cast<int>(i)), brow.model.planes[i].bytes);
        }
        // Slot 1 is loaded again for each format, so this also catches plane pointers left over
        // from a format with more planes.
        for (size_t i = brow.model.planes.size(); i < 4; ++i) EXPECT_EQ(m.model.plane[i], nullptr);
        ASSERT_EQ(m.model.anchorCount, 3);
        EXPECT_EQ(m.model.anchors[1].x, -3);
        EXPECT_EQ(m.model.anchors[2].y, 6);
        EXPECT_STREQ(LMV_GetModelName(engine.get(), out.eyeBrow.model), brow.name->c_str());
        EXPECT_EQ(PmrModel_Validate(&m.model, 0), 0);
    }
    // A long item name keeps 31 characters.
    StyleItem lens(13);
    lens.model = StyleModel::Raw(17, 2, 2, 2);
    lens.name = std::string(40, 'n');
    StyleStream s;
    s.Add(lens);
    ASSERT_EQ(engine.Load(s, &out), 0);
    EXPECT_EQ(std::string(engine.slot(3).name), std::string(31, 'n'));
}

TEST_P(StyleLoad, RawGeometryIsChecked) {
    // Each model breaks one thing. The pitch of 7 is below the width of 8, and the bytes are cut
    // to 7 x 2 = 14 so that the size still agrees. The others have an odd 9 bytes in a plane,
    // width 0, format 0x22, and an anchor at 40000, above the signed 16-bit maximum of 32767.
    StyleModel shortPitch = StyleModel::Raw(17, 8, 2);
    shortPitch.planes[0].pitch = 7;
    shortPitch.planes[0].bytes.resize(14);
    StyleModel oddBytes = StyleModel::Raw(17, 3, 3);  // pitch 3 x height 3 = 9
    StyleModel noWidth = StyleModel::Raw(17, 4, 2);
    noWidth.width = 0;
    StyleModel badFormat = StyleModel::Raw(17, 4, 2);
    badFormat.format = 0x22;
    StyleModel farAnchor = StyleModel::Raw(17, 4, 2);
    farAnchor.anchors = {{40000, 0}};
    for (const StyleModel &m : {shortPitch, oddBytes, noWidth, badFormat, farAnchor}) {
        StyleItem item(10);
        item.model = m;
        StyleStream s;
        s.Add(item);
        const uint64_t before = engine.used();
        EXPECT_EQ(engine.Load(s, &out), LMV_ERR_CONFIG_PARSE);
        // No earlier load filled slot 1, so format 0 means nothing of the refused model was
        // stored, and equal use means nothing was left allocated.
        EXPECT_EQ(engine.slot(1).model.format, 0u);
        EXPECT_EQ(engine.used(), before);
    }
    // Format 0 carries nothing and loads nothing.
    StyleItem none(10);
    none.model = StyleModel::Raw(17, 4, 2);
    none.model.format = 0;
    StyleStream s;
    s.Add(none);
    EXPECT_EQ(engine.Load(s, &out), 0);
    EXPECT_EQ(out.eyeBrow.model, nullptr);
}

TEST_P(StyleLoad, EncodedPictures) {
    struct Case {
        std::vector<std::vector<uint8_t>> pictures;
        uint32_t format;
        int32_t pitch;
    };
    // Picture count and bit depth choose the format: three of 8 bits give 19, one of 24 bits gives
    // 51, one of 8 bits gives 17. Pitch is the row size rounded up to a multiple of 4: 10 bytes
    // become 12, 5 x 3 = 15 become 16, and 4 stays 4.
    const Case cases[] = {
        {{MakePicture(10, 3, 8, 1), MakePicture(10, 3, 8, 2), MakePicture(10, 3, 8, 3)}, 19, 12},
        {{MakePicture(5, 2, 24, 4)}, 51, 16},
        {{MakePicture(4, 4, 8, 5)}, 17, 4},
    };
    for (const Case &c : cases) {
        StyleItem eye(12, 1, 45);
        eye.model = StyleModel::Encoded(c.pictures);
        eye.name = "eye";
        StyleStream s;
        s.Add(eye);
        ASSERT_EQ(engine.Load(s, &out), 0);
        const LmvModel &m = engine.slot(2);
        EXPECT_EQ(out.eyeColor.model, &m);
        EXPECT_EQ(m.model.format, c.format);
        for (size_t i = 0; i < c.pictures.size(); ++i) {
            EXPECT_EQ(m.model.pitch[i], c.pitch);
            EXPECT_EQ(PlaneBytes(m, static_cast<int>(i)), DecodedPlane(c.pictures[i]));
        }
        EXPECT_STREQ(m.name, "eye");
    }
}

TEST_P(StyleLoad, ScrambledPicturesMatchPlainOnes) {
    const std::vector<uint8_t> plain = MakePicture(13, 15, 8, 9);  // 211 bytes: odd, over 203
    ASSERT_EQ(plain.size() % 2, 1u);
    ASSERT_GT(plain.size(), 203u);
    StyleItem a(14), b(13);
    a.model = StyleModel::Encoded({plain});
    b.model = StyleModel::Encoded({ScramblePicture(plain)});
    StyleStream s;
    // Items 14 and 13 fill slots 4 and 3, so one load leaves both results to compare.
    s.Add(a).Add(b);
    ASSERT_EQ(engine.Load(s, &out), 0);
    EXPECT_EQ(engine.slot(3).model.format, 17u);
    EXPECT_EQ(PlaneBytes(engine.slot(3), 0), PlaneBytes(engine.slot(4), 0));
    EXPECT_EQ(PlaneBytes(engine.slot(3), 0), DecodedPlane(plain));

    // Pictures too short for the marker, or the marker alone, do not overread.
    for (std::vector<uint8_t> tiny : {std::vector<uint8_t>{'T', 'e'}, std::vector<uint8_t>{'T', 'e', 'r'},
                                      std::vector<uint8_t>{}}) {
        StyleItem item(14);
        item.model = StyleModel::Encoded({tiny});
        StyleStream t;
        t.Add(item);
        LogCapture log;
        // A picture that cannot be decoded is logged but does not fail the load.
        EXPECT_EQ(engine.Load(t, &out), 0);
        EXPECT_TRUE(log.Contains("Error: _CreateImgFromFile="));
    }
}

TEST_P(StyleLoad, DecoderOutcomes) {
    // The slot holds a model first, so "unchanged" is visible.
    StyleItem first(12);
    first.model = StyleModel::Raw(17, 3, 3, 1);
    first.name = "old";
    StyleStream base;
    base.Add(first);
    struct Case {
        const char *what;
        std::vector<std::vector<uint8_t>> pictures;
        const char *line;
        uint32_t format;  // 0: the slot keeps the old model
    };
    // Picture 0 decides whether the slot is replaced. If it fails, the old model stays even when
    // picture 1 is good; if only picture 1 is refused, for its size or bit depth, picture 0 is
    // kept alone as format 17. A depth of 16 changes nothing and logs no error.
    const Case cases[] = {
        {"non-zero result", {EncodePicture(4, 4, 8, -7, PictureRows(4, 4, 8, 1))},
         "Error: _CreateImgFromFile=-7!!!\n", 0},
        {"null pixels", {EncodePicture(4, 4, 8, kPictureNullPixels, {})}, "Error: _CreateImgFromFile=-2!!!\n", 0},
        {"16 bits", {MakePicture(4, 4, 16)}, nullptr, 0},
        {"second of another size", {MakePicture(4, 4, 8), MakePicture(5, 4, 8)},
         "Error: _CreateImgFromFile=-102!!!\n", 17},
        {"24 bits second", {MakePicture(4, 4, 8), MakePicture(4, 4, 24)}, "Error: _CreateImgFromFile=-102!!!\n", 17},
        {"picture 0 fails, 1 good", {EncodePicture(4, 4, 8, -9, {}), MakePicture(4, 4, 8)},
         "Error: _CreateImgFromFile=-102!!!\n", 0},
    };
    for (const Case &c : cases) {
        // Puts the old model back after a case that replaced it; the log capture starts later and
        // sees only the load under test.
        ASSERT_EQ(engine.Load(base, &out), 0);
        StyleItem item(12);
        item.model = StyleModel::Encoded(c.pictures);
        item.name = "new";
        StyleStream s;
        s.Add(item);
        LogCapture log;
        ASSERT_EQ(engine.Load(s, &out), 0) << c.what;
        const LmvModel &m = engine.slot(2);
        if (c.line != nullptr) {
            EXPECT_TRUE(log.Contains(c.line)) << c.what << "\n" << log.text();
        } else {
            EXPECT_FALSE(log.Contains("Error")) << c.what;
        }
        if (c.format == 0) {
            EXPECT_STREQ(m.name, "old") << c.what;
            EXPECT_EQ(m.model.width, 3) << c.what;
        } else {
            EXPECT_STREQ(m.name, "new") << c.what;
            EXPECT_EQ(m.model.format, c.format) << c.what;
            EXPECT_EQ(m.model.plane[1], nullptr) << c.what;
        }
        EXPECT_EQ(PmrModel_Validate(&m.model, 0), 0);
    }
}

TEST_P(StyleLoad, BlobsAndSlotReplacement) {
    StyleItem lens(13, 1, 60);
    lens.model = StyleModel::Blob({9, 8, 7, 6, 5});
    lens.name = "blob";
    StyleStream s;
    s.Add(lens);
    ASSERT_EQ(engine.Load(s, &out), 0);
    EXPECT_EQ(out.contactLen.model, nullptr);  // a blob alone is no image
    ASSERT_EQ(engine.slot(3).blobLength, 5);
    EXPECT_EQ(std::memcmp(engine.slot(3).blob, lens.model.blob.data(), 5), 0);
    EXPECT_STREQ(engine.slot(3).name, "blob");

    // An empty blob is no blob: the slot keeps what it held.
    StyleItem empty(13);
    empty.model = StyleModel::Blob({});
    empty.name = "empty";
    StyleStream e;
    e.Add(empty);
    ASSERT_EQ(engine.Load(e, &out), 0);
    EXPECT_EQ(engine.slot(3).blobLength, 5);
    EXPECT_STREQ(engine.slot(3).name, "blob");

    // A second load of a model frees the first; an item without a model
    // leaves slot and name alone but still points at the slot.
    StyleItem brow(10);
    brow.model = StyleModel::Raw(18, 6, 6);
    brow.name = "first";
    StyleStream a;
    a.Add(brow);
    ASSERT_EQ(engine.Load(a, &out), 0);
    const uint64_t once = engine.used();
    ASSERT_EQ(engine.Load(a, &out), 0);
    EXPECT_EQ(engine.used(), once);
    StyleItem bare(10);
    bare.model.anchors = {{1, 1}};  // anchors alone are not kept
    bare.name = "renamed";
    StyleStream b;
    b.Add(bare);
    ASSERT_EQ(engine.Load(b, &out), 0);
    EXPECT_EQ(engine.used(), once);
    // The name belongs to the model in the slot, so "renamed" is not stored while no model comes
    // with it.
    EXPECT_STREQ(engine.slot(1).name, "first");
    EXPECT_EQ(engine.slot(1).model.anchorCount, 0);
    EXPECT_EQ(out.eyeBrow.model, &engine.slot(1));

    // A repeated item whose blob replaces the image takes the address back.
    StyleItem blobBrow(10);
    blobBrow.model = StyleModel::Blob({1, 2, 3});
    StyleStream c;
    // Both items sit in one stream: the first sets out.eyeBrow.model, and the second leaves slot 1
    // with a blob and no image, so the pointer has to return to null.
    c.Add(brow).Add(blobBrow);
    ASSERT_EQ(engine.Load(c, &out), 0);
    EXPECT_EQ(out.eyeBrow.model, nullptr);
    EXPECT_EQ(engine.slot(1).blobLength, 3);
}

TEST_P(StyleLoad, AFailedItemLoadsNothing) {
    StyleItem brow(10);
    brow.model = StyleModel::Raw(17, 6, 6);
    brow.colours = {1, 2};
    brow.name = "x";
    StyleStream s;
    s.Add(brow);
    std::vector<uint8_t> bytes = s.bytes();
    bytes.resize(bytes.size() - 6);  // the name's length word runs past the end
    const uint64_t before = engine.used();
    EXPECT_EQ(engine.Load(bytes, &out), LMV_ERR_CONFIG_PARSE);
    // The cut hits the end of the item, behind its model and colours, so slot, record and memory
    // all have to look as if the item had not been there.
    EXPECT_TRUE(IsZero(out));
    EXPECT_EQ(engine.slot(1).model.format, 0u);
    EXPECT_EQ(engine.used(), before);
}

TEST_P(StyleLoad, AllocationFailureDropsTheModelNotTheLoad) {
    StyleItem brow(10);
    brow.model = StyleModel::Raw(18, 6, 6);
    brow.model.anchors = {{1, 1}};
    brow.colours = {0x77};
    brow.name = "dropped";
    StyleStream s;
    s.Add(brow).Add(StyleItem(3, 1, 70));
    const uint64_t before = engine.used();
    // The optional lets each run start a capture of its own, so a message from an earlier run
    // cannot satisfy the check.
    std::optional<LogCapture> log;
    SweepAllocationFailures(  // anchors, plane 0, plane 1
        {.last = 3, .results = {0}, .setup = [&] { log.emplace(); }}, [&] { return engine.Load(s, &out); },
        [&](const SweepRun &) {
            EXPECT_TRUE(log->Contains("Error: _ParseConfigItem=-201!!!\n"));
            EXPECT_EQ(engine.slot(1).model.format, 0u);
            EXPECT_EQ(out.eyeBrow.model, nullptr);
            // Only the image is lost: colour 0x77 from the same item and the level of the item
            // behind it still arrive.
            EXPECT_EQ(out.eyeBrow.colour, 0x77u);
            EXPECT_EQ(out.eyeBright.level, 70);
            // If plane 1 fails, the anchors and plane 0 are already allocated and have to be given
            // back.
            EXPECT_EQ(engine.used(), before);
            log.reset();
        });
}

}  // namespace
}  // namespace ternavo_test
