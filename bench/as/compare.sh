#!/usr/bin/env bash
# Compares our assembler with GNU's m68hc11 assembler on generated sources
# of 100,000 and 1,000,000 lines, in one run: whole-process wall time and
# peak resident memory (/usr/bin/time), best of a few runs each.
#
#   bench/as/compare.sh [runs]        (default 3 runs per measurement)
#
# Measured per size: ours without listing; ours with the listing written to
# a file; GNU's as; GNU's objcopy to S-records (counted separately, since
# ours writes S-records directly). Before timing, the object bytes of both
# assemblers are compared, so both really do the same work.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
root=$PWD
build=$root/build/bench-as

for tool in m68hc11-as m68hc11-objcopy /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare: $tool is missing" >&2; exit 1; }
done

echo "Building the assembler (Release) in $build ..."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF -DKIT_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target as >/dev/null
ours=$build/as/as
c++ -O2 -std=c++20 -o "$build/gen_source" bench/as/gen_source.cpp

work=$(mktemp -d "${TMPDIR:-/tmp}/as-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

declare -A T M
# best_of <key> <command...>: runs the command $runs times with its standard
# output in out.txt; keeps the wall time and peak KB of the fastest run in
# T[key] and M[key].
best_of() {
  local key=$1 t m
  shift
  T[$key]=""
  for _ in $(seq "$runs"); do
    if ! /usr/bin/time -f "%e %M" -o time.txt "$@" >out.txt 2>err.txt; then
      echo "compare: failed: $*" >&2; head -20 out.txt err.txt >&2; exit 1
    fi
    read -r t m <time.txt
    if [ -z "${T[$key]}" ] || awk -v a="$t" -v b="${T[$key]}" 'BEGIN{exit !(a<b)}'; then
      T[$key]=$t; M[$key]=$m
    fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.005; printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v lim="$2" -v op="$3" 'BEGIN{ ok = (op == "ge") ? v >= lim : v <= lim; print ok ? "met" : "MISSED" }'; }

for lines in 100000 1000000; do
  "$build/gen_source" "$lines" ours "src$lines.asm"
  "$build/gen_source" "$lines" gnu "src$lines.s"

  # Same object bytes from both assemblers: our records in file order follow
  # the source (the location counter wraps past FFFF), GNU's is one section.
  "$ours" "src$lines.asm" >messages.txt || { echo "compare: our assembler failed:" >&2; head messages.txt >&2; exit 1; }
  m68hc11-as -o "src$lines.o" "src$lines.s"
  m68hc11-objcopy -O binary "src$lines.o" gnu.bin
  ours_hex=$(awk '/^S1/ { printf "%s", substr($0, 9, length($0) - 10) }' "src$lines.s19" | md5sum)
  gnu_hex=$(od -An -v -tx1 gnu.bin | tr -d ' \n' | tr a-f A-F | md5sum)
  if [ "$ours_hex" != "$gnu_hex" ]; then
    echo "compare: object bytes differ between the assemblers at $lines lines" >&2; exit 1
  fi

  best_of "ours$lines" "$ours" "src$lines.asm"
  best_of "list$lines" "$ours" "src$lines.asm" -l
  listing_bytes=$(wc -c <out.txt)
  best_of "gnu$lines" m68hc11-as -o "src$lines.o" "src$lines.s"
  best_of "copy$lines" m68hc11-objcopy -O srec "src$lines.o" gnu.srec
  printf '%8d lines: source %s bytes, our listing %s bytes\n' "$lines" "$(wc -c <"src$lines.asm")" "$listing_bytes"
done

echo
printf '%-34s %12s %12s\n' "" "100k lines" "1M lines"
for k in ours list gnu copy; do
  case $k in
    ours) name="ours, no listing" ;;
    list) name="ours, listing to a file" ;;
    gnu)  name="GNU m68hc11-as" ;;
    copy) name="GNU m68hc11-objcopy -O srec" ;;
  esac
  printf '%-34s %7ss %4sM %7ss %4sM\n' "$name" "${T[${k}100000]}" "$(( ${M[${k}100000]} / 1024 ))" \
    "${T[${k}1000000]}" "$(( ${M[${k}1000000]} / 1024 ))"
done

speed=$(ratio "${T[gnu1000000]}" "${T[ours1000000]}")
speed_all=$(ratio "$(awk -v a="${T[gnu1000000]}" -v b="${T[copy1000000]}" 'BEGIN{print a+b}')" "${T[ours1000000]}")
memory=$(ratio "${M[ours1000000]}" "${M[gnu1000000]}")
growth=$(ratio "${T[ours1000000]}" "${T[ours100000]}")
listing=$(ratio "${T[list1000000]}" "${T[ours1000000]}")
echo
echo "GNU as time / ours at 1M lines:            ${speed}x   (goal >= 5x: $(verdict "$speed" 5 ge))"
echo "GNU as + objcopy time / ours at 1M lines:  ${speed_all}x"
echo "our peak memory / GNU's at 1M lines:       ${memory}    (goal <= 1: $(verdict "$memory" 1 le))"
echo "our time growth 100k -> 1M lines:          ${growth}x   (goal <= 11x: $(verdict "$growth" 11 le))"
echo "listing run / run without listing at 1M:   ${listing}x   (goal <= 2x: $(verdict "$listing" 2 le))"
echo "(times below 0.01 s are at the resolution of /usr/bin/time; ratios use 0.005 s then)"
