/*
 * Builds the style fuzzer's named byte streams by crossing item ids with model payloads, then
 * adding cases for colour counts, style names, item pairs and short tails. The model variants are
 * made afresh for each id that has a slot, and each is attached to a copy of that id's base item.
 * The streams are serialised by the shared test builder, so a change to its layout changes these
 * seeds too. The names serve as trace labels when a replay fails.
 */
#include "tests/fuzz/style_seeds.h"

#include "tests/support/style_stream.h"

namespace ternavo_test {

namespace {

// Gives 19 named payloads, both well-formed and odd, so an id with a slot yields 20 seeds: the
// bare item and one for each variant.
std::vector<std::pair<std::string, StyleModel>> ModelVariants() {
    std::vector<std::pair<std::string, StyleModel>> v;
    v.emplace_back("none", StyleModel{});
    for (uint32_t format : {17u, 18u, 19u, 20u}) v.emplace_back("raw" + std::to_string(format), StyleModel::Raw(format, 5, 4, 3));
    v.emplace_back("raw51", StyleModel::Raw(51, 3, 4, 3));
    // Built as format 17 first, so the payload is that of a real picture while the format field
    // alone says 0.
    StyleModel raw0 = StyleModel::Raw(17, 4, 4);
    raw0.format = 0;
    v.emplace_back("raw0", raw0);
    v.emplace_back("encoded", StyleModel::Encoded({MakePicture(6, 5, 8, 1)}));
    v.emplace_back("scrambled", StyleModel::Encoded({ScramblePicture(MakePicture(9, 7, 8, 2))}));
    // All three pictures share the size 10 by 3, and only the last is scrambled; encodedMismatch
    // below covers pictures of unequal size.
    v.emplace_back("encoded3", StyleModel::Encoded({MakePicture(10, 3, 8, 3), MakePicture(10, 3, 8, 4),
                                                    ScramblePicture(MakePicture(10, 3, 8, 5))}));
    v.emplace_back("encoded24", StyleModel::Encoded({MakePicture(5, 4, 24, 6)}));
    v.emplace_back("encoded16", StyleModel::Encoded({MakePicture(4, 4, 16, 7)}));
    v.emplace_back("encodedFail", StyleModel::Encoded({EncodePicture(4, 4, 8, -3, {}), MakePicture(4, 4, 8, 8)}));
    v.emplace_back("encodedNull", StyleModel::Encoded({EncodePicture(4, 4, 8, kPictureNullPixels, {})}));
    v.emplace_back("encodedMismatch", StyleModel::Encoded({MakePicture(4, 4, 8, 9), MakePicture(5, 4, 8, 9)}));
    v.emplace_back("blob", StyleModel::Blob({1, 2, 3, 4, 5, 6}));
    v.emplace_back("blobEmpty", StyleModel::Blob({}));
    StyleModel unknown;
    unknown.kind = StyleModel::kUnknown;
    v.emplace_back("unknown", unknown);
    StyleModel anchored = StyleModel::Raw(17, 4, 4);
    anchored.anchors = {{1, 2}, {3, 4}, {-5, 6}};
    v.emplace_back("anchors", anchored);
    return v;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> StyleSeeds() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    auto add = [&](const std::string &name, const StyleStream &s) { seeds.emplace_back(name, s.bytes()); };
    for (uint32_t id = 1; id <= 28; ++id) {
        // The id also varies the other two arguments: id 7 gives 1 and 21.
        StyleItem item(id, id % 3, static_cast<int32_t>(id * 3));
        item.name = "item" + std::to_string(id);
        if (ItemHasColourList(id)) item.colours = {0x123456};
        add("item" + std::to_string(id), StyleStream().Add(item));
        if (!ItemHasSlot(id)) continue;
        for (const auto &[kind, model] : ModelVariants()) {
            StyleItem withModel = item;
            withModel.model = model;
            add("item" + std::to_string(id) + "-" + kind, StyleStream().Add(withModel));
        }
    }
    for (uint32_t id : {7u, 19u, 20u}) {
        for (uint32_t n = 0; n <= 5; ++n) {
            StyleItem item(id);
            // Each colour is distinct, so a lost or swapped entry can be told apart: n = 3 gives
            // 0x101010, 0x202020 and 0x303030.
            for (uint32_t i = 0; i < n; ++i) item.colours.push_back(0x101010u * (i + 1));
            add("colours" + std::to_string(id) + "-" + std::to_string(n), StyleStream().Add(item));
        }
    }
    // Lengths 63 and 64 lie one character apart around a power of two; the harness aborts if the
    // stored name has no terminator within its array.
    for (size_t n : {0u, 5u, 63u, 64u, 200u})
        add("stylename" + std::to_string(n), StyleStream().StyleName(std::string(n, 'S')).Add(StyleItem(3)));
    StyleStream swallow;
    swallow.Add(StyleItem(3, 1, 70)).Add(StyleItem(4, 1, 40));
    add("swallow", swallow);
    // One to three zero bytes follow a complete item, too few to make up another 32-bit word.
    for (size_t tail = 1; tail <= 3; ++tail) {
        StyleStream s;
        s.Add(StyleItem(9, 1, 20)).Bytes(std::vector<uint8_t>(tail, 0));
        add("tail" + std::to_string(tail), s);
    }
    add("rich", RichStyleStream());
    return seeds;
}

}  // namespace ternavo_test
