// The engine's threads under ThreadSanitizer: the steps that post jobs to a
// skin engine's workers, every feature, per face and all faces, two engines
// on two host threads at once, a stop right after softening with the
// release at once, and many create -> process -> release cycles.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/param.h"
#include "engine/pipeline.h"
#include "tests/e2e/scenario.h"

namespace ternavo_test {
namespace {

// The steps whose work runs on the worker pool: softening and complexion.
void OnlyPooledSteps(LmvParam &p) {
    for (const LmvFeatureRow &row : kLmvFeatureTable)
        if (&row.state(p) != &p.skinSoften.state && &row.state(p) != &p.skinBright.state &&
            &row.state(p) != &p.foundation.state)
            row.state(p) = 0x22222222u;
}

std::array<uint64_t, 3> RunOnce(const ScenarioConfig &config) {
    Scenario s(config);
    s.RunStages(Stage::kCreate, Stage::kProcessAgain);
    EXPECT_EQ(s.Find(Stage::kProcess)->rc, 0);
    s.Run(Stage::kRelease);
    if (s.pool() != nullptr) {
        EXPECT_TRUE(s.pool()->Whole());
    }
    return s.digest(Stage::kProcess);
}

TEST(Threads, PooledStepsThenEveryFeatureOnThePortrait) {
    for (uint32_t format : {LMV_FMT_NV12, LMV_FMT_YUYV}) {
        SCOPED_TRACE(FormatName(format));
        ScenarioConfig c;
        c.image = &PortraitImage();
        c.format = format;
        c.features = OnlyPooledSteps;
        RunOnce(c);
        c.features = nullptr;
        RunOnce(c);
    }
}

TEST(Threads, TwoFacesPerFaceAndAllFaces) {
    for (uint32_t mode : {0u, static_cast<uint32_t>(LMV_FLAG_ALL_FACES)}) {
        ScenarioConfig c;
        c.image = &SweepImage();
        c.format = LMV_FMT_I420;
        c.mode = mode;
        RunOnce(c);
    }
}

std::mutex g_logMutex;
size_t g_logLines = 0;
void CountLine(const char *) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    ++g_logLines;
}

// Two engines at once, each on its own host thread, own pools or both on
// the heap: each output equals the one of the same run alone.
TEST(Threads, TwoEnginesOnTwoThreads) {
    for (Road road : {Road::kPool, Road::kHeap}) {
        ScenarioConfig a, b;
        a.image = &PortraitImage();
        a.format = LMV_FMT_NV12;
        b.image = &SweepImage();
        b.format = LMV_FMT_YUYV;
        for (ScenarioConfig *c : {&a, &b}) {
            c->road = road;
            c->watchPool = false;
            c->captureLog = false;
        }
        const auto aloneA = RunOnce(a), aloneB = RunOnce(b);
        LMV_SetPrintf(CountLine);
        std::array<uint64_t, 3> digestA{}, digestB{};
        std::thread ta([&] { digestA = RunOnce(a); });
        std::thread tb([&] { digestB = RunOnce(b); });
        ta.join();
        tb.join();
        LMV_SetPrintf(nullptr);
        EXPECT_EQ(digestA, aloneA);
        EXPECT_EQ(digestB, aloneB);
    }
    EXPECT_GT(g_logLines, 0u);
}

// A progress callback that stops right after softening (the skin pass's
// last pooled step), then the release at once: no worker outlives it.
TEST(Threads, StopAfterSofteningThenReleaseAtOnce) {
    struct Stop {
        int calls = 0;
    } stop;
    ScenarioConfig c;
    c.image = &PortraitImage();
    c.format = LMV_FMT_YUYV;
    // 4 before the first step, then 4 after the mask step and after each of
    // steps 1..6: the eighth report follows step 6.
    c.progress = [](int32_t, int32_t, void *user) -> int32_t { return ++static_cast<Stop *>(user)->calls == 8 ? 99 : 0; };
    c.progressUser = &stop;
    Scenario s(c);
    s.RunStages(Stage::kCreate, Stage::kProcess);
    EXPECT_EQ(s.Run(Stage::kProcess).rc, 99);
    EXPECT_EQ(s.Run(Stage::kRelease).rc, 0);
    EXPECT_TRUE(s.pool()->Whole());
}

TEST(Threads, FiftyCreateProcessReleaseCycles) {
    ScenarioConfig c;
    c.image = &SweepImage();
    c.format = LMV_FMT_NV12;
    c.faceCount = 1;
    c.features = OnlyPooledSteps;
    const auto first = RunOnce(c);
    for (int i = 1; i < 50; ++i) {
        ASSERT_EQ(RunOnce(c), first) << "cycle " << i;
    }
}

}  // namespace
}  // namespace ternavo_test
