#!/usr/bin/env bash
# Speed of the HC11 core, unpaced, against the real part's 2 MHz E clock:
# assembles the instruction mix (mix.asm) with our own as and runs it on the
# core for a number of simulated E cycles per run, timing host CPU.
# Usage: bench/core/run.sh [runs] [E cycles per run]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs="${1:-3}"
cycles="${2:-1000000000}"
case "$runs$cycles" in
  *[!0-9]*) echo "usage: bench/core/run.sh [runs] [E cycles per run]" >&2; exit 2 ;;
esac
build=$("$root/bench/build.sh" as bench_core_speed)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/mix.asm" "$work/mix.asm"
(cd "$work" && "$build/as/as" mix.asm -l c >mix.lst) || { cat "$work/mix.lst" >&2; exit 1; }
"$build/bench/core/core_speed" "$work/mix.s19" 0100 "$cycles" "$runs"
