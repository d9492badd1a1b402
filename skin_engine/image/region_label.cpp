// Connected-region labelling in one raster pass with a union table.
#include "memory/mem.h"
#include "skin_engine/image/plane.h"

namespace {

// A root's id is non-negative. A merged entry holds the complement of its target's id, so even
// root 0 is stored as a negative, -1. The mask drops the border flag stored with the index.
int32_t RootOf(const MrvRegionEntry *table, int32_t k) {
    while (table[k].id < 0) k = ~table[k].id & MRV_REGION_INDEX_MASK;
    return k;
}

}  // namespace

// Joins pixels equal to ref through their left and upper neighbours, so diagonal contact alone
// does not connect. The map keeps provisional labels: a value m leads to table[m - 1], whose
// masked id names the root once the last pass is done.
void MrvPlane_LabelRegions(const uint8_t *data, int32_t width, int32_t height, int32_t pitch, uint8_t ref,
                           int32_t *map, MrvRegionEntry *table, int32_t maxRegions) {
    if (width < 1 || height < 1) return;
    Mem_Set(map, 0, static_cast<uint32_t>(sizeof(int32_t) * static_cast<uint64_t>(width) * height));
    int32_t used = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *row = data + static_cast<ptrdiff_t>(pitch) * y;
        const uint8_t *above = row - pitch;
        int32_t *mapRow = map + static_cast<ptrdiff_t>(width) * y;
        const int32_t *mapAbove = mapRow - width;
        const bool edgeRow = y == 0 || y == height - 1;
        for (int32_t x = 0; x < width; ++x) {
            if (row[x] != ref) continue;
            // A matching neighbour that got no entry (full table) is no neighbour.
            const int32_t left = (x > 0 && row[x - 1] == ref && mapRow[x - 1] != 0) ? RootOf(table, mapRow[x - 1] - 1) : -1;
            const int32_t up = (y > 0 && above[x] == ref && mapAbove[x] != 0) ? RootOf(table, mapAbove[x] - 1) : -1;
            int32_t root;
            if (left < 0 && up < 0) {
                // Merged entries are not reused, so a U shape takes two of maxRegions. A pixel
                // refused here keeps map value 0 and is not counted.
                if (used >= maxRegions) continue;
                root = used++;
                table[root].count = 0;
                table[root].id = root;
            } else if (left < 0 || up < 0 || left == up) {
                root = left >= 0 ? left : up;
            } else {
                root = left < up ? left : up;
                const int32_t other = left < up ? up : left;
                // The root takes over count and border flag before the link replaces the other
                // entry's id.
                table[root].count += table[other].count;
                table[root].id |= table[other].id & MRV_REGION_BORDER;
                table[other].id = ~table[root].id;
            }
            table[root].count += 1;
            if (edgeRow || x == 0 || x == width - 1) table[root].id |= MRV_REGION_BORDER;
            mapRow[x] = root + 1;
        }
    }
    // Merged entries point to smaller indices, so one ascending pass settles all.
    for (int32_t k = 0; k < used; ++k) {
        if (table[k].id >= 0) continue;
        const int32_t root = RootOf(table, k);
        table[k] = table[root];
    }
}
