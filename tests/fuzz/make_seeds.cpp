// Writes a fuzzer's seeds into a directory: make_seeds [style|model] DIR
// (style when the harness is not named).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/fuzz/model_seeds.h"
#include "tests/fuzz/style_seeds.h"

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s [style|model] output-directory\n", argv[0]);
        return 2;
    }
    const char *harness = argc == 3 ? argv[1] : "style";
    const std::string dir = argv[argc - 1];
    if (std::strcmp(harness, "style") != 0 && std::strcmp(harness, "model") != 0) {
        std::fprintf(stderr, "unknown harness %s\n", harness);
        return 2;
    }
    const auto seeds = std::strcmp(harness, "model") == 0 ? ternavo_test::ModelSeeds() : ternavo_test::StyleSeeds();
    int written = 0;
    for (const auto &[name, bytes] : seeds) {
        std::ofstream file(dir + "/seed-" + name, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d %s seeds\n", written, harness);
    return 0;
}
