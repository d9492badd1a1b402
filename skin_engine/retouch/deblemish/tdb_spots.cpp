// The dark-spot detector: every window of the gray work image correlated
// with a ring kernel (dark centre, bright surround) through integral images,
// in strips whose integral planes stay small.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/retouch/deblemish/tdb.h"

namespace {

// The cast wraps modulo 65536 into the signed range, so a sum below 32768 comes back as it is,
// while 40000 would come back as -25536.
inline int32_t Box16(const uint16_t *sums, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return static_cast<int16_t>(MrvPlane_WindowSum16(sums, pitch, x0, y0, x1, y1));
}

}  // namespace

// Writes k * k bytes whose value depends on the ring a sample lies in. An odd k gives a true
// centre: for k = 7 the middle row reads 30 26 11 0 11 26 30.
void TDB_SpotKernel(uint8_t *kernel, int32_t pitch, int32_t k) {
    static constexpr uint8_t kRing[3] = {0, 11, 26};
    const int32_t c = k / 2;
    for (int32_t y = 0; y < k; ++y)
        for (int32_t x = 0; x < k; ++x) {
            const int32_t dx = x > c ? x - c : c - x, dy = y > c ? y - c : c - y;
            // Taking the larger offset makes the rings square, which lets TDB_SpotResponse rebuild
            // the kernel from nested boxes.
            const int32_t d = dx > dy ? dx : dy;
            kernel[static_cast<ptrdiff_t>(pitch) * y + x] = d < 3 ? kRing[d] : 30;
        }
}

void TDB_SpotConstants(const uint8_t *kernel, int32_t pitch, int32_t k, TdbSpotConstants *out) {
    TdbSpotConstants c{};
    while ((1 << c.bits) <= k) ++c.bits;
    c.shift = c.bits + 16;
    // A fixed-point reciprocal of k that replaces a division per window. For k = 7, bits is 3,
    // shift 19 and recip 74899, so a sum of 700 gives 700 * 74899 >> 19 = 100.
    c.recip = static_cast<uint32_t>(((int64_t{1} << (c.bits + 16)) + (int64_t{1} << c.bits) - 1) / k);
    for (int32_t y = 0; y < k; ++y)
        for (int32_t x = 0; x < k; ++x) c.sumK += kernel[static_cast<ptrdiff_t>(pitch) * y + x];
    // The kernel mean keeps 8 fraction bits. For k = 3 the sum is 88 and the result 2503, about
    // 9.78.
    c.meanK = (c.sumK << 8) / (k * k);
    int64_t var = 0;
    for (int32_t y = 0; y < k; ++y)
        for (int32_t x = 0; x < k; ++x) {
            // Deviations carry 4 fraction bits, so their squares carry the 8 that the final shift
            // removes. For k = 3 that is 156 * 156 + 8 * 20 * 20 = 27536, giving varK = 107.
            const int64_t d = 16 * kernel[static_cast<ptrdiff_t>(pitch) * y + x] - (c.meanK >> 4);
            var += d * d;
        }
    c.varK = static_cast<int32_t>(var >> 8);
    const uint8_t *mid = kernel + static_cast<ptrdiff_t>(pitch) * (k / 2);
    c.outer = (mid[0] << 8) - c.meanK;
    // Each step is the change in value from ring d - 1 inward to ring d. Together with outer they
    // describe the kernel minus its mean as a stack of shrinking squares; for k = 3 outer is 313
    // and the one step is -11.
    for (int32_t d = 1; d <= k / 2 && d <= 12; ++d) c.step[d - 1] = mid[d] - mid[d - 1];
    *out = c;
}

// The texture and out pointers are already moved to the first window's centre, so index x there
// belongs to the window whose left edge is x in the integral planes. The kernel must be packed
// with a pitch equal to its width.
void TDB_SpotResponse(const uint16_t *sums, const uint32_t *squares, int32_t sumPitch, int32_t, int32_t,
                      const uint8_t *kernel, int32_t kw, int32_t, uint8_t *textureAtCentre, int32_t texturePitch,
                      uint8_t *outAtCentre, int32_t outPitch, int32_t cols, int32_t windowRows) {
    const int32_t k = kw, c = k / 2;
    TdbSpotConstants K;
    TDB_SpotConstants(kernel, k, k, &K);
    const uint32_t varK = static_cast<uint32_t>(K.varK);
    for (int32_t y = 0; y < windowRows; ++y) {
        uint8_t *tx = textureAtCentre + static_cast<ptrdiff_t>(texturePitch) * y;
        uint8_t *out = outAtCentre + static_cast<ptrdiff_t>(outPitch) * y;
        for (int32_t x = 0; x < cols; ++x) {
            // A sample marked by an earlier kernel size, or by the caller, is not tested again, so
            // the order of sizes affects the result.
            if (tx[x] != 0) continue;
            const int32_t S = Box16(sums, sumPitch, x, y, x + k, y + k);
            const uint32_t Q = MrvPlane_WindowSum32(squares, sumPitch, x, y, x + k, y + k);
            // Dividing by k rather than k * k makes mean * mean equal S * S / (k * k), so V is the
            // window's summed squared deviation. With k = 7, S = 98 and Q = 196, mean is 14 and V
            // is 0: a flat window, which has no correlation and would divide by zero.
            const uint32_t mean = (static_cast<uint32_t>(S) * K.recip) >> K.shift;
            const uint32_t V = Q - mean * mean;
            if (V == 0) continue;
            uint64_t den;
            if (V > 65536)
                den = static_cast<uint64_t>(V >> 8) * varK;
            else if (varK > 65536)
                den = static_cast<uint64_t>(varK >> 8) * V;
            else if (V == 65536 || varK == 65536)
                continue;
            else
                den = (static_cast<uint64_t>(V) * varK) >> 8;
            if (den == 0) continue;
            // Correlates with the zero-mean kernel by adding one inset box per step, instead of k
            // * k products. Steps of zero, as between rings of value 30, cost nothing.
            int64_t corr = (static_cast<int64_t>(S) * K.outer) >> 8;
            for (int32_t d = 1; d <= c; ++d)
                if (K.step[d - 1] != 0)
                    corr += static_cast<int64_t>(K.step[d - 1]) * Box16(sums, sumPitch, x + d, y + d, x + k - d,
                                                                         y + k - d);
            const uint32_t c32 = static_cast<uint32_t>(corr);
            // The denominator is V * varK / 256, so after halving r is 128 times the squared
            // correlation. A correlation of 0.5 gives 32 and a response of 160, or 96 when corr is
            // negative.
            const uint64_t r = (static_cast<uint32_t>(c32 * c32) / den) >> 1;
            int64_t response = corr > 0 ? 128 + static_cast<int64_t>(r) : 128 - static_cast<int64_t>(r);
            response = response < 0 ? 0 : (response > 255 ? 255 : response);
            if (response <= 128)
                tx[x] = 255;
            else if (response > out[x])
                out[x] = static_cast<uint8_t>(response);
        }
    }
}

int32_t TDB_DetectSpots(MemPool *mem, const uint8_t *gray, int32_t grayPitch, int32_t w, int32_t h, uint8_t *texture,
                        int32_t texturePitch, uint8_t *out, int32_t outPitch, int32_t start, int32_t end,
                        int32_t step) {
    // For a positive step, last is not below the largest size the loop reaches, so kMax bounds
    // every k used. Start 10, end 20 and step 5 give kMax = 13, while the loop stops at k = 9.
    const int32_t last = ((end - start) / step) * step + start;
    const int32_t kMax = 2 * (3 * last / 10) + 1;
    // Room for a 25 x 25 kernel, which limits the size s to 43: 3 * 43 / 10 = 12 gives k = 25.
    uint8_t *kernel = static_cast<uint8_t *>(Mem_Alloc(mem, 625));
    if (kernel == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<uint8_t> kernelGuard(mem, kernel);
    // Rounds w + 1 up to a multiple of 4; the extra column is the leading one of an integral
    // plane. A width of 640 gives 644.
    const int64_t p16 = (static_cast<int64_t>(w) + 4) & ~int64_t{3};
    Mem_Set(out, 0, static_cast<uint32_t>(static_cast<int64_t>(outPitch) * h));
    // Doubles the strip count until the estimate, 6 bytes per sample for the two planes plus a
    // fixed allowance, fits 2 MiB. A 1000 x 1000 image ends at n = 4.
    int64_t n = 1;
    while ((p16 / n) * h * 6 + 102400 > 2097152) n *= 2;
    const int32_t rows = static_cast<int32_t>(h / n);
    const int64_t planeRows = n == 1 ? rows + 1 : rows + kMax + 1;
    uint16_t *sums = Mem_AllocArray<uint16_t>(mem, static_cast<uint64_t>(p16 * planeRows));
    MemGuard<uint16_t> sumsGuard(mem, sums);
    uint32_t *squares = sums != nullptr ? Mem_AllocArray<uint32_t>(mem, static_cast<uint64_t>(p16 * planeRows)) : nullptr;
    MemGuard<uint32_t> squaresGuard(mem, squares);
    if (squares == nullptr) return LMV_ERR_NO_MEMORY;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t top = i * rows;
        // A strip before the last reaches kMax rows into the next one, so windows that straddle
        // the boundary are seen whole.
        int64_t stripRows = i + 1 < n ? rows + kMax : rows;
        if (stripRows > h - top) stripRows = h - top;
        const int32_t sr = static_cast<int32_t>(stripRows);
        MrvPlane_Integral16(gray + grayPitch * top, grayPitch, MRV_KIND_U8, sums, squares, static_cast<int32_t>(p16),
                            w, sr);
        // The integral planes do not depend on k, so one build per strip serves all sizes.
        for (int32_t s = start; s < end; s += step) {
            const int32_t k = 2 * (3 * s / 10) + 1;
            TDB_SpotKernel(kernel, k, k);
            TDB_SpotResponse(sums, squares, static_cast<int32_t>(p16), w, sr, kernel, k, k,
                             texture + texturePitch * top + (static_cast<ptrdiff_t>(texturePitch) + 1) * (k / 2),
                             texturePitch, out + outPitch * top + (static_cast<ptrdiff_t>(outPitch) + 1) * (k / 2),
                             outPitch, w - k + 1, sr - k + 1);
        }
    }
    return 0;
}
