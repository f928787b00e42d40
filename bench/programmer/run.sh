#!/usr/bin/env bash
# Benchmarks of the programmer's Load against the simulated part, in one run:
#   1. host overhead: a 255-record Load against a part that answers at once,
#      next to bench/serial's minimal C round trip for the same number of
#      bytes against hc11sim --echo on the same kind of pseudo-terminal;
#   2. a Load against the part paced to the real line time, against the wire
#      time worked out from the bytes;
#   3. the programmer's CPU while a slow part delays every echo;
#   4. the turnaround from an echo's arrival to the next byte (from run 1).
# Usage: bench/programmer/run.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/bench-prog}"
cmake -S "$root" -B "$build" -DKIT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target programmer sim hc11sim -j2 >/dev/null
bin="$build/bench/programmer"
mkdir -p "$bin"
g++ -std=c++20 -O2 -I"$root" -o "$bin/load_bench" "$here/load_bench.cpp" \
  "$build/programmer/libprogrammer.a" "$build/toolkit/libtoolkit.a" "$build/pc/libpc.a" \
  "$build/sim/libsim.a" -pthread
cc -O2 -Wall -o "$bin/roundtrip" "$root/bench/serial/roundtrip.c"

echo "== 1. Load of 255 records, part answering at once"
"$bin/load_bench" fast 255 | tee "$bin/fast.txt"
bytes=$(awk '$1=="programming_bytes"{print $2}' "$bin/fast.txt")

out="$(mktemp)"
"$build/sim/hc11sim" --echo >"$out" &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
pty="$(head -n1 "$out")"
echo "== minimal C round trip, $bytes bytes against hc11sim --echo"
"$bin/roundtrip" --baud 9600 "$pty" "$bytes" | tee "$bin/roundtrip.txt"
kill -TERM $sim; wait $sim || true

echo "== 2. Load of 255 records, part paced to the line time"
"$bin/load_bench" paced 255 | tee "$bin/paced.txt"

echo "== 3. Load of 10 records, part delaying every echo by 5 ms"
"$bin/load_bench" slow 10 5000 | tee "$bin/slow.txt"

echo "== the same paced line without the programmer: C round trip against hc11sim --echo --pace"
"$build/sim/hc11sim" --echo --pace >"$out" &
sim=$!
for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
pty="$(head -n1 "$out")"
"$bin/roundtrip" --baud 9600 "$pty" "$bytes" | tee "$bin/roundtrip_paced.txt"
kill -TERM $sim; wait $sim || true
