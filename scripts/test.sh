#!/usr/bin/env bash
# Sets up a fresh Debian machine if needed, builds, and runs every test:
# the normal build, then AddressSanitizer + UndefinedBehaviorSanitizer, then
# ThreadSanitizer over the tests labelled "threads", then the whole suite
# cross-built for arm64 and run under qemu-aarch64 (output bytes must not
# depend on the architecture).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh arm64

jobs=$(nproc)
run_preset() {
    local preset=$1
    echo "==== ${preset}: configure, build, test"
    cmake --preset "${preset}" >/dev/null
    cmake --build --preset "${preset}" -j "${jobs}"
    ctest --preset "${preset}"
}

run_preset dev
run_preset asan
# Only tests that start threads carry the label; skip the build while none do.
if grep -rqs 'LABELS threads' tests; then
    run_preset tsan
fi
run_preset arm64
