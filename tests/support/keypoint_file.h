// Reads the key-point fixture format: '#' comments, then per face a line
// "face left top right bottom roll" followed by 95 lines "x y".
#pragma once

#include <string>
#include <vector>

#include "engine/lumivelle.h"

namespace ternavo_test {

struct FixtureFace {
    LmvRect rect;
    int roll;
    std::vector<LmvPoint> points;  // 95
};

// Empty on a read or format error.
std::vector<FixtureFace> ReadKeyPointFile(const std::string &path);
// Path of a file in tests/data.
std::string TestDataPath(const std::string &name);

}  // namespace ternavo_test
