// An engine on a host pool takes nothing from the C heap: every allocation
// of the process is counted while the engine is created, loads a style,
// is reset, processes with every feature and is released. Allocations the C
// library makes inside pthread_create for a new thread's own storage are
// counted apart and reported.
//
// Plain builds interpose malloc, calloc and realloc; sanitizer builds, whose
// runtime owns those names, install its allocation hooks instead. The link
// wraps pthread_create (-Wl,--wrap) to tell the two apart.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/every_feature.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"
#include "tests/support/style_stream.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TERNAVO_COUNT_BY_HOOKS 1
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_ours{0};
std::atomic<int64_t> g_threadStart{0};
std::atomic<int64_t> g_threads{0};
thread_local int t_inThreadCreate = 0;

void Note() {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    if (t_inThreadCreate != 0)
        g_threadStart.fetch_add(1, std::memory_order_relaxed);
    else
        g_ours.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

int __real_pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

int __wrap_pthread_create(pthread_t *id, const pthread_attr_t *attr, void *(*start)(void *), void *arg) {
    if (g_counting.load(std::memory_order_relaxed)) g_threads.fetch_add(1, std::memory_order_relaxed);
    ++t_inThreadCreate;
    const int rc = __real_pthread_create(id, attr, start, arg);
    --t_inThreadCreate;
    return rc;
}

#if defined(TERNAVO_COUNT_BY_HOOKS)
void CountMalloc(const volatile void *, size_t) { Note(); }
void CountFree(const volatile void *) {}
#else
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);

// The build hides symbols by default; these must be seen by other modules.
#define TERNAVO_VISIBLE __attribute__((visibility("default")))
TERNAVO_VISIBLE void *malloc(size_t n) {
    Note();
    return __libc_malloc(n);
}
TERNAVO_VISIBLE void *calloc(size_t n, size_t size) {
    Note();
    return __libc_calloc(n, size);
}
TERNAVO_VISIBLE void *realloc(void *p, size_t n) {
    Note();
    return __libc_realloc(p, n);
}
#endif

}  // extern "C"

namespace ternavo_test {
namespace {

void InstallCounter() {
#if defined(TERNAVO_COUNT_BY_HOOKS)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
    ASSERT_TRUE(installed);
#endif
}

struct Counts {
    int64_t ours, threadStart, threads;
};

template <typename F>
Counts Count(F &&body) {
    g_ours = 0, g_threadStart = 0, g_threads = 0;
    g_counting = true;
    body();
    g_counting = false;
    return {g_ours.load(), g_threadStart.load(), g_threads.load()};
}

// Counts the steps that report success, without touching the heap.
std::atomic<int> g_stepsOk{0};
void CountSteps(const char *line) {
    if (std::strstr(line, "OK!") != nullptr) g_stepsOk.fetch_add(1, std::memory_order_relaxed);
}

// The counter itself sees heap use, also through operator new.
TEST(HeapCount, TheCounterSeesHeapUse) {
    InstallCounter();
    void *(*volatile alloc)(size_t) = std::malloc;
    static std::vector<int> *volatile sink = nullptr;
    const Counts c = Count([&] {
        std::free(alloc(24));
        sink = new std::vector<int>(100);  // the record and its elements
        delete sink;
    });
    EXPECT_EQ(c.ours, 3);
    EXPECT_EQ(c.threads, 0);
}

TEST(HeapCount, AnEngineOnAHostPoolTakesNothingFromTheHeap) {
    InstallCounter();
    TestPool pool(64u << 20);
    const SyntheticFace face = LoadSyntheticFace();
    const HostImage src = Pack(SyntheticPicture(), LMV_FMT_YUYV);
    HostImage dst = Pack(Yuv444(640, 480), LMV_FMT_YUYV);
    LmvFaces faces{};
    faces.count = 1;
    faces.rect[0] = face.rect;
    LmvPointGroup group = {const_cast<LmvPoint *>(face.points.data()), 95};
    const StyleStream style = RichStyleStream();
    LmvCreateParam create{};
    create.decode = TestDecode;
    LMV_SetPrintf(CountSteps);  // the log's formatting runs too
    g_stepsOk = 0;
    int32_t results[8] = {};
    // Two resets: the second changes the configuration, so the skin engines
    // and their workers are made again, with the segmentation engine.
    const Counts c = Count([&] {
        LmvEngine *engine = nullptr;
        results[0] = LMV_Create(pool.get(), &create, &engine);
        LmvParam param{};
        results[1] = LMV_LoadParamFromConfig(engine, &param, style.bytes().data(),
                                             static_cast<int32_t>(style.bytes().size()));
        LmvOutInfo info{};
        int k = 2;
        for (uint32_t flags : {0u, uint32_t{LMV_FLAG_ALL_FACES | LMV_FLAG_DLX_ENGINE | LMV_FLAG_DLX_MASK}}) {
            LmvParam defaults{};
            results[k++] = LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &defaults, &info, flags);
            EnableEveryFeature(param);
            results[k++] = LMV_Process(engine, src.get(), &param, nullptr, dst.get(), nullptr, nullptr);
        }
        results[k] = LMV_Release(engine);
    });
    LMV_SetPrintf(nullptr);
    for (int i = 0; i < 7; ++i) EXPECT_GE(results[i], 0) << "call " << i;
    EXPECT_EQ(c.ours, 0);
    EXPECT_GE(c.threads, 8);
    EXPECT_GE(g_stepsOk.load(), 20);
    EXPECT_TRUE(pool.Whole());
    std::printf("C library allocations inside pthread_create: %lld over %lld threads; %d steps OK\n",
                static_cast<long long>(c.threadStart), static_cast<long long>(c.threads), g_stepsOk.load());
    RecordProperty("libc_thread_allocations", static_cast<int>(c.threadStart));
    RecordProperty("threads", static_cast<int>(c.threads));
}

}  // namespace
}  // namespace ternavo_test
