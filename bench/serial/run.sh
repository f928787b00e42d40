#!/usr/bin/env bash
# Measures the echo round trip on a pseudo-terminal three ways, in one run:
#   1. roundtrip against its own forked echo (the floor: two small C processes),
#   2. roundtrip against hc11sim --echo (the simulator's own overhead added),
#   3. hc11sim's view of the same run: time from each echo to the next byte.
# Both programs are built in the benchmarks' Release tree (bench/build.sh).
# Usage: bench/serial/run.sh [count]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
count="${1:-5000}"
build=$("$root/bench/build.sh" bench_roundtrip hc11sim)
rt="$build/bench/serial/roundtrip"

echo "== roundtrip --self $count (forked C echo)"
"$rt" --self "$count"

out="$(mktemp)"
"$build/sim/hc11sim" --echo --stats >"$out" &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
pty="$(head -n1 "$out")"
echo "== roundtrip $pty $count (hc11sim --echo)"
"$rt" "$pty" "$count"
kill -TERM $sim
wait $sim || true
echo "== hc11sim's view"
tail -n +2 "$out"
