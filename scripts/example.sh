#!/usr/bin/env bash
# Builds the libraries and runs the example host on the bundled portrait;
# the pictures land in build/example-output/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
./build/release/examples/version_host
out=build/example-output
mkdir -p "$out"
./build/release/examples/beautify_host --points --out "$out" "$@" ||
    echo "beautify_host did not finish: see \"Not built yet\" in README.md"
