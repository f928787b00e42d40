#!/usr/bin/env bash
# The one build tree of the benchmarks: build/bench, Release, with the
# benchmark programs (KIT_BENCH) and without tests or sanitizers. Configures
# it, then builds the targets
# named and prints the tree's path. The build's output goes to build.log in
# the tree and is shown only when a step fails.
#
#   tree=$(bench/build.sh <target>...)      e.g. bench/build.sh as bench_measure
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$root/build/bench"
settings=(CMAKE_BUILD_TYPE:STRING=Release KIT_BENCH:BOOL=ON KIT_TESTS:BOOL=OFF KIT_SANITIZE:BOOL=OFF)
[ $# -gt 0 ] || { echo "usage: bench/build.sh <target>..." >&2; exit 2; }
mkdir -p "$tree"
log="$tree/build.log"
: >"$log"
fail() { echo "bench/build.sh: $1 failed; from $log:" >&2; tail -n 40 "$log" >&2; exit 1; }

# Configured every time: a tree made before a benchmark was added would
# otherwise not know its target when several are built at once.
cmake -S "$root" -B "$tree" "${settings[@]/#/-D}" >>"$log" 2>&1 || fail "configuring $tree"
cmake --build "$tree" -j2 --target "$@" >>"$log" 2>&1 || fail "building $*"
echo "$tree"
