#!/usr/bin/env bash
# Bytes the terminal front end writes: first full screen, one menu-sized run of
# attributes changing, a highlight bar moving. Builds a release tree of its
# own, links bench/terminal/highlight.cpp against it and runs it on a pty.
#
#   bench/terminal/bytes.sh [repeat]     (default 10 key presses per figure)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build/bench-term
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target toolkit pc_terminal showcase >/dev/null
g++ -std=c++20 -O2 -I"$root" bench/terminal/highlight.cpp -o "$build/highlight" \
  "$build/toolkit/libtoolkit.a" "$build/pc/libpc_terminal.a" "$build/pc/libpc.a" -lncursesw -ltinfo
for term in xterm-256color tmux-256color; do
  python3 bench/terminal/bytes.py "$build/highlight" "$term" "${1:-10}"
  echo
done
