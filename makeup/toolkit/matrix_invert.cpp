// Inversion of small row-major float matrices in extended precision.
#include <cmath>
#include <cstring>

#include "makeup/toolkit/pmr_math.h"

namespace {

using Ext = long double;

constexpr int32_t kMaxOrder = 256;

bool Invert2(const float *a, float *out) {
    const float det = static_cast<float>(static_cast<Ext>(a[0]) * a[3] - static_cast<Ext>(a[1]) * a[2]);
    if (!(std::fabs(det) >= 1e-6f)) return false;
    const float r[4] = {static_cast<float>(a[3] / static_cast<Ext>(det)),
                        static_cast<float>(-a[1] / static_cast<Ext>(det)),
                        static_cast<float>(-a[2] / static_cast<Ext>(det)),
                        static_cast<float>(a[0] / static_cast<Ext>(det))};
    std::memcpy(out, r, sizeof r);
    return true;
}

bool Invert3(const float *a, float *out) {
    auto m = [a](int r, int c) { return static_cast<Ext>(a[r * 3 + c]); };
    Ext adj[9];
    adj[0] = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    adj[1] = m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2);
    adj[2] = m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1);
    adj[3] = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
    adj[4] = m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0);
    adj[5] = m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2);
    adj[6] = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
    adj[7] = m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1);
    adj[8] = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    const Ext det = m(0, 0) * adj[0] + m(0, 1) * adj[3] + m(0, 2) * adj[6];
    if (det == 0 || !std::isfinite(static_cast<double>(det))) return false;
    float r[9];
    for (int i = 0; i < 9; ++i) r[i] = static_cast<float>(adj[i] / det);
    std::memcpy(out, r, sizeof r);
    return true;
}

void SwapRows(float *m, int32_t n, int32_t r0, int32_t r1) {
    for (int32_t j = 0; j < n; ++j) {
        const float t = m[r0 * n + j];
        m[r0 * n + j] = m[r1 * n + j];
        m[r1 * n + j] = t;
    }
}

void SwapColumns(float *m, int32_t n, int32_t c0, int32_t c1) {
    for (int32_t i = 0; i < n; ++i) {
        const float t = m[i * n + c0];
        m[i * n + c0] = m[i * n + c1];
        m[i * n + c1] = t;
    }
}

// In place with full pivoting; false when the largest remaining pivot is below 1e-12.
bool GaussJordan(float *m, int32_t n) {
    int32_t rowOf[kMaxOrder];
    int32_t colOf[kMaxOrder];
    for (int32_t k = 0; k < n; ++k) {
        float best = 0.0f;
        int32_t rk = k, ck = k;
        for (int32_t i = k; i < n; ++i) {
            for (int32_t j = k; j < n; ++j) {
                const float v = std::fabs(m[i * n + j]);
                if (v > best) {
                    best = v;
                    rk = i;
                    ck = j;
                }
            }
        }
        rowOf[k] = rk;
        colOf[k] = ck;
        if (!(best >= 1e-12f)) return false;
        if (rk != k) SwapRows(m, n, k, rk);
        if (ck != k) SwapColumns(m, n, k, ck);
        const float p = static_cast<float>(1.0L / m[k * n + k]);
        m[k * n + k] = p;
        for (int32_t j = 0; j < n; ++j)
            if (j != k) m[k * n + j] = static_cast<float>(static_cast<Ext>(m[k * n + j]) * p);
        for (int32_t i = 0; i < n; ++i) {
            if (i == k) continue;
            const Ext f = m[i * n + k];
            for (int32_t j = 0; j < n; ++j)
                if (j != k) m[i * n + j] = static_cast<float>(m[i * n + j] - f * m[k * n + j]);
        }
        for (int32_t i = 0; i < n; ++i)
            if (i != k) m[i * n + k] = static_cast<float>(-static_cast<Ext>(m[i * n + k]) * p);
    }
    for (int32_t k = n - 1; k >= 0; --k) {
        if (colOf[k] != k) SwapRows(m, n, k, colOf[k]);
        if (rowOf[k] != k) SwapColumns(m, n, k, rowOf[k]);
    }
    return true;
}

}  // namespace

bool PmrMath_InvertMatrix(const float *a, float *out, int32_t n) {
    if (n < 1 || n > kMaxOrder) return false;
    if (n == 2) return Invert2(a, out);
    if (n == 3) return Invert3(a, out);
    if (a != out) std::memcpy(out, a, sizeof(float) * static_cast<size_t>(n) * static_cast<size_t>(n));
    return GaussJordan(out, n);
}
