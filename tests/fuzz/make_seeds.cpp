// Writes the style-stream fuzzer's seeds into a directory.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fuzz/style_seeds.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-directory\n", argv[0]);
        return 2;
    }
    int written = 0;
    for (const auto &[name, bytes] : ternavo_test::StyleSeeds()) {
        std::ofstream file(std::string(argv[1]) + "/seed-" + name, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d seeds\n", written);
    return 0;
}
