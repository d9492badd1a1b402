// Plain row kernels of the pyramid and the choice of the variant.
#include "skin_engine/pyramid/pyr_rows.h"

#include "core/cpu.h"

namespace pyr_rows {

// Runs the row kernels one sample at a time through the header's inline ReduceSample, Expand and
// Apply, and builds the table through which callers reach either these or the SSE2 rows. Both sets
// share their signatures, so a caller fetches Active() and need not know which one it got.
void ReducePlain(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t x0, int32_t x1,
                 int32_t W) {
    for (int32_t x = x0; x < x1; x++) out[x] = ReduceSample(a, b, c, 2 * x, W);
}

namespace {

template <Op op>
void ExpandRow(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd) {
    for (int32_t x = x0; x < xEnd; x++) Apply<op>(row + x, Expand(s0, s1, x, oddRow != 0));
}

}  // namespace

// The coarse width goes unused: Expand reads column c, and c + 1 only for odd x, so no wider read
// needs a limit.
void ExpandSubtractPlain(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                         int32_t) {
    ExpandRow<Op::Subtract>(s0, s1, oddRow, row, x0, xEnd);
}

void ExpandAddPlain(const uint8_t *s0, const uint8_t *s1, int32_t oddRow, uint8_t *row, int32_t x0, int32_t xEnd,
                    int32_t) {
    ExpandRow<Op::Add>(s0, s1, oddRow, row, x0, xEnd);
}

void InterleavedPlain(uint8_t *pairs, uint8_t *plane, int32_t width, int32_t channel, int32_t direction) {
    for (int32_t x = 0; x < width; x++) {
        if (direction == 1)
            plane[x] = pairs[2 * x + channel];
        else
            pairs[2 * x + channel] = plane[x];
    }
}

Kernels KernelsFor(uint32_t features) {
#if TERNAVO_X86_KERNELS
    // Without the SSE2 bit in `features` even an x86 build falls through to the plain table.
    if (features & kCpuSse2) return {ReduceSse2, ExpandSubtractSse2, ExpandAddSse2, InterleavedSse2};
#endif
    (void)features;
    return {ReducePlain, ExpandSubtractPlain, ExpandAddPlain, InterleavedPlain};
}

const Kernels &Active() { return Cpu_Table<Kernels, KernelsFor>(); }

}  // namespace pyr_rows
