#!/usr/bin/env bash
# Builds the style-stream fuzzer with clang (libFuzzer + AddressSanitizer) and
# fuzzes for [seconds] (default 60) from the seeds and the stored findings.
# New findings are copied into tests/fuzz/regressions/style/, where the
# GoogleTest replay picks them up.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
jobs=${JOBS:-6}
regressions=$root/tests/fuzz/regressions/style

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERNAVO_SANITIZE=address -DTERNAVO_FUZZ=ON \
    -DTERNAVO_BUILD_EXAMPLES=OFF \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
# Only the fuzzer and the seed writer: the shared libraries do not link
# against clang's static sanitizer runtime.
cmake --build "$build" --target style_stream_fuzz make_seeds -j "$jobs"

corpus=$build/corpus/style
artifacts=$build/artifacts/style
rm -rf "$artifacts"  # findings of earlier runs are already kept
mkdir -p "$corpus" "$artifacts"
"$build/tests/fuzz/make_seeds" "$corpus"

status=0
"$build/tests/fuzz/style_stream_fuzz" -max_total_time="$seconds" -timeout=5 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$regressions" || status=$?

found=0
for f in "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/leak-* "$artifacts"/oom-* "$artifacts"/slow-unit-*; do
    [ -e "$f" ] || continue
    cp "$f" "$regressions/"
    echo "finding kept: $regressions/$(basename "$f")"
    found=1
done
if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    exit 1
fi
