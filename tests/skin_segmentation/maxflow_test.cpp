// The max-flow solver against brute force on small random graphs, and a
// table of hand-made graphs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "skin_segmentation/dlx_internal.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

namespace {

using ternavo_test::TestPool;

// cap runs from p to q and rev from q to p, the argument order of DLX_AddArcPair. Values are in
// 16.16.
struct Edge {
    int p, q, cap, rev;
};

struct Problem {
    int n;
    std::vector<int64_t> source, sink;  // summed terminal capacities
    std::vector<std::pair<int, int>> terminalCalls[2];
    std::vector<Edge> edges;
};

// Cut value with S = nodes whose bit is set in `sourceSide`.
int64_t CutValue(const Problem &pr, uint32_t sourceSide) {
    int64_t v = 0;
    for (int i = 0; i < pr.n; ++i) {
        const bool s = (sourceSide >> i) & 1;
        // A node kept with the source cuts its link to the sink, so it pays its sink capacity; a
        // node on the sink side pays its source capacity.
        v += s ? pr.sink[i] : pr.source[i];
    }
    for (const Edge &e : pr.edges) {
        const bool ps = (sourceSide >> e.p) & 1, qs = (sourceSide >> e.q) & 1;
        // Only arcs that leave the source side count, so at most one of the two directions is
        // added, and an edge with both ends on one side adds nothing.
        if (ps && !qs) v += e.cap;
        if (qs && !ps) v += e.rev;
    }
    return v;
}

// Plain copies of the solver's result, which stay valid after the graph is freed. A parent of
// DLX_FREE marks a node in neither tree; a flag of 1 marks the sink side.
struct Solved {
    int64_t flow;
    std::vector<int> parent, flags;
};

Solved Solve(MemPool *mem, int n, const std::vector<std::array<int, 3>> &terminals, const std::vector<Edge> &edges) {
    DlxGraph g;
    // Each edge takes two arcs. The checks in this helper are EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    EXPECT_EQ(DLX_GraphInit(mem, &g, n, 2 * static_cast<int>(edges.size()) + 2), 0);
    // Nodes come back numbered from 0 in order, which lets terminals and edges use their own
    // indices directly.
    for (int i = 0; i < n; ++i) EXPECT_EQ(DLX_AddNode(&g), i);
    for (const auto &t : terminals) EXPECT_EQ(DLX_AddTerminalWeights(&g, t[0], t[1], t[2]), 0);
    for (const Edge &e : edges) DLX_AddArcPair(&g, e.p, e.q, e.cap, e.rev);
    EXPECT_EQ(DLX_MaxFlow(mem, &g, n), 0);
    Solved s{g.flow, {}, {}};
    for (int i = 0; i < n; ++i) {
        s.parent.push_back(g.nodes[i].parent);
        s.flags.push_back(g.nodes[i].flags & 1);
    }
    DLX_GraphFree(mem, &g);
    return s;
}

TEST(MaxFlow, MatchesBruteForceOnRandomGraphs) {
    TestPool pool(1 << 20);
    // The fixed seed and plain modulo draws repeat the same graphs on each run, so a trial number
    // in a failure message can be reproduced.
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 600; ++trial) {
        // From 1 to 12 nodes, which keeps the exhaustive search below at 4096 sets or fewer.
        const int n = 1 + static_cast<int>(rng() % 12);
        Problem pr;
        pr.n = n;
        pr.source.assign(n, 0);
        pr.sink.assign(n, 0);
        std::vector<std::array<int, 3>> terminals;
        // More than a third of the draws are zero, so missing terminals and one-way arcs turn up
        // often. The largest value is 19 << 16.
        auto capOf = [&]() { return (rng() % 3 == 0) ? 0 : static_cast<int>(rng() % 20) << 16; };
        for (int i = 0; i < n; ++i) {
            const int calls = 1 + static_cast<int>(rng() % 2);  // terminals added twice on some nodes
            for (int c = 0; c < calls; ++c) {
                const int cs = capOf(), ct = capOf();
                terminals.push_back({i, cs, ct});
                pr.source[i] += cs;
                pr.sink[i] += ct;
            }
        }
        const int m = static_cast<int>(rng() % (3 * n + 1));
        // A single node gets no edges, because the q == p repair below needs a second node.
        // Parallel edges between the same pair can occur.
        for (int e = 0; e < m && n > 1; ++e) {
            const int p = static_cast<int>(rng() % n);
            int q = static_cast<int>(rng() % n);
            if (q == p) q = (p + 1) % n;
            // Braced initialisation evaluates the two draws left to right, so the order of random
            // numbers stays fixed.
            pr.edges.push_back({p, q, capOf(), capOf()});  // asymmetric on purpose
        }
        const Solved s = Solve(pool.get(), n, terminals, pr.edges);
        int64_t best = INT64_MAX;
        int bestCount = 0;
        uint32_t bestSet = 0;
        for (uint32_t set = 0; set < (1u << n); ++set) {
            const int64_t v = CutValue(pr, set);
            if (v < best) {
                best = v;
                bestCount = 1;
                // Keeps the first set that reaches the minimum; it is compared only when no other
                // set ties with it.
                bestSet = set;
            } else if (v == best) {
                ++bestCount;
            }
        }
        ASSERT_EQ(s.flow, best) << "trial " << trial;
        // The source tree (in a tree, not in the sink tree) and the complement
        // of the sink tree are both minimum cuts.
        uint32_t sourceTree = 0, notSinkTree = 0;
        for (int i = 0; i < n; ++i) {
            // The flag says nothing about a free node, so parent has to be tested first.
            const bool free = s.parent[i] == DLX_FREE;
            const bool sinkTree = !free && s.flags[i];
            if (!free && !s.flags[i]) sourceTree |= 1u << i;
            if (!sinkTree) notSinkTree |= 1u << i;
        }
        EXPECT_EQ(CutValue(pr, sourceTree), best) << "trial " << trial;
        EXPECT_EQ(CutValue(pr, notSinkTree), best) << "trial " << trial;
        // A free node would make the two sets above differ while both are minimal. A unique
        // minimum therefore leaves no free node, and the flag alone gives the side.
        if (bestCount == 1) {
            uint32_t bySinkFlag = 0;
            for (int i = 0; i < n; ++i)
                if (!s.flags[i]) bySinkFlag |= 1u << i;
            EXPECT_EQ(bySinkFlag, bestSet) << "trial " << trial;
        }
    }
    EXPECT_TRUE(pool.Whole());
}

TEST(MaxFlow, TerminalWeightsAccumulate) {
    DlxGraph g;
    ASSERT_EQ(DLX_GraphInit(nullptr, &g, 1, 0), 0);
    DLX_AddNode(&g);
    // The smaller capacity, 3, passes straight from source to sink and is booked as flow; the
    // rest, 5 - 3 = 2, stays as a positive source residual.
    ASSERT_EQ(DLX_AddTerminalWeights(&g, 0, 5 << 16, 3 << 16), 0);
    EXPECT_EQ(g.flow, 3 << 16);
    EXPECT_EQ(g.nodes[0].trCap, 2 << 16);
    // The residual 2 meets the new sink capacity 4: two more units flow, 3 + 2 = 5, and 2 - 4 = -2
    // remains, negative for the sink.
    ASSERT_EQ(DLX_AddTerminalWeights(&g, 0, 0, 4 << 16), 0);
    EXPECT_EQ(g.flow, 5 << 16);
    EXPECT_EQ(g.nodes[0].trCap, -(2 << 16));
    // Outside the nodes: refused, nothing changes.
    EXPECT_EQ(DLX_AddTerminalWeights(&g, 1, 1, 1), DLX_ERR_NULLARG);
    EXPECT_EQ(DLX_AddTerminalWeights(&g, -1, 1, 1), DLX_ERR_NULLARG);
    EXPECT_EQ(g.flow, 5 << 16);
    DLX_GraphFree(nullptr, &g);
}

TEST(MaxFlow, HandMadeGraphs) {
    struct Case {
        const char *name;
        int n;
        std::vector<std::array<int, 3>> terminals;
        std::vector<Edge> edges;
        int64_t flow;
        std::vector<int> sinkSide;  // expected flags, or empty
    };
    const int u = 1 << 16;
    // In the third case the arcs 2-3 and 1-4 limit the flow to 5 + 1 = 6. Cutting 3-4 in place of
    // 2-3 costs the same, so node 3 has no fixed side and no flags are expected. In the last case
    // node 5 is reached only through an arc of capacity u.
    const std::vector<Case> cases = {
        {"all zero terminals", 3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, u, u}}, 0, {0, 0, 0}},
        {"middle bottleneck", 4, {{0, 10 * u, 0}, {3, 0, 10 * u}}, {{0, 1, 9 * u, 0}, {1, 2, u, 0}, {2, 3, 9 * u, 0}},
         u, {0, 0, 1, 1}},
        {"two paths through a shared node", 5, {{0, 4 * u, 0}, {1, 4 * u, 0}, {4, 0, 8 * u}},
         {{0, 2, 3 * u, 0}, {1, 2, 3 * u, 0}, {2, 3, 5 * u, 0}, {3, 4, 5 * u, 0}, {1, 4, u, 0}},
         6 * u, {}},
        {"orphan cascade", 6, {{0, 9 * u, 0}, {5, 0, 9 * u}},
         {{0, 1, 5 * u, 0}, {1, 2, 5 * u, 0}, {2, 3, 5 * u, 0}, {3, 4, 5 * u, 0}, {4, 5, u, 0}, {0, 2, 2 * u, 0},
          {1, 3, u, u}, {2, 4, u, 0}},
         u, {}},
    };
    for (const Case &c : cases) {
        const Solved s = Solve(nullptr, c.n, c.terminals, c.edges);
        EXPECT_EQ(s.flow, c.flow) << c.name;
        if (!c.sinkSide.empty()) {
            EXPECT_EQ(s.flags, c.sinkSide) << c.name;
        }
        // Holds because the zero-flow case here has no terminal capacity at all. A case with a
        // source but no path to a sink also has zero flow, yet its source node is in a tree.
        if (c.flow == 0) {
            for (int p : s.parent) EXPECT_EQ(p, DLX_FREE) << c.name;
        }
    }
}

TEST(MaxFlow, NodeBoundAndFailures) {
    TestPool pool(1 << 22);
    DlxGraph g;
    ASSERT_EQ(DLX_GraphInit(pool.get(), &g, 2, 2), 0);
    DLX_AddNode(&g);
    DLX_AddNode(&g);
    DLX_AddTerminalWeights(&g, 0, 1 << 16, 0);
    DLX_AddTerminalWeights(&g, 1, 0, 1 << 16);
    DLX_AddArcPair(&g, 0, 1, 1 << 16, 0);
    const uint64_t before = pool.UsedBytes();
    // The limit applies to the bound passed in, not to the two nodes present, and the refusal must
    // leave no allocation behind.
    EXPECT_EQ(DLX_MaxFlow(pool.get(), &g, 81921), DLX_ERR_GRAPHSIZE);
    EXPECT_EQ(pool.UsedBytes(), before);
    EXPECT_EQ(DLX_MaxFlow(nullptr, nullptr, 10), DLX_ERR_NULLARG);
    {
        // The inner scope ends the forced failure before the next solve.
        ternavo_test::FailureScope fail(1);
        EXPECT_EQ(DLX_MaxFlow(pool.get(), &g, 2), DLX_ERR_NOMEM);
    }
    // The largest accepted bound. The same graph is reused to show that the refused calls left it
    // solvable.
    EXPECT_EQ(DLX_MaxFlow(pool.get(), &g, 81920), 0);
    EXPECT_EQ(g.flow, 1 << 16);
    DLX_GraphFree(pool.get(), &g);
    EXPECT_TRUE(pool.Whole());
    // An arc pair whose second index does not fit is counted but not added.
    ASSERT_EQ(DLX_GraphInit(pool.get(), &g, 2, 1), 0);
    DLX_AddNode(&g);
    DLX_AddNode(&g);
    DLX_AddArcPair(&g, 0, 1, 5, 5);
    // arcCount can exceed the room for arcs, here 2 against 1, while the node's arc list stays
    // empty at -1.
    EXPECT_EQ(g.arcCount, 2);
    EXPECT_EQ(g.nodes[0].first, -1);
    DLX_GraphFree(pool.get(), &g);
    ASSERT_EQ(DLX_GraphInit(pool.get(), &g, 1, 4), 0);
    EXPECT_EQ(DLX_AddNode(&g), 0);
    // A full node array answers -1 rather than growing.
    EXPECT_EQ(DLX_AddNode(&g), -1);
    DLX_AddArcPair(&g, 0, -1, 5, 5);  // an end without a node: not added
    EXPECT_EQ(g.nodes[0].first, -1);
    DLX_GraphFree(pool.get(), &g);
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
