/*
 * Builds the named seed inputs for the template-stream fuzzer as complete byte streams. A grid of
 * types and formats gives 144 seeds and a grid of colour counts 18 more; six special streams bring
 * the total to 168. Names must stay distinct, because the seed writer uses them as file names.
 */
#include "tests/fuzz/model_seeds.h"

#include "tests/support/model_stream.h"

namespace ternavo_test {

std::vector<std::pair<std::string, std::vector<uint8_t>>> ModelSeeds() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    auto add = [&](const std::string &name, const ModelStream &s) { seeds.emplace_back(name, s.bytes()); };
    for (uint32_t type = 0; type < 18; ++type) {
        for (uint32_t format : {0u, 17u, 18u, 19u, 20u, 51u, 0x23u, 0x10100011u}) {
            ModelRecord r = ModelRecord::Picture(type, format, 7, 3, type % 3);
            // These two formats get an even width of 4 in place of 7. In the seed names the format
            // is printed in decimal, so 0x23 appears as format35.
            if (format == 0x23u || format == 0x10100011u) r.width = 4;
            r.anchors = {{1, 2}, {3, 4}};
            ModelStream s;
            s.Add(r);
            add("type" + std::to_string(type) + "-format" + std::to_string(format), s);
        }
    }
    // Five colours is one more than the four layers the harness accepts in an engine.
    for (uint32_t colours = 0; colours <= 5; ++colours)
        for (uint32_t type : {0u, 7u, 3u}) {
            ModelRecord r = ModelRecord::Picture(type, 17, 4, 4);
            // Each colour is a different grey, from 0x101010 up to 0x505050 for the fifth.
            for (uint32_t c = 0; c < colours; ++c) r.colours.push_back(0x101010u * (c + 1));
            ModelStream s;
            s.Add(r);
            add("colours" + std::to_string(colours) + "-type" + std::to_string(type), s);
        }
    const ModelStream rich = RichModelStream();
    add("rich", rich);
    for (size_t tail = 1; tail < 4; ++tail) {
        // Copying rich each time keeps the tails from adding up: the seeds end in exactly one, two
        // and three extra bytes.
        ModelStream s = rich;
        s.Bytes(std::vector<uint8_t>(tail, 0xAB));
        add("tail" + std::to_string(tail), s);
    }
    // The same records one byte off: the fuzzer's buffer starts anywhere.
    ModelStream odd;
    odd.Bytes({0}).Add(EyeAreaRecord());
    // The leading zero byte is cut off again, so the seed starts directly with the record; add is
    // bypassed because it would store the whole stream.
    seeds.emplace_back("misaligned", std::vector<uint8_t>(odd.bytes().begin() + 1, odd.bytes().end()));
    ModelStream eye;
    eye.Add(EyeAreaRecord());
    add("eye-area", eye);
    return seeds;
}

}  // namespace ternavo_test
