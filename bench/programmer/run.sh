#!/usr/bin/env bash
# Benchmarks of the programmer's Load against the simulated part, in one run.
# Both the programmer (load_bench) and the minimal C program (roundtrip
# --load, bench/serial) talk to a separate hc11sim process in its protocol
# mode, a fresh one per run, with the same wire bytes; the runs alternate
# (programmer first on odd repetitions, C first on even ones).
#   fast:  the part answers at once            -> host overhead against C
#   paced: the part paced to the line time     -> span against the wire time
#   slow:  every echo delayed by 5 ms (10 records) -> the programmer's CPU
# The turnaround (echo readable to the next byte written) comes from every run.
# The programs are built in the benchmarks' Release tree (bench/build.sh).
# Usage: bench/programmer/run.sh [repetitions]
# HC11SIM=<path> runs another build of hc11sim (an older one, to compare).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
reps="${1:-5}"
case $reps in
  ''|*[!0-9]*) echo "usage: bench/programmer/run.sh [repetitions]" >&2; exit 2 ;;
esac
records=255
build=$("$root/bench/build.sh" bench_load_bench bench_roundtrip bench_wakeup hc11sim)
hc11sim="${HC11SIM:-$build/sim/hc11sim}"
# The talker sent here is a blob: the simulator's talker double answers it
# (builds from before the double existed answer it without being asked).
double=()
"$hc11sim" --help 2>&1 | grep -q -- --native-talker && double=(--native-talker)
bin="$build/bench/programmer"
serial="$build/bench/serial"
res="$bin/results"
rm -rf "$res" && mkdir -p "$res"

sim=""
out="$(mktemp)"
trap '[ -n "$sim" ] && kill $sim 2>/dev/null; rm -f "$out"' EXIT

# attempt <result-file> <prog|c> <records> <hc11sim options...>
attempt() {
  local file="$1" who="$2" n="$3"
  shift 3
  "$hc11sim" "${double[@]}" "$@" >"$out" 2>"$file.sim" &
  sim=$!
  for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
  local pty
  pty="$(head -n1 "$out")"
  local rc=0
  if [ "$who" = prog ]; then "$bin/load_bench" "$pty" "$n" >"$file" 2>>"$file.err" || rc=$?
  else "$serial/roundtrip" --load "$pty" "$n" >"$file" 2>>"$file.err" || rc=$?; fi
  kill -TERM $sim
  wait $sim || true
  sim=""
  local want=$((65 + 1 + 35 * n))
  [ $rc = 0 ] && grep -q "programmed, $want bytes received" "$file.sim"
}

# A run fails when the host is stalled long enough for the part's loader to
# see an idle line in the middle of the talker (three character times, 25 ms
# at 1200 baud: the real part does the same). Such a run is noted and redone.
run() {
  for try in 1 2 3; do
    attempt "$@" && return 0
    echo "note: $1 failed (try $try): $(cat "$1.sim" "$1.err" 2>/dev/null | tr '\n' ' ')"
  done
  echo "$1: failed three times" >&2
  exit 1
}

for mode in fast paced; do
  opts=()
  [ $mode = paced ] && opts=(--pace)
  for rep in $(seq "$reps"); do
    order="prog c"
    [ $((rep % 2)) = 0 ] && order="c prog"
    for who in $order; do run "$res/$mode-$who-$rep.txt" $who $records "${opts[@]}"; done
  done
done
for rep in 1 2 3; do run "$res/slow-prog-$rep.txt" prog 10 --echo-delay-us 5000; done

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/summarize.py" "$res"
echo "== reference: timer wake-up on this machine (absolute deadlines 1.04 ms apart)"
"$serial/wakeup" 2000
