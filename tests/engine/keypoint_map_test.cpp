// Caller-visible key-point groups <-> internal slot sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/face_setup.h"
#include "memory/mem.h"

namespace {

LmvKeyPtSet Numbered(int count) {
    LmvKeyPtSet set{};
    for (int k = 0; k < 95; ++k) set.pt[k] = {100 + 3 * k, -50 - 7 * k};
    set.count = count;
    return set;
}

struct Record {
    LmvFaceKeyPoints r{};
    explicit Record(uint32_t flags) { EXPECT_EQ(_AllocCallerKeyPts(nullptr, &r, flags), 0); }
    ~Record() { _FreeCallerKeyPts(nullptr, &r); }
};

TEST(KeyPointMap, RoundTripsOfEveryLayout) {
    struct Case {
        uint32_t flags;
        int count;
        std::vector<int> covered;  // slots that groups feed
    };
    const Case cases[] = {
        {LMV_KPT_95, 95, {3, 15, 19, 21, 24, 26, 29, 32, 34, 37, 39, 42, 45, 48, 51, 54, 57, 60, 67, 70, 75, 78, 81, 84, 89, 93}},
        {LMV_KPT_95 | LMV_FLAG_LIP7, 95,
         {3, 15, 19, 21, 24, 26, 29, 32, 34, 37, 39, 42, 45, 48, 51, 54, 57, 60, 67, 70, 75, 77, 78, 79, 81, 83, 85,
          87, 88, 89, 90, 91, 92, 94}},
        {LMV_KPT_16, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}},
        {LMV_KPT_4, 4, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        LmvKeyPtSet original = Numbered(c.count);
        // A brow whose two middle slots sum to a negative odd number.
        original.pt[21] = {-3, 5};
        original.pt[26] = {0, -2};
        Record rec(c.flags);
        _KeyPtsToCaller(&original, &rec.r);
        LmvKeyPtSet back{};
        for (LmvPoint &p : back.pt) p = {9999, 9999};
        _KeyPtsFromCaller(&rec.r, &back);
        EXPECT_EQ(back.count, c.count);
        for (int k = 0; k < 95; ++k) {
            const bool covered = std::find(c.covered.begin(), c.covered.end(), k) != c.covered.end();
            LmvPoint want = covered ? original.pt[k] : LmvPoint{9999, 9999};
            if (c.count == 95 && (k == 21 || k == 26)) want = {-1, 1};  // (-3 + 0) / 2 toward zero, (5 - 2) / 2
            if (c.count == 95 && (k == 32 || k == 37))
                want = {(original.pt[32].x + original.pt[37].x) / 2, (original.pt[32].y + original.pt[37].y) / 2};
            EXPECT_EQ(back.pt[k].x, want.x) << "slot " << k;
            EXPECT_EQ(back.pt[k].y, want.y) << "slot " << k;
        }
    }
}

TEST(KeyPointMap, GroupsOfOtherCountsLeaveTheirSlots) {
    LmvKeyPtSet set = Numbered(95);
    LmvPoint pts[8] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
    LmvFaceKeyPoints rec{};
    rec.group[0] = {pts, 2};
    rec.group[3] = {pts, 5};     // not 4: eye slots unchanged
    rec.group[6] = {nullptr, 4}; // no points: unchanged
    _KeyPtsFromCaller(&rec, &set);
    EXPECT_EQ(set.count, 95);
    EXPECT_EQ(set.pt[3].x, 1);
    EXPECT_EQ(set.pt[15].x, 2);
    EXPECT_EQ(set.pt[39].x, Numbered(95).pt[39].x);
    EXPECT_EQ(set.pt[75].x, Numbered(95).pt[75].x);
    // All groups empty: no key points, slots kept.
    LmvFaceKeyPoints none{};
    _KeyPtsFromCaller(&none, &set);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.pt[3].x, 1);
}

TEST(KeyPointMap, HasKeyPointsComparesTheFirstTwoPoints) {
    LmvPoint pts[4] = {{5, 6}, {5, 6}, {1, 2}, {3, 4}};
    LmvFaceKeyPoints rec{};
    EXPECT_EQ(_HasKeyPoints(&rec), 0);
    EXPECT_EQ(_HasKeyPoints(nullptr), 0);
    rec.group[0] = {pts, 2};
    EXPECT_EQ(_HasKeyPoints(&rec), 0);
    pts[1].y = 7;
    EXPECT_EQ(_HasKeyPoints(&rec), 1);
    // The 4-point layout: group 0 is empty, its pointer starts the buffer.
    LmvFaceKeyPoints four{};
    four.group[0] = {pts + 2, 0};
    four.group[3] = {pts + 2, 1};
    four.group[4] = {pts + 3, 1};
    EXPECT_EQ(_HasKeyPoints(&four), 1);
    four.group[4].count = 0;  // a single point cannot be compared
    EXPECT_EQ(_HasKeyPoints(&four), 0);
    // Groups in buffers of their own: group 0 holds one point, so the
    // second is not read past its buffer (ASan sees the one-point block),
    // however many points the other groups hold.
    std::vector<LmvPoint> one(1, LmvPoint{1, 2}), other(12, LmvPoint{9, 9});
    LmvFaceKeyPoints apart{};
    apart.group[0] = {one.data(), 1};
    for (int g = 1; g < 8; ++g) apart.group[g] = {other.data(), 12};
    EXPECT_EQ(_HasKeyPoints(&apart), 0);
    apart.group[0].count = 0;
    EXPECT_EQ(_HasKeyPoints(&apart), 0);
}

}  // namespace
