#!/usr/bin/env bash
# Compares our assembler with GNU's m68hc11 assembler on generated sources
# of 100,000 and 1,000,000 lines of each profile of gen_source ("labels":
# sorted labels and a few constants; "symbols": most operands name symbols
# of mixed families, about one symbol per ten lines; "forms": operands in
# every form of the syntax, about 300 equates and a label every ten lines),
# in one run:
# whole-process wall time, CPU time (user + system) and peak resident
# memory, best of a few runs each.
# bench/as/measure.cpp takes them from wait4() like /usr/bin/time does, but
# with microsecond resolution. On a shared, loaded machine the wall times
# wander; the CPU times are steadier, and both are shown.
#
#   bench/as/compare.sh [runs] [profiles]   (default 3 runs per measurement,
#                                            profiles "labels symbols forms")
#
# Measured per size: ours without listing; ours with the listing written to
# a file; GNU's as; GNU's objcopy to S-records (counted separately, since
# ours writes S-records directly). Before timing, the object bytes of both
# assemblers are compared, so both really do the same work.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
profiles=${2:-labels symbols forms}
root=$PWD
build=$root/build/bench/bench/as

for tool in m68hc11-as m68hc11-objcopy; do
  command -v "$tool" >/dev/null || { echo "compare: $tool is missing" >&2; exit 1; }
done

echo "Building the assembler (Release) in $root/build/bench ..."
tree=$(bench/build.sh as bench_gen_source bench_measure)
ours=$tree/as/as

work=$(mktemp -d "${TMPDIR:-/tmp}/as-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

declare -A T C M
# best_of <key> <command...>: runs the command $runs times with its standard
# output in out.txt; keeps the least wall time, the least CPU time and the
# largest peak KB in T[key], C[key] and M[key].
best_of() {
  local key=$1 t m c
  shift
  T[$key]=""; C[$key]=""; M[$key]=0
  for _ in $(seq "$runs"); do
    if ! "$build/measure" time.txt "$@" >out.txt 2>err.txt; then
      echo "compare: failed: $*" >&2; head -20 out.txt err.txt >&2; exit 1
    fi
    read -r t c m <time.txt
    if [ -z "${T[$key]}" ] || awk -v a="$t" -v b="${T[$key]}" 'BEGIN{exit !(a<b)}'; then T[$key]=$t; fi
    if [ -z "${C[$key]}" ] || awk -v a="$c" -v b="${C[$key]}" 'BEGIN{exit !(a<b)}'; then C[$key]=$c; fi
    if [ "$m" -gt "${M[$key]}" ]; then M[$key]=$m; fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.0001; printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v lim="$2" -v op="$3" 'BEGIN{ ok = (op == "ge") ? v >= lim : v <= lim; print ok ? "met" : "MISSED" }'; }

sum() { awk -v a="$1" -v b="$2" 'BEGIN{print a + b}'; }
line() {  # line <text> <wall ratio> <cpu ratio> <limit> ge|le
  printf '%-46s %7sx %7sx   %s %s: wall %s, cpu %s\n' "$1" "$2" "$3" "$([ "$5" = ge ] && echo ">=" || echo "<=")" "$4" \
    "$(verdict "$2" "$4" "$5")" "$(verdict "$3" "$4" "$5")"
}

for profile in $profiles; do
  echo
  echo "Profile $profile:"
  for lines in 100000 1000000; do
    "$build/gen_source" "$lines" ours "src$lines.asm" "$profile"
    "$build/gen_source" "$lines" gnu "src$lines.s" "$profile"

    # Same object bytes from both assemblers: our records in file order follow
    # the source (the location counter wraps past FFFF), GNU's is one section.
    "$ours" "src$lines.asm" >messages.txt || { echo "compare: our assembler failed:" >&2; head messages.txt >&2; exit 1; }
    m68hc11-as -o "src$lines.o" "src$lines.s"
    m68hc11-objcopy -O binary "src$lines.o" gnu.bin
    ours_hex=$(awk '/^S1/ { printf "%s", substr($0, 9, length($0) - 10) }' "src$lines.s19" | md5sum)
    gnu_hex=$(od -An -v -tx1 gnu.bin | tr -d ' \n' | tr a-f A-F | md5sum)
    if [ "$ours_hex" != "$gnu_hex" ]; then
      echo "compare: object bytes differ between the assemblers at $lines lines ($profile)" >&2; exit 1
    fi

    best_of "ours$lines" "$ours" "src$lines.asm"
    best_of "list$lines" "$ours" "src$lines.asm" -l
    listing_bytes=$(wc -c <out.txt)
    best_of "gnu$lines" m68hc11-as -o "src$lines.o" "src$lines.s"
    best_of "copy$lines" m68hc11-objcopy -O srec "src$lines.o" gnu.srec
    printf '%8d lines: source %s bytes, our listing %s bytes\n' "$lines" "$(wc -c <"src$lines.asm")" "$listing_bytes"
  done

  echo
  printf '%-30s %24s %24s\n' "" "100k lines" "1M lines"
  printf '%-30s %8s %8s %6s %8s %8s %6s\n' "" wall cpu peak wall cpu peak
  for k in ours list gnu copy; do
    case $k in
      ours) name="ours, no listing" ;;
      list) name="ours, listing to a file" ;;
      gnu)  name="GNU m68hc11-as" ;;
      copy) name="GNU objcopy -O srec" ;;
    esac
    printf '%-30s %7.3fs %7.3fs %5sM %7.3fs %7.3fs %5sM\n' "$name" \
      "${T[${k}100000]}" "${C[${k}100000]}" "$(( ${M[${k}100000]} / 1024 ))" \
      "${T[${k}1000000]}" "${C[${k}1000000]}" "$(( ${M[${k}1000000]} / 1024 ))"
  done

  memory=$(ratio "${M[ours1000000]}" "${M[gnu1000000]}")
  echo
  printf '%-46s %8s %8s   %s\n' "" wall cpu goal
  line "GNU as / ours, 1M lines" "$(ratio "${T[gnu1000000]}" "${T[ours1000000]}")" \
    "$(ratio "${C[gnu1000000]}" "${C[ours1000000]}")" 5 ge
  line "GNU as + objcopy / ours, 1M lines" \
    "$(ratio "$(sum "${T[gnu1000000]}" "${T[copy1000000]}")" "${T[ours1000000]}")" \
    "$(ratio "$(sum "${C[gnu1000000]}" "${C[copy1000000]}")" "${C[ours1000000]}")" 5 ge
  line "ours 1M / ours 100k lines" "$(ratio "${T[ours1000000]}" "${T[ours100000]}")" \
    "$(ratio "${C[ours1000000]}" "${C[ours100000]}")" 11 le
  line "ours with listing / without, 1M lines" "$(ratio "${T[list1000000]}" "${T[ours1000000]}")" \
    "$(ratio "${C[list1000000]}" "${C[ours1000000]}")" 2 le
  echo "our peak memory / GNU's, 1M lines: ${memory} (goal <= 1: $(verdict "$memory" 1 le))"
done
echo
echo "(best of $runs runs each; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
