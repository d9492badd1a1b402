// The whole-engine scenario every end-to-end suite, the sweep, the digest
// driver and the pipeline benchmark run: create (with a makeup template
// stream and the test decoder) -> style load -> reset -> process twice with
// every feature on -> update -> the mask exports (with a whole-image skin
// mask handed in) -> key-point drawing -> release. Each call's code and log
// are kept, and a digest of every output plane after each process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/lumivelle.h"
#include "tests/support/images.h"
#include "tests/support/pool_inspector.h"

namespace ternavo_test {

// One face of a scenario image: rectangle, roll and its 95 points.
struct ScenarioFace {
    LmvRect rect{};
    int32_t roll = 0;
    std::array<LmvPoint, 95> points{};
};

struct ScenarioImage {
    std::string name;
    Yuv444 picture;
    std::vector<ScenarioFace> faces;
};

// The portrait with its 95 points (512 x 512).
const ScenarioImage &PortraitImage();
// A 509 x 383 crop of it (odd width and height, the face kept whole).
const ScenarioImage &PortraitCrop();
// Two synthetic faces side by side at 1280 x 480, a few small dark spots on
// each for blemish removal.
const ScenarioImage &SyntheticPair();
// The sweep image: two small synthetic faces at 416 x 240, the smallest on
// which every enabled step runs to its done line.
const ScenarioImage &SweepImage();

enum class KeyLayout { k95, k16, k4 };
enum class Road { kPool, kHeap };

const char *LayoutName(KeyLayout layout);
int32_t LayoutCount(KeyLayout layout);

// FNV-1a over a plane's pixel bytes, row by row (padding left out).
uint64_t PlaneDigest(const LmvImage &image, int plane);
// The digests of planes 0..2 (0 for a plane the format does not use).
std::array<uint64_t, 3> ImageDigests(const LmvImage &image);

// The stages, in the order the scenario runs them.
enum class Stage { kCreate, kLoad, kReset, kProcess, kProcessAgain, kUpdate, kMasks, kDraw, kRelease, kCount };
const char *StageName(Stage stage);

struct ScenarioConfig {
    const ScenarioImage *image = nullptr;
    uint32_t format = LMV_FMT_YUYV;
    KeyLayout layout = KeyLayout::k95;
    uint32_t mode = 0;  // 0 (per face), LMV_FLAG_ALL_FACES or LMV_FLAG_DLX_MASK
    Road road = Road::kPool;
    int padding = 3;     // extra bytes per row, checked after each call
    int faceCount = -1;  // faces of the image handed in; -1 all
    // Changes the record after the scenario switched every feature on for
    // every face (e.g. to keep one step alone); null keeps all on.
    std::function<void(LmvParam &)> features;
    // Progress callback for the process stages (null: none).
    LmvProgressFn progress = nullptr;
    void *progressUser = nullptr;
    // Host pool buffer fill before the pool is laid out (0xA5 by default
    // for the pools this scenario makes; -1 leaves the test pool's own).
    int poolFill = -1;
    // Counts allocations from the host pool made by other threads
    // (ForeignThreadAllocations); off when several scenarios run at once.
    bool watchPool = true;
    // Sets the log callback around every call and keeps what it logged; off
    // when several scenarios run at once (the host then sets one callback).
    bool captureLog = true;
    // Keeps a copy and the digests of the destination after each process;
    // off where only the time counts.
    bool keepOutputs = true;
};

// Record of one call.
struct CallRecord {
    Stage stage;
    std::string name;
    int32_t rc = 0;
    std::string log;
    int64_t allocations = 0;
};

// Bytes a host pool must hold for the scenario: the engine's own blocks and
// each skin engine's softening scratch (four 12 MB slices).
uint32_t ScenarioPoolBytes(const ScenarioConfig &config);

class Scenario {
public:
    explicit Scenario(const ScenarioConfig &config);
    ~Scenario();  // releases the engine if a stage did not
    Scenario(const Scenario &) = delete;
    Scenario &operator=(const Scenario &) = delete;

    // Runs one stage and records it; `before` runs right before the call
    // (a failure hook armed there covers the call alone).
    const CallRecord &Run(Stage stage, const std::function<void()> &before = nullptr,
                          const std::function<void()> &after = nullptr);
    // Moves every face's rectangle and points handed to the next reset by
    // (dx, dy) from where the image has them (a face tracked across frames).
    void MoveFaces(int32_t dx, int32_t dy);
    // Every stage from `from` up to but not including `to`.
    void RunStages(Stage from, Stage to);
    void RunAll() { RunStages(Stage::kCreate, Stage::kCount); }

    const ScenarioConfig &config() const { return config_; }
    LmvEngine *engine() const { return engine_; }
    TestPool *pool() const { return pool_.get(); }
    MemPool *mem() const;
    const HostImage &src() const { return src_; }
    const HostImage &dst() const { return dst_; }
    const HostImage &srcCopy() const { return srcCopy_; }
    const LmvParam &param() const { return param_; }
    LmvParam &param() { return param_; }
    const LmvOutInfo &info() const { return info_; }
    const LmvFaces &faces() const { return faces_; }
    // The 95-point sets of the faces handed in (before any layout change).
    const std::vector<ScenarioFace> &inputFaces() const { return inputFaces_; }
    const std::vector<CallRecord> &calls() const { return calls_; }
    const CallRecord *Find(Stage stage) const;
    // Digests of the destination after each process stage.
    const std::array<uint64_t, 3> &digest(Stage processStage) const {
        return processStage == Stage::kProcess ? digest1_ : digest2_;
    }
    // The destination after each process stage.
    const HostImage &processed(Stage processStage) const {
        return processStage == Stage::kProcess ? dst1_ : dst2_;
    }
    // The masks the getters handed out (empty where the call failed).
    std::vector<LmvMask> masks;
    bool paddingIntact = true;  // after every call
    bool srcUnchanged = true;   // after every call

private:
    int32_t Call(Stage stage);
    ScenarioConfig config_;
    std::unique_ptr<TestPool> pool_;
    LmvEngine *engine_ = nullptr;
    HostImage src_, dst_, srcCopy_, dst1_, dst2_, drawn_;
    std::vector<ScenarioFace> inputFaces_;
    std::vector<std::vector<LmvPoint>> points_;
    std::vector<LmvPointGroup> groups_;
    LmvFaces faces_{};
    LmvParam param_{}, styleParam_{};
    LmvOutInfo info_{};
    LmvCreateParam create_{};
    std::vector<uint8_t> modelStream_, styleStream_;
    std::vector<uint8_t> skinMask_;
    std::vector<CallRecord> calls_;
    std::array<uint64_t, 3> digest1_{}, digest2_{};
};

// The makeup template stream (every type 0..15, drawn) and the style
// stream (every slotted item with a drawn template, some encoded for the
// test decoder) the scenario hands in.
const std::vector<uint8_t> &ScenarioModelStream();
const std::vector<uint8_t> &ScenarioStyleStream();

// Every state of the record set to enabled for faces 0..faceCount-1, with
// levels, counts and colours at working values (eye shadow and blush with
// four colours and levels) and the templates of `templates` (the loaded
// style's slots) where it has them.
void EnableEverything(LmvParam &param, int32_t faceCount, const LmvParam *templates);

// "Error: NAME=RC!!!" lines of a log.
struct LoggedError {
    std::string name;
    int32_t rc;
    std::string line;
};
std::vector<LoggedError> LoggedErrors(const std::string &log);

}  // namespace ternavo_test
