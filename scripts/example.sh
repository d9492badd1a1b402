#!/usr/bin/env bash
# Builds the libraries and runs the example host.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
./build/release/examples/version_host
