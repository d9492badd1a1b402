// Box mean through a 16-bit integral image: four lookups a pixel whatever
// the box size, and a multiply-shift in place of the division.
#include "makeup/toolkit/pmr_mask_ops.h"

namespace {

// Blurs an 8-bit plane with a square box by way of a summed-area table. PmrMask_BoxBlur copies the
// source into a larger zeroed work plane, has PmrMask_IntegralImage build the table over it, then
// takes each box sum from four table entries. The table has one more row and column than its
// input, both zero, so boxes at the top and left need no special case. Its pitches count entries,
// not bytes, and must be at least width + 1.
template <typename Sample>
void Integrate(const uint8_t *src, int32_t srcPitch, uint16_t *sum, uint32_t *sqsum, int32_t sumPitch, int32_t width,
               int32_t height) {
    const ptrdiff_t p = sumPitch;
    for (int32_t x = 0; x <= sumPitch; ++x) {
        sum[x] = 0;
        if (sqsum != nullptr) sqsum[x] = 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        const Sample *row = reinterpret_cast<const Sample *>(src + static_cast<ptrdiff_t>(y) * srcPitch);
        uint16_t *above = sum + y * p, *here = sum + (y + 1) * p;
        uint16_t run = 0;
        here[0] = 0;
        for (int32_t x = 0; x < width; ++x) {
            // Sums wrap modulo 65536, which the later subtractions undo as long as the box sum
            // itself fits in 16 bits.
            run = static_cast<uint16_t>(run + row[x]);
            here[x + 1] = static_cast<uint16_t>(above[x + 1] + run);
        }
        if (sqsum == nullptr) continue;
        uint32_t *sqAbove = sqsum + y * p, *sqHere = sqsum + (y + 1) * p;
        uint32_t sqRun = 0;
        sqHere[0] = 0;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t v = row[x];
            sqRun += static_cast<uint32_t>(v * v);
            sqHere[x + 1] = sqAbove[x + 1] + sqRun;
        }
    }
}

int32_t Log2IfPower(int32_t n) {
    // A power of two has a single bit set: 8 & 7 is 0 and gives 3, while 6 & 5 is 4 and gives -1.
    if ((n & (n - 1)) != 0) return -1;
    int32_t s = 0;
    while ((1 << s) < n) ++s;
    return s;
}

}  // namespace

void PmrMask_IntegralImage(const uint8_t *src, int32_t srcPitch, int32_t sampleType, uint16_t *sum, uint32_t *sqsum,
                           int32_t sumPitch, int32_t width, int32_t height) {
    if (sampleType == PMR_SAMPLE_U8)
        Integrate<uint8_t>(src, srcPitch, sum, sqsum, sumPitch, width, height);
    else if (sampleType == PMR_SAMPLE_S8)
        Integrate<int8_t>(src, srcPitch, sum, sqsum, sumPitch, width, height);
}

int32_t PmrMask_BoxBlur(MemPool *pool, const uint8_t *src, int32_t srcPitch, int32_t srcType, uint8_t *dst,
                        int32_t dstPitch, int32_t dstType, int32_t width, int32_t height, int32_t size) {
    // Any other source type would leave the integral unwritten and then read.
    if (srcType != PMR_SAMPLE_U8 && srcType != PMR_SAMPLE_S8) return 0;
    if (dstType != PMR_SAMPLE_U8 || src == nullptr || dst == nullptr) return 0;
    // Returns 0 with dst untouched, so a 0 does not show that a blur took place.
    if (size < 1 || size > width || size > height) return 0;
    const int64_t workW = int64_t{width} + size, workH = int64_t{height} + size;
    const int64_t workPitch = (workW + 3) & ~int64_t{3};
    // This is workW + 1 rounded up to a multiple of 4: 11 gives 12, and 12 gives 16.
    const int64_t sumPitch = (workW + 4) & ~int64_t{3};
    const int64_t workBytes = workPitch > INT32_MAX ? -1 : PmrImg_BlockBytes(workPitch, workH);
    MemGuard<uint8_t> work(pool, workBytes < 0 ? nullptr : static_cast<uint8_t *>(Mem_Alloc(pool, static_cast<uint32_t>(workBytes))));
    if (!work) return LMV_ERR_NO_MEMORY;
    MemGuard<uint16_t> sum(pool, Mem_AllocArray<uint16_t>(pool, static_cast<uint64_t>(sumPitch) * (workH + 1)));
    if (!sum) return LMV_ERR_NO_MEMORY;

    const int32_t half = size / 2, wp = static_cast<int32_t>(workPitch), sp = static_cast<int32_t>(sumPitch);
    Mem_Set(work.get(), 0, static_cast<uint32_t>(workBytes));
    // The offset by half centres the box: size 3 covers x - 1 to x + 1, size 4 covers x - 2 to x +
    // 1. Parts beyond the source read as 0 and darken the edges. As dst is written only after this
    // copy, it may be the same plane as src.
    Mem_CopyRows(work.get() + static_cast<ptrdiff_t>(half) * wp + half, wp, src, srcPitch, width, height);
    PmrMask_IntegralImage(work.get(), wp, srcType, sum.get(), nullptr, sp, static_cast<int32_t>(workW),
                          static_cast<int32_t>(workH));

    const int32_t shift = Log2IfPower(size);
    const uint64_t k = (uint64_t{1} << 23) / (static_cast<uint64_t>(size) * static_cast<uint64_t>(size));
    const uint16_t *s = sum.get();
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t *top = s + static_cast<ptrdiff_t>(y) * sp, *bottom = top + static_cast<ptrdiff_t>(size) * sp;
        uint8_t *out = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t box = static_cast<uint16_t>(bottom[x + size] - top[x + size] - bottom[x] + top[x]);
            // For size 4 the sum is shifted by 4 bits. For size 3, k is 932067, and as both steps
            // truncate, a flat area of 100 gives 900 * 932067 >> 23 = 99.
            out[x] = static_cast<uint8_t>(shift >= 0 ? box >> (2 * shift) : (box * k) >> 23);
        }
    }
    return 0;
}
