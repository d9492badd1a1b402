// Region builders of modes 3 to 6: node rectangles in the face's upright frame
// with the control segments, line pairs or outline anchors of each mode.
#include <algorithm>

#include "reshape/rnv_fixed.h"
#include "reshape/rnv_internal.h"

namespace rnv {

namespace {

// Turns the derived face points in a RegionSet into a list of nodes, each holding a clipped
// rectangle and the control geometry for one area. InitRegionParams must run first, because the
// builders read the points, depth, strength and face box it stores. BuildModeRegions then picks
// the builder for the mode, which computes a rectangle, links a node and hangs segments or line
// pairs on it. A builder that runs out of memory returns at once and leaves what it has linked so
// far in the set, so FreeRegionList is the cleanup after failure as well as success.
enum RegionKind : int32_t { kKindMouth = 3, kKindNoseSides = 5, kKindFirstCheek = 6, kKindSecondCheek = 7 };

LmvRect Bounds(std::initializer_list<LmvPoint> pts) {
    LmvRect r = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const LmvPoint &p : pts) {
        r.left = std::min(r.left, p.x), r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y), r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

Node *NewNode(MemPool *pool) {
    Node *n = Mem_AllocArray<Node>(pool, 1);
    // Null list heads matter here: AddSegment and AddLinePair chain onto them, and FreeRegionList
    // stops on them.
    if (n != nullptr) *n = Node{};
    return n;
}

// Takes a node, fills its rectangle and appends it; null when out of memory.
Node *StartNode(MemPool *pool, RegionSet *set, const LmvRect &r) {
    Node *n = NewNode(pool);
    if (n == nullptr) return nullptr;
    n->left = r.left, n->top = r.top, n->right = r.right, n->bottom = r.bottom;
    // Linking comes before any segments are added, so a later allocation failure still leaves the
    // node reachable from the set.
    AppendNode(&set->nodes, n);
    return n;
}

int32_t Anchor(MemPool *pool, Node *n, LmvPoint p) { return AddSegment(pool, &n->segments, p.x, p.y, p.x, p.y); }

int32_t BuildSmile(MemPool *pool, RegionSet *set, const int32_t *usable) {
    // Without usable mouth points this succeeds with no node added, so callers must accept an
    // empty list.
    if (!usable[2]) return RNV_OK;
    const LmvPoint *s = set->points->slot;
    LmvRect r;
    RegionRect(kKindMouth, set, set->points, &r);
    Node *n = StartNode(pool, set, r);
    if (n == nullptr) return RNV_ERR_NO_MEMORY;
    // About a third of the depth, scaled by the Q15 strength, rounded, then halved. With depth 60
    // and strength 32768 the rounded value is 20 and c is 10, so slots 2 and 3 each move 10 pixels
    // outward and 10 up, while slots 10 and 11 stay put.
    int32_t c = static_cast<int32_t>(((((static_cast<int64_t>(set->depth) * 10922) * set->strength) >> 15) + 0x4000) >> 15);
    c /= 2;
    if (AddSegment(pool, &n->segments, s[2].x, s[2].y, s[2].x - c, s[2].y - c) != RNV_OK) return RNV_ERR_NO_MEMORY;
    if (AddSegment(pool, &n->segments, s[3].x, s[3].y, s[3].x + c, s[3].y - c) != RNV_OK) return RNV_ERR_NO_MEMORY;
    if (Anchor(pool, n, s[10]) != RNV_OK) return RNV_ERR_NO_MEMORY;
    return Anchor(pool, n, s[11]);
}

int32_t BuildMode4(MemPool *pool, RegionSet *set) {
    const LmvPoint *s = set->points->slot;
    LmvRect r;
    RegionRect(kKindNoseSides, set, set->points, &r);
    Node *n = StartNode(pool, set, r);
    if (n == nullptr) return RNV_ERR_NO_MEMORY;
    const int64_t span = std::max(s[15].x - s[14].x, 1);
    // A sixteenth of the span at strength 32768: a span of 64 gives a = 4. The upper points then
    // go from 6 to 4 pixels outside their slots and the lower ones from 8 to 4, which draws both
    // sides inward. At a = 1 the upper pair has equal ends and acts as an anchor.
    const int32_t a = static_cast<int32_t>((((span * set->strength + 8) >> 4) + 0x4000) >> 15);
    // The sum is twice the mean height between the two rows, so g is a third of that height: rows
    // at 100 and 130 give 60 / 6 = 10. Level or inverted rows give 0.
    const int32_t g = std::max(s[14].y + s[15].y - s[13].y - s[12].y, 1) / 6;
    const int32_t seg[4][4] = {
        {s[12].x - 3 * a / 2, s[12].y, s[12].x - a, s[12].y},
        {s[14].x - 2 * a, s[14].y - g, s[14].x - a, s[14].y - g},
        {s[13].x + 3 * a / 2, s[13].y, s[13].x + a, s[13].y},
        {s[15].x + 2 * a, s[15].y - g, s[15].x + a, s[15].y - g},
    };
    for (const auto &q : seg)
        if (AddSegment(pool, &n->segments, q[0], q[1], q[2], q[3]) != RNV_OK) return RNV_ERR_NO_MEMORY;
    return RNV_OK;
}

// One cheek: a three-segment line at a third of the way from m0 to the mouth
// corner; its middle part rises by `lift`, its ends stay.
int32_t BuildCheek(MemPool *pool, RegionSet *set, int32_t kind, int32_t lift) {
    LmvPoint *s = set->points->slot;
    const bool first = kind == kKindFirstCheek;
    const int32_t outer = first ? 16 : 17;
    const int32_t m0 = first ? (s[14].y + s[12].y) / 2 : (s[15].y + s[13].y) / 2;
    const int32_t q = (first ? s[2].y : s[3].y) - m0;
    const int32_t w = first ? s[14].x - s[16].x : s[17].x - s[15].x;
    const int32_t e = w / 8;
    const int32_t savedY = s[outer].y;
    // RegionRect takes the outer point from the shared slots, so its y is replaced by m0 for that
    // one call. It is put back before anything can fail, since the other cheek and later users
    // read the same points.
    s[outer].y = m0;
    LmvRect r;
    RegionRect(kind, set, set->points, &r);
    s[outer].y = savedY;
    const int32_t sign = first ? 1 : -1;
    // The sign mirrors the layout, so both cheeks run from the outer side towards the nose. For
    // the first cheek with slot 16 at x 100 and slot 14 at 180, w is 80 and the four stations are
    // 110, 120, 160 and 170.
    const int32_t xa = s[outer].x + sign * e, xb = s[outer].x + sign * (w / 4), xc = s[outer].x + sign * (3 * w / 4);
    const int32_t xd = first ? s[14].x - e : s[15].x + e;
    const int32_t m = m0 + q / 3;
    Node *n = StartNode(pool, set, r);
    if (n == nullptr) return RNV_ERR_NO_MEMORY;
    // Each row is a source line followed by its destination. Neighbouring rows share their end
    // points on both sides, so the moved line stays connected, and only the two middle stations
    // rise.
    const int32_t lines[3][8] = {
        {xa, m0, xb, m, xa, m0, xb, m - lift},
        {xb, m, xc, m, xb, m - lift, xc, m - lift},
        {xc, m, xd, m0, xc, m - lift, xd, m0},
    };
    for (const auto &l : lines)
        if (AddLinePair(pool, &n->lines, l) != RNV_OK) return RNV_ERR_NO_MEMORY;
    if (Anchor(pool, n, {xa, m0}) != RNV_OK) return RNV_ERR_NO_MEMORY;
    return Anchor(pool, n, {xd, m0});
}

int32_t BuildCheeks(MemPool *pool, RegionSet *set) {
    // 655360 is 20 in Q15, so full strength lifts by a twentieth of the face depth: 100 gives 5.
    // The floor of 1 means that even zero strength moves the line by a pixel.
    const int64_t lift64 = static_cast<int64_t>(set->strength) * set->faceDepth / 655360;
    const int32_t lift = static_cast<int32_t>(std::max<int64_t>(lift64, 1));
    const int32_t rc = BuildCheek(pool, set, kKindFirstCheek, lift);
    if (rc != RNV_OK) return rc;
    return BuildCheek(pool, set, kKindSecondCheek, lift);
}

int32_t BuildNose(MemPool *pool, RegionSet *set) {
    const LmvPoint *s = set->points->slot;
    const int32_t v = std::max(s[15].x - s[14].x, 1) / 2;
    LmvRect r;
    r.bottom = std::min(std::max(s[14].y, s[15].y) + v, s[10].y);
    r.top = std::min(s[9].y, s[5].y) - v;
    r.left = std::min(s[6].x, s[14].x) - v;
    r.right = std::max(s[15].x, s[7].x) + v;
    if (r.right < r.left) r.right = r.left + 1;
    if (r.bottom < r.top) r.bottom = r.top + 1;
    // Clips and rounds as RegionRect does, but against the box as it stands: unlike the cheeks,
    // this region never widens it.
    r.left = DownToEven(std::max(r.left, set->boxLeft) + 1);
    r.top = DownToEven(std::max(r.top, set->boxTop) + 1);
    r.right = DownToEven(std::min(set->boxRight, r.right));
    r.bottom = DownToEven(std::min(set->boxBottom, r.bottom));
    Node *n = StartNode(pool, set, r);
    if (n == nullptr) return RNV_ERR_NO_MEMORY;
    // Offsets proportional to the nose's size. With slots 12 and 13 64 pixels apart, u is 8 and z
    // is 28, which leaves a central strip 8 pixels wide between the anchors at slot 12 + z and
    // slot 13 - z.
    const int32_t u = 2 * (s[13].x - s[12].x) / 16, k = (s[23].x - s[20].x) / 12;
    const int32_t z = 7 * (s[13].x - s[12].x) / 16, c = std::max(s[14].y - s[12].y, 1) / 5;
    // Entries 0 to 8 follow one side of the nose, 9 to 17 mirror them on the other, and 18 to 23
    // outline the strip between. A segment carries no label, so position alone identifies an
    // anchor; keep the order and the count.
    const LmvPoint a[24] = {
        {s[9].x + (s[8].x - s[9].x) / 3, (3 * s[9].y + s[7].y) / 4},
        {(3 * s[23].x + s[9].x) / 4, (s[9].y + s[7].y) / 2},
        {s[23].x + 2 * (s[20].x - s[23].x) / 16, s[23].y},
        {(s[13].x + s[23].x) / 2 - u, (s[13].y + s[23].y) / 2},
        {s[13].x - u, s[13].y},
        {s[13].x, (3 * s[13].y + s[15].y) / 4},
        {(s[15].x + s[13].x) / 2, (s[13].y + s[15].y) / 2},
        {(3 * s[13].x + s[23].x) / 4, (3 * s[13].y + s[23].y) / 4},
        {s[13].x + k, (15 * s[23].y + s[13].y) / 16},
        {s[5].x - (s[6].x - s[4].x) / 3, (3 * s[5].y + s[6].y) / 4},
        {s[12].x - k, (15 * s[20].y + s[12].y) / 16},
        {(3 * s[12].x + s[20].x) / 4, (3 * s[12].y + s[20].y) / 4},
        {(s[14].x + s[12].x) / 2, (s[12].y + s[14].y) / 2},
        {s[12].x, (3 * s[12].y + s[14].y) / 4},
        {s[12].x + u, s[12].y},
        {u + (s[20].x + s[12].x) / 2, (s[20].y + s[12].y) / 2},
        {s[20].x + 2 * (s[23].x - s[20].x) / 16, s[20].y},
        {(3 * s[20].x + s[5].x) / 4, (s[6].y + s[5].y) / 2},
        {(s[20].x + s[23].x) / 2 - 1, s[20].y},
        {s[12].x + z, s[12].y},
        {s[12].x + z, s[14].y - c},
        {s[13].x - z, s[15].y - c},
        {s[13].x - z, s[13].y},
        {(s[20].x + s[23].x) / 2 + 1, s[23].y},
    };
    for (const LmvPoint &p : a)
        if (Anchor(pool, n, p) != RNV_OK) return RNV_ERR_NO_MEMORY;
    return RNV_OK;
}

}  // namespace

// Keeps a pointer to the points, not a copy, so they must outlive the set. The node list is left
// untouched and has to be valid or null already.
void InitRegionParams(RegionSet *set, FeaturePoints *points, int32_t intensity, const LmvRect *box) {
    const LmvPoint *s = points->slot;
    set->points = points;
    // Vertical distance between the rounded midpoints of slots 0 and 1 and of slots 2 and 3. The
    // depth below is about 0.3 of it: 100 gives 30.
    set->faceDepth = ((s[3].y + s[2].y + 1) >> 1) - ((s[1].y + s[0].y + 1) >> 1);
    set->depth = static_cast<int32_t>((static_cast<int64_t>(set->faceDepth) * 9830 + 0x4000) >> 15);
    set->boxLeft = box->left, set->boxTop = box->top, set->boxRight = box->right, set->boxBottom = box->bottom;
    // 0x320000 is 100 in Q15, so an intensity of 50 makes both operands equal.
    set->strength = FixDivide((intensity * 2) << 15, 0x320000);
}

// Works in three steps: a raw rectangle from the slots of the kind, a repair of inverted sides,
// then the clip to the face box. The cheek kinds also change the set, so the order of calls
// affects later results.
void RegionRect(int32_t kind, RegionSet *set, const FeaturePoints *fp, LmvRect *out) {
    const LmvPoint *s = fp->slot;
    LmvRect r;
    switch (kind) {
    case kKindMouth: {
        r = Bounds({s[2], s[3], s[10], s[11]});
        // Adds the depth above and below and half the width on each side: 100 to 160 becomes 70 to
        // 190.
        r.top -= set->depth, r.bottom += set->depth;
        const int32_t w = (r.right - r.left + 1) >> 1;
        r.left -= w, r.right += w;
        break;
    }
    case kKindNoseSides: {
        r = Bounds({s[12], s[13], s[14], s[15]});
        const int32_t a = s[15].y + s[14].y - s[13].y - s[12].y;
        r.top -= a / 2;
        // The lower edge stops at the mean height of slots 2 and 3, which keeps the region off the
        // mouth.
        r.bottom = std::min(r.bottom + a / 2, (s[3].y + s[2].y + 1) / 2);
        const int32_t w = (r.right - r.left + 1) / 2;
        r.left -= w, r.right += w;
        break;
    }
    case kKindFirstCheek:
    case kKindSecondCheek: {
        const bool first = kind == kKindFirstCheek;
        r = first ? Bounds({s[16], s[2], s[14]}) : Bounds({s[17], s[3], s[15]});
        const int32_t a = first ? s[2].y - s[16].y : s[3].y - s[17].y;
        r.top = std::max(r.top - a, first ? (s[6].y + s[0].y) / 2 : (s[7].y + s[1].y) / 2);
        r.bottom = std::min(r.bottom + a / 3, first ? s[2].y : s[3].y);
        const int32_t f = (r.right - r.left + 1) / 4;
        // Mean x of the four nose points. It caps the first cheek on the right and the second on
        // the left, keeping each on its own side of the nose.
        const int32_t n = (s[15].x + s[14].x + s[13].x + s[12].x + 2) / 4;
        if (first) {
            r.left -= f;
            r.right = std::min(r.right + f, n);
        } else {
            r.left = std::max(r.left - f, n);
            r.right += f;
        }
        // The box grows before the clip below, so a cheek reaching past the face box is not cut by
        // it. The growth persists for the regions built afterwards.
        set->boxLeft = std::min(set->boxLeft, r.left), set->boxTop = std::min(set->boxTop, r.top);
        set->boxRight = std::max(set->boxRight, r.right), set->boxBottom = std::max(set->boxBottom, r.bottom);
        break;
    }
    default:
        r = {set->boxLeft, set->boxTop, set->boxRight, set->boxBottom};
        break;
    }
    if (r.right < r.left) r.right = r.left + 1;
    if (r.bottom < r.top) r.bottom = r.top + 1;
    r.top = std::max(r.top, set->boxTop);
    // Left and top round up to even, right and bottom round down: 7 becomes 8, 8 stays, 9 on the
    // right becomes 8. Even columns keep whole 4:2:2 pairs together, as two pixels share their
    // chroma.
    out->left = DownToEven(std::max(r.left, set->boxLeft) + 1);
    out->top = DownToEven(r.top + 1);
    out->right = DownToEven(std::min(set->boxRight, r.right));
    out->bottom = DownToEven(std::min(set->boxBottom, r.bottom));
}

int32_t BuildModeRegions(MemPool *pool, RegionSet *set, int32_t mode, const int32_t *usable) {
    switch (mode) {
    case kModeSmile: return BuildSmile(pool, set, usable);
    case kMode4: return BuildMode4(pool, set);
    case kModeCheekLift: return BuildCheeks(pool, set);
    case kModeNoseHighlight: return BuildNose(pool, set);
    // Modes 1 and 2 belong to the local warp and have no nodes, so they end here too.
    default: return RNV_ERR_MODE;
    }
}

// Prepends, so a walk from the head meets segments in reverse order of adding: for the nose, entry
// 23 comes first. On failure the list is unchanged.
int32_t AddSegment(MemPool *pool, Segment **head, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Segment *s = Mem_AllocArray<Segment>(pool, 1);
    if (s == nullptr) return RNV_ERR_NO_MEMORY;
    *s = {x0, y0, x1, y1, *head};
    *head = s;
    return RNV_OK;
}

// The eight values follow the record's order, source line then destination line; this list is also
// built in reverse.
int32_t AddLinePair(MemPool *pool, LinePair **head, const int32_t *c) {
    LinePair *l = Mem_AllocArray<LinePair>(pool, 1);
    if (l == nullptr) return RNV_ERR_NO_MEMORY;
    *l = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], *head};
    *head = l;
    return RNV_OK;
}

// Appends at the tail, so nodes keep their build order and the first cheek precedes the second.
// The node's own link is overwritten, so it must not already head a chain.
void AppendNode(Node **head, Node *node) {
    node->next = nullptr;
    while (*head != nullptr) head = &(*head)->next;
    *head = node;
}

// Reads each link before freeing its record, and releases a node's lists before the node itself.
// The points are not freed.
void FreeRegionList(MemPool *pool, RegionSet *set) {
    Node *n = set->nodes;
    while (n != nullptr) {
        for (Segment *s = n->segments; s != nullptr;) {
            Segment *next = s->next;
            Mem_Free(pool, s);
            s = next;
        }
        for (LinePair *l = n->lines; l != nullptr;) {
            LinePair *next = l->next;
            Mem_Free(pool, l);
            l = next;
        }
        Node *next = n->next;
        Mem_Free(pool, n);
        n = next;
    }
    // Makes a second call harmless and lets the set be filled again.
    set->nodes = nullptr;
}

}  // namespace rnv
