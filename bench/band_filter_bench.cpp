// The band filter alone on one 960x540 pyramid plane under a full mask:
// matched blocks (search radius 3; radius 1 with two descent steps) and flat
// pulls, through the chosen matcher, the general matcher over the vector
// kernels, and all plain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/cpu.h"
#include "memory/mem.h"
#include "skin_engine/band_filter/band.h"

namespace {

struct Plane {
    std::vector<uint8_t> store;
    PyrPaddedPlane p{};
    Plane(int w, int h, int kind) {
        p.type = kind;
        p.borderLeft = p.borderTop = p.borderRight = p.borderBottom = 8;
        p.width = w + 16;
        p.height = h + 16;
        p.pitch = (p.width + 15) & ~15;
        p.imageWidth = w;
        p.imageHeight = h;
        store.resize((size_t)p.pitch * p.height);
        uint32_t s = 7;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                s = s * 1103515245u + 12345u;
                const int v = (x / 23 + y / 19) % 7 * 6 + (int)((s >> 16) % 13) - 6;
                store[(size_t)y * p.pitch + x] = kind == MRV_KIND_S8 ? (uint8_t)(int8_t)(v - 20) : (uint8_t)(110 + v);
            }
        p.data = store.data();
    }
};

// range(0): kind (0 levels, 1 bands); range(1): flags; range(2): level;
// range(3): 0 the chosen matcher, 1 the matcher over the vector kernels, 2
// everything plain.
void BandFilter(benchmark::State &state) {
    const int kind = state.range(0) == 1 ? MRV_KIND_S8 : MRV_KIND_U8;
    const int W = 960, H = 540;
    Plane src(W, H, kind), dst(W, H, kind);
    std::vector<uint8_t> mask((size_t)(W + 8) * (H + 8), 200);
    BandMask bm{mask.data(), W + 8, H + 8, W + 8, 4, 4, 4, 4, 1, 1};
    BandParams params{96, kind == MRV_KIND_S8 ? 1 : 0, (int32_t)state.range(2), (int32_t)state.range(1), nullptr};
    std::vector<uint8_t> arena(1 << 20);
    MemPool *pool = Mem_PoolCreate(arena.data(), (uint32_t)arena.size());
    BandBlockParams bp;
    Band_DeriveBlockParams(&params, &bp);
    Cpu_ForcePlain(state.range(3) == 2);
    const BandMatchFn match = state.range(3) == 0 ? nullptr : Band_MatchBlock;
    for (auto _ : state) {
        benchmark::DoNotOptimize(match == nullptr ? Band_FilterBlocks(pool, &src.p, &bm, &bp, &dst.p)
                                                  : Band_FilterBlocksWith(pool, &src.p, &bm, &bp, &dst.p, match));
        benchmark::ClobberMemory();
    }
    Cpu_ForcePlain(0);
}

BENCHMARK(BandFilter)
    ->ArgNames({"kind", "flags", "level", "plain"})
    ->Args({0, 0x10, 0, 0})
    ->Args({1, 0x10, 0, 0})
    ->Args({0, 0x10, 2, 0})
    ->Args({0, 0x14, 0, 0})
    ->Args({1, 0x14, 2, 0})
    ->Args({0, 0x11, 1, 0})
    ->Args({0, 0x10, 0, 1})
    ->Args({1, 0x10, 0, 1})
    ->Args({0, 0x10, 2, 1})
    ->Args({0, 0x14, 0, 1})
    ->Args({1, 0x14, 2, 1})
    ->Args({0, 0x10, 0, 2})
    ->Args({1, 0x14, 2, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
