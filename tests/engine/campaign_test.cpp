// A seeded random campaign through the public calls: random image geometry
// and formats, faces, key points in the 4-, 16- and 95-point layouts (from
// plausible to any 32-bit value), flags, levels and feature states through
// reset and process, on pools fenced by guard bytes and on the heap.
//
// Every call must give 0 or a negative code, the source stays as it was, no
// byte of pitch padding or pool guard changes and every pool is whole after
// release; the sanitizer builds add their own checks. A failing iteration
// prints its seed; TERNAVO_CAMPAIGN_SEED=<seed> TERNAVO_CAMPAIGN_RUNS=1
// replays it alone.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/every_feature.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"

#include <csignal>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TERNAVO_SANITIZED 1
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ternavo_test {
namespace {

constexpr uint64_t kDefaultSeed = 0x7E12A10C;
constexpr int kDefaultRuns = 300;
constexpr int kRunsPerEngine = 25;
// The campaign stops early rather than hold up a slow (sanitizer) build.
constexpr double kBudgetSeconds = 40.0;

uint64_t g_currentSeed = 0;

// A sanitizer report or a crash ends the process before the test can say
// which case it was; this names it on the way out.
void SayCurrentSeed() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "campaign seed of the failing iteration: %llu\n",
                 static_cast<unsigned long long>(g_currentSeed));
}

// Every sanitizer runtime calls its death hook; the undefined-behaviour one
// is a library of its own with its own hook, found by name. Plain crashes
// end in a signal.
void HookEndings() {
#if defined(TERNAVO_SANITIZED)
    __sanitizer_set_death_callback(SayCurrentSeed);
    if (void *ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
        using SetHook = void (*)(void (*)());
        if (auto set = reinterpret_cast<SetHook>(dlsym(ubsan, "__sanitizer_set_death_callback"))) set(SayCurrentSeed);
    }
    const int signals[] = {SIGABRT};
#else
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};
#endif
    for (int sig : signals)
        std::signal(sig, [](int s) {
            SayCurrentSeed();
            std::signal(s, SIG_DFL);
            std::raise(s);
        });
}

uint64_t EnvNumber(const char *name, uint64_t fallback) {
    const char *text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

// A pool in the middle of a buffer whose both ends hold a known pattern.
class GuardedPool {
public:
    static constexpr size_t kGuard = 256;
    static constexpr uint8_t kPattern = 0xA7;
    explicit GuardedPool(uint32_t bytes) : storage_((bytes + 2 * kGuard) / 8 + 1), bytes_(bytes) {
        uint8_t *raw = Raw();
        std::fill(raw, raw + bytes + 2 * kGuard, kPattern);
        pool_ = Mem_PoolCreate(raw + kGuard, bytes);
    }
    MemPool *get() const { return pool_; }
    bool GuardsIntact() const {
        const uint8_t *raw = Raw();
        for (size_t i = 0; i < kGuard; ++i)
            if (raw[i] != kPattern || raw[kGuard + bytes_ + i] != kPattern) return false;
        return true;
    }
    bool Whole() const {
        const PoolReport r = InspectPool(pool_, bytes_ - 16);
        return r.valid && r.blocks.size() == 1 && !r.blocks[0].used;
    }

private:
    uint8_t *Raw() const { return reinterpret_cast<uint8_t *>(const_cast<uint64_t *>(storage_.data())); }
    std::vector<uint64_t> storage_;
    uint32_t bytes_;
    MemPool *pool_ = nullptr;
};

class Campaign {
public:
    explicit Campaign(uint64_t seed) : random_(seed) {}

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    int32_t Any() { return static_cast<int32_t>(random_()); }
    int32_t Extreme() {
        static const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
        return values[Pick(0, 6)];
    }
    // 0..100 mostly, sometimes just outside or at the ends of the range.
    int32_t Level() {
        switch (Pick(0, 9)) {
        case 0: return Extreme();
        case 1: return Pick(-10, -1);
        case 2: return Pick(101, 300);
        default: return Pick(0, 100);
        }
    }

    // A coordinate near an image of `side` pixels: inside, around it, or anywhere.
    int32_t Coordinate(int side) {
        switch (Pick(0, 9)) {
        case 0: return Any();
        case 1: return Extreme();
        case 2: return Pick(-4 * side - 10, 5 * side + 10);
        default: return Pick(-side / 4, side + side / 4);
        }
    }

    struct Case {
        HostImage src;
        LmvFaces faces{};
        std::vector<std::vector<LmvPoint>> points;
        std::vector<LmvPointGroup> groups;
        bool nullGroups = false;
        uint32_t flags = 0;
    };

    Case Make() {
        Case c;
        const int width = Chance(10) ? Pick(1, 8) : Pick(16, 360);
        const int height = Chance(10) ? Pick(1, 8) : Pick(16, 280);
        const uint32_t format = kHostFormats[static_cast<size_t>(Pick(0, 7))];
        const SyntheticFace base = LoadSyntheticFace();
        // A face scaled and moved to a random place, painted when it is near.
        const double scale = std::min(width / 640.0, height / 480.0) * (0.4 + Pick(0, 120) / 100.0);
        const SyntheticFace face = MoveFace(base, std::max(scale, 0.01), Pick(-width / 2, width / 2),
                                            Pick(-height / 2, height / 2));
        Yuv444 pic(width, height, FacePalette{}.background);
        PaintFace(pic, face);
        c.src = Pack(pic, format, Pick(0, 7));
        c.faces.count = Chance(5) ? Pick(-3, 12) : Pick(0, 3);
        const int faces = std::clamp(c.faces.count, 0, 8);
        const int layouts[] = {4, 16, 95};
        const int layout = Chance(5) ? Pick(0, 120) : layouts[Pick(0, 2)];
        for (int i = 0; i < std::max(faces, 1); ++i) {
            const SyntheticFace f = i == 0 ? face : MoveFace(face, 1.0, Pick(-width, width), Pick(-height, height));
            c.faces.rect[i] = Chance(80) ? f.rect
                                         : LmvRect{Coordinate(width), Coordinate(height), Coordinate(width),
                                                   Coordinate(height)};
            c.faces.roll[i] = Chance(70) ? 0 : Chance(50) ? 90 * Pick(0, 3) : Any();
            std::vector<LmvPoint> pts;
            if (layout == 95) pts.assign(f.points.begin(), f.points.end());
            else if (layout == 16) pts.assign(f.points16.begin(), f.points16.end());
            else if (layout == 4) pts.assign(f.points4.begin(), f.points4.end());
            else pts.assign(static_cast<size_t>(layout), LmvPoint{1, 1});
            // Some faces keep their plausible points; others get some or all
            // of them replaced by anything.
            const int spoil = Pick(0, 3);
            for (LmvPoint &p : pts) {
                if (spoil == 0 || (spoil == 1 && !Chance(20))) continue;
                p = {Coordinate(width), Coordinate(height)};
            }
            c.points.push_back(std::move(pts));
        }
        for (auto &p : c.points) c.groups.push_back({p.data(), static_cast<int32_t>(p.size())});
        if (Chance(5)) c.groups[0].points = nullptr;
        c.nullGroups = Chance(3);
        const uint32_t bits[] = {LMV_FLAG_LIP7, LMV_FLAG_ADAPTIVE_LIP, 0x100, 0x200, LMV_FLAG_ALL_FACES,
                                 LMV_FLAG_DLX_ENGINE, LMV_FLAG_DLX_MASK};
        c.flags = static_cast<uint32_t>(Pick(0, 15));
        for (uint32_t b : bits)
            if (Chance(25)) c.flags |= b;
        return c;
    }

    void Spoil(LmvParam &p) {
        EnableEveryFeature(p, static_cast<LmvStateWord>(random_()) & 0x33333333u);
        for (int32_t *level : {&p.eyeBright.level, &p.teethWhite.level, &p.removeShine.level, &p.skinSoften.level,
                               &p.skinBright.level, &p.foundation.level, &p.eyeBrow.thickness, &p.eyeBrow.darken,
                               &p.eyeColor.level, &p.contactLen.level, &p.catchLight.level, &p.eyeLiner.level,
                               &p.eyeLash.level, &p.lipstick.level, &p.lipstick.glossLevel, &p.lipTattoos.level,
                               &p.noseHighlight.level, &p.eyeEnlargment.level, &p.smileDefine.level,
                               &p.cheekLift.level, &p.slenderFace.level, &p.eyeShadow.glitterLevel})
            *level = Level();
        for (LmvMultiLevel *m : {&p.eyeShadow.levels, &p.eyeShadow.sparkleLevels, &p.blush.levels}) {
            for (int32_t &l : m->level) l = Level();
            m->count = Chance(90) ? Pick(0, 4) : Extreme();
        }
        for (LmvMultiColor *m : {&p.eyeShadow.colours, &p.blush.colours}) {
            for (uint32_t &c : m->colour) c = static_cast<uint32_t>(random_());
            m->count = Chance(90) ? Pick(0, 4) : Extreme();
        }
        for (uint32_t *colour : {&p.foundation.colour, &p.eyeBrow.colour, &p.eyeColor.colour, &p.eyeLiner.colour,
                                 &p.eyeLash.colour, &p.lipstick.colour})
            *colour = static_cast<uint32_t>(random_());
    }

    // New key points (the reset's records, some values replaced) and maybe
    // irises for a random range of faces.
    int32_t Update(LmvEngine *engine, const HostImage &image, const LmvOutInfo &info) {
        std::vector<LmvFaceKeyPoints> records(8);
        std::vector<std::vector<LmvPoint>> storage;
        storage.reserve(64);
        const int w = image.image.width, h = image.image.height;
        for (int f = 0; f < info.faceCount && f < 8; ++f) {
            for (int g = 0; g < 8; ++g) {
                const LmvPointGroup &src = info.keyPoints[f].group[g];
                if (src.points == nullptr || src.count < 1 || src.count > 95) continue;
                storage.emplace_back(src.points, src.points + src.count);
                for (LmvPoint &p : storage.back())
                    if (Chance(30)) p = {Coordinate(w), Coordinate(h)};
                records[static_cast<size_t>(f)].group[g] = {storage.back().data(), src.count};
            }
        }
        std::vector<LmvIris> iris(8);
        for (LmvIris &e : iris)
            e = {Coordinate(w), Coordinate(h), Coordinate(w), Coordinate(h), Chance(80) ? Pick(0, 40) : Any(),
                 Chance(80) ? Pick(0, 40) : Any()};
        LmvFaceUpdate update = {records.data(), Chance(50) ? iris.data() : nullptr, 0, info.faceCount};
        if (Chance(20)) update.firstFace = Pick(-2, 9), update.count = Chance(50) ? Pick(-2, 9) : Extreme();
        return LMV_UpdateFaceInfo(engine, image.get(), nullptr, &update, nullptr, nullptr, nullptr);
    }

    // Key-point drawing and the mask and curve getters of a random face.
    void ReadBack(LmvEngine *engine, HostImage &dst) {
        EXPECT_GE(LMV_DrawFeaturePoints(engine, dst.get()), 0);  // the faces drawn
        const int32_t face = Pick(-2, 9);
        LmvMask a{}, b{};
        LmvPointGroup left{}, right{};
        LMV_GetEyeMask(engine, face, &a, &b);
        LMV_GetLipMask(engine, face, &a);
        LMV_GetBrowCurve(engine, face, &left, &right);
        LMV_GetSkinMask(engine, face, &a);
    }

private:
    std::mt19937_64 random_;
};

// Steps that report success, so the summary shows the campaign gets deep.
int g_stepsOk = 0;
void CountSteps(const char *line) {
    if (std::strstr(line, " OK!") != nullptr) ++g_stepsOk;
}

TEST(Campaign, RandomResetsAndProcessesStayInBoundsAndGiveThePoolBack) {
    const uint64_t seed = EnvNumber("TERNAVO_CAMPAIGN_SEED", kDefaultSeed);
    const int runs = static_cast<int>(EnvNumber("TERNAVO_CAMPAIGN_RUNS", kDefaultRuns));
    HookEndings();
    LMV_SetPrintf(CountSteps);
    g_stepsOk = 0;
    int resetsOk = 0;
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    for (int first = 0; first < runs; first += kRunsPerEngine) {
        const bool onPool = (first / kRunsPerEngine) % 4 != 3;
        GuardedPool pool(48u << 20);
        LmvEngine *engine = nullptr;
        ASSERT_EQ(LMV_Create(onPool ? pool.get() : nullptr, nullptr, &engine), 0);
        for (int i = first; i < std::min(first + kRunsPerEngine, runs); ++i) {
            g_currentSeed = seed + static_cast<uint64_t>(i);
            SCOPED_TRACE(testing::Message() << "replay: TERNAVO_CAMPAIGN_SEED=" << g_currentSeed
                                            << " TERNAVO_CAMPAIGN_RUNS=1");
            Campaign campaign(g_currentSeed);
            Campaign::Case c = campaign.Make();
            LmvParam param{};
            LmvOutInfo info{};
            const int32_t reset = LMV_ResetFaceInImage(engine, c.src.get(), &c.faces,
                                                       c.nullGroups ? nullptr : c.groups.data(), &param, &info,
                                                       c.flags);
            EXPECT_LE(reset, 0);
            resetsOk += reset == 0 ? 1 : 0;
            if (reset == 0 && campaign.Chance(30)) {
                EXPECT_LE(campaign.Update(engine, c.src, info), 0);
            }
            campaign.Spoil(param);
            const HostImage before = c.src;
            HostImage dst = Pack(Yuv444(c.src.image.width, c.src.image.height), c.src.image.format,
                                 campaign.Pick(0, 5));
            const bool inPlace = campaign.Chance(20);
            const int32_t process = LMV_Process(engine, c.src.get(), &param, nullptr, inPlace ? c.src.get() : dst.get(),
                                                nullptr, nullptr);
            EXPECT_LE(process, 0);
            if (campaign.Chance(30)) campaign.ReadBack(engine, dst);
            EXPECT_TRUE(inPlace || c.src == before);
            EXPECT_TRUE(PaddingIntact(c.src));
            EXPECT_TRUE(PaddingIntact(dst));
            EXPECT_TRUE(pool.GuardsIntact());
            ++done;
            if (HasFailure()) break;
        }
        EXPECT_EQ(LMV_Release(engine), 0);
        EXPECT_TRUE(pool.GuardsIntact());
        EXPECT_TRUE(pool.Whole());
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (HasFailure() || elapsed > kBudgetSeconds) break;
    }
    LMV_SetPrintf(nullptr);
    std::printf("campaign: %d iterations from seed %llu, %d resets succeeded, %d steps reported OK\n", done,
                static_cast<unsigned long long>(seed), resetsOk, g_stepsOk);
}

}  // namespace
}  // namespace ternavo_test
