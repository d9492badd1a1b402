// Seeds of the whole-engine fuzzer: the synthetic face in every format and
// layout with every feature on, then hostile inputs one at a time.
#include <climits>
#include <functional>

#include "tests/fuzz/process_fuzz.h"

namespace ternavo_test {

// Each entry pairs a name with the encoded bytes of one plan. The list comes to 69 seeds, 24 of
// them from the format and layout loops, and the replay test demands more than 50.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ProcessSeeds() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    // Every seed starts from a fresh default plan, so it differs from the others only in the
    // fields its change sets. The change runs before add returns, which is why the lambdas may
    // capture loop variables by reference.
    auto add = [&](const std::string &name, const std::function<void(FuzzPlan &)> &change) {
        FuzzPlan p;
        p.faceCount = 2;  // one face
        change(p);
        seeds.emplace_back(name, EncodeFuzzPlan(p));
    };
    // Both tables are indexed by the layout value itself, so entry 2 has to stay in place although
    // the loop goes through 0, 1 and 3 only.
    const char *layouts[4] = {"95", "16", "none", "4"};
    const int32_t counts[4] = {95, 16, 0, 4};
    for (uint8_t f = 0; f < 8; ++f)
        for (uint32_t layout : {0u, 1u, 3u}) {
            add("face-fmt" + std::to_string(f) + "-kp" + layouts[layout], [&](FuzzPlan &p) {
                p.format = f;
                p.flags = layout;
                p.faces[0].pointCount = counts[layout];
                p.update = 1;
                p.firstFace = 0;
                p.updateCount = 1;
            });
        }
    // faceCount is an index into -1, 0..8, 12, not a count: 3 means two faces here, and further
    // down 10 means twelve and 0 means -1.
    add("all-faces", [](FuzzPlan &p) { p.flags = 4, p.faceCount = 3; });
    add("graph-cut", [](FuzzPlan &p) { p.flags = 8; });
    add("other-format", [](FuzzPlan &p) { p.format = 9; });
    for (uint8_t plane = 0; plane < 3; ++plane) {
        add("null-plane" + std::to_string(plane), [&](FuzzPlan &p) { p.format = 2, p.hostile = 1, p.hostilePlane = plane; });
        add("short-pitch" + std::to_string(plane), [&](FuzzPlan &p) { p.format = 5, p.hostile = 2, p.hostilePlane = plane; });
    }
    for (uint8_t size = 0; size < 4; ++size)
        for (uint8_t f : {0, 2, 5}) add("size" + std::to_string(size) + "-fmt" + std::to_string(f), [&](FuzzPlan &p) {
                p.size = size, p.format = f, p.padding = 3;
            });
    // rectMode stays 0, so these four numbers are offsets from the face's own rectangle, not
    // coordinates.
    add("face-partly-outside", [](FuzzPlan &p) { p.faces[0].rect = {-60, -40, 0, 0}; });
    add("face-wholly-outside", [](FuzzPlan &p) { p.faces[0].rectMode = 2; });
    add("rect-extremes", [](FuzzPlan &p) { p.faces[0].rectMode = 1, p.faces[0].rect = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}; });
    add("points-extreme", [](FuzzPlan &p) { p.faces[0].pointMode = 2; });
    add("points-random", [](FuzzPlan &p) { p.faces[0].pointMode = 1, p.faces[0].jitter = 12345; });
    add("points-200", [](FuzzPlan &p) { p.faces[0].pointCount = 200; });
    add("roll-any", [](FuzzPlan &p) { p.faces[0].rollMode = 1, p.faces[0].roll = INT32_MIN; });
    add("rolled-90", [](FuzzPlan &p) { p.faces[0].rollMode = 2, p.faces[0].roll = 1; });
    add("face-count-12", [](FuzzPlan &p) { p.faceCount = 10; });
    add("face-count-negative", [](FuzzPlan &p) { p.faceCount = 0; });
    // Mode 2 takes the parameter words from the plan, so one value fills all 80 of them before
    // word 0 is replaced.
    for (int32_t v : {INT32_MIN, INT32_MAX, -1, 101})
        add("param-words-" + std::to_string(v), [&](FuzzPlan &p) {
            p.paramMode = 2;
            p.words.assign(kFuzzParamWords, v);
            p.words[0] = 0x11111111;  // keep some states on
        });
    add("foreign-templates", [](FuzzPlan &p) { p.models.fill(2); });
    add("slot-templates", [](FuzzPlan &p) { p.models.fill(1); });
    // 2147483647 + 2 does not fit an int32, so a range check that adds the two in 32 bits would
    // overflow.
    add("update-overflow", [](FuzzPlan &p) { p.update = 1, p.firstFace = INT32_MAX, p.updateCount = 2; });
    add("update-negative", [](FuzzPlan &p) { p.update = 1, p.firstFace = -1, p.updateCount = INT32_MIN; });
    add("update-iris", [](FuzzPlan &p) {
        p.update = 1, p.firstFace = 0, p.updateCount = 1, p.irisMode = 1, p.iris = {30, 40, 60, 40, 5, 5};
    });
    // Progress calls count from 1 because 0 means never stop, so the next seed's 1 is the earliest
    // stop possible.
    add("stop-early", [](FuzzPlan &p) { p.stopAt = 7; });
    add("stop-first", [](FuzzPlan &p) { p.stopAt = 1; });
    add("mask-scale2", [](FuzzPlan &p) { p.maskMode = 1; });
    add("mask-bad-scale", [](FuzzPlan &p) { p.maskMode = 2; });
    // The default flagMode builds the word from the defined bits; only mode 0 lets a word with
    // every bit set through.
    add("flags-any", [](FuzzPlan &p) { p.flagMode = 0, p.flags = 0xFFFFFFFFu; });
    return seeds;
}

}  // namespace ternavo_test
