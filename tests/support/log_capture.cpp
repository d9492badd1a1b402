/*
 * Collects the engine's printed messages in one mutex-guarded list shared by the whole process, so
 * LogCapture objects are not independent: creating one empties the list, and destroying one stops
 * capture for all.
 */
#include "tests/support/log_capture.h"

#include <mutex>

#include "engine/lumivelle.h"

namespace {
std::mutex g_mutex;
std::vector<std::string> g_messages;

void Capture(const char *message) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.emplace_back(message);
}
}  // namespace

namespace ternavo_test {

LogCapture::LogCapture() {
    // Emptied before the hook goes in, so no new message is lost.
    Clear();
    LMV_SetPrintf(Capture);
}

LogCapture::~LogCapture() { LMV_SetPrintf(nullptr); }

const std::vector<std::string> &LogCapture::messages() const { return g_messages; }

std::string LogCapture::text() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string all;
    for (const auto &m : g_messages) all += m;
    return all;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.clear();
}

}  // namespace ternavo_test
