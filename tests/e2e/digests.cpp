/*
 * Plays fixed scenarios through the engine and turns each processed image into one text line of
 * three 64-bit digests, so that two runs can be compared as strings. DigestLines sets the serial
 * switch first and clears it last; the retouching jobs read that switch through
 * MrvPool_TestSerial. The switch is one atomic shared by the whole process, so two overlapping
 * calls would change each other's schedule.
 */
#include "tests/e2e/digests.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "tests/support/log_capture.h"

namespace {
std::atomic<bool> g_serial{false};
}
// Jobs of the retouching steps on the calling thread while asked for.
extern "C" int MrvPool_TestSerial(void) { return g_serial.load() ? 1 : 0; }

namespace ternavo_test {

void SetSerialJobs(bool serial) { g_serial.store(serial); }

namespace {

// Three groups of a space and 16 digits take 51 characters and a terminator, well inside the
// buffer.
std::string Line(const std::string &name, const std::array<uint64_t, 3> &d) {
    char buf[128];
    std::snprintf(buf, sizeof buf, " %016" PRIx64 " %016" PRIx64 " %016" PRIx64, d[0], d[1], d[2]);
    return name + buf;
}

}  // namespace

std::vector<std::string> DigestLines(const DigestOptions &o) {
    SetSerialJobs(o.serial);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < o.busyThreads; ++i)
        busy.emplace_back([&stop] {
            // The volatile counter keeps the loop busy with real memory work.
            volatile uint64_t spin = 0;
            while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
        });
    std::vector<std::string> lines;
    for (uint32_t format : kHostFormats) {
        ScenarioConfig c;
        c.image = &PortraitImage();
        c.format = format;
        c.road = o.road;
        c.poolFill = o.poolFill;
        c.watchPool = false;
        Scenario s(c);
        s.RunStages(Stage::kCreate, Stage::kProcessAgain);
        lines.push_back(Line(std::string("portrait ") + FormatName(format), s.digest(Stage::kProcess)));
    }
    {
        // Five frames of one scene: the same picture, the faces found a
        // pixel further each frame, tracked graph-cut masks carrying history.
        ScenarioConfig c;
        c.image = &SyntheticPair();
        c.format = LMV_FMT_NV12;
        c.road = o.road;
        c.poolFill = o.poolFill;
        c.mode = LMV_FLAG_ALL_FACES | LMV_FLAG_DLX_MASK | LMV_FLAG_DLX_ENGINE;
        c.watchPool = false;
        Scenario s(c);
        s.RunStages(Stage::kCreate, Stage::kReset);
        for (int frame = 0; frame < 5; ++frame) {
            // The vertical shift is halved in integers: frame 3 moves by (3, 1), frame 4 by (4,
            // 2).
            s.MoveFaces(frame, frame / 2);
            s.Run(Stage::kReset);
            s.Run(Stage::kProcess);
            lines.push_back(Line("frame " + std::to_string(frame), s.digest(Stage::kProcess)));
        }
    }
    // The flag must be raised before the joins, or they would wait forever.
    stop.store(true);
    for (std::thread &t : busy) t.join();
    SetSerialJobs(false);
    return lines;
}

}  // namespace ternavo_test
