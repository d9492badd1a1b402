// The harness's driver: one test per registered entry (every fast level,
// fill, width 0 to 255 and odd height against the plain level), and the
// --bench mode that times every level of every entry.
#include "tests/kernels/kernel_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace kernel_check {

// Gathers the registered adapters, then either runs them as GoogleTest tests or times them. A test
// runs an adapter with features 0 and again with a fast level's features on the same Shape, and
// compares the returned bytes. Levels puts plain first and avx2 last; the skipping of repeated
// functions and the speed ratio rely on that order. Tests keep references into the registry, so it
// must not grow once main starts registering them.
std::vector<Level> Levels() {
    std::vector<Level> levels = {{"plain", 0}};
    const uint32_t has = Cpu_Detected();
    if (has & kCpuSse2) levels.push_back({"sse2", kCpuSse2});
    if ((has & (kCpuSse2 | kCpuAvx2)) == (kCpuSse2 | kCpuAvx2)) levels.push_back({"avx2", kCpuSse2 | kCpuAvx2});
    return levels;
}

std::vector<Level> FastLevels() {
    std::vector<Level> levels = Levels();
    levels.erase(levels.begin());
    return levels;
}

const char *FillName(Fill fill) {
    switch (fill) {
    case Fill::kRandom: return "random";
    case Fill::kZero: return "all-0";
    case Fill::kFull: return "all-255";
    case Fill::kNear255: return "near-255";
    }
    return "?";
}

// One rng draw serves four bytes, lowest first, and is taken for the constant fills too, so the
// generator advances equally whatever the fill: 5 bytes take 2 draws. kNear255 keeps two random
// bits, giving 252 to 255.
void Exact::FillWith(Fill fill, std::mt19937 &rng) {
    uint32_t bits = 0;
    for (size_t i = 0; i < size_; ++i) {
        if ((i & 3) == 0) bits = static_cast<uint32_t>(rng());
        const uint8_t r = static_cast<uint8_t>(bits >> (8 * (i & 3)));
        switch (fill) {
        case Fill::kRandom: bytes_[i] = r; break;
        case Fill::kZero: bytes_[i] = 0; break;
        case Fill::kFull: bytes_[i] = 255; break;
        case Fill::kNear255: bytes_[i] = static_cast<uint8_t>(255 - (r & 3)); break;
        }
    }
}

void Exact::Set(uint8_t v) {
    if (size_ > 0) std::memset(bytes_.get(), v, size_);
}

// Three 10-byte rows with pad 5 get pitch 15 and 3 * 15 - 5 = 40 bytes, so row 2 spans 30 to 40.
// Zero rows need their own case, since 0 - pad would wrap to a huge size_t.
Image::Image(size_t rowBytes, int32_t rows, size_t pad)
    : pitch(rowBytes + pad), bytes(rows > 0 ? pitch * static_cast<size_t>(rows) - pad : 0) {}

std::vector<uint8_t> Concat(std::initializer_list<const Exact *> parts) {
    std::vector<uint8_t> out;
    for (const Exact *p : parts) p->AppendTo(out);
    return out;
}

namespace {

// The function-local static is built on first use, so static initialisers in other source files
// can register in whatever order they run.
std::vector<Entry> &Registry() {
    static std::vector<Entry> entries;
    return entries;
}

constexpr int32_t kHeights[] = {1, 3};

// The levels whose table holds a different function than the plain one
// (and than the level below it, which was already checked).
std::vector<Level> DistinctLevels(const Entry &e) {
    std::vector<Level> out;
    const void *seen = e.pick(0);
    for (const Level &l : FastLevels()) {
        const void *f = e.pick(l.features);
        // With functions P, S, S for plain, sse2 and avx2, only sse2 is kept.
        if (f == seen) continue;
        out.push_back(l);
        seen = f;
    }
    return out;
}

class EntryCheck : public testing::Test {
public:
    explicit EntryCheck(const Entry &e) : entry_(e) {}
    void TestBody() override {
        const std::vector<Level> levels = DistinctLevels(entry_);
        if (levels.empty()) GTEST_SKIP() << "only the plain entry on this CPU";
        // The seed is not reset between loops: 4 fills, 2 heights and 256 widths use 1 to 2048 for
        // the first level, and the next starts at 2049.
        uint32_t seed = 1;
        for (const Level &level : levels)
            for (Fill fill : kFills)
                for (int32_t height : kHeights)
                    for (int32_t width = 0; width < 256; ++width, ++seed) {
                        const Shape shape{width, height, fill, seed};
                        Call call;
                        const std::vector<uint8_t> want = entry_.run(0, shape, call);
                        const std::vector<uint8_t> got = entry_.run(level.features, shape, call);
                        if (got == want) continue;
                        // If one result is a prefix of the other, this stops at the shorter
                        // length.
                        size_t at = 0;
                        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
                        FAIL() << entry_.family << "/" << entry_.name << " " << level.name
                               << " differs from plain: " << FillName(fill) << " width " << width << " height "
                               << height << ", byte " << at << " of " << want.size() << " (got " << got.size()
                               << " bytes)";
                    }
    }

private:
    const Entry &entry_;
};

// Times every level of every entry on the widest shape, random content.
int Bench() {
    const Shape shape{255, 7, Fill::kRandom, 1};
    std::printf("%-14s %-22s %-6s %12s %8s\n", "family", "entry", "level", "ns/call", "vs plain");
    for (const Entry &e : Registry()) {
        double plain = 0;
        const void *seen = nullptr;
        for (const Level &l : Levels()) {
            // A level whose table holds the level below's function is not timed again.
            if (l.features != 0 && e.pick(l.features) == seen) continue;
            seen = e.pick(l.features);
            Call call;
            e.run(l.features, shape, call);  // warm up and find a repeat count near 50 ms
            // A warm-up of 1 ms gives 50 + 1 = 51 repeats; a clock reading of zero falls back to
            // 1000.
            call.repeats = call.seconds > 0 ? static_cast<int>(0.05 / call.seconds) + 1 : 1000;
            if (call.repeats > 100000) call.repeats = 100000;
            // Call adds to seconds, so the warm-up time must be cleared first.
            call.seconds = 0;
            e.run(l.features, shape, call);
            const double ns = 1e9 * call.seconds / call.repeats;
            if (l.features == 0) plain = ns;
            std::printf("%-14s %-22s %-6s %12.1f %7.2fx\n", e.family, e.name, l.name, ns, plain > 0 ? plain / ns : 0);
        }
    }
    return 0;
}

}  // namespace

bool Register(const Entry &entry) {
    Registry().push_back(entry);
    return true;
}

const std::vector<Entry> &Entries() { return Registry(); }

}  // namespace kernel_check

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--bench") == 0) return kernel_check::Bench();
    testing::InitGoogleTest(&argc, argv);
    for (const kernel_check::Entry &e : kernel_check::Entries()) {
        const std::string name = std::string(e.family) + "_" + e.name;
        // The capture refers to the registry element, not to a loop copy, so it stays valid when
        // RUN_ALL_TESTS invokes the factory.
        testing::RegisterTest("KernelCheck", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [&e]() -> testing::Test * { return new kernel_check::EntryCheck(e); });
    }
    return RUN_ALL_TESTS();
}
