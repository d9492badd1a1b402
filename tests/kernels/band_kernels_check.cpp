// The band filter's kernel tables, both sample kinds: every entry that has a
// vector form, every level against the plain table, through the harness
// (widen, the block statistics and the pulls exist only plain). Inputs are what the
// filter gives each entry: 8x8 patches in windows of any pitch, candidate
// sums of at most 16 (16-bit) or 80 (32-bit) weights of up to 16.
#include <cstring>
#include <vector>

#include "skin_engine/band_filter/band.h"
#include "tests/kernels/kernel_check.h"

namespace {

using kernel_check::Call;
using kernel_check::Exact;
using kernel_check::Shape;

void AppendInts(std::vector<uint8_t> &out, const int32_t *v, size_t n) {
    const uint8_t *b = reinterpret_cast<const uint8_t *>(v);
    out.insert(out.end(), b, b + n * sizeof(int32_t));
}

template <class T>
std::vector<uint8_t> RunSad(uint32_t features, const Shape &s, Call &call) {
    const BandKernels k = Band_KernelsFor<T>(features);
    std::mt19937 rng(s.seed);
    const int32_t pa = 8 + s.width % 8, pb = 8 + s.width / 8 % 8;
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < s.height; i++) {
        Exact a(7 * (size_t)pa + 8), b(7 * (size_t)pb + 8);
        a.FillWith(s.fill, rng);
        b.FillWith(kernel_check::Fill::kRandom, rng);
        int32_t sad = 0;
        call([&] { sad = k.sad(a.data(), pa, b.data(), pb); });
        AppendInts(out, &sad, 1);
    }
    return out;
}

// n offsets within 4 of a centre at row and column 4 of a window of pitch S;
// the window ends with the last byte any patch reads.
template <class T>
std::vector<uint8_t> RunSads(uint32_t features, const Shape &s, Call &call) {
    const BandKernels k = Band_KernelsFor<T>(features);
    std::mt19937 rng(s.seed);
    const int32_t S = 16 + s.width % 5, n = 1 + s.width % 24;
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < s.height; i++) {
        Exact window(15 * (size_t)S + 16);
        window.FillWith(s.fill, rng);
        std::vector<int32_t> offsets(2 * (size_t)n), sads((size_t)n);
        for (auto &o : offsets) o = (int32_t)(rng() % 9) - 4;
        call([&] {
            k.sads(window.data() + 4 * S + 4, S, reinterpret_cast<const int32_t(*)[2]>(offsets.data()), n, sads.data());
        });
        AppendInts(out, sads.data(), sads.size());
    }
    return out;
}

template <class T>
std::vector<uint8_t> RunSearch(uint32_t features, const Shape &s, Call &call) {
    const BandKernels k = Band_KernelsFor<T>(features);
    std::mt19937 rng(s.seed);
    const int32_t r = 1 + s.width % 7, S = 2 * r + 8 + s.width / 7 % 3, n = (2 * r + 1) * (2 * r + 1) - 1;
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < s.height; i++) {
        Exact window((size_t)(2 * r + 7) * S + 2 * r + 8);
        window.FillWith(s.fill, rng);
        std::vector<int32_t> d((size_t)n);
        call([&] { k.searchDistances(window.data() + r * S + r, S, r, d.data()); });
        AppendInts(out, d.data(), d.size());
    }
    return out;
}

// Block sizes 1 to 8 (the vector entries take 4 and 8), patches of any
// pitch, the accumulator exactly B x B entries.
struct AccCase {
    int32_t B, pitch, weightA, weightB;
};

AccCase AccShape(const Shape &s, std::mt19937 &rng) {
    const int32_t B = 1 + s.width % 8;
    return {B, B + s.width / 8 % 5, (int32_t)(rng() % 17), (int32_t)(rng() % 17)};
}

template <class T, bool Wide, bool Pair>
std::vector<uint8_t> RunAcc(uint32_t features, const Shape &s, Call &call) {
    const BandKernels k = Band_KernelsFor<T>(features);
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < s.height; i++) {
        const AccCase c = AccShape(s, rng);
        Exact acc((Wide ? 4 : 2) * (size_t)(c.B * c.B)), a((size_t)(c.B - 1) * c.pitch + c.B),
            b((size_t)(c.B - 1) * c.pitch + c.B);
        acc.FillWith(kernel_check::Fill::kRandom, rng);
        if (Wide)  // sums the filter can reach
            for (size_t e = 0; e < acc.size(); e += 4) acc.data()[e + 2] = acc.data()[e + 3] = 0;
        a.FillWith(s.fill, rng);
        b.FillWith(s.fill, rng);
        call([&] {
            if (Pair)
                (Wide ? k.acc32Pair : k.acc16Pair)(acc.data(), a.data(), c.pitch, c.weightA, b.data(), c.weightB, c.B);
            else
                (Wide ? k.acc32 : k.acc16)(acc.data(), a.data(), c.pitch, c.weightA, c.B);
        });
        acc.AppendTo(out);
    }
    return out;
}

// The accumulator of n candidates with weights 1 to 16 (by the plain
// entries), then the entry under test blends it into a B x B block.
template <class T, bool Wide>
std::vector<uint8_t> RunNorm(uint32_t features, const Shape &s, Call &call) {
    const BandKernels k = Band_KernelsFor<T>(features);
    const BandKernels &plain = Band_PlainKernels<T>();
    std::mt19937 rng(s.seed);
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < s.height; i++) {
        const int32_t B = 1 + s.width % 8, pitch = B + s.width / 8 % 5, dstPitch = B + s.width / 40 % 3;
        const int32_t n = Wide ? 17 + (int32_t)(rng() % 64) : 1 + s.width % 16;
        const int32_t strength = (int32_t)(rng() % 257);
        Exact acc((Wide ? 4 : 2) * (size_t)(B * B)), v((size_t)(B - 1) * pitch + B),
            dst((size_t)(B - 1) * dstPitch + B);
        acc.Set(0);
        v.FillWith(s.fill, rng);
        dst.Set(0xA5);
        int32_t W = 0;
        for (int32_t c = 0; c < n; c++) {
            Exact patch((size_t)(B - 1) * pitch + B);
            patch.FillWith(c == 0 ? s.fill : kernel_check::Fill::kRandom, rng);
            const int32_t w = 1 + (int32_t)(rng() % 16);
            (Wide ? plain.acc32 : plain.acc16)(acc.data(), patch.data(), pitch, w, B);
            W += w;
        }
        call([&] { (Wide ? k.norm32 : k.norm16)(v.data(), pitch, W, strength, B, dst.data(), dstPitch, acc.data()); });
        dst.AppendTo(out);
    }
    return out;
}

#define BAND_PICK(entry)                                  \
    template <class T>                                    \
    const void *Pick_##entry(uint32_t f) {                \
        return (const void *)Band_KernelsFor<T>(f).entry; \
    }
BAND_PICK(sad)
BAND_PICK(sads)
BAND_PICK(searchDistances)
BAND_PICK(acc16)
BAND_PICK(acc16Pair)
BAND_PICK(acc32)
BAND_PICK(acc32Pair)
BAND_PICK(norm16)
BAND_PICK(norm32)

// Both kinds of one entry.
#define BAND_ENTRY(entry, run)                                             \
    KERNEL_CHECK_ENTRY(band_u8, entry, run<BandU8>, Pick_##entry<BandU8>); \
    KERNEL_CHECK_ENTRY(band_s8, entry, run<BandS8>, Pick_##entry<BandS8>)

template <class T>
std::vector<uint8_t> RunAcc16(uint32_t f, const Shape &s, Call &c) {
    return RunAcc<T, false, false>(f, s, c);
}
template <class T>
std::vector<uint8_t> RunAcc16Pair(uint32_t f, const Shape &s, Call &c) {
    return RunAcc<T, false, true>(f, s, c);
}
template <class T>
std::vector<uint8_t> RunAcc32(uint32_t f, const Shape &s, Call &c) {
    return RunAcc<T, true, false>(f, s, c);
}
template <class T>
std::vector<uint8_t> RunAcc32Pair(uint32_t f, const Shape &s, Call &c) {
    return RunAcc<T, true, true>(f, s, c);
}
template <class T>
std::vector<uint8_t> RunNorm16(uint32_t f, const Shape &s, Call &c) {
    return RunNorm<T, false>(f, s, c);
}
template <class T>
std::vector<uint8_t> RunNorm32(uint32_t f, const Shape &s, Call &c) {
    return RunNorm<T, true>(f, s, c);
}

BAND_ENTRY(sad, RunSad);
BAND_ENTRY(sads, RunSads);
BAND_ENTRY(searchDistances, RunSearch);
BAND_ENTRY(acc16, RunAcc16);
BAND_ENTRY(acc16Pair, RunAcc16Pair);
BAND_ENTRY(acc32, RunAcc32);
BAND_ENTRY(acc32Pair, RunAcc32Pair);
BAND_ENTRY(norm16, RunNorm16);
BAND_ENTRY(norm32, RunNorm32);

}  // namespace
