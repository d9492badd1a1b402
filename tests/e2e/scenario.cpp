/*
 * Builds the pictures, faces and template streams for end-to-end runs of the engine and drives its
 * LMV_ calls stage by stage. The shared pictures and streams are built on first use and handed out
 * by const reference; a Scenario packs or copies them into buffers of its own. Run wraps one stage
 * with hooks, log capture and allocation counting, while Call makes the engine calls, and the
 * results gather in calls_. Stages pass state on through members: create sets engine_, load fills
 * styleParam_, reset takes param_ and info_, process writes dst_, and update and draw read from
 * these, so the order of stages matters.
 */
#include "tests/e2e/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/param.h"
#include "tests/support/face_painter.h"
#include "tests/support/failure_hook.h"
#include "tests/support/keypoint_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/makeup_templates.h"
#include "tests/support/model_stream.h"
#include "tests/support/style_stream.h"

namespace ternavo_test {

namespace {

ScenarioFace FromSynthetic(const SyntheticFace &f) {
    ScenarioFace s;
    s.rect = f.rect;
    s.roll = f.roll;
    s.points = f.points;
    return s;
}

// Small dark spots on the cheeks and forehead, where blemish removal looks,
// and a shiny patch on the forehead for shine removal.
void PaintSpots(Yuv444 &pic, const SyntheticFace &face) {
    {
        const int cx = (face.rect.left + face.rect.right) / 2, cy = face.rect.top + (face.rect.bottom - face.rect.top) / 6;
        // The patch is an ellipse 2r to each side and r up and down: a face 160 wide gives r = 10,
        // so 20 pixels each way across and 10 each way in height. The floor of 3 keeps it visible
        // on small faces.
        const int r = std::max(3, (face.rect.right - face.rect.left) / 16);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - 2 * r; x <= cx + 2 * r; ++x) {
                // Halving the x distance turns the circle test into the ellipse, with d = 0 at the
                // centre and 1 on the rim.
                const double d = std::hypot((x - cx) / 2.0, y - cy) / r;
                if (d >= 1.0 || !pic.Inside(x, y) || !InFaceSkin(face, x, y)) continue;
                const Yuv s = pic.At(x, y);
                // The weight falls smoothly to 0 at the rim, so the patch has no hard edge. At d =
                // 0.5 it is 0.75, which takes a luma of 150 to 225; the centre reaches 250. Chroma
                // stays, so the skin keeps its hue under the shine.
                const double t = 1.0 - d * d;
                pic.Set(x, y, {static_cast<uint8_t>(s.y + (250 - s.y) * t), s.u, s.v});
            }
    }
    // The spots go on after the shiny patch. The third one, at 0.18 of the face height, falls
    // close to the patch's centre at one sixth, and painting the patch later would lighten it.
    const Yuv spot = YuvFromRgb(120, 70, 55);
    const int w = face.rect.right - face.rect.left, h = face.rect.bottom - face.rect.top;
    const struct {
        double fx, fy;
        int r;
    } spots[] = {{0.30, 0.62, 2}, {0.70, 0.60, 2}, {0.50, 0.18, 1}, {0.26, 0.52, 2}};
    for (const auto &s : spots) {
        const int cx = face.rect.left + static_cast<int>(s.fx * w), cy = face.rect.top + static_cast<int>(s.fy * h);
        // Skin is tested at the spot's centre alone; its other pixels are checked against the
        // picture bounds.
        if (!InFaceSkin(face, cx, cy)) continue;
        for (int y = cy - s.r; y <= cy + s.r; ++y)
            for (int x = cx - s.r; x <= cx + s.r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= s.r * s.r + 1 && pic.Inside(x, y)) pic.Set(x, y, spot);
    }
}

// Faces are painted in list order, a later one over an earlier one where they overlap, and
// img.faces keeps that order, so a face's index is the same in the picture and in the calls.
ScenarioImage SyntheticImage(const char *name, int width, int height, const std::vector<SyntheticFace> &faces) {
    ScenarioImage img;
    img.name = name;
    img.picture = Yuv444(width, height, FacePalette{}.background);
    for (const SyntheticFace &f : faces) {
        PaintFace(img.picture, f);
        PaintSpots(img.picture, f);
        img.faces.push_back(FromSynthetic(f));
    }
    return img;
}

// The template of each model-stream type, from the test support's drawn
// templates (blobs, strokes, rings, lips), with the anchor counts and planes
// each makeup step takes: blush and shadow carry four planes for their four
// colours.
ModelRecord ModelTemplate(uint32_t type) {
    switch (type) {
        case 0: return BlushTemplate(4).Record();
        case 1: return LensTextureRecord();
        case 2: return IrisTextureRecord();
        case 3: return UpperStrokeTemplate(3).Record();
        case 4: return LowerStrokeTemplate(4).Record();
        case 5: return UpperStrokeTemplate(5).Record();
        case 6: return LowerStrokeTemplate(6).Record();
        case 7: return ShadowTemplate(4).Record();
        case 8: return GlitterTemplate(1).Record();
        case 9: return SparkleTemplate().Record();
        case 10: return LipShapeTemplate().Record();
        case 11: return TattooTemplate().Record();
        case 12: return LightShapeRecord();
        case 13: return BrowTemplate().Record();
        case 14: return EyeAreaRecord();
        default: return LipGlossTemplate().Record();
    }
}

std::vector<uint8_t> BuildModelStream() {
    const uint32_t four[4] = {0x4060C0u, 0x8040A0u, 0x306090u, 0x2030E0u};
    ModelStream s;
    for (uint32_t type = 0; type < 16; ++type) {
        ModelRecord r = ModelTemplate(type);
        // These two templates are built with four planes, so they get four colours to match.
        if (type == 0 || type == 7) r.colours.assign(four, four + 4);
        s.Add(r);
    }
    return s.bytes();
}

// The model-stream type whose template a style item with a slot carries.
uint32_t ItemTemplateType(uint32_t id) {
    // Ids without a case fall to the tattoo template, so a new slotted item needs its own case
    // here.
    switch (id) {
        case 10: return 13;  // brow
        case 12: return 2;   // iris texture
        case 13: return 1;   // lens
        case 14: return 12;  // catch-light shape
        case 15: return 5;   // upper liner
        case 16: return 6;   // lower liner
        case 17: return 3;   // upper lash
        case 18: return 4;   // lower lash
        case 19: return 7;   // shadow
        case 20: return 0;   // blush
        default: return 11;  // 23: lip tattoo
    }
}

// A template as a style item carries it: each gray plane as an encoded
// picture for the test decoder, or the planes raw at their pitches.
StyleModel ToStyleModel(const ModelRecord &r, bool encoded) {
    StyleModel m;
    if (encoded) {
        std::vector<std::vector<uint8_t>> pictures;
        for (size_t k = 0; k < r.planes.size(); ++k) {
            // Rows are gathered tightly, r.width bytes each, dropping the padding that the pitch
            // may add. The encoder is told a width and height but no pitch, so padding left in
            // would shift each following row.
            std::vector<uint8_t> rows;
            for (int32_t y = 0; y < r.height; ++y) {
                const uint8_t *row = r.planes[k].data() + static_cast<size_t>(y) * r.pitches[k];
                rows.insert(rows.end(), row, row + r.width);
            }
            pictures.push_back(EncodePicture(r.width, r.height, 8, 0, rows));
        }
        m = StyleModel::Encoded(std::move(pictures));
    } else {
        m.kind = StyleModel::kRaw;
        m.format = r.format;
        m.width = r.width;
        m.height = r.height;
        for (size_t k = 0; k < r.planes.size(); ++k) m.planes.push_back(RawPlane{r.pitches[k], r.planes[k]});
    }
    // Anchors sit outside the picture data, so both forms need them copied.
    m.anchors = r.anchors;
    return m;
}

// A style whose slotted items carry the drawn templates, the gray ones of
// items 10, 12, 19 and 20 encoded through the test decoder, the rest raw.
std::vector<uint8_t> BuildStyleStream() {
    StyleStream s;
    for (uint32_t id = 1; id <= 28; ++id) {
        StyleItem item(id, 1, 60);
        // Item 8 is left without a template: ItemTemplateType has no case for it and would give it
        // the tattoo.
        if (ItemHasSlot(id) && id != 8) {
            const bool encoded = id == 10 || id == 19 || id == 20 || id == 12;
            item.model = ToStyleModel(ModelTemplate(ItemTemplateType(id)), encoded);
        }
        // Shadow (19) and blush (20) get one colour for each of their template's four planes;
        // other items with a colour list get a single one.
        if (ItemHasColourList(id)) item.colours = id == 19 || id == 20 ? std::vector<uint32_t>{0x4060C0u, 0x8040A0u, 0x306090u, 0x2030E0u}
                                                                     : std::vector<uint32_t>{0x3020C0u};
        s.Add(item);
    }
    s.StyleName("e2e");
    return s.bytes();
}

void SetFaces(LmvStateWord &word, int32_t faceCount, uint32_t state) {
    // One state per face, for at most eight faces. The helper returns the changed word, so each
    // pass builds on the last; a count of 0 leaves the word as it was.
    for (int32_t f = 0; f < faceCount && f < 8; ++f) word = _SetStateNibble(word, f, state);
}

uint32_t LayoutFlag(KeyLayout layout) {
    return layout == KeyLayout::k16 ? LMV_KPT_16 : layout == KeyLayout::k4 ? LMV_KPT_4 : LMV_KPT_95;
}

}  // namespace

const std::vector<uint8_t> &ScenarioModelStream() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<uint8_t> bytes = BuildModelStream();
    return bytes;
}

const std::vector<uint8_t> &ScenarioStyleStream() {
    static const std::vector<uint8_t> bytes = BuildStyleStream();
    return bytes;
}

const ScenarioImage &PortraitImage() {
    static const ScenarioImage image = [] {
        ScenarioImage img;
        img.name = "portrait";
        img.picture = ReadPpm(TestDataPath("portrait.ppm"));
        for (const FixtureFace &f : ReadKeyPointFile(TestDataPath("portrait.95.txt"))) {
            ScenarioFace s;
            s.rect = f.rect;
            s.roll = f.roll;
            // Copies at most 95 points. A shorter list in the file leaves the remaining points at
            // what a fresh ScenarioFace holds.
            std::copy_n(f.points.begin(), std::min<size_t>(95, f.points.size()), s.points.begin());
            img.faces.push_back(s);
        }
        return img;
    }();
    return image;
}

const ScenarioImage &PortraitCrop() {
    static const ScenarioImage image = [] {
        const ScenarioImage &full = PortraitImage();
        // Both sizes are odd and the left edge starts on an odd column, so chroma pairs and blocks
        // fall differently than in the full portrait, with an incomplete one at the right and
        // bottom. The portrait must be at least 510 x 383 for the reads below to stay inside it.
        constexpr int kLeft = 1, kTop = 0, kWidth = 509, kHeight = 383;
        ScenarioImage img;
        img.name = "crop509x383";
        img.picture = Yuv444(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) img.picture.Set(x, y, full.picture.At(x + kLeft, y + kTop));
        for (ScenarioFace f : full.faces) {
            // Rectangle and points must shift by the same offset as the pixels: a point at x = 200
            // becomes 199. The face is a copy, so the shared portrait keeps its coordinates.
            f.rect = {f.rect.left - kLeft, f.rect.top - kTop, f.rect.right - kLeft, f.rect.bottom - kTop};
            for (LmvPoint &p : f.points) p = {p.x - kLeft, p.y - kTop};
            img.faces.push_back(f);
        }
        return img;
    }();
    return image;
}

const ScenarioImage &SyntheticPair() {
    static const ScenarioImage image = [] {
        const SyntheticFace f = LoadSyntheticFace();
        // The second face is the first moved right by 640, half the picture's width, at the same
        // size.
        return SyntheticImage("pair1280x480", 1280, 480, {f, MoveFace(f, 1.0, 640, 0)});
    }();
    return image;
}

const ScenarioImage &SweepImage() {
    static const ScenarioImage image = [] {
        const SyntheticFace f = LoadSyntheticFace();
        return SyntheticImage("sweep416x240", 416, 240, {MoveFace(f, 0.65, -110, -45), MoveFace(f, 0.65, 110, -45)});
    }();
    return image;
}

const char *LayoutName(KeyLayout layout) {
    return layout == KeyLayout::k95 ? "95" : layout == KeyLayout::k16 ? "16" : "4";
}

int32_t LayoutCount(KeyLayout layout) { return layout == KeyLayout::k95 ? 95 : layout == KeyLayout::k16 ? 16 : 4; }

// Hashes the visible bytes of one plane, row by row, by xor and then multiply, so the position of
// a byte counts as well as its value. Row padding is left out: two images with the same samples
// but different pitches give the same digest. A plane that the format lacks, or a null one, gives
// 0.
uint64_t PlaneDigest(const LmvImage &image, int plane) {
    uint64_t h = 1469598103934665603ull;
    const int32_t rowBytes = HostRowBytes(image.format, plane, image.width);
    const int32_t rows = HostPlaneRows(image.format, plane, image.height);
    if (rowBytes <= 0 || rows <= 0 || image.plane[plane] == nullptr) return 0;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t *row = image.plane[plane] + static_cast<size_t>(y) * image.pitch[plane];
        for (int32_t x = 0; x < rowBytes; ++x) h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

std::array<uint64_t, 3> ImageDigests(const LmvImage &image) {
    return {PlaneDigest(image, 0), PlaneDigest(image, 1), PlaneDigest(image, 2)};
}

const char *StageName(Stage stage) {
    // Indexed by the enum's value, so the names must stay in the order of Stage and a new stage
    // needs its name at the same place.
    static const char *const names[] = {"create", "load",  "reset", "process", "process2",
                                        "update", "masks", "draw",  "release"};
    return names[static_cast<int>(stage)];
}

// Estimates the pool for one run. For 1280 x 480 with two faces and no LMV_FLAG_ALL_FACES, own is
// 16777216 + 614400 * 48 = 46268416 and each skin engine adds 51380224, 149028864 in all; with the
// flag a single engine is counted, giving 97648640. A negative faceCount means the image's own
// faces, and zero faces still reserve one engine. The sums are 64-bit, but the result must fit 32
// bits.
uint32_t ScenarioPoolBytes(const ScenarioConfig &config) {
    const int faces = config.faceCount >= 0 ? config.faceCount : static_cast<int>(config.image->faces.size());
    const int skinEngines = (config.mode & LMV_FLAG_ALL_FACES) != 0 ? 1 : std::max(faces, 1);
    const uint64_t pixels = static_cast<uint64_t>(config.image->picture.width) * config.image->picture.height;
    // The engine's own blocks grow with the image (copies, masks, caches).
    const uint64_t own = (16ull << 20) + pixels * 48;
    return static_cast<uint32_t>(own + static_cast<uint64_t>(skinEngines) * (4ull * 12582912 + (1u << 20)));
}

void EnableEverything(LmvParam &p, int32_t faceCount, const LmvParam *templates) {
    // Goes through the feature table, so a new row is switched on without a change here; its level
    // and colour still have to be set below.
    for (const LmvFeatureRow &row : kLmvFeatureTable) SetFaces(row.state(p), faceCount, LMV_STATE_ENABLED);
    for (LmvLevelParam *g : {&p.eyeBright, &p.teethWhite, &p.removeShine, &p.skinSoften, &p.skinBright,
                             &p.noseHighlight, &p.eyeEnlargment, &p.smileDefine, &p.cheekLift, &p.slenderFace})
        g->level = 70;
    p.foundation.level = 60;
    p.foundation.colour = 0x90B0E0u;
    p.eyeBrow.thickness = 60;
    p.eyeBrow.darken = 60;
    p.eyeBrow.colour = 0x203040u;
    p.eyeColor.level = 70;
    p.eyeColor.colour = 0xC08040u;
    p.contactLen.level = 70;
    p.catchLight.level = 70;
    p.eyeLiner.level = 70;
    p.eyeLiner.colour = 0x101010u;
    p.eyeLash.level = 70;
    p.eyeLash.colour = 0x101010u;
    p.eyeShadow.levels = {{70, 60, 50, 40}, 4};
    p.eyeShadow.colours = {{0x4060C0u, 0x8040A0u, 0x306090u, 0x2030E0u}, 4};
    p.eyeShadow.sparkleLevels = {{60, 50, 40, 30}, 4};
    p.eyeShadow.glitterLevel = 60;
    p.blush.levels = {{70, 60, 50, 40}, 4};
    p.blush.colours = {{0x6070E0u, 0x5060D0u, 0x4050C0u, 0x3040B0u}, 4};
    p.lipstick.level = 80;
    p.lipstick.glossLevel = 60;
    p.lipstick.colour = 0x3020C0u;
    p.lipTattoos.level = 70;
    // Takes over the templates alone, so the levels and colours set above stand whatever the style
    // says. With null, the models already in p remain.
    if (templates != nullptr) {
        const LmvParam &t = *templates;
        p.eyeBrow.model = t.eyeBrow.model;
        p.eyeColor.model = t.eyeColor.model;
        p.contactLen.model = t.contactLen.model;
        p.catchLight.model = t.catchLight.model;
        p.eyeLiner.upperModel = t.eyeLiner.upperModel;
        p.eyeLiner.lowerModel = t.eyeLiner.lowerModel;
        p.eyeLash.upperModel = t.eyeLash.upperModel;
        p.eyeLash.lowerModel = t.eyeLash.lowerModel;
        p.eyeShadow.model = t.eyeShadow.model;
        p.blush.model = t.blush.model;
        p.lipTattoos.model = t.lipTattoos.model;
    }
}

// Picks name and code out of each "Error: name=code" in the log. "Error: TEB_Eye_Brightening=5"
// gives the name from character 7, just past the prefix, up to the "=", and the code 5. The last
// "=" of the line is the split, so a name may contain one itself. Lines without "=" are skipped,
// and a code that isn't a number reads as 0.
std::vector<LoggedError> LoggedErrors(const std::string &log) {
    std::vector<LoggedError> out;
    for (size_t at = log.find("Error: "); at != std::string::npos; at = log.find("Error: ", at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t eq = line.rfind('=');
        if (eq == std::string::npos) continue;
        out.push_back({line.substr(7, eq - 7), static_cast<int32_t>(std::strtol(line.c_str() + eq + 1, nullptr, 10)), line});
    }
    return out;
}

Scenario::Scenario(const ScenarioConfig &config) : config_(config) {
    const ScenarioImage &img = *config_.image;
    if (config_.road == Road::kPool) {
        const uint32_t bytes = ScenarioPoolBytes(config_);
        // A negative poolFill leaves the choice of fill to TestPool.
        pool_ = config_.poolFill >= 0 ? std::make_unique<TestPool>(bytes, static_cast<uint8_t>(config_.poolFill))
                                      : std::make_unique<TestPool>(bytes);
    }
    src_ = Pack(img.picture, config_.format, config_.padding);
    // Kept for Run, which compares src_ with it after a stage to show that the engine left its
    // input alone.
    srcCopy_ = src_;
    // A destination that is not the source: every sample must be written.
    dst_ = Pack(Yuv444(img.picture.width, img.picture.height, {90, 60, 200}), config_.format, config_.padding);
    // A faceCount above the number of faces in the image is cut to that number.
    const size_t n = config_.faceCount >= 0 ? std::min<size_t>(config_.faceCount, img.faces.size()) : img.faces.size();
    inputFaces_.assign(img.faces.begin(), img.faces.begin() + static_cast<ptrdiff_t>(n));
    faces_.count = static_cast<int32_t>(n);
    // Both lists need their final size before MoveFaces, which writes them by index.
    points_.resize(n);
    groups_.resize(n);
    MoveFaces(0, 0);
    modelStream_ = ScenarioModelStream();
    styleStream_ = ScenarioStyleStream();
    // create_ holds a bare pointer into modelStream_, so that vector must not be changed while
    // create_ is in use.
    create_.modelData = modelStream_.data();
    create_.modelSize = static_cast<int32_t>(modelStream_.size());
    create_.decode = TestDecode;
    skinMask_.assign(static_cast<size_t>(img.picture.width) * img.picture.height, 255);
}

// Offsets count from inputFaces_, which stays unmoved, so calls don't add up: MoveFaces(5, 0) and
// then MoveFaces(8, 0) leaves the faces at 8, not 13. The picture itself doesn't move. The smaller
// layouts are derived from the shifted 95 points.
void Scenario::MoveFaces(int32_t dx, int32_t dy) {
    for (size_t i = 0; i < inputFaces_.size(); ++i) {
        ScenarioFace f = inputFaces_[i];
        f.rect = {f.rect.left + dx, f.rect.top + dy, f.rect.right + dx, f.rect.bottom + dy};
        for (LmvPoint &p : f.points) p = {p.x + dx, p.y + dy};
        faces_.rect[i] = f.rect;
        faces_.roll[i] = f.roll;
        std::vector<LmvPoint> &out = points_[i];
        if (config_.layout == KeyLayout::k16) {
            const auto p = Derive16(f.points);
            out.assign(p.begin(), p.end());
        } else if (config_.layout == KeyLayout::k4) {
            const auto p = Derive4(f.points);
            out.assign(p.begin(), p.end());
        } else {
            out.assign(f.points.begin(), f.points.end());
        }
        // Set again on each move, since assign may give the vector a new buffer.
        groups_[i] = {out.data(), static_cast<int32_t>(out.size())};
    }
}

Scenario::~Scenario() {
    // Covers runs that stop before the release stage; that stage and a failed create set engine_
    // to null, so a handle isn't released twice. Members are destroyed after this body, so pool_
    // still exists during the release.
    if (engine_ != nullptr) LMV_Release(engine_);
}

MemPool *Scenario::mem() const { return pool_ ? pool_->get() : nullptr; }

// Gives the first record of a stage that has several, as the mask stage does, or null when the
// stage hasn't run.
const CallRecord *Scenario::Find(Stage stage) const {
    for (const CallRecord &c : calls_)
        if (c.stage == stage) return &c;
    return nullptr;
}

const CallRecord &Scenario::Run(Stage stage, const std::function<void()> &before, const std::function<void()> &after) {
    const size_t first = calls_.size();
    {
        std::unique_ptr<LogCapture> log;
        if (config_.captureLog) log = std::make_unique<LogCapture>();
        // Called before the hook and again after the stage, so a failure that `before` sets up
        // doesn't carry over into the next Run.
        FailAllocationAt(0);
        if (before) before();
        const int32_t rc = Call(stage);
        // Read before the `after` hook, so allocations made there don't enter the stage's count.
        const int64_t allocations = AllocationCount();
        if (after) after();
        FailAllocationAt(0);
        // Calls that record their parts themselves (the mask exports) keep
        // the stage's log on the last.
        if (calls_.size() == first) calls_.push_back({stage, StageName(stage), rc, {}, 0});
        if (log) calls_.back().log = log->text();
        calls_.back().allocations = allocations;
    }
    if (config_.keepOutputs) {
        // Both flags stick: once a stage has made one false, later stages can't set it back.
        paddingIntact = paddingIntact && PaddingIntact(dst_) && PaddingIntact(src_);
        srcUnchanged = srcUnchanged && src_ == srcCopy_;
    }
    return calls_.back();
}

// The end is exclusive: `to` itself doesn't run, so RunStages(Stage::kCreate, Stage::kProcess)
// stops short of processing.
void Scenario::RunStages(Stage from, Stage to) {
    for (int s = static_cast<int>(from); s < static_cast<int>(to); ++s) Run(static_cast<Stage>(s));
}

int32_t Scenario::Call(Stage stage) {
    const int32_t faceCount = faces_.count;
    switch (stage) {
        case Stage::kCreate: {
            if (config_.watchPool) WatchHostPool(mem());
            const int32_t rc = LMV_Create(mem(), &create_, &engine_);
            if (rc != 0 && engine_ != nullptr) {
                // The host releases a handle handed out with a failure.
                LMV_Release(engine_);
                engine_ = nullptr;
            }
            return rc;
        }
        case Stage::kLoad:
            return LMV_LoadParamFromConfig(engine_, &styleParam_, styleStream_.data(),
                                           static_cast<int32_t>(styleStream_.size()));
        case Stage::kReset: {
            const int32_t rc = LMV_ResetFaceInImage(engine_, src_.get(), &faces_, groups_.data(), &param_, &info_,
                                                    LayoutFlag(config_.layout) | config_.mode);
            // The settings go in after the reset, which is handed param_ itself, and the features
            // hook comes last so that a test can override them. This happens even when the reset
            // fails; its code is still what the stage returns.
            EnableEverything(param_, faceCount, &styleParam_);
            if (config_.features) config_.features(param_);
            return rc;
        }
        case Stage::kProcess:
        case Stage::kProcessAgain: {
            const int32_t rc = LMV_Process(engine_, src_.get(), &param_, nullptr, dst_.get(), config_.progress,
                                           config_.progressUser);
            // Both process stages write to dst_, so each result is copied to its own slot before
            // the other can overwrite it, which lets a test compare the two runs.
            if (config_.keepOutputs) {
                (stage == Stage::kProcess ? dst1_ : dst2_) = dst_;
                (stage == Stage::kProcess ? digest1_ : digest2_) = ImageDigests(dst_.image);
            }
            return rc;
        }
        case Stage::kUpdate: {
            // The same points again, irises left to be found anew.
            std::vector<LmvFaceKeyPoints> kp(8);
            // The points are copied because info_ is also passed to the call as an output. kp
            // points into the inner vectors; when the outer one grows it moves them, and their
            // buffers stay where they are.
            std::vector<std::vector<LmvPoint>> copies;
            if (info_.keyPoints != nullptr)
                for (int32_t f = 0; f < info_.faceCount && f < 8; ++f)
                    for (int g = 0; g < 8; ++g) {
                        const LmvPointGroup &src = info_.keyPoints[f].group[g];
                        copies.emplace_back(src.points, src.points + std::max(src.count, 0));
                        kp[f].group[g] = {copies.back().data(), src.count};
                    }
            // Without key points from the reset, the update is sent with a face count of 0.
            LmvFaceUpdate update{kp.data(), nullptr, 0, info_.keyPoints != nullptr ? info_.faceCount : 0};
            // A local that ends with the stage, so what the update writes there doesn't reach
            // later stages.
            LmvParam out{};
            return LMV_UpdateFaceInfo(engine_, src_.get(), &faces_, &update, &param_, &out, &info_);
        }
        case Stage::kMasks: {
            masks.clear();
            auto record = [&](const char *name, int32_t rc) { calls_.push_back({stage, name, rc, {}, 0}); };
            LmvMask whole{};
            // Read before the host's mask is set below, so masks[0] holds the engine's own; the
            // masks per face are fetched after it.
            record("LMV_GetSkinMask", LMV_GetSkinMask(engine_, -1, &whole));
            masks.push_back(whole);
            const LmvMask host{skinMask_.data(), config_.image->picture.width, 0, 0, config_.image->picture.width,
                               config_.image->picture.height};
            record("LMV_SetSkinMask", LMV_SetSkinMask(engine_, -1, &host));
            for (int32_t f = 0; f < faceCount; ++f) {
                LmvMask skin{}, left{}, right{}, lip{};
                LmvPointGroup browL{}, browR{};
                record("LMV_GetSkinMask", LMV_GetSkinMask(engine_, f, &skin));
                record("LMV_GetEyeMask", LMV_GetEyeMask(engine_, f, &left, &right));
                record("LMV_GetLipMask", LMV_GetLipMask(engine_, f, &lip));
                record("LMV_GetBrowCurve", LMV_GetBrowCurve(engine_, f, &browL, &browR));
                // Four entries per face follow masks[0], so face f starts at 1 + 4 * f: face 1 has
                // skin, left eye, right eye and lip at 5 to 8. They are added even when a call
                // fails, which keeps these positions fixed.
                masks.insert(masks.end(), {skin, left, right, lip});
            }
            // The real codes are in the entries recorded above; as there are some, Run adds none
            // of its own and this 0 isn't recorded.
            return 0;
        }
        case Stage::kDraw:
            // Draws on a copy, so dst_ keeps the processed picture without the marks.
            drawn_ = dst_;
            return LMV_DrawFeaturePoints(engine_, drawn_.get());
        case Stage::kRelease: {
            const int32_t rc = LMV_Release(engine_);
            // Cleared whatever the code, so the destructor doesn't release the handle again.
            engine_ = nullptr;
            return rc;
        }
        case Stage::kCount: break;
    }
    return 0;
}

}  // namespace ternavo_test
