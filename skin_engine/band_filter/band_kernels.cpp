// Plain kernels of the band filter, written once over the sample kind, the
// kind's table filled from the CPU's features, and the kind-dispatching
// forms. The vector entries (band_kernels_sse2.cpp) give these results.
#include <string.h>

#include "core/cpu.h"
#include "skin_engine/band_filter/band.h"
#include "skin_engine/band_filter/band_walk.h"

namespace {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// out = ((v - avg) * strength + avg * 256 + 128) >> 8
inline int32_t Blend(int32_t v, int32_t avg, int32_t strength) {
    return ((v - avg) * strength + avg * 256 + 128) >> 8;
}

// The accumulator is a byte buffer, so entries go through memcpy, free of alignment and aliasing
// rules. The value comes back zero-extended; signed sums must be cast to int16_t by the reader.
inline uint32_t Load16(const uint8_t *acc, int32_t k) {
    uint16_t v;
    memcpy(&v, acc + 2 * k, 2);
    return v;
}
// Keeps the low 16 bits, which is where the sums wrap: -5 is stored as 65531.
inline void Store16(uint8_t *acc, int32_t k, uint32_t v) {
    const uint16_t s = (uint16_t)v;
    memcpy(acc + 2 * k, &s, 2);
}
inline int32_t Load32(const uint8_t *acc, int32_t k) {
    int32_t v;
    memcpy(&v, acc + 4 * k, 4);
    return v;
}
inline void Store32(uint8_t *acc, int32_t k, int32_t v) { memcpy(acc + 4 * k, &v, 4); }

// The patch is fixed at 8x8, so the sum is at most 64 * 255 = 16320 for either kind.
template <class T>
int32_t Sad(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb) {
    int32_t sad = 0;
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) sad += Abs(T::Load(a + y * pa + x) - T::Load(b + y * pb + x));
    return sad;
}

// Writes one result per visited patch in the order of the walk, so out needs room for every
// position the walk yields. With Distance set, a sum of 128 is stored as 128 * 128 / 64 = 256.
template <class T, bool Distance, class Walk>
void SadWalk(const uint8_t *O, int32_t S, const Walk &walk, int32_t *out) {
    int32_t n = 0;
    walk.Each(O, S, [&](const uint8_t *p) {
        const int32_t sad = Sad<T>(p, S, O, S);
        out[n++] = Distance ? Band_Distance(sad) : sad;
    });
}

template <class T>
void Sads(const uint8_t *O, int32_t S, const int32_t (*offsets)[2], int32_t n, int32_t *out) {
    SadWalk<T, false>(O, S, band_walk::List{offsets, n}, out);
}

template <class T>
void SearchDistances(const uint8_t *O, int32_t S, int32_t r, int32_t *out) {
    SadWalk<T, true>(O, S, band_walk::Square{r}, out);
}

// Entries are packed B to a row whatever the pitch of p. Weights adding up to 256 still fit 16
// bits for both kinds: 256 * 255 = 65280 for levels and 256 * -128 = -32768 for bands. Beyond that
// the sums can wrap, and Acc32 after Widen is the form that keeps them whole.
template <class T>
void Acc16(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t weight, int32_t B) {
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            Store16(acc, k, Load16(acc, k) + (uint32_t)(weight * T::Load(p + y * pitch + x)));
        }
}

// Sums wrap in 16 bits, so one pass of two candidates equals two passes.
template <class T>
void Acc16Pair(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb, int32_t B) {
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            Store16(acc, k,
                    Load16(acc, k) + (uint32_t)(wa * T::Load(a + y * pitch + x) + wb * T::Load(b + y * pitch + x)));
        }
}

// Expects 32-bit entries, so sums begun by Acc16 must go through Widen first.
template <class T>
void Acc32(uint8_t *acc, const uint8_t *p, int32_t pitch, int32_t weight, int32_t B) {
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            Store32(acc, k, Load32(acc, k) + weight * T::Load(p + y * pitch + x));
        }
}

template <class T>
void Acc32Pair(uint8_t *acc, const uint8_t *a, int32_t pitch, int32_t wa, const uint8_t *b, int32_t wb, int32_t B) {
    Acc32<T>(acc, a, pitch, wa, B);
    Acc32<T>(acc, b, pitch, wb, B);
}

// Last entry first, so no 16-bit entry is overwritten before it is read.
template <class T>
void Widen(uint8_t *acc, int32_t n) {
    // n counts entries, not bytes, so the buffer must hold 4 * n bytes. Entry 3 is written to
    // bytes 12 to 15 while entries 0 to 2 still wait in bytes 0 to 5.
    for (int32_t k = n - 1; k >= 0; k--) {
        const uint32_t v = Load16(acc, k);
        // Bands get their sign back here: 65531 becomes -5, while for levels it stays 65531.
        Store32(acc, k, T::kSigned ? (int32_t)(int16_t)(uint16_t)v : (int32_t)v);
    }
}

// Levels over 16-bit sums use a reciprocal, which rounds down at exact
// multiples (W 17, 1700 gives 99); the result lies between v and avg, so it
// needs no clamp. Every other form divides, bands truncating toward zero.
template <class T, bool Wide>
void Norm(const uint8_t *v, int32_t pitch, int32_t W, int32_t strength, int32_t B, uint8_t *dst, int32_t dstPitch,
          const uint8_t *acc) {
    constexpr bool kReciprocal = !T::kSigned && !Wide;
    // W must not be 0, here or in the divisions below.
    const uint32_t r = kReciprocal ? 65535u / (uint32_t)W : 0;
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            const int32_t k = y * B + x;
            const int32_t sample = T::Load(v + y * pitch + x);
            uint8_t *out = dst + y * dstPitch + x;
            if (kReciprocal) {
                // The product needs unsigned arithmetic: with W 1 it can reach 65535 * 65535,
                // which fits 32 bits only without a sign. W 17 and a sum of 1700 give 1708 * 3855
                // >> 16 = 100; W 1 and a sum of 100 give 100 * 65535 >> 16 = 99. A vector version
                // has to reproduce these values, so an exact division cannot replace the
                // reciprocal.
                const int32_t avg = (int32_t)(((Load16(acc, k) + ((uint32_t)W >> 1)) * r) >> 16);
                *out = (uint8_t)Blend(sample, avg, strength);
                continue;
            }
            int32_t avg;
            if (!T::kSigned) {
                avg = (int32_t)(((uint32_t)Load32(acc, k) + ((uint32_t)W >> 1)) / (uint32_t)W);
            } else {
                const int32_t a = Wide ? Load32(acc, k) : (int32_t)(int16_t)(uint16_t)Load16(acc, k);
                // Signed on purpose, as an unsigned W would turn a negative sum into a huge one. A
                // sum of -11 over W 4 gives (-11 + 2) / 4 = -2.
                avg = (a + (W >> 1)) / W;
            }
            *out = (uint8_t)Clamp(Blend(sample, avg, strength), T::kLo, T::kHi);
        }
}

// var is 4096 times the variance, which avoids a division, so thresholds must be on that scale.
// With 32 samples of 10 and 32 of 14, the sum is 768 and var is 64 * 9472 - 768 * 768 = 16384, or
// 4096 * 4. A constant block gives 0.
template <class T>
void BlockStats(const uint8_t *window, int32_t pitch, int32_t *sum, int32_t *var) {
    int32_t s = 0;
    int64_t squares = 0;
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) {
            const int32_t v = T::Load(window + y * pitch + x);
            s += v;
            squares += v * v;
        }
    *sum = s;
    *var = (int32_t)(64 * squares - (int64_t)s * s);
}

// Works in place; strength 256 leaves the block unchanged and 0 sets every sample to t.
template <class T>
void PullToMean(uint8_t *block, int32_t pitch, int32_t t, int32_t strength, int32_t B) {
    for (int32_t y = 0; y < B; y++)
        for (int32_t x = 0; x < B; x++) {
            uint8_t *p = block + y * pitch + x;
            *p = (uint8_t)Clamp(Blend(T::Load(p), t, strength), T::kLo, T::kHi);
        }
}

// Only levels have a coarser level to pull toward.
template <class T>
void PullToCoarse(const uint8_t *c, int32_t cp, uint8_t *block, int32_t pitch, int32_t strength, int32_t B) {
    if (T::kSigned) return;
    // Each coarser sample covers a 2x2 group of the block. The neighbours to the right and below
    // are read too, so c must provide B / 2 + 1 rows and columns, 5 by 5 for B 8.
    for (int32_t i = 0; i < B / 2; i++)
        for (int32_t j = 0; j < B / 2; j++) {
            const int32_t c00 = c[i * cp + j], c01 = c[i * cp + j + 1];
            const int32_t c10 = c[(i + 1) * cp + j], c11 = c[(i + 1) * cp + j + 1];
            // Targets for the upper left, upper right, lower left and lower right sample. For B 8
            // the last one reuses the rounded upper mean, which can differ by one from the direct
            // mean: with c01 at 1 and the others 0 it gives (2 + 2) >> 2 = 1, the direct form (1 +
            // 2) >> 2 = 0.
            const int32_t t[4] = {
                c00, (c00 + c01 + 1) >> 1, (c00 + c10 + 1) >> 1,
                B == 8 ? (c10 + c11 + 2 * ((c00 + c01 + 1) >> 1) + 2) >> 2 : (c00 + c01 + c10 + c11 + 2) >> 2};
            for (int32_t q = 0; q < 4; q++) {
                // q >> 1 picks the row and q & 1 the column within the group.
                uint8_t *p = block + (2 * i + (q >> 1)) * pitch + 2 * j + (q & 1);
                *p = (uint8_t)((*p * strength + t[q] * (256 - strength) + 128) >> 8);
            }
        }
}

}  // namespace

template <class T>
const BandKernels &Band_PlainKernels() {
    // The initializer is positional and must follow the field order of BandKernels. Entries of
    // equal type, such as Acc16 and Acc32, would swap without a compile error.
    static const BandKernels k = {Sad<T>,          Sads<T>,          SearchDistances<T>, Acc16<T>,
                                  Acc16Pair<T>,    Acc32<T>,         Acc32Pair<T>,       Widen<T>,
                                  Norm<T, false>,  Norm<T, true>,    BlockStats<T>,      PullToMean<T>,
                                  PullToCoarse<T>};
    return k;
}

template <class T>
BandKernels Band_KernelsFor(uint32_t features) {
    // Works on a copy, so the shared plain table stays intact and entries that SSE2 does not
    // replace keep their plain version.
    BandKernels k = Band_PlainKernels<T>();
#if TERNAVO_X86_KERNELS
    if (features & kCpuSse2) Band_AddSse2Kernels<T>(&k);
#endif
    (void)features;
    return k;
}

// The header only declares these templates, so other sources link against the instances made here.
template const BandKernels &Band_PlainKernels<BandU8>();
template const BandKernels &Band_PlainKernels<BandS8>();
template BandKernels Band_KernelsFor<BandU8>(uint32_t);
template BandKernels Band_KernelsFor<BandS8>(uint32_t);

const BandKernels *Band_Kernels(int32_t kind) {
    if (kind == MRV_KIND_U8) return &Cpu_Table<BandKernels, Band_KernelsFor<BandU8>>();
    if (kind == MRV_KIND_S8) return &Cpu_Table<BandKernels, Band_KernelsFor<BandS8>>();
    return nullptr;
}

int32_t Band_SumAbs8x8(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb, int32_t kind) {
    const BandKernels *k = Band_Kernels(kind);
    return k != nullptr ? k->sad(a, pa, b, pb) : 0;
}

// An unknown kind gives 0, the same as two identical patches.
int32_t Band_Sad8x8(const uint8_t *a, int32_t pa, const uint8_t *b, int32_t pb, int32_t kind) {
    return Band_Distance(Band_SumAbs8x8(a, pa, b, pb, kind));
}

// For an unknown kind sum and var are not written, so a caller that may pass one must set them
// beforehand.
void Band_BlockStats(const uint8_t *window, int32_t pitch, int32_t *sum, int32_t *var, int32_t kind) {
    if (const BandKernels *k = Band_Kernels(kind)) k->blockStats(window, pitch, sum, var);
}

void Band_PullToMean(uint8_t *block, int32_t pitch, int32_t t, int32_t strength, int32_t B, int32_t kind) {
    if (const BandKernels *k = Band_Kernels(kind)) k->pullToMean(block, pitch, t, strength, B);
}

void Band_PullToCoarse(const uint8_t *c, int32_t cp, uint8_t *block, int32_t pitch, int32_t strength, int32_t B,
                       int32_t kind) {
    if (const BandKernels *k = Band_Kernels(kind)) k->pullToCoarse(c, cp, block, pitch, strength, B);
}
