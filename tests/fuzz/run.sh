#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer + AddressSanitizer, and
# UndefinedBehaviorSanitizer for the whole-engine harness) and fuzzes one
# harness for [seconds] (default 60) from its seeds and stored findings:
#   run.sh [style|model|process] [seconds]
# (the two stream harnesses, one after the other, when none is named;
# JOBS=n runs n fuzzing jobs side by side). New findings are copied into
# tests/fuzz/regressions/<harness>/, where the GoogleTest replays pick them up.
set -euo pipefail
harnesses="style model"
if [ "${1:-}" = style ] || [ "${1:-}" = model ] || [ "${1:-}" = process ]; then
    harnesses=$1
    shift
fi
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
jobs=${JOBS:-6}

sanitize=address
pixel_cmp=ON
if [ "$harnesses" = process ]; then
    sanitize=address,undefined
    pixel_cmp=OFF  # the whole-engine harness traces comparisons only where host input is checked
fi
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERNAVO_SANITIZE=$sanitize -DTERNAVO_FUZZ=ON -DTERNAVO_FUZZ_PIXEL_CMP=$pixel_cmp \
    -DTERNAVO_BUILD_EXAMPLES=OFF \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -Wno-unknown-attributes" >/dev/null
# Only the fuzzers and the seed writer: the shared libraries do not link
# against clang's static sanitizer runtime.
targets=make_seeds
target_of() { [ "$1" = process ] && echo process_fuzz || echo "${1}_stream_fuzz"; }
for h in $harnesses; do targets="$targets $(target_of "$h")"; done
cmake --build "$build" --target $targets -j 4

failed=0
for h in $harnesses; do
    regressions=$root/tests/fuzz/regressions/$h
    corpus=$build/corpus/$h
    artifacts=$build/artifacts/$h
    rm -rf "$artifacts"  # findings of earlier runs are already kept
    mkdir -p "$corpus" "$artifacts" "$regressions"
    "$build/tests/fuzz/make_seeds" "$h" "$corpus"

    status=0
    limits="-timeout=5 -max_len=65536"
    [ "$h" = process ] && limits="-timeout=10 -max_len=4096 -rss_limit_mb=4096 -jobs=$jobs -workers=$jobs"
    # shellcheck disable=SC2086
    (cd "$build" && "$build/tests/fuzz/$(target_of "$h")" -max_total_time="$seconds" $limits \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$regressions") || status=$?

    found=0
    for f in "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/leak-* "$artifacts"/oom-* "$artifacts"/slow-unit-*; do
        [ -e "$f" ] || continue
        cp "$f" "$regressions/"
        echo "finding kept: $regressions/$(basename "$f")"
        found=1
    done
    if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
        failed=1
    fi
done
exit "$failed"
