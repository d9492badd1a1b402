// The kernel-check harness: every entry of every kernel table, for every
// variant this CPU has, against the plain entry of the same table.
//
// A family registers one adapter per table entry:
//
//   std::vector<uint8_t> RunMean(uint32_t features, const kernel_check::Shape &s, kernel_check::Call &call);
//   const void *PickMean(uint32_t features) { return (const void *)pmr_resize::KernelsFor(features).mean2x2; }
//   KERNEL_CHECK_ENTRY(resize, mean2x2, RunMean, PickMean);
//
// The adapter builds its inputs from the shape (Fill, Exact and Image below),
// takes the entry from the table filled for `features`, makes every kernel
// call through `call` and returns every byte it wrote, padding included. The
// harness runs each adapter for every fill, every width 0 to 255 and odd
// heights, and requires the bytes of each fast variant to equal the plain
// ones; `pick` lets it skip levels whose table holds the plain entry. Run
// with --bench, the same adapters time each variant instead.
#ifndef TERNAVO_TESTS_KERNELS_KERNEL_CHECK_H
#define TERNAVO_TESTS_KERNELS_KERNEL_CHECK_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "core/cpu.h"

namespace kernel_check {

// A feature level: the plain one (features 0) and each one this CPU has.
struct Level {
    const char *name;
    uint32_t features;
};
std::vector<Level> Levels();      // plain first
std::vector<Level> FastLevels();  // without the plain one

// Input contents: the extremes make sums and products reach their limits.
enum class Fill { kRandom, kZero, kFull, kNear255 };
constexpr Fill kFills[] = {Fill::kRandom, Fill::kZero, Fill::kFull, Fill::kNear255};
const char *FillName(Fill fill);

struct Shape {
    int32_t width;   // 0 .. 255
    int32_t height;  // odd
    Fill fill;
    uint32_t seed;  // the same for the plain and the fast run
};

// Bytes of one allocation of exactly `size` bytes: a read or write one past
// the end is an ASan error.
class Exact {
public:
    explicit Exact(size_t size) : bytes_(new uint8_t[size > 0 ? size : 0]), size_(size) {}
    uint8_t *data() { return bytes_.get(); }
    const uint8_t *data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    void FillWith(Fill fill, std::mt19937 &rng);
    void Set(uint8_t v);
    void AppendTo(std::vector<uint8_t> &out) const { out.insert(out.end(), data(), data() + size_); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

// Rows of `rowBytes` with `pad` bytes between them and none after the last,
// in one allocation: the last row ends where the allocation ends, and the
// padding (set to 0xA5 for outputs) shows any write past an inner row.
struct Image {
    Image(size_t rowBytes, int32_t rows, size_t pad);
    uint8_t *Row(int32_t y) { return bytes.data() + static_cast<size_t>(y) * pitch; }
    size_t pitch;
    Exact bytes;
};

// Every kernel call of an adapter goes through this: once when checking, in
// a timed loop under --bench.
struct Call {
    int repeats = 1;
    double seconds = 0;
    template <class F>
    void operator()(F &&kernel) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i) kernel();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

using RunFn = std::vector<uint8_t> (*)(uint32_t features, const Shape &shape, Call &call);
using PickFn = const void *(*)(uint32_t features);

struct Entry {
    const char *family;
    const char *name;
    RunFn run;
    PickFn pick;
};

bool Register(const Entry &entry);
const std::vector<Entry> &Entries();

// The bytes of several buffers, one after the other.
std::vector<uint8_t> Concat(std::initializer_list<const Exact *> parts);

}  // namespace kernel_check

#define KERNEL_CHECK_CAT2(a, b) a##b
#define KERNEL_CHECK_CAT(a, b) KERNEL_CHECK_CAT2(a, b)
#define KERNEL_CHECK_ENTRY(family, name, run, pick)                                  \
    static const bool KERNEL_CHECK_CAT(kernelCheck_##family##_##name##_, __LINE__) = \
        ::kernel_check::Register({#family, #name, run, pick})

#endif
