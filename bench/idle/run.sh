#!/usr/bin/env bash
# CPU used by a key-wait loop (INKEYX polling) over 10 seconds.
# key_wait is built in the benchmarks' Release tree (bench/build.sh).
#
#   bench/idle/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$(bench/build.sh bench_key_wait)
/usr/bin/time -f "/usr/bin/time: %e s elapsed, %U s user, %S s system, %P CPU" "$tree/bench/idle/key_wait" "${1:-10}"
