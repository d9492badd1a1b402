// Median by selection and the peak of a histogram.
#include "skin_engine/image/plane.h"

// Reorders the caller's array. An even n yields the upper middle: 4, 1, 3, 2 gives 3.
uint8_t MrvPlane_Median(uint8_t *a, int32_t n, int32_t /*kind*/) {
    if (n < 1) return 0;
    const int32_t k = n / 2;
    int32_t lo = 0, hi = n - 1;
    for (;;) {
        if (lo >= hi) return a[k];
        // Also the sentinel that stops the upward scan at hi.
        const uint8_t pivot = a[hi];
        int32_t i = lo, j = hi - 1;
        for (;;) {
            while (a[i] < pivot) ++i;
            while (j > lo && a[j] >= pivot) --j;
            if (i >= j) break;
            const uint8_t t = a[i];
            a[i] = a[j];
            a[j] = t;
            ++i;
            --j;
        }
        // The pivot lands on its final sorted index, so only the side holding k is searched
        // further.
        a[hi] = a[i];
        a[i] = pivot;
        if (i == k) return a[k];
        if (i > k) {
            hi = i - 1;
        } else {
            lo = i + 1;
        }
    }
}

int32_t MrvPlane_HistogramPeak(const uint16_t *histogram, int32_t n, int32_t kind) {
    if (kind != MRV_KIND_U16) return -1;
    if (n < 2) return 0;
    int32_t peak = 0;
    for (int32_t i = 1; i < n; ++i) {
        // Strictly greater, so ties keep the lowest index: 2, 5, 5 gives 1.
        if (histogram[i] > histogram[peak]) peak = i;
    }
    return peak;
}
