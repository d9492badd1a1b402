/*
 * Holds the call log, the forced results and the skin feeds in globals that the doubles fill and
 * the tests read. ResetRecorder clears the forced results too, so a test resets first, then
 * forces, then runs the engine.
 */
#include "tests/engine/doubles/recorder.h"

#include <cstddef>
#include <map>

namespace ternavo_test {

namespace {
std::vector<RecordedCall> g_calls;
std::map<std::string, int32_t> g_forced;
std::vector<SkinFeed> g_feeds;
}  // namespace

std::vector<SkinFeed> &MutableSkinFeeds() { return g_feeds; }

void ResetRecorder() {
    g_calls.clear();
    g_forced.clear();
    g_feeds.clear();
}

const std::vector<RecordedCall> &Calls() { return g_calls; }

std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const RecordedCall &c : g_calls) names.push_back(c.name);
    return names;
}

std::vector<RecordedCall> CallsBetween(const std::string &from, const std::string &to) {
    size_t i = 0;
    while (i < g_calls.size() && g_calls[i].name != from) ++i;
    // Starting at i itself means equal names give a single call. When the first name is missing, i
    // is already the size and the loop is skipped.
    for (size_t j = i; j < g_calls.size(); ++j)
        if (g_calls[j].name == to) return {g_calls.begin() + static_cast<std::ptrdiff_t>(i), g_calls.begin() + static_cast<std::ptrdiff_t>(j) + 1};
    return {};
}

int CountCalls(const std::string &name) {
    int n = 0;
    for (const RecordedCall &c : g_calls) n += c.name == name;
    return n;
}

const std::vector<SkinFeed> &SkinFeeds() { return g_feeds; }

void ForceResult(const std::string &name, int32_t rc) { g_forced[name] = rc; }

int64_t Id(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

int32_t Record(const char *name, std::initializer_list<int64_t> args) {
    // Logged before the lookup, so calls forced to fail appear as well.
    g_calls.push_back({name, args});
    const auto it = g_forced.find(name);
    return it != g_forced.end() ? it->second : 0;
}

}  // namespace ternavo_test
