#!/usr/bin/env bash
# REPLACE against the restart rule written out plainly, on the same texts;
# the best of [rounds] CPU times of each (replace_speed, built in the
# benchmarks' Release tree by bench/build.sh).
#
#   bench/util/run.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$(bench/build.sh bench_replace_speed)
"$tree/bench/util/replace_speed" "${1:-3}"
