#!/usr/bin/env bash
# Bytes the terminal front end writes: first full screen, one menu-sized run of
# attributes changing, a highlight bar moving. Builds bench/terminal/highlight.cpp
# in the benchmarks' Release tree (bench/build.sh) and runs it on a pty.
#
#   bench/terminal/bytes.sh [repeat]     (default 10 key presses per figure)
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$(bench/build.sh bench_highlight)
for term in xterm-256color tmux-256color; do
  python3 bench/terminal/bytes.py "$tree/bench/terminal/highlight" "$term" "${1:-10}"
  echo
done
