// Caller-visible key-point records: one point buffer per face, the eight groups
// pointing into it one after the other.
#include "engine/engine.h"
#include "memory/mem.h"

namespace {

// Group sizes of one key-point layout; the counts must add up to points, because the groups share
// one buffer end to end.
struct GroupLayout {
    int32_t points;  // buffer size; 0 means no buffer
    int32_t count[8];
};

constexpr GroupLayout kLayout95 = {24, {2, 3, 3, 4, 4, 2, 4, 2}};
constexpr GroupLayout kLayout95Lip7 = {32, {2, 3, 3, 4, 4, 2, 7, 7}};
constexpr GroupLayout kLayout16 = {15, {2, 2, 2, 2, 2, 1, 4, 0}};
constexpr GroupLayout kLayout4 = {4, {0, 0, 0, 1, 1, 0, 2, 0}};
constexpr GroupLayout kLayoutNone = {0, {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr bool SumsMatch(const GroupLayout &l) {
    int32_t sum = 0;
    for (int32_t c : l.count) sum += c;
    return sum == l.points;
}
static_assert(SumsMatch(kLayout95) && SumsMatch(kLayout95Lip7) && SumsMatch(kLayout16) &&
              SumsMatch(kLayout4) && SumsMatch(kLayoutNone));

// The layout is a number in the low four bits, not a set of flags. Values other than 1, 2 and 3
// select 95 points, the only case where LMV_FLAG_LIP7 matters.
const GroupLayout &LayoutFor(uint32_t flags) {
    switch (flags & LMV_KPT_LAYOUT_MASK) {
    case LMV_KPT_NONE: return kLayoutNone;
    case LMV_KPT_4: return kLayout4;
    case LMV_KPT_16: return kLayout16;
    default: return (flags & LMV_FLAG_LIP7) ? kLayout95Lip7 : kLayout95;
    }
}

}  // namespace

// The record is left untouched when the layout has no points or the allocation fails.
int32_t _AllocCallerKeyPts(MemPool *mem, LmvFaceKeyPoints *record, uint32_t flags) {
    const GroupLayout &layout = LayoutFor(flags);
    if (layout.points == 0) return 0;
    LmvPoint *buffer = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(layout.points));
    if (buffer == nullptr) return LMV_ERR_NO_MEMORY;
    Mem_SetBuffer(buffer, 0, static_cast<uint32_t>(layout.points * sizeof(LmvPoint)));
    LmvPoint *next = buffer;
    // Empty groups still get a pointer: with kLayout4, groups 0 to 3 all start at the buffer's
    // first point and group 7 points one past its end.
    for (int g = 0; g < 8; ++g) {
        record->group[g].points = next;
        record->group[g].count = layout.count[g];
        next += layout.count[g];
    }
    return 0;
}

void _FreeCallerKeyPts(MemPool *mem, LmvFaceKeyPoints *record) {
    if (record == nullptr) return;
    // Group 0 holds the start of the allocation even when its count is 0, so this frees the whole
    // buffer. Clearing the record then makes a second call free nothing.
    if (record->group[0].points != nullptr) Mem_FreeBuffer(mem, record->group[0].points);
    Mem_SetBuffer(record, 0, sizeof *record);
}
