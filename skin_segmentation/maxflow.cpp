// Max-flow with two search trees grown from the terminals, reused from one
// augmentation to the next; nodes, arcs and orphan records are index-linked
// records in flat arrays, so the solve allocates once at its start.
#include "skin_segmentation/dlx_internal.h"

namespace {

constexpr int32_t kSinkFlag = 1;
constexpr int32_t kInfiniteDist = 0x7FFFFFFF;

inline bool InSink(const DlxNode &n) { return (n.flags & kSinkFlag) != 0; }

// Arc pairs start at even indices, so an arc's sister is its index ^ 1; the
// hot loops use that in place of a dependent load of the sister field.
inline int32_t Sister(int32_t a) { return a ^ 1; }

#define DLX_INLINE inline __attribute__((always_inline))

// The solve's state, held in a local record so the queue and orphan heads
// stay in registers; copied back into the graph at the end.
struct Solver {
    DlxNode *nodes;
    DlxArc *arcs;
    DlxOrphan *orphans;
    int32_t activeFirst0, activeLast0, activeFirst1, activeLast1;
    int32_t time;
    int32_t orphanFirst, orphanLast, orphanFree, orphanUnused;
    int64_t flow;

    DLX_INLINE void SetActive(int32_t i) {
        DlxNode &n = nodes[i];
        if (n.next != -1) return;
        if (activeLast0 != -1)
            nodes[activeLast0].next = i;
        else
            activeFirst0 = i;
        activeLast0 = i;
        n.next = i;
    }

    DLX_INLINE int32_t NextActive() {
        for (;;) {
            int32_t i = activeFirst1;
            if (i == -1) {
                activeFirst1 = i = activeFirst0;
                activeLast1 = activeLast0;
                activeFirst0 = -1;
                activeLast0 = -1;
                if (i == -1) return -1;
            }
            DlxNode &n = nodes[i];
            if (n.next == i) {
                activeFirst1 = -1;
                activeLast1 = -1;
            } else {
                activeFirst1 = n.next;
            }
            n.next = -1;
            if (n.parent != DLX_FREE) return i;
        }
    }

    // Every node is an orphan at most once at a time, so one record per node
    // never runs dry. Records never used before are taken in index order past
    // a high-water mark, so the array needs no set-up pass.
    DLX_INLINE int32_t NewOrphanRecord() {
        int32_t r = orphanFree;
        if (r != -1)
            orphanFree = orphans[r].next;
        else
            r = orphanUnused++;
        orphans[r].next = -1;
        return r;
    }

    DLX_INLINE void FreeOrphanRecord(int32_t r) {
        orphans[r].next = orphanFree;
        orphanFree = r;
    }

    DLX_INLINE void SetOrphanFront(int32_t i) {
        nodes[i].parent = DLX_ORPHAN;
        const int32_t r = NewOrphanRecord();
        orphans[r].node = i;
        orphans[r].next = orphanFirst;
        orphanFirst = r;
    }

    DLX_INLINE void SetOrphanRear(int32_t i) {
        nodes[i].parent = DLX_ORPHAN;
        const int32_t r = NewOrphanRecord();
        orphans[r].node = i;
        if (orphanLast != -1)
            orphans[orphanLast].next = r;
        else
            orphanFirst = r;
        orphanLast = r;
        orphans[r].next = -1;
    }

    void Augment(int32_t middle) {
        int32_t bottleneck = arcs[middle].rCap;
        int32_t i = arcs[Sister(middle)].head;
        for (;;) {
            const int32_t a = nodes[i].parent;
            if (a == DLX_TERMINAL) break;
            const int32_t c = arcs[Sister(a)].rCap;
            if (bottleneck > c) bottleneck = c;
            i = arcs[a].head;
        }
        if (bottleneck > nodes[i].trCap) bottleneck = nodes[i].trCap;
        i = arcs[middle].head;
        for (;;) {
            const int32_t a = nodes[i].parent;
            if (a == DLX_TERMINAL) break;
            if (bottleneck > arcs[a].rCap) bottleneck = arcs[a].rCap;
            i = arcs[a].head;
        }
        if (bottleneck > -nodes[i].trCap) bottleneck = -nodes[i].trCap;

        arcs[Sister(middle)].rCap += bottleneck;
        arcs[middle].rCap -= bottleneck;
        i = arcs[Sister(middle)].head;
        for (;;) {
            const int32_t a = nodes[i].parent;
            if (a == DLX_TERMINAL) break;
            arcs[a].rCap += bottleneck;
            arcs[Sister(a)].rCap -= bottleneck;
            if (arcs[Sister(a)].rCap == 0) SetOrphanFront(i);
            i = arcs[a].head;
        }
        nodes[i].trCap -= bottleneck;
        if (nodes[i].trCap == 0) SetOrphanFront(i);
        i = arcs[middle].head;
        for (;;) {
            const int32_t a = nodes[i].parent;
            if (a == DLX_TERMINAL) break;
            arcs[Sister(a)].rCap += bottleneck;
            arcs[a].rCap -= bottleneck;
            if (arcs[a].rCap == 0) SetOrphanFront(i);
            i = arcs[a].head;
        }
        nodes[i].trCap += bottleneck;
        if (nodes[i].trCap == 0) SetOrphanFront(i);
        flow += bottleneck;
    }

    // Source and sink orphans differ only in the tree tested and in which arc
    // of a pair must keep residual capacity toward the tree.
    template <bool kSink>
    DLX_INLINE void ProcessOrphan(int32_t i) {
        int32_t best = -1;
        int32_t dmin = kInfiniteDist;
        for (int32_t a0 = nodes[i].first; a0 != -1; a0 = arcs[a0].next) {
            const int32_t cap = kSink ? arcs[a0].rCap : arcs[Sister(a0)].rCap;
            if (cap == 0) continue;
            int32_t j = arcs[a0].head;
            if (InSink(nodes[j]) != kSink || nodes[j].parent == DLX_FREE) continue;
            // Origin walk: a valid origin ends at the terminal or at a node
            // whose distance was set in this grow step.
            int32_t d = 0;
            for (;;) {
                if (nodes[j].ts == time) {
                    d += nodes[j].dist;
                    break;
                }
                const int32_t a = nodes[j].parent;
                ++d;
                if (a == DLX_TERMINAL) {
                    nodes[j].ts = time;
                    nodes[j].dist = 1;
                    break;
                }
                if (a == DLX_ORPHAN) {
                    d = kInfiniteDist;
                    break;
                }
                j = arcs[a].head;
            }
            if (d < kInfiniteDist) {
                if (d < dmin) {
                    best = a0;
                    dmin = d;
                }
                for (j = arcs[a0].head; nodes[j].ts != time; j = arcs[nodes[j].parent].head) {
                    nodes[j].ts = time;
                    nodes[j].dist = d--;
                }
            }
        }
        nodes[i].parent = best;
        if (best != -1) {
            nodes[i].ts = time;
            nodes[i].dist = dmin + 1;
            return;
        }
        for (int32_t a0 = nodes[i].first; a0 != -1; a0 = arcs[a0].next) {
            const int32_t j = arcs[a0].head;
            const int32_t a = nodes[j].parent;
            if (InSink(nodes[j]) != kSink || a == DLX_FREE) continue;
            const int32_t cap = kSink ? arcs[a0].rCap : arcs[Sister(a0)].rCap;
            if (cap != 0) SetActive(j);
            if (a != DLX_TERMINAL && a != DLX_ORPHAN && arcs[a].head == i) SetOrphanRear(j);
        }
    }

    // Front orphans in order; each one's rear orphans are drained before the next.
    void ProcessOrphans() {
        while (orphanFirst != -1) {
            const int32_t rest = orphans[orphanFirst].next;
            orphans[orphanFirst].next = -1;
            while (orphanFirst != -1) {
                const int32_t r = orphanFirst;
                orphanFirst = orphans[r].next;
                const int32_t i = orphans[r].node;
                FreeOrphanRecord(r);
                if (orphanFirst == -1) orphanLast = -1;
                if (InSink(nodes[i]))
                    ProcessOrphan<true>(i);
                else
                    ProcessOrphan<false>(i);
            }
            orphanFirst = rest;
        }
    }

    // Grows the tree of i over its arcs; returns the connecting arc, from the
    // source-tree side to the sink-tree side, or -1.
    template <bool kSink>
    DLX_INLINE int32_t Grow(int32_t i) {
        // i's own stamp and distance stay in registers: no step writes them
        // (an arc back to i meets a node in i's tree with an equal distance).
        const int32_t ts = nodes[i].ts, dist = nodes[i].dist;
        for (int32_t a = nodes[i].first; a != -1; a = arcs[a].next) {
            if (arcs[kSink ? Sister(a) : a].rCap == 0) continue;
            const int32_t j = arcs[a].head;
            DlxNode &nj = nodes[j];
            if (nj.parent == DLX_FREE) {
                if (kSink)
                    nj.flags |= kSinkFlag;
                else
                    nj.flags &= ~kSinkFlag;
                nj.parent = Sister(a);
                nj.ts = ts;
                nj.dist = dist + 1;
                SetActive(j);
            } else if (InSink(nj) != kSink) {
                return kSink ? Sister(a) : a;
            } else if (nj.ts <= ts && nj.dist > dist) {
                nj.parent = Sister(a);
                nj.ts = ts;
                nj.dist = dist + 1;
            }
        }
        return -1;
    }
};

// A cache line of 64 bytes: arc pairs (32 bytes) on a line-aligned array
// never straddle two lines, so an arc and its sister come in one load.
constexpr uint64_t kLine = 64;

// `count` records starting on a line; the block to free goes to *block.
template <typename T>
T *AllocLineAligned(MemPool *mem, uint64_t count, void **block) {
    *block = nullptr;
    // Pool and heap blocks start on 8 bytes at least, so 56 spare bytes reach a line.
    constexpr uint64_t kSpare = kLine - 8;
    if (count == 0 || count > (MEM_MAX_REQUEST - kSpare) / sizeof(T)) return nullptr;
    void *raw = Mem_Alloc(mem, static_cast<uint32_t>(count * sizeof(T) + kSpare));
    if (raw == nullptr) return nullptr;
    *block = raw;
    const uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + (kLine - 1)) & ~static_cast<uintptr_t>(kLine - 1);
    return reinterpret_cast<T *>(p);
}

}  // namespace

// Records are written whole when a node or an arc pair is added and nothing
// reads past the counts, so the arrays are not cleared first.
int32_t DLX_GraphInit(MemPool *mem, DlxGraph *g, int32_t nodes, int32_t arcs) {
    if (g == nullptr) return DLX_ERR_NULLARG;
    *g = DlxGraph{};
    g->activeFirst0 = g->activeLast0 = g->activeFirst1 = g->activeLast1 = -1;
    g->orphanFirst = g->orphanLast = g->orphanFree = -1;
    g->nodeCapacity = DlxMax(nodes, 0);
    g->arcCapacity = DlxMax(arcs, 0);
    if (arcs > 0) {
        g->arcs = AllocLineAligned<DlxArc>(mem, static_cast<uint64_t>(arcs), &g->arcBlock);
        if (g->arcs == nullptr) {
            *g = DlxGraph{};
            return DLX_ERR_NOMEM;
        }
    }
    if (nodes >= 1) {
        g->nodes = AllocLineAligned<DlxNode>(mem, static_cast<uint64_t>(nodes), &g->nodeBlock);
        if (g->nodes == nullptr) {
            Mem_Free(mem, g->arcBlock);
            *g = DlxGraph{};
            return DLX_ERR_NOMEM;
        }
    }
    return 0;
}

int32_t DLX_AddNode(DlxGraph *g) {
    if (g->nodeCount >= g->nodeCapacity) return -1;
    const int32_t i = g->nodeCount++;
    g->nodes[i] = DlxNode{-1, -1, -1, 0, 0, 0, 0};
    return i;
}

void DLX_AddArcPair(DlxGraph *g, int32_t p, int32_t q, int32_t cap, int32_t revCap) {
    const int32_t k = g->arcCount;
    g->arcCount += 2;
    if (p < 0 || q < 0 || p >= g->nodeCount || q >= g->nodeCount) return;
    if (k < 0 || k + 1 >= g->arcCapacity) return;
    DlxArc *a = g->arcs;
    a[k] = {q, g->nodes[p].first, k + 1, cap};
    g->nodes[p].first = k;
    a[k + 1] = {p, g->nodes[q].first, k, revCap};
    g->nodes[q].first = k + 1;
}

int32_t DLX_AddTerminalWeights(DlxGraph *g, int32_t node, int32_t capSource, int32_t capSink) {
    if (g == nullptr || node < 0 || node >= g->nodeCount) return DLX_ERR_NULLARG;
    const int32_t d = g->nodes[node].trCap;
    if (d > 0)
        capSource += d;
    else
        capSink -= d;
    g->flow += capSource < capSink ? capSource : capSink;
    g->nodes[node].trCap = capSource - capSink;
    return 0;
}

int32_t DLX_MaxFlow(MemPool *mem, DlxGraph *g, int32_t nodeBound) {
    if (g == nullptr) return DLX_ERR_NULLARG;
    if (nodeBound > DLX_MAX_GRAPH_NODES) return DLX_ERR_GRAPHSIZE;
    g->orphanBlockSize = nodeBound;
    // One record per node: a node is on the orphan list at most once at a time.
    const int32_t records = DlxMax(DlxMax(nodeBound, g->nodeCount), 1);
    Mem_Free(mem, g->orphanBlocks);
    g->orphanBlocks = Mem_AllocArray<DlxOrphan>(mem, static_cast<uint64_t>(records));
    if (g->orphanBlocks == nullptr) return DLX_ERR_NOMEM;

    Solver s{g->nodes, g->arcs, g->orphanBlocks, -1, -1, -1, -1, 0, -1, -1, -1, 0, g->flow};
    DlxNode *nodes = g->nodes;
    for (int32_t i = 0; i < g->nodeCount; ++i) {
        DlxNode &n = nodes[i];
        n.next = -1;
        n.ts = 0;
        n.flags &= ~7;
        if (n.trCap > 0) {
            n.parent = DLX_TERMINAL;
            n.dist = 1;
            s.SetActive(i);
        } else if (n.trCap < 0) {
            n.flags |= kSinkFlag;
            n.parent = DLX_TERMINAL;
            n.dist = 1;
            s.SetActive(i);
        } else {
            n.parent = DLX_FREE;
        }
    }
    int32_t i = -1;
    for (;;) {
        if (i != -1) {
            nodes[i].next = -1;
            if (nodes[i].parent == DLX_FREE) i = -1;
        }
        if (i == -1) {
            i = s.NextActive();
            if (i == -1) break;
        }
        // The next active node and its first arc are wanted soon after.
        if (s.activeFirst1 != -1) {
            const DlxNode &next = nodes[s.activeFirst1];
            __builtin_prefetch(&next);
            if (next.first != -1) __builtin_prefetch(&s.arcs[next.first]);
        }
        const int32_t connect = InSink(nodes[i]) ? s.Grow<true>(i) : s.Grow<false>(i);
        s.time += 1;
        if (connect == -1) {
            i = -1;
            continue;
        }
        nodes[i].next = i;  // stays current through the augmentation
        s.Augment(connect);
        s.ProcessOrphans();
    }
    g->activeFirst0 = s.activeFirst0;
    g->activeLast0 = s.activeLast0;
    g->activeFirst1 = s.activeFirst1;
    g->activeLast1 = s.activeLast1;
    g->time = s.time;
    g->flow = s.flow;
    g->orphanFirst = s.orphanFirst;
    g->orphanLast = s.orphanLast;
    g->orphanFree = s.orphanFree;
    g->orphanUnused = s.orphanUnused;
    return 0;
}

void DLX_GraphFree(MemPool *mem, DlxGraph *g) {
    if (g == nullptr) return;
    Mem_Free(mem, g->nodeBlock);
    Mem_Free(mem, g->arcBlock);
    Mem_Free(mem, g->orphanBlocks);
    *g = DlxGraph{};
}
