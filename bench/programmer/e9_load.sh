#!/usr/bin/env bash
# A whole MC68HC711E9 Load of the largest file the protocol allows (255
# records of 32 bytes into EPROM $D000-$EFDF), the part running the talker the
# build assembled on its emulated core: unpaced and paced, against the part's
# own time (see e9_load.cpp for how that is counted). Built in the
# benchmarks' Release tree (bench/build.sh).
# Usage: bench/programmer/e9_load.sh [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs="${1:-3}"
case $runs in
  ''|*[!0-9]*) echo "usage: bench/programmer/e9_load.sh [runs]" >&2; exit 2 ;;
esac
build=$("$root/bench/build.sh" bench_e9_load bench_wakeup)
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/programmer/e9_load" --runs "$runs" | tee "$build/bench/programmer/e9_load.txt"
echo "== load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
# Medians over the runs.
python3 - "$build/bench/programmer/e9_load.txt" <<'PY'
import statistics, sys
vals = {}
for line in open(sys.argv[1]):
    f = line.split()
    if f and f[0] == "run":
        for k, v in zip(f[2::2], f[3::2]):
            vals.setdefault(k, []).append(float(v))
for k, v in vals.items():
    print(f"median {k} {statistics.median(v):.4f} (min {min(v):.4f}, max {max(v):.4f})")
PY
echo "== reference: timer wake-up on this machine (absolute deadlines 1.04 ms apart)"
"$build/bench/serial/wakeup" 2000
