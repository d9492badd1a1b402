// Captures the engine's log lines for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

namespace ternavo_test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every message in arrival order.
    const std::vector<std::string> &messages() const;
    // All messages joined.
    std::string text() const;
    bool Contains(const std::string &needle) const { return text().find(needle) != std::string::npos; }
    void Clear();
};

}  // namespace ternavo_test
