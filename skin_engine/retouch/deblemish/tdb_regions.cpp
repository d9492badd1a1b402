// Region work of candidate detection: growth from a seed, the blob filters
// by size, box and shape, spot growth from response maxima, and the small
// plane operations between them. All share one list per detection call.
#include "core/common.h"
#include "memory/mem.h"
#include "skin_engine/retouch/deblemish/tdb.h"

// Indexed by Region::Shape(), which runs from 0 for a very long, thin box to 20 for a square one,
// hence 21 entries. Values rise with squareness and act as 16-bit fractions in the blob scores.
const uint32_t TDB_ShapeTable[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332, 28107, 31767, 35302, 38708,
                                     41980, 45117, 48119, 50987, 53723, 56331, 58815, 61179, 63429, 65503};

// Zones are left, top, right, bottom. This one spans the middle half of the width just below
// mid-height: a 400 x 400 plane gives 100, 200, 300, 300.
void TDB_CentreZone1(int32_t w, int32_t h, int32_t zone[4]) {
    zone[0] = w / 4, zone[1] = h / 2, zone[2] = 3 * w / 4, zone[3] = 3 * h / 4;
}
// The quarter just right of the centre line, over the middle half of the height.
void TDB_CentreZone2(int32_t w, int32_t h, int32_t zone[4]) {
    zone[0] = w / 2, zone[1] = h / 4, zone[2] = 3 * w / 4, zone[3] = 3 * h / 4;
}
// The mirror case, just left of the centre line.
void TDB_CentreZone3(int32_t w, int32_t h, int32_t zone[4]) {
    zone[0] = w / 4, zone[1] = h / 4, zone[2] = w / 2, zone[3] = 3 * h / 4;
}
// Just above mid-height, over the middle half of the width.
void TDB_CentreZone4(int32_t w, int32_t h, int32_t zone[4]) {
    zone[0] = w / 4, zone[1] = h / 4, zone[2] = 3 * w / 4, zone[3] = h / 2;
}

namespace {

inline uint8_t *At(uint8_t *plane, int32_t pitch, int32_t x, int32_t y) {
    return plane + static_cast<ptrdiff_t>(pitch) * y + x;
}

// The cases match the values TDB_FaceOrientation returns; 1 and anything unexpected use the first
// zone.
void Zone(int32_t orientation, int32_t w, int32_t h, int32_t zone[4]) {
    switch (orientation) {
        case 2: TDB_CentreZone2(w, h, zone); break;
        case 3: TDB_CentreZone3(w, h, zone); break;
        case 4: TDB_CentreZone4(w, h, zone); break;
        default: TDB_CentreZone1(w, h, zone); break;
    }
}

// The borders are excluded. The filters pass in the seed, the first pixel of a region in scan
// order, so a blob that straddles the border is classed by its top row.
bool InZone(const int32_t zone[4], int32_t x, int32_t y) {
    return zone[0] < x && x < zone[2] && zone[1] < y && y < zone[3];
}

// A grown region. The box is relative to the seed and includes its last row and column, so the
// sizes add 1.
struct Region {
    int32_t count = 0;
    LmvRect box{};
    int64_t Width() const { return (box.right > box.left ? box.right - box.left : box.left - box.right) + 1; }
    int64_t Height() const { return (box.bottom > box.top ? box.bottom - box.top : box.top - box.bottom) + 1; }
    // Short side over long side in twentieths, rounded down: a 6 x 9 box gives 120 / 9 = 13.
    int32_t Shape() const {
        const int64_t bw = Width(), bh = Height();
        return static_cast<int32_t>(20 * (bw < bh ? bw : bh) / (bw > bh ? bw : bh));
    }
};

// Sets the region just grown from (x, y) back to `value`.
void Paint(uint8_t *plane, int32_t pitch, int32_t x, int32_t y, const int32_t (*list)[2], int32_t count,
           uint8_t value) {
    // List entries are offsets from the seed, not plane coordinates.
    for (int32_t i = 0; i < count; ++i) *At(plane, pitch, x + list[i][0], y + list[i][1]) = value;
}

// Grows every region of `match` in scan order and hands it to `judge`,
// which returns whether it keeps its new value.
template <typename Judge>
void ForEachRegion(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2], int32_t capacity,
                   uint8_t match, uint8_t newValue, Judge judge) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // match must differ from newValue and from 255, or regions already judged would be
            // found and grown again.
            if (*At(plane, pitch, x, y) != match) continue;
            Region r;
            const int32_t pos[2] = {x, y};
            TDB_GrowRegion(At(plane, pitch, x, y), pitch, w, h, list, capacity, &r.count, match, newValue, &r.box,
                           pos);
            // The list still holds this region while judge runs, which TDB_FilterOffSkin relies
            // on; the next growth overwrites it. A rejected region becomes 255.
            if (!judge(x, y, r)) Paint(plane, pitch, x, y, list, r.count, 255);
        }
}

}  // namespace

// Breadth-first growth over the four direct neighbours, with the list serving as both queue and
// result: entries before done are finished, the next queued ones are waiting. Offsets and box are
// relative to the seed. The count includes the seed, so it is at least 1.
void TDB_GrowRegion(uint8_t *seed, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2], int32_t capacity,
                    int32_t *count, uint8_t match, uint8_t newValue, LmvRect *box, const int32_t seedPos[2]) {
    static constexpr int32_t kAround[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    list[0][0] = list[0][1] = 0;
    int64_t queued = 1, done = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    while (queued > 0) {
        const int32_t x = list[done][0], y = list[done][1];
        --queued;
        *(seed + static_cast<ptrdiff_t>(pitch) * y + x) = newValue;
        ++done;
        // Up to four entries may be appended per step, so growth stops while there is still room
        // for them: at capacity 1000, once done + queued reaches 996. The waiting pixels are still
        // painted and counted, but no longer widen the box, and whatever was not reached can be
        // found later as a separate region.
        if (done + queued + 4 >= capacity) continue;
        if (!any) minX = maxX = x, minY = maxY = y, any = true;
        minX = x < minX ? x : minX, maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY, maxY = y > maxY ? y : maxY;
        for (const auto &d : kAround) {
            const int32_t nx = x + d[0], ny = y + d[1];
            const int32_t ax = seedPos[0] + nx, ay = seedPos[1] + ny;
            // Checked in plane coordinates before the pixel is read, since offsets may be
            // negative.
            if (ax < 0 || ay < 0 || ax >= w || ay >= h) continue;
            uint8_t *q = seed + static_cast<ptrdiff_t>(pitch) * ny + nx;
            // A queued pixel is marked 254 at once so that another neighbour cannot queue it
            // again; it gets newValue when its turn comes. match therefore cannot be 254.
            if (*q != match) continue;
            *q = 254;
            list[done + queued][0] = nx;
            list[done + queued][1] = ny;
            ++queued;
        }
    }
    if (count != nullptr) *count = static_cast<int32_t>(done);
    if (box != nullptr) *box = {minX, minY, maxX, maxY};
}

// Keeps large blobs and, among small ones, those that are thin or sparse. The score is 60 parts
// box fill plus 40 parts squareness in 16.16: a full 5 x 5 block scores almost 100, a 12 x 1 line
// about 62.5, and a blob stays when its score is not above the threshold.
void TDB_FilterEdgeBlobs(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2], int32_t capacity,
                         uint8_t match, uint8_t newValue, int32_t minArea, int32_t threshold, int32_t orientation) {
    int32_t zone[4];
    Zone(orientation, w, h, zone);
    // Inside the zone the threshold is about a tenth higher: 70 becomes 77.
    const int64_t thrOut = static_cast<int64_t>(threshold) * 65536, thrIn = int64_t{141 * threshold / 128} * 65536;
    ForEachRegion(plane, pitch, w, h, list, capacity, match, newValue, [&](int32_t x, int32_t y, const Region &r) {
        const bool in = InZone(zone, x, y);
        // The zone is also more lenient on size, with half the minimum area.
        if (r.count < (in ? minArea / 2 : minArea)) return false;
        const int64_t bw = r.Width(), bh = r.Height();
        // A side of 15 or more is enough to stay, without a score.
        if (bw >= 15 || bh >= 15) return true;
        const int64_t fill = static_cast<int64_t>(r.count) * 3932160 / (bw * bh);
        return fill + static_cast<int64_t>(TDB_ShapeTable[r.Shape()]) * 40 <= (in ? thrIn : thrOut);
    });
}

// The opposite choice to TDB_FilterEdgeBlobs: keeps small, compact regions. Fill and squareness
// weigh 50 each and the score must reach the threshold, so a full 3 x 3 block gets almost 100 and
// a 9 x 1 line about 56.
void TDB_FilterSpots(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2], int32_t capacity,
                     uint8_t match, uint8_t newValue, int32_t maxArea, int32_t threshold, int32_t orientation) {
    int32_t zone[4];
    Zone(orientation, w, h, zone);
    ForEachRegion(plane, pitch, w, h, list, capacity, match, newValue, [&](int32_t x, int32_t y, const Region &r) {
        // The zone is stricter here: only half the area is allowed.
        const int32_t limit = InZone(zone, x, y) ? maxArea / 2 : maxArea;
        const int64_t bw = r.Width(), bh = r.Height();
        if (r.count < 3 || r.count > limit || bw >= 10 || bh >= 10) return false;
        return static_cast<int64_t>(r.count) * 3276800 / (bw * bh) +
                   static_cast<int64_t>(TDB_ShapeTable[r.Shape()]) * 50 >=
               static_cast<int64_t>(threshold) * 65536;
    });
}

// Keeps a region when at most percent of its pixels have refValue in ref. With 40 pixels and
// percent 25, ten such pixels pass and eleven do not. ref must cover the same w x h area as the
// plane.
void TDB_FilterOffSkin(uint8_t *plane, int32_t pitch, int32_t w, int32_t h, const uint8_t *ref, int32_t refPitch,
                       int32_t (*list)[2], int32_t capacity, uint8_t refValue, uint8_t match, uint8_t newValue,
                       int32_t percent) {
    ForEachRegion(plane, pitch, w, h, list, capacity, match, newValue, [&](int32_t x, int32_t y, const Region &r) {
        int64_t off = 0;
        for (int32_t i = 0; i < r.count; ++i)
            off += ref[static_cast<ptrdiff_t>(refPitch) * (y + list[i][1]) + x + list[i][0]] == refValue;
        return static_cast<int64_t>(r.count) * percent >= off * 100;
    });
}

// Selection sort into ascending order, moving each point along with its value. Its quadratic cost
// is bounded by the seed limit in TDB_GrowSpots, which walks the result backwards to start with
// the strongest.
void TDB_SortSeeds(int32_t (*points)[2], uint8_t *values, int32_t count) {
    for (int32_t i = 0; i + 1 < count; ++i) {
        int32_t best = i;
        for (int32_t j = i + 1; j < count; ++j)
            if (values[j] < values[best]) best = j;
        if (best == i) continue;
        const uint8_t v = values[i];
        values[i] = values[best], values[best] = v;
        const int32_t px = points[i][0], py = points[i][1];
        points[i][0] = points[best][0], points[i][1] = points[best][1];
        points[best][0] = px, points[best][1] = py;
    }
}

// Collects local maxima above seedLevel, then floods outward from each, strongest first, over
// pixels that reach a threshold derived from that seed. A regionValue below floor guarantees that
// painted pixels fail the test, which is what lets the flood end.
int32_t TDB_GrowSpots(MemPool *mem, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t (*list)[2],
                      int32_t capacity, int32_t seedLevel, int32_t floor, int32_t basePercent, uint8_t regionValue) {
    constexpr int32_t kMaxSeeds = 1024;
    auto *seeds = static_cast<int32_t(*)[2]>(Mem_Alloc(mem, kMaxSeeds * 8));
    MemGuard<int32_t[2]> seedsGuard(mem, seeds);
    // Tried only when the first allocation succeeded, so the single null test below covers both;
    // the guards release whatever was obtained.
    uint8_t *values = seeds != nullptr ? static_cast<uint8_t *>(Mem_Alloc(mem, kMaxSeeds)) : nullptr;
    MemGuard<uint8_t> valuesGuard(mem, values);
    if (values == nullptr) return LMV_ERR_NO_MEMORY;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) *At(plane, pitch, x, y) = 128;
    int32_t n = 0;
    // The outermost pixels are left out, so the four neighbour reads below stay inside the plane.
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            uint8_t *p = At(plane, pitch, x, y);
            const int32_t v = *p;
            // Too weak for a seed. Values from floor up to seedLevel stay as they are, because a
            // flood may still take them in; lower ones become 128.
            if (v <= seedLevel) {
                if (v < floor) *p = 128;
                continue;
            }
            // Ties count as maxima, so a flat peak yields several seeds. Once the list is full,
            // further maxima are ignored.
            if (v >= p[-pitch] && v >= p[-1] && v >= p[1] && v >= p[pitch] && n < kMaxSeeds) {
                seeds[n][0] = x, seeds[n][1] = y;
                values[n++] = static_cast<uint8_t>(v);
            }
        }
    TDB_SortSeeds(seeds, values, n);
    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t v = values[i];
        // Seeds exceed seedLevel, so k is zero or negative, and a stronger seed accepts a lower
        // share of its own value. With seedLevel 200, basePercent 80 and v = 240: k = -7, frac =
        // 187 and t = 175.
        const int32_t k = ((seedLevel - v) * 10) / (256 - seedLevel);
        const int32_t frac = (((k + basePercent) << 8) + 50) / 100;
        int32_t t = (frac * v + 128) >> 8;
        t = t < floor ? floor : t;
        // Here the list is a stack of plane coordinates, unlike the seed offsets of
        // TDB_GrowRegion. A pixel may be pushed more than once, which only repeats its painting.
        int64_t size = 1;
        list[0][0] = seeds[i][0], list[0][1] = seeds[i][1];
        while (size > 0) {
            const int32_t x = list[size - 1][0], y = list[size - 1][1];
            --size;
            // Leaves room for the four pushes below; when the stack is too full, the popped pixel
            // is dropped unpainted.
            if (x < 0 || y < 0 || x >= w || y >= h || size >= capacity - 4) continue;
            *At(plane, pitch, x, y) = regionValue;
            const int32_t next[4][2] = {{x, y + 1}, {x - 1, y}, {x + 1, y}, {x, y - 1}};
            for (const auto &q : next)
                if (q[0] >= 0 && q[1] >= 0 && q[0] < w && q[1] < h && *At(plane, pitch, q[0], q[1]) >= t) {
                    list[size][0] = q[0], list[size][1] = q[1];
                    ++size;
                }
        }
    }
    return 0;
}

// Spreads value to the eight neighbours in place and sets all other pixels to 255. Border pixels
// can receive the value but do not pass it on.
int32_t TDB_DilateValue(MemPool *mem, uint8_t *plane, int32_t pitch, int32_t w, int32_t h, int32_t, int32_t,
                        uint8_t value) {
    if (w < 1 || h < 1) return 0;
    // Per row, whether an inner pixel at or beside x holds the value, taken
    // from the row before it is written: three such rows give each output.
    uint8_t *rows = Mem_AllocArray<uint8_t>(mem, 4 * static_cast<uint64_t>(w));
    if (rows == nullptr) return LMV_ERR_NO_MEMORY;
    MemGuard<uint8_t> rowsGuard(mem, rows);
    uint8_t *above = rows, *current = rows + w, *below = rows + 2 * w, *is = rows + 3 * w;
    auto spread = [&](int32_t y, uint8_t *out) {
        Mem_Set(out, 0, static_cast<uint32_t>(w));
        // The first and last rows, and rows outside the plane, contribute nothing, so the cleared
        // buffer is the answer.
        if (y < 1 || y + 1 >= h || w < 3) return;
        const uint8_t *row = At(plane, pitch, 0, y);
        is[0] = is[w - 1] = 0;
        for (int32_t x = 1; x + 1 < w; ++x) is[x] = row[x] == value;
        for (int32_t x = 1; x + 1 < w; ++x) out[x] = is[x - 1] | is[x] | is[x + 1];
        // Columns 0 and w - 1 have just one inner column beside them.
        out[0] = is[1];
        out[w - 1] = is[w - 2];
    };
    // Stands for the row above the plane; row 0 is blank as well, being a border row.
    spread(0, above);
    spread(0, current);
    for (int32_t y = 0; y < h; ++y) {
        // Row y + 1 is read before the loop writes it, and row y was read one pass earlier, so the
        // output depends only on original pixels.
        spread(y + 1, below);
        uint8_t *row = At(plane, pitch, 0, y);
        for (int32_t x = 0; x < w; ++x) row[x] = (above[x] | current[x] | below[x]) != 0 ? value : 255;
        // Rotates the three buffers instead of copying them; the oldest is refilled in the next
        // pass.
        uint8_t *old = above;
        above = current;
        current = below;
        below = old;
    }
    return 0;
}

// Pixels of dst without a match keep their value, so marks from several calls add up.
int32_t TDB_MarkWhere(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, uint8_t value, int32_t w,
                      int32_t h) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (src[static_cast<ptrdiff_t>(srcPitch) * y + x] == value) dst[static_cast<ptrdiff_t>(dstPitch) * y + x] = 255;
    return 0;
}
