#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing: the
# native toolchain, and with the argument "arm64" also what the arm64 test
# stage needs: the cross compiler, the user-mode emulator and GoogleTest
# built for arm64 (a multiarch package, so arm64 is added to dpkg's
# architectures first).
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev pkg-config libstb-dev)
if [ "${1:-}" = arm64 ]; then
    packages+=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64)
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "installing: ${missing[*]}"
    if [ "${1:-}" = arm64 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
        dpkg --add-architecture arm64
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
    echo "missing packages: ${missing[*]}" >&2
    if [ "${1:-}" = arm64 ] && ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx arm64; then
        echo "first add the architecture: sudo dpkg --add-architecture arm64 && sudo apt-get update" >&2
    fi
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
