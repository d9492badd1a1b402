// Fuzz harness of the whole engine through its public calls. Each input is
// a plan of hostile host input (process_fuzz.h): create -> reset -> one or
// two LMV_Process calls (the second after an update) -> the mask exports ->
// drawing -> release, on one host pool over a static 512 MiB buffer. Any
// code outside its export's list, a changed source or a pool that is not
// whole after release aborts.
#include "tests/fuzz/process_fuzz.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <tuple>

#include "core/common.h"
#include "engine/engine.h"
#include "engine/param.h"
#include "tests/e2e/codes.h"
#include "tests/e2e/pending_entries.h"
#include "tests/e2e/scenario.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"
#include "tests/support/style_stream.h"

namespace ternavo_test {
namespace {

// The plan's draws, in order, with their ranges: `Io` reads them from a
// FuzzedDataProvider or writes the bytes that give them back.
template <typename Io>
void VisitPlan(Io &io, FuzzPlan &p) {
    io.U8(p.format, 0, 9);
    io.U8(p.size, 0, 4);
    io.U8(p.padding, 0, 7);
    io.U8(p.hostile, 0, 2);
    io.U8(p.hostilePlane, 0, 2);
    io.U8(p.flagMode, 0, 1);
    // The range depends on flagMode, so that must be drawn first. Mode 0 takes any 32 bits; mode 1
    // takes six bits that RunFuzzPlan turns into known flags.
    io.U32(p.flags, 0, p.flagMode == 0 ? UINT32_MAX : 0x3F);
    io.U8(p.faceCount, 0, 10);
    for (FuzzFace &f : p.faces) {
        io.U8(f.rectMode, 0, 2);
        // Mode 1 draws raw coordinates over all of int32; the other modes draw small shifts of the
        // face's own box.
        for (int32_t &v : f.rect) io.I32(v, f.rectMode == 1 ? INT32_MIN : -8, f.rectMode == 1 ? INT32_MAX : 8);
        io.U8(f.rollMode, 0, 2);
        // Outside mode 1 the value stays within 0 to 11 and so can index kRolls.
        io.I32(f.roll, f.rollMode == 1 ? INT32_MIN : 0, f.rollMode == 1 ? INT32_MAX : 11);
        io.I32(f.pointCount, 0, 200);
        io.U8(f.pointMode, 0, 2);
        io.I32(f.jitter, 0, f.pointMode == 1 ? INT32_MAX : 7);
    }
    io.U8(p.paramMode, 0, 2);
    if (p.paramMode == 2) {
        // Resized before the loop so that there are words to visit, both when reading and when
        // writing.
        p.words.resize(kFuzzParamWords);
        for (int32_t &w : p.words) io.I32(w, INT32_MIN, INT32_MAX);
    }
    for (uint8_t &m : p.models) io.U8(m, 0, 2);
    io.U8(p.update, 0, 1);
    // Without an update these fields take no bytes and keep their defaults, so the later draws
    // move up in the input.
    if (p.update != 0) {
        io.I32(p.firstFace, INT32_MIN, INT32_MAX);
        io.I32(p.updateCount, INT32_MIN, INT32_MAX);
        io.U8(p.irisMode, 0, 1);
        if (p.irisMode != 0)
            for (int32_t &v : p.iris) io.I32(v, -64, 255);
    }
    io.U8(p.stopAt, 0, 40);
    io.U8(p.maskMode, 0, 2);
}

// Byte counts as FuzzedDataProvider::ConsumeIntegralInRange takes them from
// the end of the data: as many as the range needs, most significant first.
struct Writer {
    // Bytes in the order the provider will consume them; EncodeFuzzPlan reverses them at the end.
    std::vector<uint8_t> tail;
    // The byte count follows from the range, not the value: a range of 9 takes one byte, the full
    // int32 range takes four, and a range of 0 none. A different count would shift every later
    // draw.
    void Put(uint64_t value, uint64_t range) {
        int n = 0;
        while (n < 8 && (range >> (8 * n)) != 0) ++n;
        for (int i = n - 1; i >= 0; --i) tail.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void U8(uint8_t &v, uint8_t lo, uint8_t hi) { Put(uint64_t(v - lo), uint64_t(hi - lo)); }
    void U32(uint32_t &v, uint32_t lo, uint32_t hi) { Put(uint64_t(v) - lo, uint64_t(hi) - lo); }
    // Widening to 64 bits comes before the subtraction, as INT32_MAX minus INT32_MIN does not fit
    // in int32_t.
    void I32(int32_t &v, int32_t lo, int32_t hi) { Put(uint64_t(int64_t(v) - lo), uint64_t(int64_t(hi) - lo)); }
};

// Once the data runs out, the provider returns the low end of each range. Any short input is
// therefore a full plan; an empty one picks face count index 0, which is -1.
struct Reader {
    FuzzedDataProvider &in;
    void U8(uint8_t &v, uint8_t lo, uint8_t hi) { v = in.ConsumeIntegralInRange<uint8_t>(lo, hi); }
    void U32(uint32_t &v, uint32_t lo, uint32_t hi) { v = in.ConsumeIntegralInRange<uint32_t>(lo, hi); }
    void I32(int32_t &v, int32_t lo, int32_t hi) { v = in.ConsumeIntegralInRange<int32_t>(lo, hi); }
};

[[noreturn]] void Breach(const char *what, int64_t value = 0) {
    std::fprintf(stderr, "process fuzz breach: %s (%lld)\n", what, static_cast<long long>(value));
    std::abort();
}

// A not-built code passes only for entries on the pending list. LMV_Process also passes stopValue,
// since a stop asked for by the progress callback may come back as its result.
void Expect(const ExportCodes &list, const char *name, int32_t rc, int32_t stopValue = INT32_MIN) {
    if (rc == LMV_ERR_NOT_BUILT && IsPendingEntry(name)) return;
    if (rc == stopValue || list.Allows(rc)) return;
    std::fprintf(stderr, "process fuzz breach: %s returned %d\n", name, rc);
    std::abort();
}

// Every int32 of the record but the template pointers, in member order.
std::vector<int32_t *> ParamWords(LmvParam &p) {
    // Plans store values by position in this list, so reordering it changes what existing inputs
    // mean. Its length must equal kFuzzParamWords, which RunFuzzPlan checks before copying.
    std::vector<int32_t *> w;
    auto add = [&w](auto &... m) { (w.push_back(reinterpret_cast<int32_t *>(&m)), ...); };
    auto levels = [&](LmvMultiLevel &m) { add(m.level[0], m.level[1], m.level[2], m.level[3], m.count); };
    auto colours = [&](LmvMultiColor &m) { add(m.colour[0], m.colour[1], m.colour[2], m.colour[3], m.count); };
    add(p.deblemish.state, p.eyeBright.state, p.eyeBright.level, p.depouch.state);
    for (LmvLevelParam *g : {&p.teethWhite, &p.removeShine, &p.skinSoften, &p.skinBright}) add(g->state, g->level);
    add(p.foundation.state, p.foundation.colour, p.foundation.level, p.skinColor.state, p.skinColor.level);
    add(p.eyeBrow.state, p.eyeBrow.thickness, p.eyeBrow.darken, p.eyeBrow.colour);
    add(p.eyeColor.state, p.eyeColor.level, p.eyeColor.colour);
    add(p.contactLen.state, p.contactLen.level, p.catchLight.state, p.catchLight.level);
    add(p.eyeLiner.state, p.eyeLiner.level, p.eyeLiner.colour, p.eyeLiner.lowerState);
    add(p.eyeShadow.state);
    levels(p.eyeShadow.levels);
    colours(p.eyeShadow.colours);
    levels(p.eyeShadow.sparkleLevels);
    add(p.eyeShadow.glitterLevel);
    add(p.eyeLash.state, p.eyeLash.level, p.eyeLash.colour, p.eyeLash.lowerState);
    add(p.blush.state);
    levels(p.blush.levels);
    colours(p.blush.colours);
    add(p.lipstick.state, p.lipstick.level, p.lipstick.glossLevel, p.lipstick.colour);
    add(p.lipTattoos.state, p.lipTattoos.level);
    for (LmvLevelParam *g : {&p.noseHighlight, &p.eyeEnlargment, &p.smileDefine, &p.cheekLift, &p.slenderFace})
        add(g->state, g->level);
    return w;
}

// The order matches the models array of the plan, whose entry i decides what field i points to.
std::array<LmvModel **, 11> ModelFields(LmvParam &p) {
    return {&p.eyeBrow.model,      &p.eyeColor.model,     &p.contactLen.model,     &p.catchLight.model,
            &p.eyeLiner.upperModel, &p.eyeLiner.lowerModel, &p.eyeShadow.model,    &p.eyeShadow.sparkleModel,
            &p.eyeLash.upperModel, &p.blush.model,        &p.lipTattoos.model};
}

constexpr int32_t kRolls[12] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
// The harness fills eight faces, so -1 and 12 are counts outside what the arrays hold.
constexpr int32_t kFaceCounts[11] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 12};
constexpr uint32_t kOtherFormats[2] = {0u, 0x123u};

struct Size {
    int w, h;
};
// Only the last size shows a painted face; the first four are plain pictures in a single colour.
constexpr Size kSizes[5] = {{1, 1}, {2, 2}, {7, 5}, {33, 17}, {160, 120}};

// The pictures, painted once per process.
const Yuv444 &Picture(int size) {
    static const std::array<Yuv444, 5> pictures = [] {
        std::array<Yuv444, 5> out;
        for (int i = 0; i < 4; ++i) out[i] = Yuv444(kSizes[i].w, kSizes[i].h, YuvFromRgb(200, 160, 140));
        out[4] = Yuv444(160, 120, FacePalette{}.background);
        // Moved with the same arguments as SmallFace, so the painted face agrees with the box and
        // points given to the engine.
        PaintFace(out[4], MoveFace(LoadSyntheticFace(), 0.25, 0, 0));
        return out;
    }();
    return pictures[size];
}

// The pictures packed, made once per format, size and row padding: packing
// costs more than copying.
const HostImage &Packed(uint32_t format, int size, int padding) {
    // References into a std::map stay valid when later entries are added, so returning one is
    // sound. Callers copy the image before damaging it.
    static std::map<std::tuple<uint32_t, int, int>, HostImage> packed;
    const auto key = std::make_tuple(format, size, padding);
    auto at = packed.find(key);
    if (at == packed.end()) at = packed.emplace(key, Pack(Picture(size), format, padding)).first;
    return at->second;
}

const SyntheticFace &SmallFace() {
    static const SyntheticFace face = MoveFace(LoadSyntheticFace(), 0.25, 0, 0);
    return face;
}

// The count rises before it is compared, so the first call is number 1 and a g_stopAt of 0 never
// stops the engine.
int32_t g_stopAt = 0, g_calls = 0;
constexpr int32_t kStopValue = 7777;
int32_t Progress(int32_t, int32_t, void *) { return ++g_calls == g_stopAt ? kStopValue : 0; }

bool ImagesEqual(const HostImage &a, const HostImage &b) { return a == b; }

}  // namespace

std::vector<uint8_t> EncodeFuzzPlan(const FuzzPlan &plan) {
    // VisitPlan takes its plan by non-const reference because the Reader writes to it, hence the
    // copy.
    FuzzPlan copy = plan;
    Writer w;
    VisitPlan(w, copy);
    // The provider takes integers from the end of the data, so the first draw has to be the last
    // byte.
    return std::vector<uint8_t>(w.tail.rbegin(), w.tail.rend());
}

FuzzPlan DecodeFuzzPlan(const std::vector<uint8_t> &bytes) {
    FuzzedDataProvider in(bytes.data(), bytes.size());
    FuzzPlan plan;
    Reader reader{in};
    VisitPlan(reader, plan);
    return plan;
}

// Decides every value from the plan alone, so a stored input replays the same calls. Bad host data
// may be refused with a listed code, but must not crash, alter the source or leave memory in the
// pool.
int RunFuzzPlan(const FuzzPlan &p) {
    // One pool for the whole run: it must be whole again after every input.
    static TestPool pool(512u << 20);
    // Indices 0 to 7 are the host formats; 8 and 9 select the codes 0 and 0x123.
    const uint32_t format = p.format < 8 ? kHostFormats[p.format] : kOtherFormats[p.format - 8];
    const Yuv444 &picture = Picture(p.size);
    // Pack cannot lay out a foreign code: such images carry YUYV planes.
    HostImage src = Packed(p.format < 8 ? format : static_cast<uint32_t>(LMV_FMT_YUYV), p.size, p.padding);
    // Replaces the format the image was packed with, so a foreign code sits on top of real YUYV
    // planes.
    src.image.format = format;
    if (p.hostile == 1) src.image.plane[p.hostilePlane] = nullptr;
    if (p.hostile == 2) src.image.pitch[p.hostilePlane] -= 1;
    // Copied after the damage above, so the final comparison shows only what the engine changed.
    const HostImage before = src;
    HostImage dst = src;

    const SyntheticFace &face = SmallFace();
    LmvFaces faces{};
    faces.count = kFaceCounts[p.faceCount];
    std::vector<std::vector<LmvPoint>> points(8);
    std::vector<LmvPointGroup> groups(8);
    for (int i = 0; i < 8; ++i) {
        const FuzzFace &f = p.faces[i];
        const LmvRect base = face.rect;
        if (f.rectMode == 1) {
            faces.rect[i] = {f.rect[0], f.rect[1], f.rect[2], f.rect[3]};
        } else {
            // Mode 2 puts the box at the right edge: its left side lands on the picture width plus
            // twice rect[0]. With width 160 and rect[0] 3 that is 166, wholly outside; with -8 it
            // is 144.
            const int32_t shift = f.rectMode == 2 ? picture.width - base.left + f.rect[0] : 0;
            faces.rect[i] = {base.left + f.rect[0] + shift, base.top + f.rect[1], base.right + f.rect[2] + shift,
                             base.bottom + f.rect[3]};
        }
        faces.roll[i] = f.rollMode == 1 ? f.roll : f.rollMode == 2 ? kRolls[f.roll] : face.roll;
        // Seeded from the plan, so the same input gives the same points on each run.
        std::mt19937 random(static_cast<uint32_t>(f.jitter));
        for (int32_t k = 0; k < f.pointCount; ++k) {
            // The face's 95 points are reused in turn, as a plan may ask for up to 200.
            const LmvPoint q = face.points[static_cast<size_t>(k % 95)];
            if (f.pointMode == 0) {
                const int32_t j = f.jitter;
                // The offsets cycle through -1 to 1 in x and -2 to 2 in y, times j. For k 4 and j
                // 7 the point moves by 0 and 14.
                points[i].push_back({q.x + (k % 3 - 1) * j, q.y + (k % 5 - 2) * j});
            } else if (f.pointMode == 1) {
                points[i].push_back({static_cast<int32_t>(random()), static_cast<int32_t>(random())});
            } else {
                points[i].push_back({k % 2 ? INT32_MAX : -INT32_MAX, k % 3 ? -INT32_MAX : INT32_MAX});
            }
        }
        // Taken only after the last push_back, since growth would move the storage. The vectors
        // must also outlive the engine calls that read these groups.
        groups[i] = {points[i].empty() ? nullptr : points[i].data(), f.pointCount};
    }
    uint32_t flags = p.flags;
    if (p.flagMode != 0) {
        // The low two bits pass through unchanged and the next four each select a named flag: 13
        // gives bit 0, all faces and the DLX mask.
        flags = p.flags & 3u;
        if (p.flags & 4u) flags |= LMV_FLAG_ALL_FACES;
        if (p.flags & 8u) flags |= LMV_FLAG_DLX_MASK;
        if (p.flags & 16u) flags |= LMV_FLAG_LIP7;
        if (p.flags & 32u) flags |= LMV_FLAG_ADAPTIVE_LIP;
    }

    LmvCreateParam create{};
    create.modelData = ScenarioModelStream().data();
    create.modelSize = static_cast<int32_t>(ScenarioModelStream().size());
    create.decode = TestDecode;
    LmvEngine *engine = nullptr;
    int32_t rc = LMV_Create(pool.get(), &create, &engine);
    Expect(kCreateCodes, "LMV_Create", rc);
    // Other codes are allowed for LMV_Create in general, but with 512 MiB at hand it has no reason
    // to fail, and the rest needs an engine.
    if (rc != 0) Breach("create failed on a large pool", rc);
    LmvParam style{};
    rc = LMV_LoadParamFromConfig(engine, &style, ScenarioStyleStream().data(),
                                 static_cast<int32_t>(ScenarioStyleStream().size()));
    Expect(kLoadCodes, "LMV_LoadParamFromConfig", rc);

    LmvParam param{};
    LmvOutInfo info{};
    rc = LMV_ResetFaceInImage(engine, src.get(), &faces, groups.data(), &param, &info, flags);
    Expect(kResetCodes, "LMV_ResetFaceInImage", rc);
    // Mode 0 carries on with the parameters as the reset left them; mode 1 switches the features
    // on using the loaded style.
    if (p.paramMode == 1) EnableEverything(param, 8, &style);
    if (p.paramMode == 2) {
        const auto words = ParamWords(param);
        if (words.size() != static_cast<size_t>(kFuzzParamWords)) Breach("parameter words", int64_t(words.size()));
        for (int i = 0; i < kFuzzParamWords; ++i) *words[static_cast<size_t>(i)] = p.words[static_cast<size_t>(i)];
    }
    static LmvModel foreign{};  // a record that is not one of the engine's slots
    const auto models = ModelFields(param);
    // Runs last, so it replaces pointers set by the reset or by EnableEverything. Each becomes
    // null, one of the engine's own slots, or a record the engine does not own.
    for (size_t i = 0; i < models.size(); ++i)
        *models[i] = p.models[i] == 0 ? nullptr : p.models[i] == 1 ? &engine->model[i % kLmvModelSlots] : &foreign;

    g_stopAt = p.stopAt;
    g_calls = 0;
    rc = LMV_Process(engine, src.get(), &param, nullptr, dst.get(), Progress, nullptr);
    Expect(kProcessCodes, "LMV_Process", rc, kStopValue);
    if (p.update != 0) {
        std::vector<LmvFaceKeyPoints> kp(8);
        std::vector<LmvIris> iris(8);
        for (int i = 0; i < 8; ++i) {
            iris[i] = {p.iris[0], p.iris[1], p.iris[2], p.iris[3], p.iris[4], p.iris[5]};
            // All eight groups of a face share its points, capped at 12 per group; an empty list
            // is passed as null with count 0.
            for (int g = 0; g < 8; ++g) kp[i].group[g] = {points[i].empty() ? nullptr : points[i].data(),
                                                           std::min<int32_t>(p.faces[i].pointCount, 12)};
        }
        LmvFaceUpdate update{kp.data(), p.irisMode != 0 ? iris.data() : nullptr, p.firstFace, p.updateCount};
        LmvParam out{};
        rc = LMV_UpdateFaceInfo(engine, src.get(), &faces, &update, &param, &out, &info);
        Expect(kUpdateCodes, "LMV_UpdateFaceInfo", rc);
        // Counting starts again, so stopAt applies to the second LMV_Process call as it did to the
        // first.
        g_calls = 0;
        rc = LMV_Process(engine, src.get(), &param, &update, dst.get(), Progress, nullptr);
        Expect(kProcessCodes, "LMV_Process", rc, kStopValue);
    }
    if (!ImagesEqual(src, before)) Breach("the source changed");

    LmvMask mask{};
    Expect(kGetterCodes, "LMV_GetSkinMask", LMV_GetSkinMask(engine, -1, &mask));
    const int scale = p.maskMode == 1 ? 2 : 1;
    // Mode 1 halves the mask and mode 2 makes it one column too wide: a 33 by 17 picture gives 16
    // by 8 and 34 by 17. The minimum of 1 keeps a halved 1 by 1 picture from having no pixels.
    const int mw = std::max(1, picture.width / scale) + (p.maskMode == 2 ? 1 : 0), mh = std::max(1, picture.height / scale);
    // Skin in the synthetic face's box (the whole mask on the plain pictures),
    // as a host's mask would hold it: each face's region is flooded out of it.
    std::vector<uint8_t> host(static_cast<size_t>(mw) * mh, 0);
    const LmvRect box = p.size == 4 ? SmallFace().rect : LmvRect{0, 0, picture.width, picture.height};
    // The box is clipped to the mask, because it may reach past the edges and host holds only mw
    // times mh bytes.
    for (int y = std::max(0, box.top / scale); y < std::min(mh, box.bottom / scale); ++y)
        for (int x = std::max(0, box.left / scale); x < std::min(mw, box.right / scale); ++x)
            host[static_cast<size_t>(y) * mw + x] = 200;
    const LmvMask hostMask{host.data(), mw, 0, 0, mw, mh};
    Expect(kSetterCodes, "LMV_SetSkinMask", LMV_SetSkinMask(engine, -1, &hostMask));
    // Goes one index past both ends of the eight faces, so the getters also meet face numbers they
    // cannot have.
    for (int32_t f = -1; f <= 8; ++f) {
        LmvMask a{}, b{};
        LmvPointGroup l{}, r{};
        Expect(kGetterCodes, "LMV_GetSkinMask", LMV_GetSkinMask(engine, f, &a));
        Expect(kGetterCodes, "LMV_GetEyeMask", LMV_GetEyeMask(engine, f, &a, &b));
        Expect(kGetterCodes, "LMV_GetLipMask", LMV_GetLipMask(engine, f, &a));
        Expect(kGetterCodes, "LMV_GetBrowCurve", LMV_GetBrowCurve(engine, f, &l, &r));
    }
    Expect(kDrawCodes, "LMV_DrawFeaturePoints", LMV_DrawFeaturePoints(engine, dst.get()));
    // Must come before the pool check, which expects every block to have been returned.
    Expect(kReleaseCodes, "LMV_Release", LMV_Release(engine));
    if (!pool.Whole()) Breach("pool not whole after release");
    return 0;
}

}  // namespace ternavo_test

// The retouching jobs run in index order on the calling thread, and skin
// engines start no workers (2): races are the thread suite's business, and
// four threads started and joined per engine would dominate every input.
extern "C" int MrvPool_TestSerial(void) { return 2; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Longer inputs are skipped without being run.
    if (size > 4096) return 0;
    return ternavo_test::RunFuzzPlan(ternavo_test::DecodeFuzzPlan(std::vector<uint8_t>(data, data + size)));
}
