// Caller-visible key-point groups <-> the engine's internal slot sets, for
// the 95-, 16- and 4-point layouts, and the orientation codes of rolls.
#include <cstdint>

#include "engine/face_setup.h"

namespace {

constexpr int kNoSlot = -1;

// One caller point fed from one slot, or from the mean of two (brow middles).
struct SlotPair {
    int a;
    int b;
};

struct GroupMap {
    int count;
    SlotPair slot[7];
};

// 95 points, groups 0..5, then the two forms of each lip group.
constexpr GroupMap k95[6] = {
    {2, {{3, kNoSlot}, {15, kNoSlot}}},
    {3, {{19, kNoSlot}, {21, 26}, {24, kNoSlot}}},
    {3, {{29, kNoSlot}, {32, 37}, {34, kNoSlot}}},
    {4, {{39, kNoSlot}, {42, kNoSlot}, {45, kNoSlot}, {48, kNoSlot}}},
    {4, {{51, kNoSlot}, {54, kNoSlot}, {57, kNoSlot}, {60, kNoSlot}}},
    {2, {{67, kNoSlot}, {70, kNoSlot}}},
};
constexpr GroupMap k95Upper4 = {4, {{75, kNoSlot}, {78, kNoSlot}, {81, kNoSlot}, {84, kNoSlot}}};
constexpr GroupMap k95Upper7 = {
    7, {{75, kNoSlot}, {77, kNoSlot}, {78, kNoSlot}, {79, kNoSlot}, {81, kNoSlot}, {83, kNoSlot}, {85, kNoSlot}}};
constexpr GroupMap k95Lower2 = {2, {{89, kNoSlot}, {93, kNoSlot}}};
constexpr GroupMap k95Lower7 = {
    7, {{87, kNoSlot}, {88, kNoSlot}, {89, kNoSlot}, {90, kNoSlot}, {91, kNoSlot}, {92, kNoSlot}, {94, kNoSlot}}};

// 16 points (slot 14 is never written from groups) and 4 points.
constexpr GroupMap k16[8] = {
    {2, {{12, kNoSlot}, {13, kNoSlot}}}, {2, {{1, kNoSlot}, {2, kNoSlot}}},
    {2, {{5, kNoSlot}, {6, kNoSlot}}},   {2, {{0, kNoSlot}, {3, kNoSlot}}},
    {2, {{4, kNoSlot}, {7, kNoSlot}}},   {1, {{15, kNoSlot}}},
    {4, {{8, kNoSlot}, {9, kNoSlot}, {10, kNoSlot}, {11, kNoSlot}}},
    {0, {}},
};
constexpr GroupMap k4[8] = {
    {0, {}}, {0, {}}, {0, {}}, {1, {{0, kNoSlot}}}, {1, {{1, kNoSlot}}}, {0, {}}, {2, {{2, kNoSlot}, {3, kNoSlot}}},
    {0, {}},
};

constexpr int kCounts4[8] = {0, 0, 0, 1, 1, 0, 2, 0};
constexpr int kCounts16[8] = {2, 2, 2, 2, 2, 1, 4, 0};

void GroupIn(const LmvPointGroup &group, const GroupMap &map, LmvKeyPtSet *dst) {
    if (group.points == nullptr || group.count != map.count) return;
    for (int i = 0; i < map.count; ++i) {
        dst->pt[map.slot[i].a] = group.points[i];
        if (map.slot[i].b != kNoSlot) dst->pt[map.slot[i].b] = group.points[i];
    }
}

// A point fed by two slots reads back as their mean, truncated toward zero.
LmvPoint SlotPoint(const LmvKeyPtSet &src, SlotPair s) {
    if (s.b == kNoSlot) return src.pt[s.a];
    const LmvPoint &p = src.pt[s.a], &q = src.pt[s.b];
    return {static_cast<int32_t>((static_cast<int64_t>(p.x) + q.x) / 2),
            static_cast<int32_t>((static_cast<int64_t>(p.y) + q.y) / 2)};
}

void GroupOut(const LmvKeyPtSet &src, const GroupMap &map, LmvPointGroup *group) {
    if (group->points == nullptr) return;
    const int n = group->count < map.count ? group->count : map.count;
    for (int i = 0; i < n; ++i) group->points[i] = SlotPoint(src, map.slot[i]);
}

bool CountsAre(const LmvFaceKeyPoints &record, const int (&counts)[8]) {
    for (int g = 0; g < 8; ++g)
        if (record.group[g].count != counts[g]) return false;
    return true;
}

}  // namespace

LmvOrientation _OrientationFromRoll(int32_t roll) {
    switch (roll) {
    case 0: return 1;
    case 90: return 2;
    case 270: return 3;
    case 180: return 4;
    case 30: return 5;
    case 60: return 6;
    case 120: return 7;
    case 150: return 8;
    case 210: return 9;
    case 240: return 10;
    case 300: return 11;
    case 330: return 12;
    default: return 0;
    }
}

void _KeyPtsFromCaller(const LmvFaceKeyPoints *src, LmvKeyPtSet *dst) {
    static constexpr int kNone[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (CountsAre(*src, kNone)) {
        dst->count = 0;
        return;
    }
    if (CountsAre(*src, kCounts4)) {
        for (int g = 0; g < 8; ++g) GroupIn(src->group[g], k4[g], dst);
        dst->count = 4;
        return;
    }
    if (CountsAre(*src, kCounts16)) {
        for (int g = 0; g < 8; ++g) GroupIn(src->group[g], k16[g], dst);
        dst->count = 16;
        return;
    }
    for (int g = 0; g < 6; ++g) GroupIn(src->group[g], k95[g], dst);
    GroupIn(src->group[6], src->group[6].count == 7 ? k95Upper7 : k95Upper4, dst);
    GroupIn(src->group[7], src->group[7].count == 7 ? k95Lower7 : k95Lower2, dst);
    dst->count = 95;
}

void _KeyPtsToCaller(const LmvKeyPtSet *src, LmvFaceKeyPoints *dst) {
    switch (src->count) {
    case 0: return;
    case 4:
        for (int g = 0; g < 8; ++g) GroupOut(*src, k4[g], &dst->group[g]);
        return;
    case 16:
        for (int g = 0; g < 8; ++g) GroupOut(*src, k16[g], &dst->group[g]);
        return;
    default:
        for (int g = 0; g < 6; ++g) GroupOut(*src, k95[g], &dst->group[g]);
        if (dst->group[6].count == 4 || dst->group[6].count == 7)
            GroupOut(*src, dst->group[6].count == 7 ? k95Upper7 : k95Upper4, &dst->group[6]);
        if (dst->group[7].count == 2 || dst->group[7].count == 7)
            GroupOut(*src, dst->group[7].count == 7 ? k95Lower7 : k95Lower2, &dst->group[7]);
        return;
    }
}

namespace {

// The point at `p` lies inside one of the record's groups: only those are
// the host's to read (groups may sit in separate buffers).
bool HeldByRecord(const LmvFaceKeyPoints &record, const LmvPoint *p) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    for (const LmvPointGroup &g : record.group) {
        if (g.points == nullptr || g.count < 1) continue;
        const uintptr_t first = reinterpret_cast<uintptr_t>(g.points);
        if (at >= first && (at - first) / sizeof(LmvPoint) < static_cast<uintptr_t>(g.count) &&
            (at - first) % sizeof(LmvPoint) == 0)
            return true;
    }
    return false;
}

}  // namespace

int32_t _HasKeyPoints(const LmvFaceKeyPoints *record) {
    if (record == nullptr || record->group[0].points == nullptr) return 0;
    // The two points read from group 0's start may lie in later groups (the
    // 4-point layout has an empty group 0 at the start of one buffer); each
    // must be a point the record holds.
    const LmvPoint *p = record->group[0].points;
    if (!HeldByRecord(*record, p) || !HeldByRecord(*record, p + 1)) return 0;
    return (p[0].x != p[1].x || p[0].y != p[1].y) ? 1 : 0;
}
