// Highlight detection on a face's skin box at mask resolution and the blob
// labelling that splits, judges and repairs each highlight.
#include <cstdlib>

#include "memory/mem.h"
#include "skin_engine/retouch/remove_shine/tas.h"

namespace {

// Compared with a strict test in TAS_MeanBright, so 101 is the darkest luma that enters a mean.
constexpr int32_t kBrightFloor = 100;
// In units of Cross, which is edge length times distance from the edge: along an edge 10 samples
// long, a point must lie at least 2 samples inside.
constexpr int64_t kQuadInside = 20;
constexpr int32_t kSoftBorder = 32;
constexpr int32_t kShineMargin = 6;

inline int32_t Luma(const PyrPlane &p, int32_t x, int32_t y) { return p.data[static_cast<ptrdiff_t>(p.pitch) * y + x]; }
// Luma samples per mask sample, used to turn mask coordinates into Yp coordinates; an empty mask
// gives 1 instead of a division by zero.
inline int32_t Ratio(const PyrPlane &Yp, const MrvPlane &V) { return V.width > 0 ? Yp.width / V.width : 1; }

// Each coordinate is widened before the subtraction, so neither the differences nor the products
// overflow 32 bits. The sign tells on which side of the line from a to b the point p lies.
int64_t Cross(const LmvPoint &a, const LmvPoint &b, const LmvPoint &p) {
    return (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(p.y) - a.y) -
           (static_cast<int64_t>(p.x) - a.x) * (static_cast<int64_t>(b.y) - a.y);
}

}  // namespace

// Callback for the flood fill in TAS_LabelShineBlobs. Labels are even, so a filled blob becomes
// odd and stays distinct from blobs still waiting with the same label.
uint8_t TAS_Increment(uint8_t v, uint8_t) { return static_cast<uint8_t>(v + 1); }

int32_t TAS_BinarizeMask(MrvPlane *p, int32_t t) {
    int32_t n = 0;
    for (int32_t y = p->rect[1]; y < p->rect[3]; ++y)
        for (int32_t x = p->rect[0]; x < p->rect[2]; ++x) {
            uint8_t *s = MrvPlane_At(*p, x, y);
            *s = *s >= t ? TAS_SKIN : 0;
            n += *s != 0;
        }
    return n;
}

// Averages the luma of samples holding the given value, leaving dark ones out: lumas 90, 120 and
// 180 give 150, not 130. Returns 0 when nothing qualifies.
int32_t TAS_MeanBright(const PyrPlane *Yp, const MrvPlane *V, int32_t value) {
    const int32_t r = Ratio(*Yp, *V);
    // 64-bit: a face box at full resolution passes 2^31.
    int64_t sum = 0, count = 0;
    for (int32_t y = V->rect[1]; y < V->rect[3]; ++y)
        for (int32_t x = V->rect[0]; x < V->rect[2]; ++x) {
            if (*MrvPlane_At(*V, x, y) != value) continue;
            const int32_t luma = Luma(*Yp, x * r, y * r);
            if (luma <= kBrightFloor) continue;
            sum += luma;
            ++count;
        }
    return count == 0 ? 0 : static_cast<int32_t>(sum / count);
}

void TAS_MarkBright(const PyrPlane *Yp, MrvPlane *V, int32_t value, uint8_t newValue, int32_t t) {
    const int32_t r = Ratio(*Yp, *V);
    for (int32_t y = V->rect[1]; y < V->rect[3]; ++y)
        for (int32_t x = V->rect[0]; x < V->rect[2]; ++x) {
            uint8_t *s = MrvPlane_At(*V, x, y);
            // Strictly above t, so a patch of uniform luma compared with its own mean gets no
            // marks.
            if (*s == value && Luma(*Yp, x * r, y * r) > t) *s = newValue;
        }
}

// Labels the zero regions of the rectangle and gives value back to bright samples in the enclosed
// ones. Map positions are relative to the rectangle, so left and top are added again for plane and
// luma access.
int32_t TAS_FillBrightHoles(MemPool *mem, MrvPlane *V, const PyrPlane *Yp, uint8_t value, int32_t t) {
    const int32_t left = V->rect[0], top = V->rect[1];
    const int32_t w = V->rect[2] - left, h = V->rect[3] - top;
    if (w < 1 || h < 1) return 0;
    const int64_t area = static_cast<int64_t>(w) * h;
    const int32_t entries = static_cast<int32_t>(area / 4 > 1 ? area / 4 : 1);
    int32_t *map = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(area));
    MrvRegionEntry *table = Mem_AllocArray<MrvRegionEntry>(mem, static_cast<uint64_t>(entries));
    if (map == nullptr || table == nullptr) {
        Mem_Free(mem, table);
        Mem_Free(mem, map);
        return LMV_ERR_NO_MEMORY;
    }
    MrvPlane_LabelRegions(MrvPlane_At(*V, left, top), w, h, V->pitch, 0, map, table, entries);
    const int32_t r = Ratio(*Yp, *V);
    // Only the bright samples of holes that do not reach the border: what the
    // skin mask lost to the shine.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t label = map[static_cast<ptrdiff_t>(y) * w + x];
            // Label 0 means the sample is in no zero region; other labels are one-based, hence the
            // table index label - 1.
            if (label == 0 || (table[label - 1].id & MRV_REGION_BORDER) != 0) continue;
            if (Luma(*Yp, (left + x) * r, (top + y) * r) > t) *MrvPlane_At(*V, left + x, top + y) = value;
        }
    Mem_Free(mem, table);
    Mem_Free(mem, map);
    return 0;
}

// A point is inside only if all four cross products reach kQuadInside. They add up to twice the
// quad's signed area, so a quad wound the other way, or collapsed to a point, contains nothing.
int32_t TAS_OutsideQuad(const LmvPoint *q, const LmvPoint *p) {
    const LmvPoint *edges[4][2] = {{&q[3], &q[0]}, {&q[0], &q[1]}, {&q[1], &q[2]}, {&q[2], &q[3]}};
    for (const auto &e : edges)
        if (Cross(*e[0], *e[1], *p) < kQuadInside) return 1;
    return 0;
}

// Covers the whole plane, not just its rect; quad must already be in this plane's coordinates.
void TAS_ExcludeMouth(MrvPlane *V, const LmvPoint *quad) {
    for (int32_t y = 0; y < V->height; ++y)
        for (int32_t x = 0; x < V->width; ++x) {
            const LmvPoint p{x, y};
            if (TAS_OutsideQuad(quad, &p) == 0) *MrvPlane_At(*V, x, y) = 0;
        }
}

// Counts blob sides, not distinct neighbours: a skin sample touching the blob twice counts twice.
// A 3x3 blob has 12 sides; with 11 on skin and 1 elsewhere, 1 < 11 / 4 = 2 passes, while 10 and 2
// fails. Cleared and repaired neighbours count against the blob.
int32_t TAS_IsEnclosed(const MrvPlane *R, int32_t skinValue, int32_t value) {
    int64_t edge = 0, skin = 0, other = 0;
    for (int32_t y = R->rect[1]; y < R->rect[3]; ++y)
        for (int32_t x = R->rect[0]; x < R->rect[2]; ++x) {
            if (*MrvPlane_At(*R, x, y) != value) continue;
            const int32_t nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : nb) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= R->width || n[1] >= R->height) {
                    ++edge;
                    continue;
                }
                const uint8_t s = *MrvPlane_At(*R, n[0], n[1]);
                if (s == skinValue)
                    ++skin;
                else if (s != value)
                    ++other;
            }
        }
    return edge + other < skin / 4 ? 1 : 0;
}

int32_t TAS_IsShine(const MrvPlane *R, int32_t value, const PyrPlane *Yp) {
    const int32_t r = Ratio(*Yp, *R);
    // The scan stays one sample inside the rect so that all four neighbours can be read. A rect
    // under three samples wide or high leaves nothing to scan and is accepted.
    const int32_t x0 = R->rect[0] + 1, x1 = R->rect[2] - 2, y0 = R->rect[1] + 1, y1 = R->rect[3] - 2;
    if (x1 < x0 || y1 < y0) return 1;
    int64_t regionSum = 0, regionCount = 0, neighbourSum = 0, neighbourCount = 0, lap = 0, borderCount = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            if (*MrvPlane_At(*R, x, y) != value) continue;
            const int32_t cx = x * r, cy = y * r, luma = Luma(*Yp, cx, cy);
            regionSum += luma;
            ++regionCount;
            const int32_t nb[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            bool border = false;
            int32_t around = 0;
            for (const auto &d : nb) {
                const int32_t n = Luma(*Yp, cx + d[0], cy + d[1]);
                around += n;
                if (*MrvPlane_At(*R, x + d[0], y + d[1]) == value) continue;
                border = true;
                ++neighbourCount;
                neighbourSum += n;
            }
            if (!border) continue;
            // Absolute Laplacian, measuring how abruptly luma bends at the border: 200 beside 200,
            // 200, 200 and 180 gives 20, but with 160 as the last neighbour it gives 40.
            lap += std::abs(4 * luma - around);
            ++borderCount;
        }
    // Thin blobs consisting only of border samples are accepted untested, as is a scan that met no
    // blob sample. Below this line regionCount is above zero.
    if (borderCount == regionCount) return 1;
    // A soft border around a blob clearly brighter than its surroundings.
    if (lap >= kSoftBorder * borderCount) return 0;
    // Compares means without dividing: the neighbour mean must be below the region mean less
    // kShineMargin. For a region mean of 190, 183 passes and 184 does not.
    return neighbourSum * regionCount < (regionSum - kShineMargin * regionCount) * neighbourCount ? 1 : 0;
}

int32_t TAS_LabelShineBlobs(MemPool *mem, MrvImage *box, const PyrPlane *Yp, MrvPlane *region, int32_t shift,
                            int32_t label, int32_t t, int32_t levelLuma, int32_t levelDetail, int32_t levelChroma) {
    // Taken from the plane's full size, not the rect, so every recursion level uses the same
    // limit; a 160x160 plane splits blobs above 800 samples.
    const int64_t splitAbove = static_cast<int64_t>(region->width) * region->height / 32;
    const uint8_t examined = static_cast<uint8_t>(label + 1);
    for (int32_t y = region->rect[1]; y < region->rect[3]; ++y)
        for (int32_t x = region->rect[0]; x < region->rect[2]; ++x) {
            if (*MrvPlane_At(*region, x, y) != label) continue;
            // A separate header for each blob keeps this loop's rect unchanged, while the samples
            // stay shared, so relabelling through R is seen by the scan.
            MrvPlane R = *region;
            const int32_t n =
                MrvPlane_FloodFill(mem, &R, x - R.rect[0], y - R.rect[1], static_cast<uint8_t>(label), TAS_Increment, 0);
            // The seed matches, so an empty fill is a failed stack.
            if (n == 0) return LMV_ERR_NO_MEMORY;
            // Labels climb by two from 246, so a blob can be split four times; at 254 it is judged
            // whatever its size.
            if (label < TAS_DEEPEST && n > splitAbove) {
                // Too large to be one highlight: look again at its brighter part.
                const int32_t t2 = TAS_MeanBright(Yp, &R, examined);
                TAS_MarkBright(Yp, &R, examined, static_cast<uint8_t>(label + 2), t2);
                // The darker remainder returns to skin before the recursion, so the brighter cores
                // can count it as enclosing skin.
                MrvPlane_Replace(&R, examined, TAS_SKIN);
                const int32_t e = TAS_LabelShineBlobs(mem, box, Yp, &R, shift, label + 2, t2, levelLuma, levelDetail,
                                                      levelChroma);
                if (e != 0) return e;
                continue;
            }
            // A rejected blob becomes 0 rather than skin, so the scan won't pick it up again and
            // it can't help enclose a neighbour.
            if (TAS_IsEnclosed(&R, TAS_SKIN, examined) == 0 || TAS_IsShine(&R, examined, Yp) == 0) {
                MrvPlane_Replace(&R, examined, 0);
                continue;
            }
            const int32_t e = TAS_RepairShineBlob(mem, box, &R, shift, label, t, levelLuma, levelDetail, levelChroma);
            if (e != 0) return e;
            MrvPlane_Replace(&R, examined, TAS_REPAIRED);
        }
    return 0;
}

int32_t TAS_DetectAndRepair(MemPool *mem, MrvImage *box, const LmvPoint *quad, MrvPlane *V, int32_t shift,
                            int32_t level) {
    MrvImage yuv{};
    int32_t r = MrvImg_Alloc(mem, &yuv, MRV_FMT_YUV24, box->width >> shift, box->height >> shift);
    if (r != 0) return r;
    MrvImg_Downscale(box, &yuv, 1 << shift, 1 << shift);
    PyrBorders borders;
    Pyr_SetRect(&borders, 4);
    PyrPyramid pyr{};
    r = Pyr_Create(mem, &pyr, MRV_FMT_YUV24, yuv.width, yuv.height, nullptr, &borders, &borders, 1, 0, 1);
    if (r == 0) r = Pyr_TransferImage(&pyr, &yuv, 1);
    PyrPlane Yp{};
    if (r == 0) {
        // Luma is smoothed in place before any threshold or border test. It is a separate reduced
        // copy, so repairs written to the box don't change how later blobs are judged.
        Pyr_PaddedPlaneInterior(&Yp, &pyr.channels[0].levels[0]);
        r = MrvPlane_BoxMean(mem, Yp.data, Yp.pitch, MRV_KIND_U8, Yp.data, Yp.pitch, MRV_KIND_U8, Yp.width, Yp.height,
                             2);
    }
    if (r == 0) {
        // Measured before the holes are filled, so the recovered highlights don't raise their own
        // threshold.
        const int32_t t = TAS_MeanBright(&Yp, V, TAS_SKIN);
        MrvPlane_CloseOutline(V, TAS_SKIN, TAS_SKIN);
        r = TAS_FillBrightHoles(mem, V, &Yp, TAS_SKIN, t);
        if (r == 0) {
            // Uses the same t as the fill, so every sample the fill recovered becomes a candidate
            // here.
            TAS_MarkBright(&Yp, V, TAS_SKIN, TAS_CANDIDATE, t);
            // Done after the fill, which could otherwise turn bright samples of the cleared mouth
            // back into skin.
            if (quad != nullptr) TAS_ExcludeMouth(V, quad);
            r = TAS_LabelShineBlobs(mem, box, &Yp, V, shift, TAS_CANDIDATE, t, level, level, level);
        }
    }
    Pyr_Free(mem, &pyr);
    MrvImg_Free(mem, &yuv);
    return r;
}
