// Prints the determinism digests (digests.h), one line per output:
//   e2e_digest [--heap] [--fill N] [--serial] [--busy N]
// (--busy 0 spins one thread per core beside the engine).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/e2e/digests.h"

int main(int argc, char **argv) {
    ternavo_test::DigestOptions o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--heap") == 0) {
            o.road = ternavo_test::Road::kHeap;
        } else if (std::strcmp(argv[i], "--serial") == 0) {
            o.serial = true;
        } else if (std::strcmp(argv[i], "--fill") == 0 && i + 1 < argc) {
            o.poolFill = std::atoi(argv[++i]) & 0xFF;
        } else if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc) {
            o.busyThreads = std::atoi(argv[++i]);
            if (o.busyThreads <= 0) o.busyThreads = static_cast<int>(std::thread::hardware_concurrency());
        } else {
            std::fprintf(stderr, "usage: %s [--heap] [--fill N] [--serial] [--busy N]\n", argv[0]);
            return 2;
        }
    }
    for (const std::string &line : ternavo_test::DigestLines(o)) std::printf("%s\n", line.c_str());
    return 0;
}
