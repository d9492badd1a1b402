// Recording doubles of the skin-engine, makeup and reshape entry points, for
// tests of the engine interface's own control flow. Every call is recorded
// with its arguments; results can be forced per entry point.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "engine/lumivelle.h"

namespace ternavo_test {

struct RecordedCall {
    std::string name;
    std::vector<int64_t> args;  // pointers as their address
    bool operator==(const RecordedCall &) const = default;
};

inline void PrintTo(const RecordedCall &c, std::ostream *os) {
    *os << c.name << "(";
    for (size_t i = 0; i < c.args.size(); ++i) *os << (i ? ", " : "") << c.args[i];
    *os << ")";
}

// What MRV_SetInputImage was handed, face by face.
struct SkinFeed {
    int64_t engine;
    uint32_t format;
    int32_t count;
    std::vector<LmvRect> rects;
    std::vector<int32_t> pointCounts;
};

// Clears the calls and forced results and frees nothing: the doubles own no
// memory, their handles are addresses in a static array.
void ResetRecorder();
const std::vector<RecordedCall> &Calls();
std::vector<std::string> CallNames();
// Calls from the first call named `from` (inclusive) to the first call named
// `to` after it (inclusive); empty when either is missing.
std::vector<RecordedCall> CallsBetween(const std::string &from, const std::string &to);
int CountCalls(const std::string &name);
const std::vector<SkinFeed> &SkinFeeds();

// Every later call of `name` returns rc (0 restores success).
void ForceResult(const std::string &name, int32_t rc);
// Handles handed out and released so far.
int SkinEnginesMade();
int SkinEnginesReleased();
int MakeupEnginesMade();

int64_t Id(const void *p);
int32_t Record(const char *name, std::initializer_list<int64_t> args);

}  // namespace ternavo_test
