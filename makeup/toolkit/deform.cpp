// Moving-least-squares and thin-plate-spline deformation. Each kernel is
// written once over a texel layout chosen once per call.
#include <cmath>
#include <cstring>

#include "makeup/toolkit/deform_kernels.h"
#include "makeup/toolkit/pmr_format.h"
#include "makeup/toolkit/pmr_deform.h"
#include "makeup/toolkit/pmr_image.h"
#include "makeup/toolkit/pmr_math.h"

namespace {

// An absolute threshold, applied alike to the sum of weights, the determinant, the similarity
// scale and the mapped offset.
constexpr double kEps = 1e-6;
// Mapped border values inside this limit stay far enough from the ends of int32_t for the box
// corner to be formed from them and narrowed.
constexpr double kBoxLimit = 1073741824.0;  // 2^30
constexpr int64_t kMaxSide = 32767;

// Bytes per texel of a deformable source: 1 gray, 3 colour, 0 neither (the
// kernels then stop with -101 at the first texel they would touch).
template <int Bytes>
struct Texels {
    static constexpr int kBytes = Bytes;
};

// Whether (sx, sy) lies where the four bilinear taps exist (NaN does not).
bool Interior(const PmrImage *src, double sx, double sy) {
    // The right and lower taps are at +1, hence the strict upper limit: with width 10, 8.9 reads
    // columns 8 and 9, while 9.0 is refused. Positions below 1 are refused as well. A source under
    // 3 texels wide or high has no such position at all.
    return sx >= 1.0 && sx < src->width - 1 && sy >= 1.0 && sy < src->height - 1;
}

// Bilinear sample at (sx, sy) into `out` when it lies inside. True only when
// the layout is none the kernels read and a texel would be sampled.
template <class L>
bool SampleRefused(const PmrImage *src, double sx, double sy, uint8_t *out) {
    // A position outside leaves `out` untouched, so the target keeps the fill value.
    if (!Interior(src, sx, sy)) return false;
    if constexpr (L::kBytes == 0) {
        return true;
    } else {
        // The coordinates are at least 1 here, so the cast, which cuts toward zero, is a true
        // floor and the fractions lie in 0 to 1.
        const auto ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy);
        const double ax = sx - ix, ay = sy - iy;
        const uint8_t *p0 =
            src->plane[0] + static_cast<int64_t>(iy) * src->pitch[0] + static_cast<int64_t>(ix) * L::kBytes;
        const uint8_t *p1 = p0 + src->pitch[0];
        for (int k = 0; k < L::kBytes; ++k) {
            // The four weights sum to 1. With ax 0.25 and ay 0.5 they are 0.375, 0.125, 0.375 and
            // 0.125; left taps of 100 and right taps of 200 give 125.
            const double v = (1 - ax) * (1 - ay) * p0[k] + ax * (1 - ay) * p0[k + L::kBytes] +
                             (1 - ax) * ay * p1[k] + ax * ay * p1[k + L::kBytes];
            // The fraction is cut off, not rounded: 99.9 is stored as 99. A weighted mean of bytes
            // needs no clamp.
            out[k] = static_cast<uint8_t>(v);
        }
        return false;
    }
}

// Running bounds: the first value sets both, later ones widen one side.
struct Bounds {
    bool any = false;
    // Once set it stays set; the border walks then skip their remaining points and the caller
    // gives up.
    bool bad = false;
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    void Add(int64_t x, int64_t y) {
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        // The first value has set both ends, so min <= max holds and one value can move just one
        // side per axis.
        if (x < minX) minX = x;
        else if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        else if (y > maxY) maxY = y;
    }
    // Box values must be finite and within +-2^30 before they become integers.
    bool Usable(double v) {
        // Written as a negated test so that NaN fails it as well. It must run before the cast to
        // an integer, which is undefined for such values.
        if (!(v > -kBoxLimit && v < kBoxLimit)) bad = true;
        return !bad;
    }
};

// Walks the border of a w x h source as `order` says, feeding `eval`.
template <typename Eval>
void MlsBorder(int32_t w, int32_t h, Eval eval) {
    // Corners are visited more than once, which does no harm to running bounds. Points inside the
    // source are not mapped, so the box follows the border alone.
    eval(0, 0);
    for (int32_t y = 1; y < h; ++y) eval(0, y);
    for (int32_t y = 0; y < h; ++y) eval(w - 1, y);
    for (int32_t x = 1; x < w; ++x) eval(x, 0);
    for (int32_t x = 0; x < w; ++x) eval(x, h - 1);
}

template <typename Eval>
void TpsBorder(int32_t w, int32_t h, Eval eval) {
    // The box comes out the same in whatever order the border is walked; with a width of 1 the
    // left and right columns are the same one.
    eval(0, 0);
    for (int32_t x = 0; x < w; ++x) eval(x, 0);
    for (int32_t x = 0; x < w; ++x) eval(x, h - 1);
    for (int32_t y = 1; y < h; ++y) eval(0, y);
    for (int32_t y = 1; y < h; ++y) eval(w - 1, y);
}

bool ArgumentsUsable(const PmrImage *src, PmrImage *dst, LmvPoint *origin, const LmvPoint *srcPts,
                     const LmvPoint *dstPts, int32_t n) {
    // Neither the pool nor the pixel format is tested. An unknown format is reported later, by the
    // kernel.
    return src != nullptr && dst != nullptr && origin != nullptr && srcPts != nullptr && dstPts != nullptr && n >= 1 &&
           src->plane[0] != nullptr && src->width >= 1 && src->height >= 1;
}

int32_t CreateFilled(MemPool *pool, const PmrImage *src, PmrImage *dst, int64_t w, int64_t h, uint8_t fill) {
    // The sides arrive in 64 bits and are checked before they are narrowed. The limit also keeps
    // width times height below 2^31. A box without extent is refused here.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return LMV_ERR_INVALID_PARAM;
    const int32_t status =
        PmrImg_Create(pool, dst, src->format, static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (status != 0) return status;
    // The fill is what remains wherever the kernels later write nothing.
    PmrImg_Fill(dst, fill);
    return 0;
}

template <class L>
int32_t MlsTexels(const PmrImage *src, PmrImage *dst, LmvPoint org, const LmvPoint *srcPts, const LmvPoint *dstPts,
                  int32_t n, PmrDeformType type, PmrMlsWork *work, uint8_t *done, double *rows) {
    const int64_t dw = dst->width;
    // Control texels are copied as they are.
    for (int32_t i = 0; i < n; ++i) {
        // The box took in all targets and starts one before its minimum, so these indices are
        // valid. With targets from 10 to 20 and nothing further out, org.x is 9, the width is 12
        // and x runs from 1 to 11.
        const int64_t x = int64_t{dstPts[i].x} - org.x, y = int64_t{dstPts[i].y} - org.y;
        // PmrDeform_MlsPoint gives a control point no weight at its own position, so the map would
        // not hit it; the texel is copied instead. It is marked even when its source point lies
        // outside the picture, and then keeps the fill.
        done[y * dw + x] = 1;
        const LmvPoint s = srcPts[i];
        if (s.x < 0 || s.x >= src->width || s.y < 0 || s.y >= src->height) continue;
        if constexpr (L::kBytes == 0) return LMV_ERR_UNSUPPORTED_FORMAT;
        // A plain copy that reaches the outermost rows and columns too, which the bilinear sampler
        // leaves out. Where two targets coincide, the later copy stays.
        std::memcpy(dst->plane[0] + y * dst->pitch[0] + x * L::kBytes,
                    src->plane[0] + static_cast<int64_t>(s.y) * src->pitch[0] + static_cast<int64_t>(s.x) * L::kBytes,
                    L::kBytes);
    }
    // The affine map takes whole rows through the row kernel.
    const pmr_deform::MlsAffineRowFn rowMap = rows != nullptr ? pmr_deform::Active().mlsAffineRow : nullptr;
    for (int32_t y = 0; y < dst->height; ++y) {
        uint8_t *row = dst->plane[0] + static_cast<int64_t>(y) * dst->pitch[0];
        // The targets go in as control points and the sources as their images, so the map runs
        // from target to source. `rows` holds dw x positions, then dw y positions, then the lanes
        // used by the row kernel.
        if (rowMap != nullptr)
            rowMap(dstPts, srcPts, n, org.x, int64_t{y} + org.y, dst->width, work, rows + 2 * dw, rows, rows + dw);
        for (int32_t x = 0; x < dst->width; ++x) {
            if (done[y * dw + x] != 0) continue;
            double sx, sy;
            if (rowMap != nullptr)
                sx = rows[x], sy = rows[dw + x];
            else
                PmrDeform_MlsPoint(dstPts, srcPts, n, type, int64_t{x} + org.x, int64_t{y} + org.y, work, &sx, &sy);
            // Adding org turned the column and row into the coordinates the control points use; sx
            // and sy need no shift, since they are positions in the source itself.
            if (SampleRefused<L>(src, sx, sy, row + static_cast<int64_t>(x) * L::kBytes))
                return LMV_ERR_UNSUPPORTED_FORMAT;
        }
    }
    return 0;
}

// One layout per call.
template <template <class> class Kernel, typename... Args>
int32_t ByLayout(uint32_t format, Args &&...args) {
    if (format == PMR_FMT_PLANES1) return Kernel<Texels<1>>::Run(args...);
    if (format == PMR_FMT_COLOR24 || format == PMR_FMT_COLOR24_ALT) return Kernel<Texels<3>>::Run(args...);
    // With zero bytes per texel no pixel is read. If every position misses the source, such a
    // format still ends with 0.
    return Kernel<Texels<0>>::Run(args...);
}

// A function template cannot be passed as a template template argument, so the kernel is wrapped
// in a class with a static Run.
template <class L>
struct MlsKernel {
    template <typename... Args>
    static int32_t Run(Args &&...args) {
        return MlsTexels<L>(args...);
    }
};

// Thin-plate kernel U(d^2) = ln(d^2) d^2 in single precision; 0 for d^2 <= 1.
float TpsKernel(int64_t d2) {
    // ln(1) is 0 and ln(0) does not exist, so the kernel is continuous and defined for coinciding
    // points. For d^2 = 100 it is about 4.605 * 100 = 460.5.
    if (d2 <= 1) return 0.0f;
    // Just the argument of the logarithm is capped, because it is a 32-bit integer; the factor d2
    // keeps its full size.
    const int32_t capped = d2 > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(d2);
    return PmrMath_Log(capped) * static_cast<float>(d2);
}

// The spline borrows its points and coefficients and frees nothing, so both must outlive it.
struct Spline {
    const LmvPoint *c;
    int32_t n;
    double *wx;  // n + 3 coefficient pairs
    double *wy;

    void At(int64_t x, int64_t y, bool affineAsFloat, double *ox, double *oy) const {
        PmrDeform_TpsPoint(c, n, wx, wy, x, y, affineAsFloat ? 1 : 0, ox, oy);
    }
};

// Solves the spline from c to r into wx, wy (n + 3 each); -201.
int32_t SolveSpline(MemPool *pool, const LmvPoint *c, const LmvPoint *r, int32_t n, double *wx, double *wy) {
    // n kernel equations plus three for the constant, x and y terms of the affine part.
    const int32_t m = n + 3;
    float *L = Mem_AllocArray<float>(pool, static_cast<uint64_t>(m) * static_cast<uint64_t>(m));
    if (L == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<float> guard(pool, L);
    // The diagonal and the 3 x 3 corner of the affine rows are never assigned below and rely on
    // this zero.
    std::memset(L, 0, sizeof(float) * static_cast<size_t>(m) * static_cast<size_t>(m));
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            if (i == j) continue;
            // Widened before subtracting, as the difference of two int32_t values may not fit in
            // one.
            const int64_t dx = int64_t{c[i].x} - c[j].x, dy = int64_t{c[i].y} - c[j].y;
            L[i * m + j] = TpsKernel(dx * dx + dy * dy);
        }
        // The matrix is symmetric: the columns 1, x and y are mirrored as the last three rows,
        // which ask the kernel weights to have no total and no first moment.
        L[i * m + n] = L[n * m + i] = 1.0f;
        L[i * m + n + 1] = L[(n + 1) * m + i] = static_cast<float>(c[i].x);
        L[i * m + n + 2] = L[(n + 2) * m + i] = static_cast<float>(c[i].y);
    }
    // A singular system is used as the inversion leaves it.
    PmrMath_InvertMatrix(L, L, m);
    // The inverse times the right-hand sides. The last three right-hand sides are zero, so j stops
    // at n. Entries 0 to n - 1 become kernel weights, and n, n + 1 and n + 2 the constant, x and y
    // terms.
    for (int32_t k = 0; k < m; ++k) {
        double sx = 0, sy = 0;
        for (int32_t j = 0; j < n; ++j) {
            sx += static_cast<double>(L[k * m + j]) * r[j].x;
            sy += static_cast<double>(L[k * m + j]) * r[j].y;
        }
        wx[k] = sx;
        wy[k] = sy;
    }
    return 0;
}

// Unlike MlsTexels there is no copying of control texels: every target goes through the spline,
// and the point-by-point branch keeps the affine terms in double.
template <class L>
int32_t TpsTexels(const PmrImage *src, PmrImage *dst, LmvPoint org, const Spline &back, double *rows) {
    // Whole rows through the row kernel where it fits.
    const pmr_deform::TpsRowFn rowMap = rows != nullptr ? pmr_deform::Active().tpsRow : nullptr;
    const int64_t dw = dst->width;
    for (int32_t y = 0; y < dst->height; ++y) {
        uint8_t *row = dst->plane[0] + static_cast<int64_t>(y) * dst->pitch[0];
        // The row kernel fills x positions at rows and y positions at rows + dw and needs no
        // further lanes, so two row widths are enough.
        if (rowMap != nullptr) rowMap(back.c, back.n, back.wx, back.wy, org.x, int64_t{y} + org.y, dst->width, rows, rows + dw);
        for (int32_t x = 0; x < dst->width; ++x) {
            double sx, sy;
            if (rowMap != nullptr)
                sx = rows[x], sy = rows[dw + x];
            else
                back.At(int64_t{x} + org.x, int64_t{y} + org.y, false, &sx, &sy);
            if (SampleRefused<L>(src, sx, sy, row + static_cast<int64_t>(x) * L::kBytes))
                return LMV_ERR_UNSUPPORTED_FORMAT;
        }
    }
    return 0;
}

// Wrapped in a class for ByLayout, as MlsKernel is.
template <class L>
struct TpsKernelRun {
    template <typename... Args>
    static int32_t Run(Args &&...args) {
        return TpsTexels<L>(args...);
    }
};

// The cast alone would cut toward zero: 2.5 becomes 3 and -2.5 becomes -3.
int64_t RoundHalfAway(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

}  // namespace

void PmrDeform_TpsPoint(const LmvPoint *c, int32_t n, const double *wx, const double *wy, int64_t x, int64_t y,
                        int32_t affineAsFloat, double *outX, double *outY) {
    // wx and wy hold n + 3 values each; the affine terms follow the n kernel weights, as
    // SolveSpline leaves them.
    double ax[3] = {wx[n], wx[n + 1], wx[n + 2]}, ay[3] = {wy[n], wy[n + 1], wy[n + 2]};
    // Rounds the affine terms to single precision. The border walk that sets the box asks for this
    // and the texel pass does not, so the two can differ slightly even for equal coefficients.
    if (affineAsFloat)
        for (int k = 0; k < 3; ++k) {
            ax[k] = static_cast<float>(ax[k]);
            ay[k] = static_cast<float>(ay[k]);
        }
    double fx = ax[0] + x * ax[1] + y * ax[2];
    double fy = ay[0] + x * ay[1] + y * ay[2];
    for (int32_t i = 0; i < n; ++i) {
        const int64_t dx = x - c[i].x, dy = y - c[i].y;
        // The distance is formed in whole numbers and the kernel value stays in single precision,
        // the same function that filled the matrix.
        const float u = TpsKernel(dx * dx + dy * dy);
        fx += u * wx[i];
        fy += u * wy[i];
    }
    *outX = fx;
    *outY = fy;
}

void PmrDeform_MlsPoint(const LmvPoint *c, const LmvPoint *r, int32_t n, PmrDeformType type, int64_t x, int64_t y,
                        PmrMlsWork *work, double *outX, double *outY) {
    // The caller supplies room for n weights and 2n offsets. They are scratch: nothing is carried
    // from one point to the next.
    double *w = work->w, *hat = work->hat;
    double sw = 0, cx = 0, cy = 0, rx = 0, ry = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t dx = x - c[i].x, dy = y - c[i].y;
        const int64_t d2 = dx * dx + dy * dy;
        // The weight is the inverse squared distance. At a control point it would be infinite, so
        // that point is left out and the others decide.
        w[i] = d2 == 0 ? 0.0 : 1.0 / static_cast<double>(d2);
        sw += w[i];
        cx += w[i] * c[i].x;
        cy += w[i] * c[i].y;
        rx += w[i] * r[i].x;
        ry += w[i] * r[i].y;
    }
    // All weights are tiny, or zero as for a lone control point at its own position. One point
    // 1001 texels away weighs 1 / 1002001, just below the threshold. The centroids then become the
    // origin instead of a quotient by almost nothing.
    if (sw < kEps) {
        cx = cy = rx = ry = 0;
    } else {
        cx /= sw;
        cy /= sw;
        rx /= sw;
        ry /= sw;
    }
    const double vx = static_cast<double>(x) - cx, vy = static_cast<double>(y) - cy;
    double fx = 0, fy = 0;
    if (type == PMR_DEFORM_MLS_AFFINE) {
        // The weighted second moments of the control offsets. The affine map is the offset from
        // the centroid times their inverse, times the weighted products of control and image
        // offsets.
        double m00 = 0, m01 = 0, m10 = 0, m11 = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double hx = c[i].x - cx, hy = c[i].y - cy;
            hat[2 * i] = hx;
            hat[2 * i + 1] = hy;
            m00 += w[i] * hx * hx;
            m01 += w[i] * hx * hy;
            m10 += w[i] * hy * hx;
            m11 += w[i] * hy * hy;
        }
        const double det = m00 * m11 - m01 * m10;
        // The moments are replaced just when they can be inverted. Control points on one line give
        // a determinant near 0 and leave them as they are.
        if (std::fabs(det) >= kEps) {
            const double i00 = m11 / det, i01 = -m01 / det, i10 = -m10 / det, i11 = m00 / det;
            m00 = i00;
            m01 = i01;
            m10 = i10;
            m11 = i11;
        }
        const double px = vx * m00 + vy * m10, py = vx * m01 + vy * m11;
        for (int32_t i = 0; i < n; ++i) {
            // The share of point i in the result; the image offsets are summed with these shares,
            // so no second matrix is formed.
            const double a = px * w[i] * hat[2 * i] + py * w[i] * hat[2 * i + 1];
            fx += a * (r[i].x - rx);
            fy += a * (r[i].y - ry);
        }
    } else {
        double mu = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double hx = c[i].x - cx, hy = c[i].y - cy;
            // The weighted squared spread of the control points, by which the similarity map is
            // normalised.
            mu += w[i] * (hx * hx + hy * hy);
        }
        const bool similarity = type == PMR_DEFORM_MLS_SIMILARITY;
        // With a spread near 0 the similarity sum is skipped, fx and fy stay 0 and the result is
        // the image centroid. The rigid map goes on, as it does not divide by mu.
        if (!similarity || mu > kEps) {
            for (int32_t i = 0; i < n; ++i) {
                const double hx = c[i].x - cx, hy = c[i].y - cy;
                // dot and the cross product in b01 turn the image offset by the angle from h to v
                // and scale it by both lengths. With weight 1, h (1, 0), v (0, 2) and image offset
                // (3, 0) the sum gains (0, 6): a quarter turn, twice as long.
                const double dot = hx * vx + hy * vy;
                const double b00 = w[i] * dot, b01 = w[i] * (hx * vy - hy * vx);
                const double b10 = w[i] * (hy * vx - hx * vy), b11 = w[i] * dot;
                const double tx = r[i].x - rx, ty = r[i].y - ry;
                double gx = b00 * tx + b10 * ty, gy = b01 * tx + b11 * ty;
                if (similarity) {
                    gx /= mu;
                    gy /= mu;
                }
                fx += gx;
                fy += gy;
            }
        }
    }
    // An offset this short has no usable direction, so the centroid is returned. It also keeps the
    // rigid branch from dividing by zero.
    if (fx > -kEps && fx < kEps && fy > -kEps && fy < kEps) {
        *outX = rx;
        *outY = ry;
        return;
    }
    if (type == PMR_DEFORM_MLS_RIGID) {
        // Rescales the offset to the length of v, so distance from the centroid is preserved: |v|
        // 5 and |f| 10 give q 0.25 and s 0.5. Any common factor in f cancels here, which is why mu
        // is not needed.
        const auto q = static_cast<float>((vx * vx + vy * vy) / (fx * fx + fy * fy));
        const double s = PmrMath_Sqrt(q);
        fx *= s;
        fy *= s;
    }
    *outX = fx + rx;
    *outY = fy + ry;
}

int32_t PmrDeform_MovingLeastSquares(MemPool *pool, const PmrImage *src, PmrImage *dst, LmvPoint *origin,
                                     const LmvPoint *srcPts, const LmvPoint *dstPts, int32_t n, uint8_t fill,
                                     PmrDeformType type) {
    if (!ArgumentsUsable(src, dst, origin, srcPts, dstPts, n)) return LMV_ERR_INVALID_PARAM;
    // One block for both work arrays: n weights, then n offset pairs.
    double *arrays = Mem_AllocArray<double>(pool, 3 * static_cast<uint64_t>(n));
    if (arrays == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<double> arraysGuard(pool, arrays);
    PmrMlsWork work{arrays, arrays + n};

    // Target box by the forward map, then the targets, with a margin of 1.
    Bounds box;
    // The forward map, from source points to target points, is used for nothing but the box. The
    // texel pass swaps the two arrays to go back.
    MlsBorder(src->width, src->height, [&](int32_t x, int32_t y) {
        if (box.bad) return;
        double fx, fy;
        PmrDeform_MlsPoint(srcPts, dstPts, n, type, x, y, &work, &fx, &fy);
        if (box.Usable(fx) && box.Usable(fy)) box.Add(static_cast<int64_t>(fx), static_cast<int64_t>(fy));
    });
    if (box.bad) return LMV_ERR_INVALID_PARAM;
    // A target may lie outside the mapped border; adding it keeps the control texel indices in
    // MlsTexels inside the image.
    for (int32_t i = 0; i < n; ++i) box.Add(dstPts[i].x, dstPts[i].y);
    const LmvPoint org{static_cast<int32_t>(box.minX - 1), static_cast<int32_t>(box.minY - 1)};
    // The extent plus 2 covers both end columns and the margin before the first: from 10 to 20
    // gives a width of 12 starting at 9.
    const int32_t status = CreateFilled(pool, src, dst, box.maxX - box.minX + 2, box.maxY - box.minY + 2, fill);
    if (status != 0) return status;
    *origin = org;

    // One byte per target texel, without row padding, so MlsTexels indexes it by width and not by
    // pitch. An error from here on returns with dst already created.
    uint8_t *done = Mem_AllocArray<uint8_t>(pool, static_cast<uint64_t>(dst->width) * static_cast<uint64_t>(dst->height));
    if (done == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<uint8_t> doneGuard(pool, done);
    std::memset(done, 0, static_cast<size_t>(dst->width) * static_cast<size_t>(dst->height));
    // Row positions (x, then y) and four lanes per point for the row kernel.
    double *rows = nullptr;
    // Just the affine type has a row kernel here. Otherwise, or when the offsets do not fit, rows
    // stays null and MlsTexels maps point by point.
    if (type == PMR_DEFORM_MLS_AFFINE &&
        pmr_deform::RowOffsetsFit(dstPts, n, org.x, org.y, dst->width, dst->height)) {
        rows = Mem_AllocArray<double>(pool, 2 * static_cast<uint64_t>(dst->width) + 4 * static_cast<uint64_t>(n));
        if (rows == nullptr) return LMV_ERR_NO_MEMORY;
    }
    MemGuard<double> rowsGuard(pool, rows);
    return ByLayout<MlsKernel>(src->format, src, dst, org, srcPts, dstPts, n, type, &work, done, rows);
}

int32_t PmrDeform_ThinPlateSpline(MemPool *pool, const PmrImage *src, PmrImage *dst, LmvPoint *origin,
                                  const LmvPoint *srcPts, const LmvPoint *dstPts, int32_t n, uint8_t fill) {
    // The matrix in SolveSpline grows with the square of n, and the limit on n bounds it.
    if (!ArgumentsUsable(src, dst, origin, srcPts, dstPts, n) || n > kPmrDeformMaxTpsPoints)
        return LMV_ERR_INVALID_PARAM;
    const uint64_t m = static_cast<uint64_t>(n) + 3;
    // One block of 2m values: the x coefficients first, then those for y.
    double *coef = Mem_AllocArray<double>(pool, 2 * m);
    if (coef == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<double> coefGuard(pool, coef);

    Spline forward{srcPts, n, coef, coef + m};
    // Solved from source to target, for the box alone.
    int32_t status = SolveSpline(pool, srcPts, dstPts, n, forward.wx, forward.wy);
    if (status != 0) return status;
    Bounds box;
    TpsBorder(src->width, src->height, [&](int32_t x, int32_t y) {
        if (box.bad) return;
        double fx, fy;
        forward.At(x, y, true, &fx, &fy);
        if (box.Usable(fx) && box.Usable(fy)) box.Add(RoundHalfAway(fx), RoundHalfAway(fy));
    });
    if (box.bad) return LMV_ERR_INVALID_PARAM;
    // No margin: the extreme column and row fall just outside.
    status = CreateFilled(pool, src, dst, box.maxX - box.minX, box.maxY - box.minY, fill);
    if (status != 0) return status;
    const LmvPoint org{static_cast<int32_t>(box.minX), static_cast<int32_t>(box.minY)};
    *origin = org;

    // Reuses the storage of the forward spline, whose coefficients are overwritten by the next
    // solve. The box must therefore be finished before this point.
    Spline back{dstPts, n, coef, coef + m};
    status = SolveSpline(pool, dstPts, srcPts, n, back.wx, back.wy);
    if (status != 0) return status;
    double *rows = nullptr;
    // Two row widths for the positions. When the offsets do not fit, rows stays null and TpsTexels
    // evaluates the spline texel by texel.
    if (pmr_deform::RowOffsetsFit(dstPts, n, org.x, org.y, dst->width, dst->height)) {
        rows = Mem_AllocArray<double>(pool, 2 * static_cast<uint64_t>(dst->width));
        if (rows == nullptr) return LMV_ERR_NO_MEMORY;
    }
    MemGuard<double> rowsGuard(pool, rows);
    return ByLayout<TpsKernelRun>(src->format, src, dst, org, back, rows);
}

int32_t PmrDeform_ControlPoints(MemPool *pool, const PmrImage *src, PmrImage *dst, LmvPoint *origin,
                                const LmvPoint *srcPts, const LmvPoint *dstPts, int32_t n, uint8_t fill,
                                PmrDeformType type) {
    switch (type) {
    case PMR_DEFORM_MLS_AFFINE:
    case PMR_DEFORM_MLS_SIMILARITY:
    case PMR_DEFORM_MLS_RIGID:
        return PmrDeform_MovingLeastSquares(pool, src, dst, origin, srcPts, dstPts, n, fill, type);
    case PMR_DEFORM_TPS: return PmrDeform_ThinPlateSpline(pool, src, dst, origin, srcPts, dstPts, n, fill);
    // An unknown type returns 0 like success, with dst and origin untouched, so a caller cannot
    // tell from the status whether an image was made.
    default: return 0;
    }
}
