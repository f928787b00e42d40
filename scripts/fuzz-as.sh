#!/usr/bin/env bash
# Fuzzes the assembler for a bounded time: builds the libFuzzer target with
# clang (AddressSanitizer and UBSan on) in build/fuzz, then runs it over a
# seed corpus of real sources. Fails on a crash, a hang, a leak or any
# sanitizer report.
#
#   scripts/fuzz-as.sh [seconds]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz

if ! command -v clang++ >/dev/null; then
  echo "fuzz-as: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIT_SANITIZE=ON -DKIT_TESTS=ON -DKIT_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target as_fuzz

# Seed corpus: the kit's own sources. The fuzz target reads its first byte
# as its switches, so each source is seeded twice: with 0F (listing, cycles,
# symbols, cross-reference) and with 3F (the same, split into two files, and
# a missing third file) in front.
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-as.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
n=0
while IFS= read -r -d '' src; do
  n=$((n + 1))
  { printf '\x0f'; head -c 4095 "$src"; } >"$work/corpus/seed$n"
  { printf '\x3f'; head -c 4095 "$src"; } >"$work/corpus/split$n"
done < <(find examples tests/as -name '*.asm' -type f -print0 2>/dev/null)
echo "fuzz-as: $n seed sources, ${seconds}s"

# Paths are absolute, so that the run does not depend on the current directory.
# A legal 4 KB source can take a few seconds (hundreds of "zmb $FFFF" lines
# emit millions of bytes per pass), more on a loaded machine, so a hang is
# an input that runs for more than a minute.
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$PWD/$build/tests/as/fuzz/as_fuzz" -max_total_time="$seconds" -timeout=60 \
    -rss_limit_mb=2048 -max_len=4096 -dict="$PWD/tests/as/fuzz/as.dict" \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" \
    </dev/null >"$work/log" 2>&1 || status=$?

tail -n 25 "$work/log"
if [ "$status" -ne 0 ] || ls "$work/artifacts/"* >/dev/null 2>&1; then
  mkdir -p "$build/artifacts"
  cp "$work/artifacts/"* "$build/artifacts/" 2>/dev/null || true
  cp "$work/log" "$build/artifacts/fuzz.log"
  echo "fuzz-as: FAILED (status $status); inputs and log kept in $build/artifacts/" >&2
  echo "fuzz-as: reproduce with $build/tests/as/fuzz/as_fuzz $build/artifacts/<input>" >&2
  exit 1
fi
echo "fuzz-as: no crash, hang or sanitizer report in ${seconds}s"
