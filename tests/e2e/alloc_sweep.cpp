// Allocation-failure sweep through the public API: for each of create,
// style load, reset, process (every feature on, one face and two), update
// and release, every allocation k the call makes in a clean run is made to
// fail once, with the stages before run clean and the stages after run
// without failures. The jobs of the skin steps run on the calling thread
// (the serial pool switch), so k names the same allocation on every run.
//
// Each run holds: the code is in its export's list; no silent damage (a
// non-zero code, a new "Error:" line, or the clean run's bytes); a clean
// retry (the next process gives the clean bytes, per face); every slice pool
// whole after each process; the pool whole after release (LeakSanitizer
// watches the heap road).
//
// TERNAVO_SWEEP_SHARD=i/n runs only the k with k % n == i, so CTest spreads
// one sweep over n tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "core/common.h"
#include "engine/engine.h"
#include "skin_engine/engine_record.h"
#include "tests/e2e/codes.h"
#include "tests/e2e/pending_entries.h"
#include "tests/e2e/scenario.h"
#include "tests/e2e/step_log.h"
#include "tests/support/failure_hook.h"
#include "tests/support/pool_inspector.h"

namespace {
bool g_serial = true;
}
// Jobs of the retouching steps in index order on the calling thread.
extern "C" int MrvPool_TestSerial(void) { return g_serial ? 1 : 0; }

namespace ternavo_test {
namespace {

struct Shard {
    int64_t index = 0, count = 1;
};
Shard ShardFromEnvironment() {
    Shard s;
    if (const char *e = std::getenv("TERNAVO_SWEEP_SHARD")) {
        long i = 0, n = 1;
        if (std::sscanf(e, "%ld/%ld", &i, &n) == 2 && n >= 1 && i >= 0 && i < n) s = {i, n};
    }
    return s;
}

enum class Mode { kPerFace, kAllFaces, kGraphCut };
struct SweepCase {
    Mode mode;
    uint32_t format;
    Road road;
    int faces;
};

ScenarioConfig ConfigOf(const SweepCase &c) {
    ScenarioConfig config;
    config.image = &SweepImage();
    config.format = c.format;
    config.road = c.road;
    config.faceCount = c.faces;
    config.mode = c.mode == Mode::kAllFaces ? LMV_FLAG_ALL_FACES : c.mode == Mode::kGraphCut ? LMV_FLAG_DLX_MASK : 0;
    return config;
}

std::set<std::string> ErrorLines(const std::string &log) {
    std::set<std::string> out;
    for (const LoggedError &e : LoggedErrors(log)) out.insert(e.line);
    return out;
}

// Every skin engine's slice pools hold nothing once a call is over.
void ExpectSlicePoolsWhole(const Scenario &s, const char *when) {
    if (s.engine() == nullptr) return;
    for (MrvEngine *mrv : s.engine()->mrv) {
        if (mrv == nullptr || mrv->scratchPools == nullptr) continue;
        for (int i = 0; i < 4; ++i) {
            const PoolReport r = InspectPool(mrv->scratchPools[i], MRV_SCRATCH_SLICE_BYTES - 16);
            EXPECT_TRUE(r.valid && r.usedBlocks == 0) << "slice pool " << i << " after " << when << ": " << r.problem;
        }
    }
}

// resetFailed: the reset of this run failed or logged a failure the clean run
// does not, so the engine holds no image or a face lacks its skin engine, and
// the setter's mask has nothing to go to (-2).
void ExpectCodeListed(const CallRecord &c, bool resetFailed) {
    if (c.rc == LMV_ERR_NOT_BUILT) {
        EXPECT_TRUE(IsPendingEntry(c.name)) << c.name << " answered LMV_ERR_NOT_BUILT";
        return;
    }
    switch (c.stage) {
        case Stage::kCreate: EXPECT_TRUE(c.rc == 0 || c.rc == LMV_ERR_NO_MEMORY) << c.rc; break;
        case Stage::kLoad: EXPECT_EQ(c.rc, 0) << "a template that cannot be made is dropped, not failed"; break;
        case Stage::kReset:
        case Stage::kUpdate: EXPECT_TRUE(c.rc == 0 || c.rc == LMV_ERR_NO_MEMORY) << c.name << " " << c.rc; break;
        case Stage::kProcess:
        case Stage::kProcessAgain: EXPECT_TRUE(c.rc == 0 || c.rc == LMV_ERR_NO_MEMORY) << c.rc; break;
        case Stage::kMasks:
            if (c.name == "LMV_SetSkinMask") {
                EXPECT_TRUE(c.rc == 0 || c.rc == LMV_ERR_NO_MEMORY || (resetFailed && c.rc == LMV_ERR_INVALID_PARAM))
                    << c.rc;
            } else {
                EXPECT_TRUE(kGetterCodes.Allows(c.rc)) << c.name << " " << c.rc;
            }
            break;
        case Stage::kDraw: EXPECT_TRUE(kDrawCodes.Allows(c.rc)) << c.rc; break;
        case Stage::kRelease: EXPECT_EQ(c.rc, 0); break;
        case Stage::kCount: break;
    }
}

// The clean run of a case, once per process: its codes, logs and bytes.
struct Clean {
    std::vector<CallRecord> calls;
    std::array<uint64_t, 3> digest{};
    int64_t allocations[static_cast<int>(Stage::kCount)] = {};
};
const Clean &CleanRun(const SweepCase &c) {
    static std::map<std::tuple<int, uint32_t, int, int>, Clean> runs;
    const auto key = std::make_tuple(static_cast<int>(c.mode), c.format, static_cast<int>(c.road), c.faces);
    auto it = runs.find(key);
    if (it != runs.end()) return it->second;
    Clean clean;
    Scenario s(ConfigOf(c));
    s.RunAll();
    clean.calls = s.calls();
    clean.digest = s.digest(Stage::kProcess);
    for (const CallRecord &r : s.calls()) clean.allocations[static_cast<int>(r.stage)] += r.allocations;
    return runs.emplace(key, std::move(clean)).first->second;
}

const CallRecord *FindIn(const std::vector<CallRecord> &calls, Stage stage) {
    for (const CallRecord &r : calls)
        if (r.stage == stage) return &r;
    return nullptr;
}

void SweepStage(const SweepCase &c, Stage stage) {
    const Clean &clean = CleanRun(c);
    for (const CallRecord &r : clean.calls) {
        EXPECT_TRUE(r.rc == 0 || r.stage == Stage::kMasks || r.stage == Stage::kDraw)
            << "clean run: " << r.name << " " << r.rc;
    }
    const int64_t total = clean.allocations[static_cast<int>(stage)];
    std::printf("%s: %lld allocations\n", StageName(stage), static_cast<long long>(total));
    const Shard shard = ShardFromEnvironment();
    int64_t reported = 0, harmless = 0;
    for (int64_t k = 1; k <= total; ++k) {
        if (k % shard.count != shard.index) continue;
        SCOPED_TRACE(testing::Message() << StageName(stage) << " allocation " << k << " of " << total);
        Scenario s(ConfigOf(c));
        for (int st = 0; st < static_cast<int>(Stage::kCount); ++st) {
            const Stage now = static_cast<Stage>(st);
            if (now == stage) {
                s.Run(now, [k] { FailAllocationAt(k); });
            } else {
                s.Run(now);
            }
            if (now == Stage::kProcess || now == Stage::kProcessAgain) ExpectSlicePoolsWhole(s, StageName(now));
        }
        if (s.Find(Stage::kCreate)->rc == 0) {
            const CallRecord *reset = s.Find(Stage::kReset);
            const bool resetFailed =
                reset->rc != 0 || ErrorLines(reset->log) != ErrorLines(FindIn(clean.calls, Stage::kReset)->log);
            for (const CallRecord &r : s.calls()) ExpectCodeListed(r, resetFailed);
        } else {
            // No engine: the later calls refuse the null handle.
            ExpectCodesListed(s);
        }
        // No silent damage: the failed call says so, or its bytes are the
        // clean run's.
        if (stage == Stage::kProcess || stage == Stage::kProcessAgain) {
            const CallRecord *failed = s.Find(stage);
            const std::set<std::string> cleanErrors = ErrorLines(FindIn(clean.calls, stage)->log);
            bool said = failed->rc != 0;
            for (const std::string &line : ErrorLines(failed->log)) said = said || cleanErrors.count(line) == 0;
            if (!said) {
                EXPECT_EQ(s.digest(stage), clean.digest) << "failure neither reported nor harmless";
            }
            ++(said ? reported : harmless);
        }
        // Load: a failed allocation drops its template and says so.
        if (stage == Stage::kLoad && s.Find(Stage::kCreate)->rc == 0) {
            const CallRecord *load = s.Find(Stage::kLoad);
            EXPECT_FALSE(LoggedErrors(load->log).empty()) << "a dropped template was not logged";
        }
        // Clean retry: after a failed process the next one, with the same
        // inputs, gives the clean bytes (per face; tracking carries history
        // in all-faces mode).
        if (stage == Stage::kProcess && c.mode != Mode::kAllFaces) {
            EXPECT_EQ(s.digest(Stage::kProcessAgain), clean.digest) << "retry after a failure differs";
        }
        EXPECT_TRUE(s.paddingIntact);
        EXPECT_TRUE(s.srcUnchanged);
        if (s.pool() != nullptr) {
            const PoolReport r = s.pool()->Inspect();
            EXPECT_TRUE(s.pool()->Whole()) << r.problem << ", " << r.usedBlocks << " blocks left";
            EXPECT_TRUE(r.valid && !r.freeNeighbours);
        }
        if (testing::Test::HasFailure()) return;  // the first failing k is enough to go on
    }
    if (reported + harmless > 0)
        std::printf("%s: %lld failures reported, %lld left the bytes as they were\n", StageName(stage),
                    static_cast<long long>(reported), static_cast<long long>(harmless));
}

using Param = std::tuple<Mode, uint32_t, Road, Stage>;
class AllocSweep : public testing::TestWithParam<Param> {};

TEST_P(AllocSweep, EveryAllocationFailsOnce) {
    const auto [mode, format, road, stage] = GetParam();
    // Process with one face and with two; the other calls on two faces.
    for (int faces : stage == Stage::kProcess ? std::vector<int>{1, 2} : std::vector<int>{2}) {
        SCOPED_TRACE(testing::Message() << faces << " faces");
        SweepStage({mode, format, road, faces}, stage);
    }
}

std::string ParamName(const testing::TestParamInfo<Param> &info) {
    const auto [mode, format, road, stage] = info.param;
    const char *m = mode == Mode::kPerFace ? "PerFace" : mode == Mode::kAllFaces ? "AllFaces" : "GraphCut";
    return std::string(m) + "_" + FormatName(format) + "_" + (road == Road::kPool ? "Pool" : "Heap") + "_" +
           StageName(stage);
}

const auto kStages = testing::Values(Stage::kCreate, Stage::kLoad, Stage::kReset, Stage::kProcess, Stage::kUpdate,
                                     Stage::kRelease);
const auto kRoads = testing::Values(Road::kPool, Road::kHeap);

INSTANTIATE_TEST_SUITE_P(Faces, AllocSweep,
                         testing::Combine(testing::Values(Mode::kPerFace, Mode::kAllFaces),
                                          testing::Values(LMV_FMT_YUYV, LMV_FMT_I420), kRoads, kStages),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(GraphCut, AllocSweep,
                         testing::Combine(testing::Values(Mode::kGraphCut), testing::Values(LMV_FMT_NV12), kRoads,
                                          kStages),
                         ParamName);

}  // namespace
}  // namespace ternavo_test
