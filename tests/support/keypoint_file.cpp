/*
 * Parses the key-point text line by line and returns nothing at all on a bad line or a wrong point
 * count, so a caller never gets partial faces.
 */
#include "tests/support/keypoint_file.h"

#include <fstream>
#include <sstream>

namespace ternavo_test {

std::vector<FixtureFace> ReadKeyPointFile(const std::string &path) {
    std::ifstream in(path);
    std::vector<FixtureFace> faces;
    std::string line;
    FixtureFace *current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "face") {
            FixtureFace face{};
            fields >> face.rect.left >> face.rect.top >> face.rect.right >> face.rect.bottom >> face.roll;
            if (!fields) return {};
            faces.push_back(face);
            // push_back may move the faces, so the pointer is taken afresh after each one.
            current = &faces.back();
            continue;
        }
        if (current == nullptr) return {};
        // A fresh stream, because word has already consumed the x field.
        std::istringstream xy(line);
        LmvPoint p{};
        xy >> p.x >> p.y;
        if (!xy) return {};
        current->points.push_back(p);
    }
    for (const auto &f : faces)
        if (f.points.size() != 95) return {};
    return faces;
}

std::string TestDataPath(const std::string &name) { return std::string(TERNAVO_TEST_DATA_DIR) + "/" + name; }

}  // namespace ternavo_test
