// LMV_Process end to end on the real libraries and the bundled portrait:
// every step that runs is held to the table of built steps (step_checks.h),
// and the processed bytes hash the same on every architecture.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>

#include "engine/engine.h"
#include "tests/engine/step_checks.h"
#include "tests/support/images.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/makeup_templates.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {
namespace {

// Skin softening takes four 12 MB scratch slices beside the engine's own
// blocks.
constexpr uint32_t kPoolBytes = 64u << 20;

struct Portrait {
    Yuv444 picture;
    FixtureFace face;
};

const Portrait &LoadPortrait() {
    static const Portrait portrait = [] {
        const auto faces = ReadKeyPointFile(TestDataPath("portrait.95.txt"));
        return Portrait{ReadPpm(TestDataPath("portrait.ppm")), faces.empty() ? FixtureFace{} : faces[0]};
    }();
    return portrait;
}

// One LMV_Process of the portrait in one layout on an engine reset on it.
struct Processed {
    HostImage src, dst;
    LmvParam param;
    std::vector<std::string> log;  // of LMV_Process alone
    std::vector<int32_t> progress;
    LmvRect face;
};

// Resets `engine` on the portrait packed as `format` (rows padded by
// `padding`), lets `enable` switch features on and processes once.
void ProcessPortrait(LmvEngine *engine, uint32_t format, int padding, const std::function<void(LmvParam &)> &enable,
                     Processed *out) {
    const Portrait &portrait = LoadPortrait();
    ASSERT_GT(portrait.picture.width, 0);
    ASSERT_EQ(portrait.face.points.size(), 95u);
    out->src = Pack(portrait.picture, format, padding);
    out->dst = Pack(Yuv444(portrait.picture.width, portrait.picture.height), format, 0);
    LmvFaces lf{};
    lf.count = 1;
    lf.rect[0] = portrait.face.rect;
    lf.roll[0] = portrait.face.roll;
    out->face = lf.rect[0];
    std::vector<LmvPoint> points = portrait.face.points;
    LmvPointGroup group = {points.data(), 95};
    LmvOutInfo info{};
    ASSERT_EQ(LMV_ResetFaceInImage(engine, out->src.get(), &lf, &group, &out->param, &info, 0), 0);
    ASSERT_EQ(info.faceCount, 1);
    enable(out->param);
    auto progress = [](int32_t percent, int32_t, void *user) -> int32_t {
        static_cast<std::vector<int32_t> *>(user)->push_back(percent);
        return 0;
    };
    LogCapture log;
    ASSERT_EQ(LMV_Process(engine, out->src.get(), &out->param, nullptr, out->dst.get(), progress, &out->progress), 0);
    out->log = log.messages();
}

// An engine with the templates of the makeup steps that need one: the eye
// makeup templates with the eye-area template (the blush keeps off the eyes,
// iris detection needs it), a blush, a lip tattoo and the iris templates.
int32_t CreateWithTemplates(MemPool *pool, LmvEngine **engine) {
    static const std::vector<uint8_t> stream = EyeMakeupStream()
                                                   .Add(BlushTemplate().Record())
                                                   .Add(TattooTemplate().Record())
                                                   .Add(IrisTextureRecord())
                                                   .Add(LensTextureRecord())
                                                   .Add(LightShapeRecord())
                                                   .bytes();
    LmvCreateParam create{};
    create.modelData = stream.data();
    create.modelSize = static_cast<int32_t>(stream.size());
    return LMV_Create(pool, &create, engine);
}

// Releases the engine however the test leaves its scope: its worker threads
// must not outlive the pool.
struct EngineGuard {
    LmvEngine *engine = nullptr;
    ~EngineGuard() { LMV_Release(engine); }
};

std::string Joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += l;
    return s;
}

// Every feature on: each step that runs wrote its done line and, when built,
// no error; the steps that are not built yet say so; the image changed near
// the face and nowhere else.
TEST(ProcessEndToEnd, PortraitThroughEveryStep) {
    TestPool pool(kPoolBytes);
    {
        EngineGuard guard;
        ASSERT_EQ(CreateWithTemplates(pool.get(), &guard.engine), 0);
        LmvEngine *engine = guard.engine;
        for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_NV12, LMV_FMT_I420}) {
            SCOPED_TRACE(FormatName(format));
            Processed run;
            ProcessPortrait(engine, format, 4, EnableEveryStep, &run);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(run.progress.size(), 26u);
            ExpectStepsReported(run.log, run.param, format);
            const std::string text = Joined(run.log);
            EXPECT_NE(text.find("Process all features...\n"), std::string::npos);
            EXPECT_NE(text.find(" 6----Face(0) SkinSoften OK!"), std::string::npos);
            const LumaChanges changes = CompareLuma(run.src.image, run.dst.image, run.face);
            EXPECT_GT(changes.near, 0);
            EXPECT_EQ(changes.far, 0);
            EXPECT_EQ(LMV_DrawFeaturePoints(engine, run.dst.get()), 1);
        }
    }
    EXPECT_TRUE(pool.Whole());
}

// Each built step on its own: no error, and a change near the face in every
// layout it works on (the reshape steps leave planar layouts as they are).
TEST(ProcessEndToEnd, EachBuiltStepChangesTheFace) {
    TestPool pool(kPoolBytes);
    {
        EngineGuard guard;
        ASSERT_EQ(CreateWithTemplates(pool.get(), &guard.engine), 0);
        LmvEngine *engine = guard.engine;
        for (const LmvPipelineStep &step : kLmvPipelineTable) {
            const BuiltStep *built = FindBuiltStep(step.number);
            if (built == nullptr) continue;
            for (uint32_t format : {LMV_FMT_YUYV, LMV_FMT_NV12, LMV_FMT_I420}) {
                SCOPED_TRACE(testing::Message() << "step " << step.number << " " << FormatName(format));
                Processed run;
                ProcessPortrait(
                    engine, format, 0, [&](LmvParam &p) { EnableOnlyStep(p, step); }, &run);
                ASSERT_FALSE(HasFatalFailure());
                ExpectStepsReported(run.log, run.param, format);
                const LumaChanges changes = CompareLuma(run.src.image, run.dst.image, run.face);
                if (StepChangesFormat(*built, format) && built->changesPortrait) {
                    EXPECT_GT(changes.near, 0);
                } else {
                    EXPECT_EQ(changes.near, 0);
                }
                EXPECT_EQ(changes.far, 0);
            }
        }
    }
    EXPECT_TRUE(pool.Whole());
}

// FNV-1a over the pixel bytes of every plane, row by row (no padding).
uint64_t PixelHash(const LmvImage &image) {
    uint64_t h = 1469598103934665603ull;
    for (int p = 0; p < 3; ++p) {
        const int32_t rowBytes = HostRowBytes(image.format, p, image.width);
        for (int32_t y = 0; y < HostPlaneRows(image.format, p, image.height); ++y) {
            const uint8_t *row = image.plane[p] + static_cast<size_t>(y) * image.pitch[p];
            for (int32_t x = 0; x < rowBytes; ++x) h = (h ^ row[x]) * 1099511628211ull;
        }
    }
    return h;
}

// The processed portrait, every feature on, must be the same bytes on every
// architecture we build for (x86-64 and arm64): the values below come from
// x86-64. A change that builds a step or alters what one computes changes
// them on purpose; the test prints the current values, so regenerate with
//   build/dev/tests/engine/engine_process_tests --gtest_filter='PortraitHash.*'
// and paste the printed lines here.
TEST(PortraitHash, SameOnEveryArchitecture) {
    struct Expected {
        uint32_t format;
        uint64_t hash;
    };
    const Expected expected[] = {
        {LMV_FMT_YUYV, 0x61a3ad2635efd9a6ull},
        {LMV_FMT_NV12, 0xf78a7e147eb27f03ull},
    };
    TestPool pool(kPoolBytes);
    {
        EngineGuard guard;
        ASSERT_EQ(CreateWithTemplates(pool.get(), &guard.engine), 0);
        LmvEngine *engine = guard.engine;
        for (const Expected &e : expected) {
            Processed run;
            ProcessPortrait(engine, e.format, 0, EnableEveryStep, &run);
            ASSERT_FALSE(HasFatalFailure());
            const uint64_t hash = PixelHash(run.dst.image);
            std::printf("        {LMV_FMT_%s, 0x%016" PRIx64 "ull},\n", FormatName(e.format), hash);
            EXPECT_EQ(hash, e.hash) << FormatName(e.format);
        }
    }
    EXPECT_TRUE(pool.Whole());
}

}  // namespace
}  // namespace ternavo_test
