#!/usr/bin/env bash
# Runs the digest driver twice unrestricted, on 1, 2 and 4 cores (taskset)
# and beside busy threads on every core; every run must print the same
# digests. A machine with fewer cores runs the core sets it has and says so.
# Usage: determinism.sh [emulator ...] driver
set -euo pipefail
driver=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
# The digests alone: the graph cut prints a timing line of its own.
digests() { "$@" | grep -E '^(portrait|frame) '; }
digests "${driver[@]}" > "$work/first"
digests "${driver[@]}" > "$work/second"
runs="second"
if command -v taskset >/dev/null; then
    for set in 0 0,1 0-3; do
        last=${set##*[-,]}
        if [ "$last" -ge "$cores" ]; then
            echo "only $cores cores: skipping taskset -c $set"
            continue
        fi
        digests taskset -c "$set" "${driver[@]}" > "$work/cpus-$set"
        runs="$runs cpus-$set"
    done
else
    echo "no taskset: core sets not tried"
fi
digests "${driver[@]}" --busy 0 > "$work/busy"
runs="$runs busy"
status=0
for r in $runs; do
    if ! cmp -s "$work/first" "$work/$r"; then
        echo "digests differ: $r"
        diff "$work/first" "$work/$r" || true
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "$(wc -l < "$work/first") digests equal over: first $runs"
exit "$status"
