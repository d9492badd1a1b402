// Writes a fuzzer's seeds into a directory: make_seeds [style|model|process] DIR
// (style when the harness is not named).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/fuzz/model_seeds.h"
#if TERNAVO_PROCESS_SEEDS
#include "tests/fuzz/process_fuzz.h"
#endif
#include "tests/fuzz/style_seeds.h"

// Exit code 2 means a bad command line or an unknown harness, 1 a seed that could not be written,
// and 0 that all were written.
int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s [style|model|process] output-directory\n", argv[0]);
        return 2;
    }
    const char *harness = argc == 3 ? argv[1] : "style";
    // The directory is the last argument in both forms: argv[1] when the harness is left out,
    // argv[2] when it is named.
    const std::string dir = argv[argc - 1];
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    if (std::strcmp(harness, "style") == 0) {
        seeds = ternavo_test::StyleSeeds();
    } else if (std::strcmp(harness, "model") == 0) {
        seeds = ternavo_test::ModelSeeds();
#if TERNAVO_PROCESS_SEEDS
    } else if (std::strcmp(harness, "process") == 0) {
        // Without TERNAVO_PROCESS_SEEDS this branch is not compiled, and the name process ends in
        // the unknown harness error.
        seeds = ternavo_test::ProcessSeeds();
#endif
    } else {
        std::fprintf(stderr, "unknown harness %s\n", harness);
        return 2;
    }
    int written = 0;
    for (const auto &[name, bytes] : seeds) {
        // The directory must already exist, as ofstream does not create it. Binary mode keeps
        // bytes equal to a newline from being translated on some platforms.
        std::ofstream file(dir + "/seed-" + name, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open also shows here, since writing to a stream that did not open leaves it
        // failed.
        if (!file) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d %s seeds\n", written, harness);
    return 0;
}
