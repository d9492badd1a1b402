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

void SetActive(DlxGraph *g, int32_t i) {
    DlxNode &n = g->nodes[i];
    if (n.next != -1) return;
    if (g->activeLast0 != -1)
        g->nodes[g->activeLast0].next = i;
    else
        g->activeFirst0 = i;
    g->activeLast0 = i;
    n.next = i;
}

int32_t NextActive(DlxGraph *g) {
    for (;;) {
        int32_t i = g->activeFirst1;
        if (i == -1) {
            g->activeFirst1 = i = g->activeFirst0;
            g->activeLast1 = g->activeLast0;
            g->activeFirst0 = -1;
            g->activeLast0 = -1;
            if (i == -1) return -1;
        }
        DlxNode &n = g->nodes[i];
        if (n.next == i) {
            g->activeFirst1 = -1;
            g->activeLast1 = -1;
        } else {
            g->activeFirst1 = n.next;
        }
        n.next = -1;
        if (n.parent != DLX_FREE) return i;
    }
}

// Every node is an orphan at most once at a time, so one record per node
// never runs dry. Records never used before are taken in index order past
// orphanBlockSize's high-water mark, so the array needs no set-up pass.
int32_t NewOrphanRecord(DlxGraph *g) {
    int32_t r = g->orphanFree;
    if (r != -1) {
        g->orphanFree = g->orphanBlocks[r].next;
    } else {
        r = g->orphanUnused++;
    }
    g->orphanBlocks[r].next = -1;
    return r;
}

void FreeOrphanRecord(DlxGraph *g, int32_t r) {
    g->orphanBlocks[r].next = g->orphanFree;
    g->orphanFree = r;
}

void SetOrphanFront(DlxGraph *g, int32_t i) {
    g->nodes[i].parent = DLX_ORPHAN;
    const int32_t r = NewOrphanRecord(g);
    g->orphanBlocks[r].node = i;
    g->orphanBlocks[r].next = g->orphanFirst;
    g->orphanFirst = r;
}

void SetOrphanRear(DlxGraph *g, int32_t i) {
    g->nodes[i].parent = DLX_ORPHAN;
    const int32_t r = NewOrphanRecord(g);
    g->orphanBlocks[r].node = i;
    if (g->orphanLast != -1)
        g->orphanBlocks[g->orphanLast].next = r;
    else
        g->orphanFirst = r;
    g->orphanLast = r;
    g->orphanBlocks[r].next = -1;
}

void Augment(DlxGraph *g, int32_t middle) {
    DlxNode *nodes = g->nodes;
    DlxArc *arcs = g->arcs;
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
        if (arcs[Sister(a)].rCap == 0) SetOrphanFront(g, i);
        i = arcs[a].head;
    }
    nodes[i].trCap -= bottleneck;
    if (nodes[i].trCap == 0) SetOrphanFront(g, i);
    i = arcs[middle].head;
    for (;;) {
        const int32_t a = nodes[i].parent;
        if (a == DLX_TERMINAL) break;
        arcs[Sister(a)].rCap += bottleneck;
        arcs[a].rCap -= bottleneck;
        if (arcs[a].rCap == 0) SetOrphanFront(g, i);
        i = arcs[a].head;
    }
    nodes[i].trCap += bottleneck;
    if (nodes[i].trCap == 0) SetOrphanFront(g, i);
    g->flow += bottleneck;
}

// Source and sink orphans differ only in the tree tested and in which arc of
// a pair must keep residual capacity toward the tree.
template <bool kSink>
void ProcessOrphan(DlxGraph *g, int32_t i) {
    DlxNode *nodes = g->nodes;
    DlxArc *arcs = g->arcs;
    int32_t best = -1;
    int32_t dmin = kInfiniteDist;
    const int32_t time = g->time;
    for (int32_t a0 = nodes[i].first; a0 != -1; a0 = arcs[a0].next) {
        const int32_t cap = kSink ? arcs[a0].rCap : arcs[Sister(a0)].rCap;
        if (cap == 0) continue;
        int32_t j = arcs[a0].head;
        if (InSink(nodes[j]) != kSink || nodes[j].parent == DLX_FREE) continue;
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
        if (cap != 0) SetActive(g, j);
        if (a != DLX_TERMINAL && a != DLX_ORPHAN && arcs[a].head == i) SetOrphanRear(g, j);
    }
}

void ProcessOrphans(DlxGraph *g) {
    while (g->orphanFirst != -1) {
        const int32_t rest = g->orphanBlocks[g->orphanFirst].next;
        g->orphanBlocks[g->orphanFirst].next = -1;
        while (g->orphanFirst != -1) {
            const int32_t r = g->orphanFirst;
            g->orphanFirst = g->orphanBlocks[r].next;
            const int32_t i = g->orphanBlocks[r].node;
            FreeOrphanRecord(g, r);
            if (g->orphanFirst == -1) g->orphanLast = -1;
            if (InSink(g->nodes[i]))
                ProcessOrphan<true>(g, i);
            else
                ProcessOrphan<false>(g, i);
        }
        g->orphanFirst = rest;
    }
}

int32_t MaxFlowInit(MemPool *mem, DlxGraph *g, int32_t nodeBound) {
    if (g == nullptr) return DLX_ERR_NULLARG;
    if (nodeBound > DLX_MAX_GRAPH_NODES) return DLX_ERR_GRAPHSIZE;
    g->orphanBlockSize = nodeBound;
    // One record per node: a node is on the orphan list at most once at a time.
    const int32_t records = DlxMax(DlxMax(nodeBound, g->nodeCount), 1);
    Mem_Free(mem, g->orphanBlocks);
    g->orphanBlocks = Mem_AllocArray<DlxOrphan>(mem, static_cast<uint64_t>(records));
    if (g->orphanBlocks == nullptr) return DLX_ERR_NOMEM;
    g->orphanUnused = 0;
    g->orphanFree = -1;
    g->orphanFirst = g->orphanLast = -1;
    g->time = 0;
    g->activeFirst0 = g->activeLast0 = g->activeFirst1 = g->activeLast1 = -1;
    for (int32_t i = 0; i < g->nodeCount; ++i) {
        DlxNode &n = g->nodes[i];
        n.next = -1;
        n.ts = 0;
        n.flags &= ~7;
        if (n.trCap > 0) {
            n.parent = DLX_TERMINAL;
            n.dist = 1;
            SetActive(g, i);
        } else if (n.trCap < 0) {
            n.flags |= kSinkFlag;
            n.parent = DLX_TERMINAL;
            n.dist = 1;
            SetActive(g, i);
        } else {
            n.parent = DLX_FREE;
        }
    }
    return 0;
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
        g->arcs = Mem_AllocArray<DlxArc>(mem, static_cast<uint64_t>(arcs));
        if (g->arcs == nullptr) {
            *g = DlxGraph{};
            return DLX_ERR_NOMEM;
        }
    }
    if (nodes >= 1) {
        g->nodes = Mem_AllocArray<DlxNode>(mem, static_cast<uint64_t>(nodes));
        if (g->nodes == nullptr) {
            Mem_Free(mem, g->arcs);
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
    const int32_t rc = MaxFlowInit(mem, g, nodeBound);
    if (rc != 0) return rc;
    DlxNode *nodes = g->nodes;
    DlxArc *arcs = g->arcs;
    int32_t i = -1;
    for (;;) {
        if (i != -1) {
            nodes[i].next = -1;
            if (nodes[i].parent == DLX_FREE) i = -1;
        }
        if (i == -1) {
            i = NextActive(g);
            if (i == -1) break;
        }
        int32_t connect = -1;
        DlxNode &ni = nodes[i];
        if (!InSink(ni)) {
            for (int32_t a = ni.first; a != -1; a = arcs[a].next) {
                if (arcs[a].rCap == 0) continue;
                const int32_t j = arcs[a].head;
                DlxNode &nj = nodes[j];
                if (nj.parent == DLX_FREE) {
                    nj.flags &= ~kSinkFlag;
                    nj.parent = Sister(a);
                    nj.ts = ni.ts;
                    nj.dist = ni.dist + 1;
                    SetActive(g, j);
                } else if (InSink(nj)) {
                    connect = a;
                    break;
                } else if (nj.ts <= ni.ts && nj.dist > ni.dist) {
                    nj.parent = Sister(a);
                    nj.ts = ni.ts;
                    nj.dist = ni.dist + 1;
                }
            }
        } else {
            for (int32_t a = ni.first; a != -1; a = arcs[a].next) {
                if (arcs[Sister(a)].rCap == 0) continue;
                const int32_t j = arcs[a].head;
                DlxNode &nj = nodes[j];
                if (nj.parent == DLX_FREE) {
                    nj.flags |= kSinkFlag;
                    nj.parent = Sister(a);
                    nj.ts = ni.ts;
                    nj.dist = ni.dist + 1;
                    SetActive(g, j);
                } else if (!InSink(nj)) {
                    connect = Sister(a);
                    break;
                } else if (nj.ts <= ni.ts && nj.dist > ni.dist) {
                    nj.parent = Sister(a);
                    nj.ts = ni.ts;
                    nj.dist = ni.dist + 1;
                }
            }
        }
        g->time += 1;
        if (connect == -1) {
            i = -1;
            continue;
        }
        ni.next = i;
        Augment(g, connect);
        ProcessOrphans(g);
    }
    return 0;
}

void DLX_GraphFree(MemPool *mem, DlxGraph *g) {
    if (g == nullptr) return;
    Mem_Free(mem, g->nodes);
    Mem_Free(mem, g->arcs);
    Mem_Free(mem, g->orphanBlocks);
    *g = DlxGraph{};
}
