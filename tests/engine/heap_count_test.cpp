// An engine on a host pool takes nothing from the C heap: every allocation
// of the process is counted while the engine is created, loads a style,
// is reset, processes with every feature and is released. Allocations the C
// library (or a sanitizer runtime) makes for a new thread, inside
// pthread_create or in the thread before its routine runs, are counted apart
// and reported.
//
// Plain builds interpose malloc, calloc and realloc; sanitizer builds, whose
// runtime owns those names, install its allocation hooks instead. The link
// wraps pthread_create (-Wl,--wrap) to tell them apart.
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
// Exported by the sanitizer runtimes; not every compiler's headers declare it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_ours{0};
std::atomic<int64_t> g_inCreate{0};    // inside pthread_create, in the creating thread
std::atomic<int64_t> g_threadSetUp{0};  // in a new thread before its routine starts
std::atomic<int64_t> g_threads{0};
thread_local int t_inThreadCreate = 0;
// 1 on the test's thread and inside every started routine; 0 while the C
// library (or a sanitizer runtime) sets a new thread up.
thread_local int t_runsOurCode = 0;

void Note() {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    std::atomic<int64_t> &counter = t_inThreadCreate != 0 ? g_inCreate : t_runsOurCode != 0 ? g_ours : g_threadSetUp;
    counter.fetch_add(1, std::memory_order_relaxed);
}

// The routine and argument of a starting thread, in a ring of static slots so
// that the trampoline needs no allocation; a slot is read once, at start.
struct Start {
    void *(*routine)(void *);
    void *arg;
};
Start g_starts[256];
std::atomic<uint32_t> g_nextStart{0};

void *Trampoline(void *slot) {
    const Start start = *static_cast<Start *>(slot);
    t_runsOurCode = 1;
    return start.routine(start.arg);
}

}  // namespace

extern "C" {

int __real_pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

int __wrap_pthread_create(pthread_t *id, const pthread_attr_t *attr, void *(*start)(void *), void *arg) {
    if (g_counting.load(std::memory_order_relaxed)) g_threads.fetch_add(1, std::memory_order_relaxed);
    Start *slot = &g_starts[g_nextStart.fetch_add(1) % 256];
    *slot = {start, arg};
    ++t_inThreadCreate;
    const int rc = __real_pthread_create(id, attr, Trampoline, slot);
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
    int64_t ours, inCreate, threadSetUp, threads;
};

template <typename F>
Counts Count(F &&body) {
    g_ours = 0, g_inCreate = 0, g_threadSetUp = 0, g_threads = 0;
    t_runsOurCode = 1;
    g_counting = true;
    body();
    g_counting = false;
    return {g_ours.load(), g_inCreate.load(), g_threadSetUp.load(), g_threads.load()};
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
    std::printf("%lld threads started; runtime allocations for them: %lld inside pthread_create, %lld in the "
                "new threads before their routines; %d steps OK\n",
                static_cast<long long>(c.threads), static_cast<long long>(c.inCreate),
                static_cast<long long>(c.threadSetUp), g_stepsOk.load());
    RecordProperty("runtime_allocations_in_create", static_cast<int>(c.inCreate));
    RecordProperty("runtime_allocations_in_thread_setup", static_cast<int>(c.threadSetUp));
    RecordProperty("threads", static_cast<int>(c.threads));
}

}  // namespace
}  // namespace ternavo_test
